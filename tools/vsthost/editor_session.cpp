#include "tools/vsthost/editor_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <fstream>
#include <string>
#include <thread>

#include "platform/ui/canvas.h"
#include "platform/ui/png_file.h"
#include "platform/ui/system_library.h"
#include "tools/vsthost/render.h"
#include "tools/vsthost/report.h"
#include "tools/vsthost/wav_file.h"

namespace vsthost {
namespace {

// The host window is this much wider and taller than the editor asks, so that a screenshot shows
// where the editor's window ends.
constexpr int kMargin = 16;
constexpr unsigned long kHostBackground = 0x203040;
constexpr auto kIdleStep = std::chrono::milliseconds(20);

struct host_window {
  host_plugin* host = nullptr;
  Window window = 0;
  ERect rect{};
  bool has_rect = false;
  host_options::idle_calls idle = host_options::idle_calls::both;

  // One of the host's idle calls, of the kinds the options ask for.
  void idle_call() const {
    if (idle != host_options::idle_calls::effect) host->dispatch(effEditIdle);
    if (idle != host_options::idle_calls::edit) host->dispatch(effIdle);
  }
};

long resident_kilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return -1;
}

void drain(Display* display) {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
  }
}

void idle_for(Display* display, const std::vector<host_window>& windows, int32_t milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    for (const host_window& w : windows) w.idle_call();
    drain(display);
    std::this_thread::sleep_for(kIdleStep);
  } while (std::chrono::steady_clock::now() < end);
}

void report_children(std::FILE* out, Display* display, const host_window& w, size_t instance, const char* when,
                     int32_t cycle) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, w.window, &root, &parent, &children, &count) == 0) count = 0;
  std::fprintf(out, "instance %zu %s %d: %u children\n", instance, when, cycle, count);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, children[i], &a);
    std::fprintf(out, "instance %zu child %u: %dx%d at %d,%d %s\n", instance, i, a.width, a.height, a.x, a.y,
                 a.map_state == IsViewable     ? "viewable"
                 : a.map_state == IsUnviewable ? "unviewable"
                                               : "unmapped");
  }
  if (children != nullptr) XFree(children);
}

// The windows on the screen: the root's children, every client's (menus and dialogs among them).
unsigned int screen_windows(Display* display) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) count = 0;
  if (children != nullptr) XFree(children);
  return count;
}

// The editor's window: the host window's first child, 0 when it has none.
Window editor_child(Display* display, Window host) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, host, &root, &parent, &children, &count) == 0) count = 0;
  const Window child = count > 0 ? children[0] : 0;
  if (children != nullptr) XFree(children);
  return child;
}

void report_focus(std::FILE* out, Display* display, const host_window& w, Window editor, size_t instance,
                  const char* when, int32_t cycle) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  const char* which = editor != 0 && focus == editor ? "editor" : focus == w.window ? "host" : "elsewhere";
  std::fprintf(out, "instance %zu focus %s %d: %s\n", instance, when, cycle, which);
}

