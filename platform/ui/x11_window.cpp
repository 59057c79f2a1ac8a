#include "platform/ui/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <vector>

#include "platform/ui/system_library.h"

namespace ui {

// Where one 8-bit channel goes in a TrueColor pixel (a member of x_state, so not file-local).
struct x11_channel_place {
  int shift = 0;
  int bits = 0;

  explicit x11_channel_place(unsigned long mask) {
    if (mask == 0) return;
    shift = std::countr_zero(mask);
    bits = std::popcount(mask);
  }
  unsigned long place(uint32_t value) const {
    if (bits == 0) return 0;
    const uint32_t scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return static_cast<unsigned long>(scaled) << shift;
  }
};

namespace {

// Xlib's default error handler ends the process, and the handler is one for the whole process,
// the host's connections included. While a call on our connection runs, a handler of ours is
// installed that keeps our connection's errors and passes every other one to the handler it
// replaced.
std::mutex g_trap_lock;
int g_trap_depth = 0;
// Read by the handler, which may run on another instance's thread without the lock.
std::atomic<XErrorHandler> g_previous_handler{nullptr};
thread_local Display* t_trapped_display = nullptr;
thread_local unsigned long t_first_request = 0;
thread_local int t_trapped_error = 0;

int trap_error(Display* display, XErrorEvent* event) {
  if (display == t_trapped_display) {
    // An error of an earlier scope's request that did not wait for its answers is dropped here.
    if (t_trapped_error == 0 && event->serial >= t_first_request) t_trapped_error = event->error_code;
    return 0;
  }
  XErrorHandler previous = g_previous_handler.load();
  return previous != nullptr ? previous(display, event) : 0;
}

// Whether the socket has something to read, or may have: a poll that fails (a sandbox may refuse
// it) answers yes, and the caller reads as it would without asking.
bool may_read(int socket) {
  pollfd ask{socket, POLLIN, 0};
  return poll(&ask, 1, 0) != 0;
}

// Catches the X errors of the calls on display made while it lives. A waiting scope syncs at its
// end, so that the errors of its requests have all arrived; one that does not wait (the pump,
// whose drawing needs no answer) leaves them to arrive at a later scope, which drops them. The
// connection is only read inside these scopes, so no error ever reaches another handler. A scope
// that made no request has nothing to wait for and skips the sync, a round trip to the server.
class error_trap {
 public:
  explicit error_trap(Display* display, bool wait_at_end = true)
      : display_(display),
        first_request_(NextRequest(display)),
        wait_at_end_(wait_at_end),
        outer_display_(t_trapped_display),
        outer_first_request_(t_first_request),
        outer_error_(t_trapped_error) {
    std::lock_guard guard(g_trap_lock);
    if (g_trap_depth++ == 0) g_previous_handler = XSetErrorHandler(trap_error);
    t_trapped_display = display;
    t_first_request = first_request_;
    t_trapped_error = 0;
  }
  ~error_trap() {
    if (wait_at_end_ && NextRequest(display_) != first_request_) XSync(display_, False);
    // A scope inside another (a native child made while the pump's input runs) hands the outer
    // one back its display.
    t_trapped_display = outer_display_;
    t_first_request = outer_first_request_;
    t_trapped_error = outer_error_;
    std::lock_guard guard(g_trap_lock);
    if (--g_trap_depth == 0) XSetErrorHandler(g_previous_handler.load());
  }
  error_trap(const error_trap&) = delete;
  error_trap& operator=(const error_trap&) = delete;

  // The first error so far, 0 when none; syncs so that every request made is answered.
  int error() {
    XSync(display_, False);
    return t_trapped_error;
  }

