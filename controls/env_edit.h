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

  std::vector<env_seg> points_;
  int32_t current_ = -1;
  int32_t sustain_ = -1;
  float visible_span_ = kInitialSpan;
  float time_offset_ = 0.0f;
  generic_parameter* cur_segment_ = nullptr;  // the module owns the three
  generic_parameter* segment_rate_ = nullptr;
  generic_parameter* segment_level_ = nullptr;
};