// A press and release of the left button at 10,10 of the window, as the server would send them.
void click(Display* display, Window window) {
  for (const int type : {ButtonPress, ButtonRelease}) {
    XEvent event{};
    XButtonEvent& b = event.xbutton;
    b.type = type;
    b.display = display;
    b.window = window;
    b.root = DefaultRootWindow(display);
    b.time = CurrentTime;
    b.x = b.y = 10;
    b.button = Button1;
    b.state = type == ButtonRelease ? Button1Mask : 0;
    b.same_screen = True;
    XSendEvent(display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
  }
  XFlush(display);
}

// Each step as the server would send it to the window, the left button held from a press to its
// release, with idle calls after it so that the editor takes it in.
void send_inputs(Display* display, Window window, Window host_top, const std::vector<editor_input>& inputs,
                 const std::vector<host_window>& windows) {
  unsigned int held = 0;
  for (const editor_input& input : inputs) {
    XEvent event{};
    const auto send = [&](int type, long mask) {
      event.type = type;
      XSendEvent(display, event.xany.window, False, mask, &event);
    };
    if (input.type == editor_input::kind::key) {
      XKeyEvent& k = event.xkey;
      k.display = display;
      k.window = window;
      k.root = DefaultRootWindow(display);
      k.time = CurrentTime;
      k.keycode = XKeysymToKeycode(display, static_cast<KeySym>(input.keysym));
      k.same_screen = True;
      send(KeyPress, KeyPressMask);
      send(KeyRelease, KeyReleaseMask);
    } else {
      // To the window the server would send it to: the editor's, or one of its own windows on
      // the screen (a menu, a dialog) where that lies over the point; in that window's
      // coordinates, and at the point on the root.
      const Window root = DefaultRootWindow(display);
      int root_x = input.x, root_y = input.y, x = input.x, y = input.y;
      Window target = window, over = 0;
      XTranslateCoordinates(display, window, root, input.x, input.y, &root_x, &root_y, &over);
      if (over != 0 && over != host_top) {
        Window inner = 0;
        if (XTranslateCoordinates(display, root, over, root_x, root_y, &x, &y, &inner) != 0) target = over;
        else x = input.x, y = input.y;
      }
      XButtonEvent& b = event.xbutton;
      b.display = display;
      b.window = target;
      b.root = root;
      b.time = CurrentTime;
      b.x = x;
      b.y = y;
      b.x_root = root_x;
      b.y_root = root_y;
      b.same_screen = True;
      switch (input.type) {
        case editor_input::kind::press:
          b.button = Button1;
          b.state = held;
          send(ButtonPress, ButtonPressMask);
          held |= Button1Mask;
          break;
        case editor_input::kind::release:
          b.button = Button1;
          b.state = held;
          send(ButtonRelease, ButtonReleaseMask);
          held &= ~static_cast<unsigned int>(Button1Mask);
          break;
        case editor_input::kind::move: {
          XMotionEvent& m = event.xmotion;
          m.state = held;
          send(MotionNotify, held != 0 ? ButtonMotionMask | PointerMotionMask : PointerMotionMask);
          break;
        }
        case editor_input::kind::right_click:
          b.button = Button3;
          b.state = held;
          send(ButtonPress, ButtonPressMask);
          b.state = held | Button3Mask;
          send(ButtonRelease, ButtonReleaseMask);
          break;
        case editor_input::kind::key: break;
      }
    }
    XFlush(display);
    idle_for(display, windows, 60);
  }
}

// Renders with the editor open, as the host's audio would run beside it: the summary, the WAV
// and the parameters as a run without the editor gives them.
bool render_in_editor(std::FILE* out, host_plugin& host, const host_options& options) {
  host.dispatch(effStartProcess);
  render_output output;
  output.summarise = !discards(out);
  std::string error;
  const bool rendered = render(host, options, output, error);
  host.dispatch(effStopProcess);
  if (!rendered) {
    std::fprintf(stderr, "vsthost: %s\n", error.c_str());
    return false;
  }
  if (output.summarise) output.summary.print(out);
  if (options.print_end) print_parameters(out, host);
  // The audio is all rendered: its file is whole whatever the chunk's save does.
  if (!options.wav_path.empty() && !output.file.finish(error)) {
    std::fprintf(stderr, "vsthost: %s\n", error.c_str());
    return false;
  }
  // What the editor's gestures left in the patch, as the host would store it with the editor open.
  if (!options.save_chunk_path.empty() && !save_chunk(options, host, options.save_chunk_path)) {
    std::fprintf(stderr, "vsthost: cannot write the chunk file\n");
    return false;
  }
  return true;
}

bool screenshot(Display* display, Window window, const std::string& path, std::string& error) {
  XWindowAttributes a{};
  XGetWindowAttributes(display, window, &a);
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) {
    error = "cannot read the host window";
    return false;
  }
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0u;
    const unsigned long bits = (pixel & mask) >> std::countr_zero(mask);
    const int width = std::popcount(mask);
    return static_cast<unsigned>(width >= 8 ? bits >> (width - 8) : bits * 255 / ((1ul << width) - 1));
  };
  ui::canvas shot(a.width, a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      shot.set_pixel(x, y,
                     ui::rgb(static_cast<uint8_t>(channel(p, image->red_mask)),
                             static_cast<uint8_t>(channel(p, image->green_mask)),
                             static_cast<uint8_t>(channel(p, image->blue_mask))));
    }
  XDestroyImage(image);
  return ui::write_png(path, shot, error);
}

}  // namespace