 private:
  Display* display_;
  unsigned long first_request_;
  bool wait_at_end_;
  Display* outer_display_;
  unsigned long outer_first_request_;
  int outer_error_;
};

uint32_t modifiers_of(unsigned int state) {
  uint32_t bits = 0;
  if (state & ShiftMask) bits |= modifier_shift;
  if (state & ControlMask) bits |= modifier_control;
  if (state & Mod1Mask) bits |= modifier_alt;
  if (state & Button1Mask) bits |= modifier_left_button;
  if (state & Button2Mask) bits |= modifier_middle_button;
  if (state & Button3Mask) bits |= modifier_right_button;
  return bits;
}

}  // namespace

// How the canvas's colours become a visual's pixels.
struct x11_pixel_format {
  Visual* visual = nullptr;
  int depth = 0;
  x11_channel_place red{0}, green{0}, blue{0};
  unsigned long opaque = 0;  // the alpha bits of a 32-bit visual, all set
  // The visual keeps red, green and blue where the canvas does (the usual TrueColor): pixels are
  // copied rather than placed channel by channel.
  bool canvas_order = false;

  // False for a visual the canvas cannot be shown on.
  bool take(Visual* v, int bits) {
    if (v == nullptr || v->c_class != TrueColor || (bits != 24 && bits != 32)) return false;
    visual = v;
    depth = bits;
    red = x11_channel_place(v->red_mask);
    green = x11_channel_place(v->green_mask);
    blue = x11_channel_place(v->blue_mask);
    const unsigned long colour_bits = v->red_mask | v->green_mask | v->blue_mask;
    opaque = depth == 32 ? (0xffffffffUL & ~colour_bits) : 0;
    canvas_order = v->red_mask == 0xff0000 && v->green_mask == 0xff00 && v->blue_mask == 0xff;
    return true;
  }
};

// The image a canvas is sent through, of the canvas's size, made at the first send.
struct x11_image {
  XImage* image = nullptr;
  std::vector<uint32_t> pixels;

  void free() {
    if (image == nullptr) return;
    image->data = nullptr;  // the pixels are ours
    XDestroyImage(image);
    image = nullptr;
    pixels.clear();
    pixels.shrink_to_fit();
  }
};

// One X window that shows a canvas: the editor's own, or one of a top-level window of the tree on
// a surface of its own (a menu level, a list, a tip, a dialog), a child of the root.
struct x11_surface {
  uintptr_t key = 0;  // the listener's name for it; 0 for the editor's window
  Window window = 0;
  rect r;  // in the editor's window's coordinates
  bool dialog = false;
  canvas pixels;
  x11_image image;
  rect exposed;
  bool everything = true;
  // The serial of the request that last sent all of it: an exposure the server made before that
  // request (a smaller serial) was painted over by it.
  unsigned long whole_sent_at = 0;
};

struct x11_window::x_state {
  Window window = 0;
  x11_pixel_format format;       // the editor's window's, which is its parent's
  x11_pixel_format root_format;  // the screen's default, for the windows of their own
  bool root_format_usable = false;
  x11_image image;
  GC gc = nullptr;
  GC root_gc = nullptr;
  // The editor's window's top-left on the root, as the last pointer event told.
  point origin;
  // The host's window that holds ours, a child of the root: what dialogs are transient for.
  Window host_top = 0;
  Atom wm_protocols = 0, wm_delete = 0;
  std::vector<std::unique_ptr<x11_surface>> owns;
  // As x11_surface's, for the editor's window.
  unsigned long whole_sent_at = 0;
  // The connection's next request when the pump last read it: a request made since then means the
  // connection must be flushed and read again.
  unsigned long read_through = 0;

  x11_surface* own_of(Window w) {
    for (auto& o : owns)
      if (o->window == w) return o.get();
    return nullptr;
  }

  void drop_owns(Display* display) {
    for (auto& o : owns) {
      o->image.free();
      XDestroyWindow(display, o->window);
    }
    owns.clear();
  }

