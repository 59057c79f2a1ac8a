// A skin bitmap with the settings that tell a skin-bitmap control how the picture is cut into
// frames and how the control answers the mouse. Skins hold all their bitmaps as these. Its skin
// owns it.
#pragma once

#include <cstdint>
#include <string>

#include "core/doc_ob.h"
#include "core/skin_bitmap.h"

class CAnimBitmap : public CSkinBitmap {
  RV_DECLARE_SERIAL(CAnimBitmap)

 public:
  enum Type : int32_t { kSlider = 0, kKnob = 1, kButton = 2, kBarGraph = 3 };
  enum MouseResponse : int32_t {
    kDragVertical = 0,
    kDragHorizontal = 1,
    kClick = 2,
    kRotary = 3,
    kClickSteps = 4,
  };

  CAnimBitmap() = default;
  explicit CAnimBitmap(std::string name) : CSkinBitmap(std::move(name)) {}

  // The skin-bitmap record, then the twelve settings in the order of the fields below.
  void Serialize(CArchive& ar) override;

  // A bar graph lights segment count + 1 steps; the group box's "lines" bitmap calls it the
  // line end length.
  int32_t GetSegmentCount() const { return segment_count_; }
  int32_t GetMouseResponse() const { return mouse_response_; }  // also the orientation
  int32_t GetHandleRangeHigh() const { return handle_range_high_; }
  int32_t GetHandleRangeLow() const { return handle_range_low_; }
  const doc_rect& GetHandleRect() const { return handle_rect_; }
  int32_t GetFrameWidth() const { return frame_width_; }
  int32_t GetFrameHeight() const { return frame_height_; }
  int32_t GetFrameCountMinusOne() const { return frame_count_minus_one_; }
  int32_t GetType() const { return type_; }

  void SetSegmentCount(int32_t count) { segment_count_ = count; }
  void SetMouseResponse(int32_t response) { mouse_response_ = response; }
  void SetHandleRange(int32_t low, int32_t high) {
    handle_range_low_ = low;
    handle_range_high_ = high;
  }
  void SetHandleRect(const doc_rect& rect) { handle_rect_ = rect; }
  void SetFrames(int32_t width, int32_t height, int32_t count_minus_one) {
    frame_width_ = width;
    frame_height_ = height;
    frame_count_minus_one_ = count_minus_one;
  }
  void SetType(int32_t type) { type_ = type; }

 private:
  int32_t segment_count_ = 5;
  int32_t mouse_response_ = kDragVertical;
  int32_t handle_range_high_ = 50;
  int32_t handle_range_low_ = 0;
  doc_rect handle_rect_{0, 0, 10, 10};
  int32_t frame_width_ = 0;
  int32_t frame_height_ = 0;
  int32_t frame_count_minus_one_ = 0;
  int32_t type_ = kKnob;
};