bool run_editor_session(std::FILE* out, const std::vector<host_plugin*>& hosts, const host_options& options) {
  std::vector<host_window> windows;
  for (host_plugin* host : hosts) {
    host_window w;
    w.host = host;
    w.idle = options.editor_idle_calls;
    ERect* rect = nullptr;
    const intptr_t answer = host->dispatch(effEditGetRect, 0, 0, &rect);
    w.has_rect = answer != 0 && rect != nullptr;
    if (w.has_rect) w.rect = *rect;
    std::fprintf(out, "instance %zu rect answered %" PRIdPTR ": top %d left %d bottom %d right %d\n",
                 windows.size(), answer, w.rect.top, w.rect.left, w.rect.bottom, w.rect.right);
    windows.push_back(w);
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    // The editor is still asked: it must decline cleanly when it finds no display either.
    std::fprintf(out, "host has no display\n");
    for (size_t i = 0; i < windows.size(); ++i) {
      const intptr_t answer = windows[i].host->dispatch(
          effEditOpen, 0, 0, reinterpret_cast<void*>(options.parent_id ? options.parent_id : 1));
      std::fprintf(out, "instance %zu open 1 answered %" PRIdPTR "\n", i, answer);
      windows[i].idle_call();
      windows[i].host->dispatch(effEditClose);
    }
    return true;
  }
  const int screen = DefaultScreen(display);
  XVisualInfo visual{};
  if (!XMatchVisualInfo(display, screen, options.host_depth, TrueColor, &visual)) {
    std::fprintf(stderr, "vsthost: the display has no %d-bit TrueColor visual\n", options.host_depth);
    XCloseDisplay(display);
    return false;
  }
  const Colormap colours = XCreateColormap(display, RootWindow(display, screen), visual.visual, AllocNone);
  for (host_window& w : windows) {
    const int width = std::max<int>(w.rect.right - w.rect.left, 1) + kMargin;
    const int height = std::max<int>(w.rect.bottom - w.rect.top, 1) + kMargin;
    XSetWindowAttributes attributes{};
    attributes.colormap = colours;
    attributes.border_pixel = 0;
    // Opaque in a 32-bit visual: the bits outside the colour masks are alpha.
    const unsigned long colour_bits = visual.red_mask | visual.green_mask | visual.blue_mask;
    attributes.background_pixel = (options.host_depth == 32 ? 0xffffffffUL & ~colour_bits : 0) | kHostBackground;
    w.window = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, visual.depth, InputOutput, visual.visual,
                             CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XSelectInput(display, w.window, StructureNotifyMask);
    XMapWindow(display, w.window);
    // A window must be viewable before its pixels can be read.
    for (XEvent event;;) {
      XWindowEvent(display, w.window, StructureNotifyMask, &event);
      if (event.type == MapNotify) break;
    }
  }

  bool shot_taken = false;
  bool ok = true;
  XSync(display, False);
  std::fprintf(out, "screen windows before open: %u\n", screen_windows(display));
  for (int32_t cycle = 1; cycle <= options.editor_cycles; ++cycle) {
    for (size_t i = 0; i < windows.size(); ++i) {
      const uintptr_t parent =
          options.parent_given ? options.parent_id : static_cast<uintptr_t>(windows[i].window);
      const intptr_t answer = windows[i].host->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
      std::fprintf(out, "instance %zu open %d answered %" PRIdPTR "\n", i, cycle, answer);
    }
    idle_for(display, windows, options.editor_idle_ms);
    XSync(display, False);
    for (size_t i = 0; i < windows.size(); ++i) report_children(out, display, windows[i], i, "after open", cycle);
    std::vector<Window> editors;
    if (options.editor_focus_click) {
      for (size_t i = 0; i < windows.size(); ++i) {
        editors.push_back(editor_child(display, windows[i].window));
        report_focus(out, display, windows[i], editors[i], i, "before click", cycle);
        if (editors[i] != 0) click(display, editors[i]);
        idle_for(display, windows, 100);
        XSync(display, False);
        report_focus(out, display, windows[i], editors[i], i, "after click", cycle);
      }
    }
    if (cycle == 1 && !windows.empty()) {
      if (!options.editor_inputs.empty())
        if (const Window editor = editor_child(display, windows.front().window); editor != 0)
          send_inputs(display, editor, windows.front().window, options.editor_inputs, windows);
      if (options.editor_render && !render_in_editor(out, *windows.front().host, options)) ok = false;
    }
    if (cycle == 1) {
      // The editor makes and draws its windows on its own connection without waiting for the
      // server: the server may still hold the requests unread when ours asks.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      XSync(display, False);
      std::fprintf(out, "screen windows after inputs: %u\n", screen_windows(display));
    }
    if (!shot_taken && (!options.screenshot_path.empty() || !options.screen_shot_path.empty())) {
      // Counted calls, not a time: a test can tell what one idle call after a change shows.
      for (int32_t call = 0; call < options.idle_calls_before_shot; ++call)
        for (const host_window& w : windows) w.idle_call();
      // What the editor showed the user is in the parameters after those calls.
      if (options.idle_calls_before_shot > 0 && options.editor_render && options.print_end)
        print_parameters(out, *windows.front().host);
      // As above: what the idle calls just drew may still wait in the server.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      XSync(display, False);
      std::string error;
      if (!options.screenshot_path.empty() &&
          !screenshot(display, windows.front().window, options.screenshot_path, error)) {
        std::fprintf(stderr, "vsthost: %s\n", error.c_str());
        ok = false;
      }
      if (!options.screen_shot_path.empty() &&
          !screenshot(display, DefaultRootWindow(display), options.screen_shot_path, error)) {
        std::fprintf(stderr, "vsthost: %s\n", error.c_str());
        ok = false;
      }
      shot_taken = true;
    }
    for (const host_window& w : windows) w.host->dispatch(effEditClose);
    XSync(display, False);
    std::fprintf(out, "screen windows after close %d: %u\n", cycle, screen_windows(display));
    for (size_t i = 0; i < windows.size(); ++i) report_children(out, display, windows[i], i, "after close", cycle);
    for (size_t i = 0; i < editors.size(); ++i) report_focus(out, display, windows[i], 0, i, "after close", cycle);
    std::fprintf(out, "resident after close %d: %ld kB\n", cycle, resident_kilobytes());
  }
  // The effects go before the host's windows, as a host closes a plug-in.
  for (const host_window& w : windows) {
    w.host->dispatch(effMainsChanged, 0, 0);
    w.host->close();
  }
  XSync(display, False);
  for (size_t i = 0; i < windows.size(); ++i)
    report_children(out, display, windows[i], i, "after effect close", 0);
  for (const host_window& w : windows) XDestroyWindow(display, w.window);
  XFreeColormap(display, colours);
  XCloseDisplay(display);
  return ok;
}

}  // namespace vsthost