  void free_image(Display* display) {
    if (gc != nullptr) XFreeGC(display, gc);
    gc = nullptr;
    if (root_gc != nullptr) XFreeGC(display, root_gc);
    root_gc = nullptr;
    drop_owns(display);
    image.free();
  }
};

x11_window::x11_window() : x_(std::make_unique<x_state>()) {}

x11_window::~x11_window() { close(); }

uintptr_t x11_window::id() const { return display_ != nullptr ? static_cast<uintptr_t>(x_->window) : 0; }

uint64_t x11_window::requests_sent() const {
  return display_ != nullptr ? NextRequest(static_cast<Display*>(display_)) - first_request_ : 0;
}

bool x11_window::open(uintptr_t parent, int32_t width, int32_t height, window_listener* listener,
                      std::string& error) {
  close();
  parent_refused_ = false;
  if (parent == 0) {
    error = "The editor has no parent window.";
    return false;
  }
  if (width <= 0 || height <= 0) {
    error = "The editor window has no size.";
    return false;
  }
  // The editor draws through cairo into its X window, with fontconfig's faces: each library
  // before any is called.
  std::string missing;
  if (!open_system_library(system_library::x11, missing) || !open_system_library(system_library::cairo, missing) ||
      !open_system_library(system_library::fontconfig, missing)) {
    error = "The editor cannot start. " + missing;
    return false;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    error = "The editor cannot open the X display (DISPLAY is not set or the server refuses).";
    return false;
  }
  x_state& x = *x_;
  bool made = false;
  {
    error_trap trap(display);
    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                            StructureNotifyMask;
    // The visual and depth come from the parent, so a 32-bit parent gets a 32-bit child.
    x.window = XCreateWindow(display, static_cast<Window>(parent), 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWEventMask, &attributes);
    XWindowAttributes actual{};
    const int created = trap.error();
    if (created != 0 || XGetWindowAttributes(display, x.window, &actual) == 0 || trap.error() != 0) {
      error = "The editor cannot create its window in the host's window.";
      parent_refused_ = created == BadWindow;
    } else if (x11_pixel_format probe; !probe.take(actual.visual, actual.depth)) {
      error = "The host's window has a visual the editor cannot draw on (TrueColor of 24 or 32 bits is needed).";
      XDestroyWindow(display, x.window);
    } else {
      x.format.take(actual.visual, actual.depth);
      const int screen = DefaultScreen(display);
      x.root_format_usable = x.root_format.take(DefaultVisual(display, screen), DefaultDepth(display, screen));
      XMapWindow(display, x.window);
      made = trap.error() == 0;
      if (!made) error = "The editor cannot show its window in the host's window.";
    }
  }
  if (!made) {
    // Closing the connection also frees whatever of the window was made.
    XCloseDisplay(display);
    x.window = 0;
    return false;
  }
  display_ = display;
  listener_ = listener;
  x.read_through = 0;
  x.whole_sent_at = 0;
  surface_.resize(width, height);
  needs_paint_ = true;
  paint_everything_ = true;
  exposed_ = {};
  {
    // Where the window lies on the screen: the windows of their own are placed from it.
    error_trap trap(display);
    Window child = 0;
    int left = 0, top = 0;
    if (XTranslateCoordinates(display, x.window, DefaultRootWindow(display), 0, 0, &left, &top, &child) != 0)
      x.origin = {left, top};
  }
  tell_screen_area();
  first_request_ = NextRequest(display);
  return true;
}

void x11_window::tell_screen_area() {
  if (listener_ == nullptr || display_ == nullptr) return;
  Display* display = static_cast<Display*>(display_);
  const int screen = DefaultScreen(display);
  const point o = x_->origin;
  listener_->screen_area({-o.x, -o.y, DisplayWidth(display, screen) - o.x, DisplayHeight(display, screen) - o.y});
}

void x11_window::learn_origin(int root_x, int root_y, int x, int y) {
  const point o{root_x - x, root_y - y};
  if (o == x_->origin) return;
  x_->origin = o;
  tell_screen_area();
}

void x11_window::close() {
  if (display_ == nullptr) return;
  Display* display = static_cast<Display*>(display_);
  {
    error_trap trap(display);
    x_->free_image(display);
    // Gone already when the host destroyed its window first.
    if (x_->window != 0) XDestroyWindow(display, x_->window);
  }
  XCloseDisplay(display);
  x_->window = 0;
  display_ = nullptr;
  listener_ = nullptr;
  surface_.resize(0, 0);
  needs_paint_ = false;
  paint_everything_ = false;
  exposed_ = {};
}

uintptr_t x11_window::create_child(const rect& r) {
  if (display_ == nullptr || x_->window == 0 || r.width() <= 0 || r.height() <= 0) return 0;
  auto* display = static_cast<Display*>(display_);
  error_trap trap(display);
  const Window child = XCreateSimpleWindow(display, x_->window, r.left, r.top, static_cast<unsigned>(r.width()),
                                           static_cast<unsigned>(r.height()), 0, 0, 0);
  if (child != 0) XMapWindow(display, child);
  if (trap.error() == 0) return static_cast<uintptr_t>(child);
  if (child != 0) XDestroyWindow(display, child);
  return 0;
}

void x11_window::move_child(uintptr_t child, const rect& r) {
  if (display_ == nullptr || x_->window == 0 || child == 0 || r.width() <= 0 || r.height() <= 0) return;
  auto* display = static_cast<Display*>(display_);
  error_trap trap(display);
  XMoveResizeWindow(display, static_cast<Window>(child), r.left, r.top, static_cast<unsigned>(r.width()),
                    static_cast<unsigned>(r.height()));
}

void x11_window::destroy_child(uintptr_t child) {
  // A child goes with its parent: after close there is nothing left to destroy.
  if (display_ == nullptr || x_->window == 0 || child == 0) return;
  auto* display = static_cast<Display*>(display_);
  error_trap trap(display);
  XDestroyWindow(display, static_cast<Window>(child));
}

std::vector<uintptr_t> x11_window::children_of(uintptr_t window) {
  std::vector<uintptr_t> found;
  if (display_ == nullptr || window == 0) return found;
  auto* display = static_cast<Display*>(display_);
  error_trap trap(display);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, static_cast<Window>(window), &root, &parent, &children, &count) == 0) count = 0;
  for (unsigned int i = 0; i < count; ++i) found.push_back(static_cast<uintptr_t>(children[i]));
  if (children != nullptr) XFree(children);
  return found;
}

