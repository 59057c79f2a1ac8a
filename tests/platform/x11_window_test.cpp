// The editor's X window on a private X server: what a pump sends the server, and which pixels of
// its surface reach the window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/system_library.h"
#include "platform/ui/x11_window.h"
#include "tests/e2e/x_server.h"

// What the test reads back of the window, through the window library as the editor opens it.
RV_SYSTEM_FUNCTION(x11, int, XSendEvent, (Display * a0, Window a1, int a2, long a3, XEvent* a4),
                   (a0, a1, a2, a3, a4))
RV_SYSTEM_FUNCTION(x11, XImage*, XGetImage,
                   (Display * a0, Drawable a1, int a2, int a3, unsigned int a4, unsigned int a5, unsigned long a6,
                    int a7),
                   (a0, a1, a2, a3, a4, a5, a6, a7))

namespace x11_window_test {

namespace {

constexpr ui::colour kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu;

// Paints what the test sets: all red at the first paint, then the rectangle given in green, with
// the rest of the surface turned blue behind the window's back (never reported as changed).
class painter : public ui::window_listener {
 public:
  void paint(ui::canvas& surface, bool everything, std::vector<ui::rect>& changed) override {
    ++paints;
    if (everything) {
      surface.fill_rect({0, 0, surface.width(), surface.height()}, kRed);
      return;
    }
    if (next.empty()) return;
    surface.fill_rect({0, 0, surface.width(), surface.height()}, kBlue);
    surface.fill_rect(next, kGreen);
    changed.push_back(next);
    next = {};
  }
  int paints = 0;
  ui::rect next;
};

// The window's pixel as the server holds it, 0xRRGGBB, read through a connection of the test's own.
uint32_t pixel_on_server(uintptr_t window, int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0xdeadbeef;
  XImage* image = XGetImage(display, static_cast<Window>(window), x, y, 1, 1, AllPlanes, ZPixmap);
  uint32_t value = 0xdeadbeef;
  if (image != nullptr) {
    value = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return value;
}

}  // namespace

TEST(X11Window, AnIdlePumpSendsNothingAndAPaintSendsOnlyWhatChanged) {
  REQUIRE_X_SERVER();
  std::string error;
  ASSERT_TRUE(ui::open_system_library(ui::system_library::x11, error)) << error;
  painter listener;
  ui::x11_window window;
  ASSERT_TRUE(window.open(ui::default_root_window(), 64, 48, &listener, error)) << error;
  window.pump();
  ASSERT_EQ(listener.paints, 1);
  EXPECT_EQ(pixel_on_server(window.id(), 10, 10), 0xff0000u);

  // Idle: nothing arrives, nothing is drawn, and not a request goes out (no sync either).
  const uint64_t settled = window.requests_sent();
  for (int i = 0; i < 20; ++i) window.pump();
  EXPECT_EQ(window.requests_sent(), settled);
  EXPECT_EQ(listener.paints, 1);
  // A paint that changes nothing sends nothing.
  window.invalidate();
  window.pump();
  EXPECT_EQ(listener.paints, 2);
  EXPECT_EQ(window.requests_sent(), settled);

  // Only the rectangle reported reaches the window: the blue elsewhere stays in the surface.
  listener.next = {8, 4, 20, 12};
  window.invalidate();
  window.pump();
  EXPECT_GT(window.requests_sent(), settled);
  EXPECT_EQ(pixel_on_server(window.id(), 8, 4), 0x00ff00u);
  EXPECT_EQ(pixel_on_server(window.id(), 19, 11), 0x00ff00u);
  EXPECT_EQ(pixel_on_server(window.id(), 20, 11), 0xff0000u);
  EXPECT_EQ(pixel_on_server(window.id(), 40, 30), 0xff0000u);
  window.close();
  EXPECT_EQ(window.requests_sent(), 0u);
}

namespace {

// One dialog of its own at 30,20 of the editor's window, and where the window manager moved it.
class dialog_lister : public painter {
 public:
  void own_surfaces(std::vector<ui::own_surface>& shown) override { shown.push_back({1, at, true}); }
  void paint_own(uintptr_t, ui::canvas& surface, bool everything, std::vector<ui::rect>&) override {
    if (everything) surface.fill_rect({0, 0, surface.width(), surface.height()}, kGreen);
  }
  void own_moved(uintptr_t key, ui::point top_left) override {
    moved_key = key;
    at = {top_left.x, top_left.y, top_left.x + at.width(), top_left.y + at.height()};
  }
  ui::rect at{30, 20, 130, 80};
  uintptr_t moved_key = 0;
};

// The root's children, as a connection of the test's own sees them.
std::vector<Window> screen_windows() {
  std::vector<Window> found;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return found;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
    found.assign(children, children + count);
  if (children != nullptr) XFree(children);
  XCloseDisplay(display);
  return found;
}

}  // namespace

// A dialog's window of its own stands on the root where the editor's window places it, follows
// a window manager's move (told by the event the manager sends), and goes when the editor closes.
TEST(X11Window, ADialogsWindowOfItsOwnFollowsTheWindowManagerAndGoesAtClose) {
  REQUIRE_X_SERVER();
  std::string error;
  ASSERT_TRUE(ui::open_system_library(ui::system_library::x11, error)) << error;
  const std::vector<Window> before = screen_windows();
  dialog_lister listener;
  ui::x11_window window;
  ASSERT_TRUE(window.open(ui::default_root_window(), 64, 48, &listener, error)) << error;
  window.pump();
  std::vector<Window> during = screen_windows();
  // The editor's own window (on the root here) and the dialog's.
  ASSERT_EQ(during.size(), before.size() + 2);
  const Window dialog = during.back();
  EXPECT_EQ(pixel_on_server(dialog, 99, 59), 0x00ff00u);  // painted whole at once

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XEvent moved{};
  moved.xconfigure.type = ConfigureNotify;
  moved.xconfigure.event = dialog;
  moved.xconfigure.window = dialog;
  moved.xconfigure.x = 200;
  moved.xconfigure.y = 150;
  moved.xconfigure.width = 100;
  moved.xconfigure.height = 60;
  XSendEvent(display, dialog, False, StructureNotifyMask, &moved);
  XSync(display, False);
  XCloseDisplay(display);
  for (int i = 0; i < 50 && listener.moved_key == 0; ++i) window.pump();
  EXPECT_EQ(listener.moved_key, 1u);
  // The editor's window stands at 0,0 of the root.
  EXPECT_EQ(listener.at.left, 200);
  EXPECT_EQ(listener.at.top, 150);

  window.close();
  EXPECT_EQ(screen_windows().size(), before.size());
}

}  // namespace x11_window_test
