#include "controls/env_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/bound_parameters.h"
#include "core/generic_parameter.h"
#include "engine/utilities.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_Env_Edit, 1)

Ctl_Env_Edit::Ctl_Env_Edit(const Module_Info* type) : Ctl_SelfDrawing(type) {
  cur_segment_ = AppendParameter(parameter_cug_xtra2::parameter_cug_xtra2_int(
      this, "Cur Segment", &Ctl_Env_Edit::SetCurSegment, &Ctl_Env_Edit::GetCurSegment, ""));
  segment_rate_ = AppendParameter(parameter_cug_xtra2::parameter_cug_xtra2_float(
      this, "Segment Rate", &Ctl_Env_Edit::SetSegmentRate, &Ctl_Env_Edit::GetSegmentRate));
  segment_level_ = AppendParameter(parameter_cug_xtra2::parameter_cug_xtra2_float(
      this, "Segment Level", &Ctl_Env_Edit::SetSegmentLevel, &Ctl_Env_Edit::GetSegmentLevel));
  SetDatatype(kDatatypeText);
  OnValueChanged(false);
}

std::unique_ptr<CDocOb> Ctl_Env_Edit::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_Env_Edit>(type);
}

void Ctl_Env_Edit::OnValueChanged(bool push) {
  if (GetValueText(-1).empty()) {
    // Storing the default runs this again.
    SetValueText(-1, kDefaultShape);
    return;
  }
  ParseSegments();
  Ctl_SelfDrawing::OnValueChanged(push);
  RequestRepaint();
}

void Ctl_Env_Edit::ParseSegments() {
  const int32_t noted = current_ < 0 || current_ >= static_cast<int32_t>(points_.size()) ? 0 : current_;
  points_.clear();
  current_ = -1;
  sustain_ = -1;
  const std::string value = GetValueText(-1);
  std::string_view rest(value);
  while (!rest.empty()) {
    const size_t open = rest.find('(');
    const size_t comma = rest.find(',');
    const size_t close = rest.find(')');
    if (close == std::string_view::npos || close == 0) break;
    // A number between two marks; marks missing or out of order give an empty text, read as 0.
    const auto number = [&](size_t from, size_t to) {
      if (from == std::string_view::npos || to == std::string_view::npos || from + 1 > to) return 0.0f;
      return static_cast<float>(read_value_number(rest.substr(from + 1, to - from - 1)));
    };
    const int32_t index = static_cast<int32_t>(points_.size());
    points_.push_back({number(comma, close), number(open, comma)});
    if (index == noted) current_ = index;
    if (rest.front() == 'S') sustain_ = index;
    rest.remove_prefix(close + 1);
  }
  if (current_ < 0 && !points_.empty()) current_ = 0;
}

std::string Ctl_Env_Edit::FormatSegments() const {
  std::string text;
  for (size_t i = 0; i < points_.size(); ++i) {
    if (static_cast<int32_t>(i) == sustain_) text += 'S';
    // The "C" form whatever the locale: a decimal comma would split the pair.
    text += '(' + float_to_string(points_[i].time) + ',' + float_to_string(points_[i].level) + ')';
  }
  return text;
}

std::vector<env_segment> Ctl_Env_Edit::BuildSegmentRecords() const {
  // A patch may hold any number in the shape's text; the twin plays finite ones.
  const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  std::vector<env_segment> records;
  records.reserve(points_.size() + 1);
  float previous_level = 0.0f;
  float previous_time = 0.0f;
  for (size_t i = 0; i < points_.size(); ++i) {
    const float level = finite(points_[i].level);
    const float time = finite(points_[i].time);
    const float rate = std::fabs(level - previous_level) / std::max(std::fabs(time - previous_time), 0.0001f);
    int32_t kind = env_segment::PLAIN;
    if (IsLastPoint(static_cast<int32_t>(i))) kind = env_segment::END;
    else if (static_cast<int32_t>(i) == sustain_) kind = env_segment::SUSTAIN;
    records.push_back({level, finite(rate), kind});
    previous_level = level;
    previous_time = time;
  }
  records.push_back({0.0f, 10.0f, env_segment::END});
  return records;
}

void Ctl_Env_Edit::PushValueToDsp() {
  auto* twin = dynamic_cast<ug_envelope_ms*>(GetDspUnit());
  if (!twin) return;
  twin->segment_lists().publish(BuildSegmentRecords());
  PostToDspClones(ug_envelope_ms::kSegmentsChanged, 0);
}

ug_base* Ctl_Env_Edit::CreateDspUnit() {
  ug_base* twin = Ctl_SelfDrawing::CreateDspUnit();
  PushValueToDsp();
  return twin;
}

void Ctl_Env_Edit::AnnounceSegmentParameters() {
  for (generic_parameter* parameter : {cur_segment_, segment_rate_, segment_level_})
    parameter->notify_value_changed();
}

void Ctl_Env_Edit::SetCurSegment(int index) {
  if (index < 0 || index >= static_cast<int>(points_.size())) return;
  current_ = index;
  AnnounceSegmentParameters();
  RequestRepaint();
}

double Ctl_Env_Edit::GetSegmentRate() const {
  if (current_ < 0) return 0.0;
  return static_cast<double>(points_[current_].time - PreviousTime(current_));
}

void Ctl_Env_Edit::SetSegmentRate(float seconds) {
  if (current_ < 0) return;
  points_[current_].time = PreviousTime(current_) + seconds;
}

double Ctl_Env_Edit::GetSegmentLevel() const {
  return current_ < 0 ? 0.0 : static_cast<double>(points_[current_].level) * 10.0;
}

void Ctl_Env_Edit::SetSegmentLevel(float volts) {
  if (current_ < 0) return;
  if (!IsLastPoint(current_)) points_[current_].level = volts * 0.1f;
  RequestRepaint();
}

void Ctl_Env_Edit::Serialize(CArchive& ar) {
  Ctl_SelfDrawing::Serialize(ar);
  if (ar.IsLoading()) ParseSegments();
}