uintptr_t default_root_window() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  const auto root = static_cast<uintptr_t>(DefaultRootWindow(display));
  XCloseDisplay(display);
  return root;
}

void x11_window::pump() {
  if (display_ == nullptr) return;
  Display* display = static_cast<Display*>(display_);
  error_trap trap(display, false);
  // What was asked before this call is drawn first: the read of the events below sends it, so a
  // repaint costs one write and the one read the events need anyway.
  if (x_->window != 0) draw_asked();
  const bool read = read_events();
  // The host destroyed its window: the windows of their own go with it.
  if (x_->window == 0) {
    x_->drop_owns(display);
    return;
  }
  // What the events asked (an exposure, a menu a click opened or closed) is drawn and sent now.
  if (read) draw_asked();
  if (NextRequest(display) != x_->read_through) {
    XFlush(display);
    x_->read_through = NextRequest(display);
  }
}

bool x11_window::read_events() {
  Display* display = static_cast<Display*>(display_);
  // The connection is read only when the server may have sent something: it has written to the
  // socket, or a request of ours went out since the last read (its flush, or the wait for an
  // answer, can leave events read and not yet handed over). An idle editor then costs one poll.
  if (NextRequest(display) == x_->read_through && XEventsQueued(display, QueuedAlready) == 0 &&
      !may_read(ConnectionNumber(display)))
    return false;
  while (x_->window != 0 && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    dispatch(&event);
  }
  x_->read_through = NextRequest(display);
  return true;
}

void x11_window::draw_asked() {
  const bool asked = needs_paint_;
  sync_own_surfaces();
  if (asked) paint();
  for (auto& o : x_->owns)
    if (asked || o->everything || !o->exposed.empty()) paint_own(*o);
}