// The rest of the window library the session calls, opened with the panel's at the first editor:
// a run without an editor loads no window library.
RV_SYSTEM_FUNCTION(x11, Colormap, XCreateColormap, (Display * a0, Window a1, Visual* a2, int a3), (a0, a1, a2, a3))
RV_SYSTEM_FUNCTION(x11, int, XFreeColormap, (Display * a0, Colormap a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, XImage*, XGetImage,
                   (Display * a0, Drawable a1, int a2, int a3, unsigned int a4, unsigned int a5, unsigned long a6,
                    int a7),
                   (a0, a1, a2, a3, a4, a5, a6, a7))
RV_SYSTEM_FUNCTION(x11, int, XGetInputFocus, (Display * a0, Window* a1, int* a2), (a0, a1, a2))
RV_SYSTEM_FUNCTION(x11, KeyCode, XKeysymToKeycode, (Display * a0, KeySym a1), (a0, a1))
RV_SYSTEM_FUNCTION(x11, int, XMatchVisualInfo, (Display * a0, int a1, int a2, int a3, XVisualInfo* a4),
                   (a0, a1, a2, a3, a4))
RV_SYSTEM_FUNCTION(x11, int, XSelectInput, (Display * a0, Window a1, long a2), (a0, a1, a2))
RV_SYSTEM_FUNCTION(x11, int, XSendEvent, (Display * a0, Window a1, int a2, long a3, XEvent* a4),
                   (a0, a1, a2, a3, a4))
RV_SYSTEM_FUNCTION(x11, int, XWindowEvent, (Display * a0, Window a1, long a2, XEvent* a3), (a0, a1, a2, a3))
