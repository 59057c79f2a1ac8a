// The document of "Multistage Env": an envelope drawn as points joined by straight segments, one
// of which may be the sustain point. The shape is the control's text value, one per program, as
// "(time,level)" per point with "S" before the sustain point. Its container owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/self_drawing.h"
#include "modules/sound/envelope_ms.h"

// One point of the envelope: level -1..1 (10 volts at 1), time in seconds from the start.
struct env_seg {
  float level = 0.0f;
  float time = 0.0f;
  friend bool operator==(const env_seg&, const env_seg&) = default;
};

class Ctl_Env_Edit : public Ctl_SelfDrawing {
  RV_DECLARE_SERIAL(Ctl_Env_Edit)

 public:
  static constexpr const char* kDefaultShape = "(0.1,1.0)S(0.4,0.8)(1.0,0.0)";
  static constexpr float kInitialSpan = 3.0f;

  Ctl_Env_Edit() : Ctl_Env_Edit(nullptr) {}
  explicit Ctl_Env_Edit(const Module_Info* type);

  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override;
  // An empty shape in the current program becomes the default; any other is parsed.
  void OnValueChanged(bool push) override;

  // Reads the current program's text into the point list, keeping the current point's index
  // where the new list has it.
  void ParseSegments();
  // The points as the value text: "(%f,%f)" each, "S" before the sustain point.
  std::string FormatSegments() const;
  // The points as the twin's segment records, one per point and a closing END record: each
  // point's level, and the rate at which it is reached from the point before (time 0, level 0
  // before the first).
  std::vector<env_segment> BuildSegmentRecords() const;

  // GUI: hands the shape to the twin, which each voice copy then takes (code 7).
  void PushValueToDsp() override;
  ug_base* CreateDspUnit() override;

  // The panel: a resizable frame, the face's host and the three edit boxes under it.
  CVisualOb* CreateVisual(int view_type) override;
  void BuildVisuals(CVisualOb& frame) override;
  owner_drawn_size GetDefaultSize() override { return {100, 50}; }
  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  // A press on a point drags it (and past an edge, with the view, on idle calls); a press
  // elsewhere pans the view, or on the glasses zooms it while held.
  void OnLButtonDown(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  void OnMouseMove(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  void OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  // Tab picks the next point (Shift or Ctrl: the one before), the arrows nudge the current one.
  void OnKeyDown(CVisualOb& host, uint32_t key, uint32_t repeat, uint32_t flags) override;
  void OnContextMenu(CVisualOb& host, ui::menu& menu, ui::point p) override;
  void OnCommand(int view_type, int command_id) override;
  // The zoom and the edge scroll of a drag, while the button is held.
  bool OnIdle() override;

  // Moves the current point within its neighbours' times (999 s after the last) and levels
  // -1..1; the last point stays at level 0.
  void MoveCurrentPoint(float dt, float dl);
  // The point whose 7 by 7 square around (x, y) of a face w by h holds p; -1 for none.
  int32_t HitTest(ui::point p, int32_t w, int32_t h) const;
  ui::point PointAt(int32_t index, int32_t w, int32_t h) const;

  static constexpr int kCommandDelete = 34985;
  static constexpr int kCommandInsert = 34986;
  static constexpr int kCommandSustain = 34987;
  enum RepeatMode : int32_t { kRepeatNone = 0, kZoomOut = 1, kZoomIn = 2, kScrollLeft = 3, kScrollRight = 4 };

  const std::vector<env_seg>& GetPoints() const { return points_; }
  // Indexes into the points; -1 for none.
  int32_t GetCurrentPoint() const { return current_; }
  int32_t GetSustainPoint() const { return sustain_; }
  float GetVisibleSpan() const { return visible_span_; }
  float GetTimeOffset() const { return time_offset_; }

  // The three edit boxes under the display.
  int GetCurSegment() const { return current_ < 0 ? 0 : current_; }
  void SetCurSegment(int index);
  double GetSegmentRate() const;
  void SetSegmentRate(float seconds);
  double GetSegmentLevel() const;
  void SetSegmentLevel(float volts);

 private:
  float PreviousTime(int32_t index) const { return index > 0 ? points_[index - 1].time : 0.0f; }
  bool IsLastPoint(int32_t index) const { return index == static_cast<int32_t>(points_.size()) - 1; }
  void AnnounceSegmentParameters();
  // The points as the current program's text; the value's change hands the shape to the twin.
  void StoreShape();
  float NextTime(int32_t index) const {
    return index + 1 < static_cast<int32_t>(points_.size()) ? points_[index + 1].time : 999.0f;
  }
  float SecondsPerPixel() const {
    return face_width_ > 0 ? visible_span_ / static_cast<float>(face_width_) : 0.0f;
  }
  void RememberFace(CVisualOb& host);
  // One step of the zoom the repeat mode holds.
  void Zoom();

  std::vector<env_seg> points_;
  int32_t current_ = -1;
  int32_t sustain_ = -1;
  float visible_span_ = kInitialSpan;
  float time_offset_ = 0.0f;
  bool dragging_ = false;
  int32_t repeat_mode_ = kRepeatNone;
  ui::point last_mouse_{};
  float scroll_step_ = 0.0f;
  // The size of the face the mouse and keys came through.
  int32_t face_width_ = 0;
  int32_t face_height_ = 0;
  generic_parameter* cur_segment_ = nullptr;  // the module owns the three
  generic_parameter* segment_rate_ = nullptr;
  generic_parameter* segment_level_ = nullptr;
};