void x11_window::sync_own_surfaces() {
  if (listener_ == nullptr) return;
  Display* display = static_cast<Display*>(display_);
  x_state& x = *x_;
  std::vector<own_surface> wanted;
  listener_->own_surfaces(wanted);
  // Those gone first, then the ones that moved, then the new ones, mapped in order: the last on top.
  std::erase_if(x.owns, [&](const std::unique_ptr<x11_surface>& o) {
    const bool kept =
        std::any_of(wanted.begin(), wanted.end(), [&](const own_surface& w) { return w.key == o->key; });
    if (!kept) {
      o->image.free();
      XDestroyWindow(display, o->window);
    }
    return !kept;
  });
  if (!x.root_format_usable) return;
  for (const own_surface& w : wanted) {
    if (w.r.width() <= 0 || w.r.height() <= 0) continue;
    const rect on_root = offset(w.r, x.origin.x, x.origin.y);
    if (x11_surface* o = [&]() -> x11_surface* {
          for (auto& held : x.owns)
            if (held->key == w.key) return held.get();
          return nullptr;
        }()) {
      if (o->r == w.r) continue;
      if (o->r.width() != w.r.width() || o->r.height() != w.r.height()) {
        o->image.free();
        o->pixels.resize(w.r.width(), w.r.height());
        o->everything = true;
      }
      o->r = w.r;
      XMoveResizeWindow(display, o->window, on_root.left, on_root.top, static_cast<unsigned>(w.r.width()),
                        static_cast<unsigned>(w.r.height()));
      continue;
    }
    auto made = std::make_unique<x11_surface>();
    made->key = w.key;
    made->r = w.r;
    made->dialog = w.dialog;
    made->pixels.resize(w.r.width(), w.r.height());
    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;
    // Menus, lists and tips are the editor's own to place and never the window manager's.
    attributes.override_redirect = w.dialog ? False : True;
    attributes.save_under = w.dialog ? False : True;
    attributes.border_pixel = 0;
    attributes.colormap = None;
    const Window root = DefaultRootWindow(display);
    made->window = XCreateWindow(display, root, on_root.left, on_root.top, static_cast<unsigned>(w.r.width()),
                                 static_cast<unsigned>(w.r.height()), 0, x.root_format.depth, InputOutput,
                                 x.root_format.visual,
                                 CWEventMask | CWOverrideRedirect | CWSaveUnder | CWBorderPixel, &attributes);
    if (made->window == 0) continue;
    if (w.dialog) show_as_dialog(made->window, on_root);
    XMapRaised(display, made->window);
    x.owns.push_back(std::move(made));
  }
}

void x11_window::show_as_dialog(uintptr_t id, const rect& on_root) {
  Display* display = static_cast<Display*>(display_);
  x_state& x = *x_;
  const auto window = static_cast<Window>(id);
  if (x.wm_protocols == 0) {
    // Asked once, at the first dialog: the window manager's close then asks, and never kills the
    // connection.
    x.wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    x.wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // The host's window that holds the editor: the ancestor of ours that is a child of the root.
    Window at = x.window, root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    while (at != 0 && XQueryTree(display, at, &root, &parent, &children, &count) != 0) {
      if (children != nullptr) XFree(children);
      children = nullptr;
      if (parent == root || parent == 0) break;
      at = parent;
    }
    x.host_top = at;
  }
  Atom protocols[] = {x.wm_delete};
  XSetWMProtocols(display, window, protocols, 1);
  if (x.host_top != 0) XSetTransientForHint(display, window, x.host_top);
  XSizeHints hints{};
  hints.flags = PPosition | PSize;
  hints.x = on_root.left;
  hints.y = on_root.top;
  hints.width = on_root.width();
  hints.height = on_root.height();
  XSetWMNormalHints(display, window, &hints);
}

