// The scroll frame: a window with a horizontal and a vertical scroll bar that holds one visual,
// its content, and lets the user scroll it with the bars, the mouse wheel, and by resting a drag
// near an edge in edit mode. The window's mouse, key, timer and tool tip input goes into the
// content with the scroll position added to every point. The window tree has no scroll-bar
// controls, so the frame keeps its bars itself and draws them along its right and bottom edges.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "gui/wnd_ob.h"

// Told to the content when the scroll position changed; data points at the new position.
constexpr int kNotifyScrollOrigin = 13;

class ScrollDecorator : public CWndOb {
 public:
  // How the scrolled size of the content is measured.
  enum SizeMode : int32_t {
    kSizeMinimum = 0,       // the content's minimum size
    kSizePropertyPage = 1,  // the same; the frame's own minimum size is clipped to the default view size
    kSizeChildren = 2,      // the children's extent outside edit mode at 0,0, else the minimum size
    kSizeFrame = 3,         // the frame's own size at 0,0, else the minimum size
  };
  enum Bar : int { kHorizontal = 0, kVertical = 1 };
  // Scroll-bar commands.
  enum Code : int { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5 };

  // The thickness of a scroll bar, and the steps of a line, an auto-scroll and the wheel.
  static constexpr int32_t kBarSize = 16;
  static constexpr int32_t kLineStep = 10;
  static constexpr int32_t kAutoScrollMargin = 10;
  static constexpr int32_t kAutoScrollTimer = 1;
  static constexpr int32_t kAutoScrollPeriodMs = 50;

  // One bar's range: minimum 0, the page and the maximum; hidden when the range is empty.
  struct bar_state {
    int32_t page = 0;
    int32_t maximum = 0;
    bool shown = false;
    // The largest position the thumb reaches: the maximum less the page, plus one.
    int32_t limit() const { return page > 0 ? maximum - page + 1 : maximum; }
  };

  ScrollDecorator();
  ~ScrollDecorator() override;

  void SetSizeMode(int32_t mode) { size_mode_ = mode; }
  CVisualOb* GetContent() const { return content_; }
  const bar_state& GetBar(Bar bar) const { return bars_[bar]; }

  void SetScrollPos(int32_t x, int32_t y);
  void UpdateScrollBars();
  void OnScroll(Bar bar, int code, int32_t thumb_position);
  // Wheel forward (positive delta) scrolls up; a notch of 120 scrolls 120 pixels.
  void OnMouseWheel(int32_t delta);

  void Show() override;
  void Hide() override;
  void SetRect(ui::rect& r) override;
  visual_size GetMinSize() override;
  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_single>(content_);
  }
  ui::point AutoScroll(ui::point p) override;
  ui::point GetScrollOrigin() override { return position_; }
  // The part of the client area the content shows in (without the bars).
  ui::rect ContentArea();

  void on_paint(ui::canvas& dc) override;
  void on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) override;
  void on_char(uint32_t character) override;
  // The frame takes every turn of the wheel over it.
  bool on_wheel(int32_t delta, uint32_t, ui::point) override {
    OnMouseWheel(delta);
    return true;
  }
  void on_timer(int32_t id) override;

  static constexpr ui::colour kTrackColour = 0xffe0e0e0u;
  static constexpr ui::colour kThumbColour = 0xffa0a0a0u;

 private:
  visual_size ContentSize();
  // The content knows whether its view is being edited.
  bool ContentEditMode();
  bool HoldsCapture();
  struct thumb_span {
    int32_t begin;
    int32_t end;
  };
  ui::rect TrackOf(Bar bar);
  // Along the track, from its start.
  thumb_span ThumbOf(Bar bar);
  void StopTimer();
  void PaintBar(ui::canvas& dc, Bar bar);
  // A press on a bar: the end arrows step a line, the track either side of the thumb a page.
  void PressBar(Bar bar, ui::point p);
  // A thumb being dragged: the position follows the mouse along its bar.
  void DragThumb(ui::point p);
  struct thumb_drag {
    Bar bar = kHorizontal;
    int32_t grab = -1;  // where on the thumb it was pressed; -1: no drag
  };

  CVisualOb* content_ = nullptr;
  int32_t size_mode_ = kSizeMinimum;
  uint32_t timer_ = 0;
  bool auto_scroll_armed_ = false;
  ui::point last_mouse_;
  ui::point position_;
  bar_state bars_[2];
  thumb_drag thumb_drag_;
};
