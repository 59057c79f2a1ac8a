// The skinned control of the panel: a knob, slider, button, LED, bar graph or rotary switch drawn
// from one skin bitmap. It turns a value of 0 to 100 percent into a drawing position and mouse
// and key input back into a value, which its mapper gives a meaning. Its parent owns it; it owns
// its mapper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/control_mapper.h"
#include "gui/paint_object.h"

class CAnimBitmap;

// Visual flag of a control whose value a click does not change.
constexpr uint32_t kVisualReadOnly = 0x40;

class CMyBmpCtrl : public CPaintObject {
 public:
  // Percent per pixel of a drag, and with Control held.
  static constexpr float kDragStep = 0.66f;
  static constexpr float kFineDragStep = 0.1f;

  CMyBmpCtrl(std::string bitmap_name, std::unique_ptr<control_mapper_bmc> mapper);
  ~CMyBmpCtrl() override;

  // The mapper's way in: v from 0 to 1.
  void SetValueFromMapper(float v);
  // The control's own input, in percent: handed to the mapper, which shows it back.
  void SetValue(float percent);
  float GetValue() const { return value_; }
  int32_t GetDrawingPosition() const { return position_; }

  void SetLatching(bool latching) { latching_ = latching; }
  bool IsLatching() const { return latching_; }
  // A knob strip used as a full turn: the frame follows (value x factor + offset) modulo 1.
  void SetAnimation(float offset, float factor) {
    anim_offset_ = offset;
    anim_factor_ = factor;
  }
  control_mapper_bmc* GetMapper() const { return mapper_.get(); }
  const std::string& GetBitmapName() const { return bitmap_name_; }
  // The skin's bitmap of the control's name, looked up once; null when the skin has none.
  CAnimBitmap* GetBitmap();

  // CVisualOb
  std::string GetCaption() override;
  void OnCommand(int id, int x, int y) override;
  void Show() override;
  visual_size GetMinSize() override;

  // CPaintObject
  void HandleKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void HandleKeyUp(uint32_t key, uint32_t repeat, uint32_t flags) override;
  void Paint(ui::canvas& dc) override;
  void HandleLButtonDown(uint32_t key_flags, int x, int y) override;
  void HandleLButtonUp(uint32_t key_flags, int x, int y) override;
  void HandleMouseMove(uint32_t key_flags, int x, int y) override;

 private:
  int32_t PositionOf(float percent);
  // Recomputes the drawing position and redraws when it moved.
  void UpdatePosition();
  // Where the handle of a slider's bitmap is drawn at the position, in the control's coordinates.
  ui::rect HandleArea(int32_t position) const;
  // A press of the mouse or the space bar: the click and step responses change the value here.
  void Press();
  void StepToNextFrame();
  // One step of an arrow key, bracketed as a gesture of its own.
  void StepBy(float percent);
  float DragValue(uint32_t key_flags, int x, int y);
  void BeginGesture();
  void EndGesture();

  CAnimBitmap* bitmap_ = nullptr;
  int32_t position_ = 0;
  float rotary_mix_ = 0.0f;
  bool latching_ = false;
  std::string bitmap_name_;
  float value_ = 0.0f;  // percent
  std::unique_ptr<control_mapper_bmc> mapper_;
  float anim_offset_ = 0.0f;
  float anim_factor_ = 0.0f;
  // A press of this control is in progress (its release ends the host's gesture).
  bool pressed_ = false;

  // Shared by the controls of one GUI thread (panels of instances on two threads each drag with
  // their own): set at each press and after each move.
  static thread_local ui::point last_mouse_;
};

// A read-only face that shows a parameter's normalised value (an LED, a meter's bar), redrawn at
// once when it changes; added to the frame as an owned child.
CMyBmpCtrl* add_display_face(CVisualOb& frame, generic_parameter* parameter, std::string bitmap_name);