void x11_window::dispatch(const void* raw) {
  XEvent event = *static_cast<const XEvent*>(raw);
  x_state& x = *x_;
  // An event of a window of its own comes in that window's coordinates: moved into the editor's.
  x11_surface* own = nullptr;
  point shift;
  if (event.xany.window != x.window) {
    own = x.own_of(event.xany.window);
    if (own == nullptr) return;
    shift = {own->r.left, own->r.top};
  }
  const auto button_of = [](unsigned int button, mouse_button& out) {
    if (button == Button1) out = mouse_button::left;
    else if (button == Button2) out = mouse_button::middle;
    else if (button == Button3) out = mouse_button::right;
    else return false;
    return true;
  };
  switch (event.type) {
    case Expose: {
      const rect area{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                      event.xexpose.y + event.xexpose.height};
      if (event.xexpose.serial < (own != nullptr ? own->whole_sent_at : x.whole_sent_at)) break;
      if (own != nullptr) {
        own->exposed = unite(own->exposed, area);
      } else {
        exposed_ = unite(exposed_, area);
        needs_paint_ = true;
      }
      break;
    }
    case DestroyNotify:
      if (own == nullptr) x.window = 0;
      break;
    case ConfigureNotify:
      // A window manager tells where it put a dialog, in root coordinates, by an event it sends
      // (the server's own give the place in the manager's frame).
      if (own != nullptr && own->dialog && event.xany.send_event && listener_ != nullptr) {
        const point at{event.xconfigure.x - x.origin.x, event.xconfigure.y - x.origin.y};
        if (at.x != own->r.left || at.y != own->r.top) {
          own->r = offset(own->r, at.x - own->r.left, at.y - own->r.top);
          listener_->own_moved(own->key, at);
        }
      }
      break;
    case ClientMessage:
      if (own != nullptr && own->dialog && event.xclient.message_type == x.wm_protocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == x.wm_delete && listener_ != nullptr)
        listener_->close_own(own->key);
      break;
    case ButtonPress:
    case ButtonRelease: {
      if (listener_ == nullptr) break;
      const XButtonEvent& b = event.xbutton;
      const int32_t bx = b.x + shift.x, by = b.y + shift.y;
      if (!event.xany.send_event) learn_origin(b.x_root, b.y_root, bx, by);
      const uint32_t modifiers = modifiers_of(b.state);
      mouse_button button{};
      if (button_of(b.button, button)) {
        if (event.type == ButtonPress) {
          // The keys go where the press was, the editor's window or a dialog's (a menu's or a
          // list's never has the focus: its keys come through the editor's). Inside pump's error
          // trap: a window that went meanwhile gives an error, not an exit.
          if (own == nullptr || own->dialog)
            XSetInputFocus(static_cast<Display*>(display_), event.xany.window, RevertToParent, b.time);
          listener_->mouse_down(button, bx, by, modifiers);
        } else {
          listener_->mouse_up(button, bx, by, modifiers);
        }
      } else if (event.type == ButtonPress && (b.button == Button4 || b.button == Button5)) {
        // The wheel comes as presses of buttons 4 (away) and 5 (towards the user).
        listener_->mouse_wheel(b.button == Button4 ? 1 : -1, bx, by, modifiers);
      }
      break;
    }
    case MotionNotify:
      if (listener_ != nullptr) {
        const int32_t mx = event.xmotion.x + shift.x, my = event.xmotion.y + shift.y;
        if (!event.xany.send_event) learn_origin(event.xmotion.x_root, event.xmotion.y_root, mx, my);
        listener_->mouse_move(mx, my, modifiers_of(event.xmotion.state));
      }
      break;
    case LeaveNotify:
      // Moving from the editor's window onto a menu over it is no leaving.
      if (listener_ != nullptr && own == nullptr && x.own_of(event.xcrossing.subwindow) == nullptr)
        listener_->mouse_left();
      break;
    case KeyPress:
    case KeyRelease: {
      if (listener_ == nullptr) break;
      char text[32] = {};
      KeySym keysym = NoSymbol;
      const int length = XLookupString(&event.xkey, text, sizeof text - 1, &keysym, nullptr);
      const uint32_t modifiers = modifiers_of(event.xkey.state);
      std::string typed(text, length > 0 ? static_cast<size_t>(length) : 0);
      // Keymaps give Shift+Tab its own keysym, often with no text: it is still a tab, Shift held.
      if (keysym == XK_ISO_Left_Tab) typed = "\t";
      if (event.type == KeyPress) listener_->key_down(static_cast<uint32_t>(keysym), typed, modifiers);
      else listener_->key_up(static_cast<uint32_t>(keysym), modifiers);
      break;
    }
    case FocusIn:
    case FocusOut:
      if (listener_ != nullptr && own == nullptr) listener_->focus_changed(event.type == FocusIn);
      break;
    default: break;
  }
}

