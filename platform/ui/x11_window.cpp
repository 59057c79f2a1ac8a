#include "platform/ui/x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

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

struct x11_window::x_state {
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  x11_channel_place red{0}, green{0}, blue{0};
  unsigned long opaque = 0;  // the alpha bits of a 32-bit visual, all set
  // The visual keeps red, green and blue where the canvas does (the usual TrueColor): pixels are
  // copied rather than placed channel by channel.
  bool canvas_order = false;
  XImage* image = nullptr;
  std::vector<uint32_t> image_pixels;
  GC gc = nullptr;

  void free_image(Display* display) {
    if (gc != nullptr) XFreeGC(display, gc);
    gc = nullptr;
    if (image == nullptr) return;
    image->data = nullptr;  // the pixels are ours
    XDestroyImage(image);
    image = nullptr;
    image_pixels.clear();
    image_pixels.shrink_to_fit();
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
    } else if (actual.visual->c_class != TrueColor || (actual.depth != 24 && actual.depth != 32)) {
      error = "The host's window has a visual the editor cannot draw on (TrueColor of 24 or 32 bits is needed).";
      XDestroyWindow(display, x.window);
    } else {
      x.visual = actual.visual;
      x.depth = actual.depth;
      x.red = x11_channel_place(x.visual->red_mask);
      x.green = x11_channel_place(x.visual->green_mask);
      x.blue = x11_channel_place(x.visual->blue_mask);
      const unsigned long colour_bits = x.visual->red_mask | x.visual->green_mask | x.visual->blue_mask;
      x.opaque = x.depth == 32 ? (0xffffffffUL & ~colour_bits) : 0;
      x.canvas_order =
          x.visual->red_mask == 0xff0000 && x.visual->green_mask == 0xff00 && x.visual->blue_mask == 0xff;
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
  first_request_ = NextRequest(display);
  listener_ = listener;
  surface_.resize(width, height);
  needs_paint_ = true;
  paint_everything_ = true;
  exposed_ = {};
  return true;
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
  while (x_->window != 0 && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    dispatch(&event);
  }
  if (needs_paint_ && x_->window != 0) paint();
}

void x11_window::dispatch(const void* raw) {
  XEvent event = *static_cast<const XEvent*>(raw);
  if (event.xany.window != x_->window) return;
  const auto button_of = [](unsigned int button, mouse_button& out) {
    if (button == Button1) out = mouse_button::left;
    else if (button == Button2) out = mouse_button::middle;
    else if (button == Button3) out = mouse_button::right;
    else return false;
    return true;
  };
  switch (event.type) {
    case Expose:
      exposed_ = unite(exposed_, {event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                                  event.xexpose.y + event.xexpose.height});
      needs_paint_ = true;
      break;
    case DestroyNotify: x_->window = 0; break;
    case ButtonPress:
    case ButtonRelease: {
      if (listener_ == nullptr) break;
      const XButtonEvent& b = event.xbutton;
      const uint32_t modifiers = modifiers_of(b.state);
      mouse_button button{};
      if (button_of(b.button, button)) {
        if (event.type == ButtonPress) {
          // Inside pump's error trap: a window that went meanwhile gives an error, not an exit.
          XSetInputFocus(static_cast<Display*>(display_), x_->window, RevertToParent, b.time);
          listener_->mouse_down(button, b.x, b.y, modifiers);
        } else {
          listener_->mouse_up(button, b.x, b.y, modifiers);
        }
      } else if (event.type == ButtonPress && (b.button == Button4 || b.button == Button5)) {
        // The wheel comes as presses of buttons 4 (away) and 5 (towards the user).
        listener_->mouse_wheel(b.button == Button4 ? 1 : -1, b.x, b.y, modifiers);
      }
      break;
    }
    case MotionNotify:
      if (listener_ != nullptr)
        listener_->mouse_move(event.xmotion.x, event.xmotion.y, modifiers_of(event.xmotion.state));
      break;
    case LeaveNotify:
      if (listener_ != nullptr) listener_->mouse_left();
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
      if (listener_ != nullptr) listener_->focus_changed(event.type == FocusIn);
      break;
    default: break;
  }
}

void x11_window::paint() {
  needs_paint_ = false;
  std::vector<rect> changed;
  const bool everything = paint_everything_;
  paint_everything_ = false;
  if (listener_ != nullptr) listener_->paint(surface_, everything, changed);
  const rect whole{0, 0, surface_.width(), surface_.height()};
  if (everything) {
    changed.assign(1, whole);
  } else if (!exposed_.empty()) {
    changed.push_back(exposed_);
  }
  exposed_ = {};
  Display* display = static_cast<Display*>(display_);
  x_state& x = *x_;
  if (x.image == nullptr) {
    const int32_t width = surface_.width();
    const int32_t height = surface_.height();
    x.image_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    x.image = XCreateImage(display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, 0,
                           reinterpret_cast<char*>(x.image_pixels.data()), static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 32, width * 4);
    if (x.image == nullptr) return;
    if (x.image->bits_per_pixel == 32) {
      // Our words in our own byte order: Xlib reorders them for the server when it must.
      x.image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
      XInitImage(x.image);
    }
  }
  bool sent = false;
  for (const rect& r : changed) {
    const rect part = intersect(r, whole);
    if (part.empty()) continue;
    put(part);
    sent = true;
  }
  if (sent) XFlush(display);
}

void x11_window::put(const rect& r) {
  Display* display = static_cast<Display*>(display_);
  x_state& x = *x_;
  const auto width = static_cast<size_t>(surface_.width());
  const colour* source = surface_.pixels();
  if (x.image->bits_per_pixel == 32 && x.canvas_order) {
    for (int32_t row = r.top; row < r.bottom; ++row) {
      const size_t start = static_cast<size_t>(row) * width;
      for (size_t at = start + static_cast<size_t>(r.left); at < start + static_cast<size_t>(r.right); ++at)
        x.image_pixels[at] = static_cast<uint32_t>(x.opaque) | (source[at] & 0xffffffu);
    }
  } else {
    for (int32_t row = r.top; row < r.bottom; ++row)
      for (int32_t column = r.left; column < r.right; ++column) {
        const size_t at = static_cast<size_t>(row) * width + static_cast<size_t>(column);
        const colour c = source[at];
        const unsigned long value =
            x.opaque | x.red.place(c >> 16 & 0xff) | x.green.place(c >> 8 & 0xff) | x.blue.place(c & 0xff);
        if (x.image->bits_per_pixel == 32) x.image_pixels[at] = static_cast<uint32_t>(value);
        else XPutPixel(x.image, column, row, value);
      }
  }
  if (x.gc == nullptr) x.gc = XCreateGC(display, x.window, 0, nullptr);
  XPutImage(display, x.window, x.gc, x.image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
            static_cast<unsigned>(r.height()));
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
RV_SYSTEM_FUNCTION(x11, int, XMapWindow, (Display * a0, Window a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, int, XMoveResizeWindow,
                   (Display * a0, Window a1, int a2, int a3, unsigned int a4, unsigned int a5),
                   (a0, a1, a2, a3, a4, a5))
RV_SYSTEM_FUNCTION(x11, int, XNextEvent, (Display * a0, XEvent* a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, Display*, XOpenDisplay, (const char* a0), (a0))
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
RV_SYSTEM_FUNCTION(x11, int, XSync, (Display * a0, int a1), (a0, a1))