namespace {

// Queues the rectangles of the canvas for the window through an image of the canvas's size, made
// at the first call; true when a rectangle was queued (the caller flushes).
bool send_pixels(Display* display, Window window, GC& gc, const x11_pixel_format& format, const canvas& pixels,
                 x11_image& sent_through, const std::vector<rect>& rects) {
  XImage*& image = sent_through.image;
  std::vector<uint32_t>& image_pixels = sent_through.pixels;
  const int32_t width = pixels.width();
  const int32_t height = pixels.height();
  if (image == nullptr) {
    image_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    image = XCreateImage(display, format.visual, static_cast<unsigned>(format.depth), ZPixmap, 0,
                         reinterpret_cast<char*>(image_pixels.data()), static_cast<unsigned>(width),
                         static_cast<unsigned>(height), 32, width * 4);
    if (image == nullptr) return false;
    if (image->bits_per_pixel == 32) {
      // Our words in our own byte order: Xlib reorders them for the server when it must.
      image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
      XInitImage(image);
    }
  }
  const rect whole{0, 0, width, height};
  const auto row_width = static_cast<size_t>(width);
  const colour* source = pixels.pixels();
  bool sent = false;
  for (const rect& wanted : rects) {
    const rect r = intersect(wanted, whole);
    if (r.empty()) continue;
    if (image->bits_per_pixel == 32 && format.canvas_order) {
      for (int32_t row = r.top; row < r.bottom; ++row) {
        const size_t start = static_cast<size_t>(row) * row_width;
        for (size_t at = start + static_cast<size_t>(r.left); at < start + static_cast<size_t>(r.right); ++at)
          image_pixels[at] = static_cast<uint32_t>(format.opaque) | (source[at] & 0xffffffu);
      }
    } else {
      for (int32_t row = r.top; row < r.bottom; ++row)
        for (int32_t column = r.left; column < r.right; ++column) {
          const size_t at = static_cast<size_t>(row) * row_width + static_cast<size_t>(column);
          const colour c = source[at];
          const unsigned long value = format.opaque | format.red.place(c >> 16 & 0xff) |
                                      format.green.place(c >> 8 & 0xff) | format.blue.place(c & 0xff);
          if (image->bits_per_pixel == 32) image_pixels[at] = static_cast<uint32_t>(value);
          else XPutPixel(image, column, row, value);
        }
    }
    if (gc == nullptr) gc = XCreateGC(display, window, 0, nullptr);
    XPutImage(display, window, gc, image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
              static_cast<unsigned>(r.height()));
    sent = true;
  }
  return sent;
}

}  // namespace

void x11_window::paint() {
  needs_paint_ = false;
  std::vector<rect> changed;
  const bool everything = paint_everything_;
  paint_everything_ = false;
  if (listener_ != nullptr) listener_->paint(surface_, everything, changed);
  if (everything) changed.assign(1, {0, 0, surface_.width(), surface_.height()});
  else if (!exposed_.empty()) changed.push_back(exposed_);
  exposed_ = {};
  x_state& x = *x_;
  auto* display = static_cast<Display*>(display_);
  const unsigned long first = NextRequest(display);
  if (send_pixels(display, x.window, x.gc, x.format, surface_, x.image, changed) && everything)
    x.whole_sent_at = first;
}

void x11_window::paint_own(x11_surface& own) {
  std::vector<rect> changed;
  const bool everything = own.everything;
  own.everything = false;
  if (listener_ != nullptr) listener_->paint_own(own.key, own.pixels, everything, changed);
  if (everything) changed.assign(1, {0, 0, own.pixels.width(), own.pixels.height()});
  else if (!own.exposed.empty()) changed.push_back(own.exposed);
  own.exposed = {};
  x_state& x = *x_;
  auto* display = static_cast<Display*>(display_);
  const unsigned long first = NextRequest(display);
  if (send_pixels(display, own.window, x.root_gc, x.root_format, own.pixels, own.image, changed) && everything)
    own.whole_sent_at = first;
}

}  // namespace ui

// The window library, opened at the first editor (system_library.h).
RV_SYSTEM_FUNCTION(x11, int, XCloseDisplay, (Display * a0), (a0))
RV_SYSTEM_FUNCTION(x11, GC, XCreateGC, (Display * a0, Drawable a1, unsigned long a2, XGCValues* a3),
                   (a0, a1, a2, a3))
RV_SYSTEM_FUNCTION(x11, XImage*, XCreateImage,
                   (Display * a0, Visual* a1, unsigned int a2, int a3, int a4, char* a5, unsigned int a6,
                    unsigned int a7, int a8, int a9),
                   (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9))
RV_SYSTEM_FUNCTION(x11, Window, XCreateSimpleWindow,
                   (Display * a0, Window a1, int a2, int a3, unsigned int a4, unsigned int a5, unsigned int a6,
                    unsigned long a7, unsigned long a8),
                   (a0, a1, a2, a3, a4, a5, a6, a7, a8))
RV_SYSTEM_FUNCTION(x11, Window, XCreateWindow,
                   (Display * a0, Window a1, int a2, int a3, unsigned int a4, unsigned int a5, unsigned int a6,
                    int a7, unsigned int a8, Visual* a9, unsigned long a10, XSetWindowAttributes* a11),
                   (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11))
RV_SYSTEM_FUNCTION(x11, int, XDestroyWindow, (Display * a0, Window a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, int, XFlush, (Display * a0), (a0))
RV_SYSTEM_FUNCTION(x11, int, XFree, (void* a0), (a0))
RV_SYSTEM_FUNCTION(x11, int, XFreeGC, (Display * a0, GC a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, int, XGetWindowAttributes, (Display * a0, Window a1, XWindowAttributes* a2), (a0, a1, a2))
RV_SYSTEM_FUNCTION(x11, int, XInitImage, (XImage * a0), (a0))
RV_SYSTEM_FUNCTION(x11, int, XLookupString, (XKeyEvent * a0, char* a1, int a2, KeySym* a3, XComposeStatus* a4),
                   (a0, a1, a2, a3, a4))
RV_SYSTEM_FUNCTION(x11, Atom, XInternAtom, (Display * a0, const char* a1, int a2), (a0, a1, a2))
RV_SYSTEM_FUNCTION(x11, int, XMapRaised, (Display * a0, Window a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, int, XMapWindow, (Display * a0, Window a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, int, XMoveResizeWindow,
                   (Display * a0, Window a1, int a2, int a3, unsigned int a4, unsigned int a5),
                   (a0, a1, a2, a3, a4, a5))
RV_SYSTEM_FUNCTION(x11, int, XNextEvent, (Display * a0, XEvent* a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, Display*, XOpenDisplay, (const char* a0), (a0))
RV_SYSTEM_FUNCTION(x11, int, XEventsQueued, (Display * a0, int a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, int, XPending, (Display * a0), (a0))
RV_SYSTEM_FUNCTION(x11, int, XPutImage,
                   (Display * a0, Drawable a1, GC a2, XImage* a3, int a4, int a5, int a6, int a7, unsigned int a8,
                    unsigned int a9),
                   (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9))
RV_SYSTEM_FUNCTION(x11, int, XQueryTree,
                   (Display * a0, Window a1, Window* a2, Window* a3, Window** a4, unsigned int* a5),
                   (a0, a1, a2, a3, a4, a5))
RV_SYSTEM_FUNCTION(x11, XErrorHandler, XSetErrorHandler, (XErrorHandler a0), (a0))
RV_SYSTEM_FUNCTION(x11, int, XSetInputFocus, (Display * a0, Window a1, int a2, Time a3), (a0, a1, a2, a3))
RV_SYSTEM_FUNCTION(x11, int, XSetTransientForHint, (Display * a0, Window a1, Window a2), (a0, a1, a2))
RV_SYSTEM_FUNCTION(x11, void, XSetWMNormalHints, (Display * a0, Window a1, XSizeHints* a2), (a0, a1, a2))
RV_SYSTEM_FUNCTION(x11, int, XSetWMProtocols, (Display * a0, Window a1, Atom* a2, int a3), (a0, a1, a2, a3))
RV_SYSTEM_FUNCTION(x11, int, XSync, (Display * a0, int a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, int, XTranslateCoordinates,
                   (Display * a0, Window a1, Window a2, int a3, int a4, int* a5, int* a6, Window* a7),
                   (a0, a1, a2, a3, a4, a5, a6, a7))
