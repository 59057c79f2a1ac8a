/*
 * Edits an envelope drawn as a line through points, whose stored form is the program's value text.
 * ParseSegments turns that text into points_, the mouse, keys, menu and edit boxes change points_,
 * and StoreShape writes them back as text, which parses them anew. The DSP twin never sees the
 * text: it gets a list of levels and rates built from points_. The selected point, current_, is
 * shared by the drawing, the three parameters and the commands. A mouse drag works on points_
 * alone and stores the shape on release.
 */
#include "controls/env_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "controls/editor_faces.h"
#include "core/bound_parameters.h"
#include "core/generic_parameter.h"
#include "engine/utilities.h"
#include "gui/group.h"
#include "gui/my_edit.h"
#include "gui/my_text_label.h"
#include "platform/classlib/archive.h"
#include "platform/ui/keys.h"

RV_IMPLEMENT_SERIAL(Ctl_Env_Edit, 1)

Ctl_Env_Edit::Ctl_Env_Edit(const Module_Info* type) : Ctl_SelfDrawing(type) {
  cur_segment_ = AppendParameter(parameter_cug_xtra2::parameter_cug_xtra2_int(
      this, "Cur Segment", &Ctl_Env_Edit::SetCurSegment, &Ctl_Env_Edit::GetCurSegment, ""));
  segment_rate_ = AppendParameter(parameter_cug_xtra2::parameter_cug_xtra2_float(
      this, "Segment Rate", &Ctl_Env_Edit::SetSegmentRate, &Ctl_Env_Edit::GetSegmentRate));
  segment_level_ = AppendParameter(parameter_cug_xtra2::parameter_cug_xtra2_float(
      this, "Segment Level", &Ctl_Env_Edit::SetSegmentLevel, &Ctl_Env_Edit::GetSegmentLevel));
  SetDatatype(kDatatypeText);
  // The text is still empty here, so this call stores the default shape and fills points_ from it.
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
  // The points come first, because PushValueToDsp builds the twin's list from points_ and not from
  // the text.
  ParseSegments();
  Ctl_SelfDrawing::OnValueChanged(push);
  RequestRepaint();
}

// Reads pairs of time and level, an S before a pair marking the sustain point:
// "(0.1,1)S(0.5,0.6)(1,0)" gives three points with sustain_ at 1. The selected index survives when
// the new shape still has it; otherwise the first point is selected, and -1 remains only for a
// shape without points.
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
    // Each round consumes the text up to a closing bracket, so a tail without one ends the parse
    // and the points read so far stay.
    if (close == std::string_view::npos || close == 0) break;
    // A number between two marks; marks missing or out of order give an empty text, read as 0.
    const auto number = [&](size_t from, size_t to) {
      if (from == std::string_view::npos || to == std::string_view::npos || from + 1 > to) return 0.0f;
      return static_cast<float>(read_value_number(rest.substr(from + 1, to - from - 1)));
    };
    const int32_t index = static_cast<int32_t>(points_.size());
    // The text has the time first, but env_seg has the level first.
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

// Converts absolute times into slopes: a rise from level 0 to 1 in 0.5 seconds gets the rate 1 /
// 0.5 = 2. Levels here are a tenth of the volts shown to the user.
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
    // The floor of 0.0001 seconds keeps two points at the same time from dividing by zero; such a
    // jump becomes a very steep segment.
    const float rate = std::fabs(level - previous_level) / std::max(std::fabs(time - previous_time), 0.0001f);
    int32_t kind = env_segment::PLAIN;
    // The last point is tested first, so it ends the envelope even when it is also the sustain
    // point.
    if (IsLastPoint(static_cast<int32_t>(i))) kind = env_segment::END;
    else if (static_cast<int32_t>(i) == sustain_) kind = env_segment::SUSTAIN;
    records.push_back({level, finite(rate), kind});
    previous_level = level;
    previous_time = time;
  }
  // A closing record follows the points, so that even a shape without points yields a list with an
  // end.
  records.push_back({0.0f, 10.0f, env_segment::END});
  return records;
}

void Ctl_Env_Edit::PushValueToDsp() {
  auto* twin = dynamic_cast<ug_envelope_ms*>(GetDspUnit());
  if (!twin) return;
  // The list is published before the message goes out, so that it is already there when a clone
  // learns of the change.
  twin->segment_lists().publish(BuildSegmentRecords());
  PostToDspClones(ug_envelope_ms::kSegmentsChanged, 0);
}

ug_base* Ctl_Env_Edit::CreateDspUnit() {
  ug_base* twin = Ctl_SelfDrawing::CreateDspUnit();
  // Must follow the base call: PushValueToDsp looks the twin up through GetDspUnit and does
  // nothing without one.
  PushValueToDsp();
  return twin;
}

// All three go together, because another selection changes the rate and level shown as well as the
// index.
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

// The value is a length in seconds, not a slope: for points at 0.1 and 0.4 the second one answers
// 0.3.
double Ctl_Env_Edit::GetSegmentRate() const {
  if (current_ < 0) return 0.0;
  return static_cast<double>(points_[current_].time - PreviousTime(current_));
}

// Only this point moves; later points keep their absolute times. With points at 0.1, 0.4 and 1.0,
// giving the second 0.5 puts it at 0.6 and shortens the third's segment to 0.4.
void Ctl_Env_Edit::SetSegmentRate(float seconds) {
  if (current_ < 0) return;
  points_[current_].time = PreviousTime(current_) + seconds;
  StoreShape();
}

double Ctl_Env_Edit::GetSegmentLevel() const {
  return current_ < 0 ? 0.0 : static_cast<double>(points_[current_].level) * 10.0;
}

void Ctl_Env_Edit::SetSegmentLevel(float volts) {
  if (current_ < 0) return;
  // Volts are ten times the stored level, so 5 V is kept as 0.5. The last point's level is left
  // alone, but StoreShape still announces the parameters, so an edit box hears the value that
  // holds.
  if (!IsLastPoint(current_)) points_[current_].level = volts * 0.1f;
  StoreShape();
  RequestRepaint();
}

void Ctl_Env_Edit::Serialize(CArchive& ar) {
  Ctl_SelfDrawing::Serialize(ar);
  // The points still describe the shape from before the load, so they are rebuilt from the text
  // just read.
  if (ar.IsLoading()) ParseSegments();
}

// Storing the text runs ParseSegments, which clears and refills points_: a reference or pointer to
// a point must not be used after this call.
void Ctl_Env_Edit::StoreShape() {
  SetValueText(-1, FormatSegments());
  AnnounceSegmentParameters();
}

CVisualOb* Ctl_Env_Edit::CreateVisual(int view_type) {
  return editor_faces::resizable_on_panel(Ctl_SelfDrawing::CreateVisual(view_type), view_type);
}

// The boxes work on the same parameter objects that the constructor registered. "T" is the
// selected segment's length in seconds and "L" its level in volts.
void Ctl_Env_Edit::BuildVisuals(CVisualOb& frame) {
  Ctl_SelfDrawing::BuildVisuals(frame);
  auto* boxes = new CGroup;
  boxes->SetTabIndex(1);
  const auto add = [&](CVisualOb* widget, int32_t column) {
    widget->SetFlags(kVisualOwned, true);
    boxes->AddCell(widget, 0, column);
  };
  const auto edit_box = [](generic_parameter* parameter) {
    auto* edit = new CMyEdit(parameter->get_datatype(), 5);
    edit->SetParameter(parameter);
    return edit;
  };
  add(edit_box(cur_segment_), 2);
  add(new CMyTextLabel("T"), 3);
  add(edit_box(segment_rate_), 4);
  add(new CMyTextLabel("L"), 5);
  add(edit_box(segment_level_), 6);
  frame.AddOwnedChild(boxes, false);
}

// Level 1 lies at the top edge, 0 in the middle and -1 at the bottom. On a face of 200 by 100
// showing 2 seconds with no offset, time 0.5 at level 0.5 lands on (50, 25).
ui::point Ctl_Env_Edit::PointAt(int32_t index, int32_t w, int32_t h) const {
  const env_seg& point = points_[index];
  const float x = (point.time + time_offset_) * static_cast<float>(w) / visible_span_;
  const float y = static_cast<float>(h / 2) - point.level * static_cast<float>(h / 2);
  // A patch's times may lie anywhere; the face draws within the panel's coordinates.
  const auto pixel = [](float v) {
    // std::clamp would let NaN through, and converting NaN or a number too large for int32_t is
    // undefined.
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -1.0e6f, 1.0e6f));
  };
  return {pixel(x), pixel(y)};
}

// A point is hit within three pixels either way, which matches its drawn square. Where squares
// overlap, the earlier point wins.
int32_t Ctl_Env_Edit::HitTest(ui::point p, int32_t w, int32_t h) const {
  for (int32_t i = 0; i < static_cast<int32_t>(points_.size()); ++i) {
    const ui::point at = PointAt(i, w, h);
    if (std::abs(p.x - at.x) <= 3 && std::abs(p.y - at.y) <= 3) return i;
  }
  return -1;
}

// dt is in seconds and dl in level units, positive downwards like the mouse's y. A point stays
// between its neighbours' times, and the last one is held at level 0. The result is announced but
// not stored, so the caller has to see to StoreShape.
void Ctl_Env_Edit::MoveCurrentPoint(float dt, float dl) {
  if (current_ < 0) return;
  env_seg& point = points_[current_];
  // Times from a patch may be out of order; the inner max keeps the upper bound from falling below
  // the lower one, which std::clamp requires.
  point.time =
      std::clamp(point.time + dt, PreviousTime(current_), std::max(NextTime(current_), PreviousTime(current_)));
  point.level = IsLastPoint(current_) ? 0.0f : std::clamp(point.level - dl, -1.0f, 1.0f);
  AnnounceSegmentParameters();
}

// The two factors are reciprocal, so a step out and a step in cancel: a span of 10 seconds goes to
// 11 and back to 10.
void Ctl_Env_Edit::Zoom() {
  // However long the glasses are held, the view's sums stay finite.
  visible_span_ = std::clamp(visible_span_ * (repeat_mode_ == kZoomOut ? 1.1f : 0.9090909f), 1.0e-6f, 1.0e6f);
}

// The minimums keep the mouse and key handlers from dividing by zero on a collapsed face.
void Ctl_Env_Edit::RememberFace(CVisualOb& host) {
  const ui::rect r = host.GetLocalRect();
  face_width_ = std::max(r.width(), 1);
  face_height_ = std::max(r.height(), 2);
}

void Ctl_Env_Edit::OnPaint(CVisualOb& host, ui::canvas& dc) {
  using namespace editor_faces;
  const ui::rect r = host.GetLocalRect();
  const int32_t w = std::max(r.width(), 1);
  const int32_t h = r.height();
  const int32_t middle = h / 2;
  dc.line({0, middle}, {w, middle}, kGridPen);
  dc.line({w / 2, 0}, {w / 2, h}, kGridPen);

  // Time ticks, a label every n of them, from time 0 as far as the right edge.
  const double pixels_per_second = w / static_cast<double>(visible_span_);
  const bool fine = pixels_per_second > 400.0;
  const double step = fine ? 0.01 : 0.1;
  // Aims at about 50 pixels between labels, rounded to a multiple of five ticks. At 100 pixels per
  // second a tick is 10 pixels, so (5 + 3) / 5 * 5 = 5; at 400 it is 40 pixels, the sum gives 0,
  // and the max labels every tick.
  const int n = std::max(1, (static_cast<int>(50.0 / (step * pixels_per_second)) + 3) / 5 * 5);
  const auto x_of = [&](double t) { return (t + time_offset_) * pixels_per_second; };
  // Ticks left of the face are not walked, and a view zoomed far out draws at most a few per pixel.
  auto k = static_cast<int64_t>(std::clamp(std::floor(-time_offset_ / step), 0.0, 1.0e15));
  for (int64_t drawn = 0; std::isfinite(x_of(k * step)) && x_of(k * step) < w && drawn < 4 * w; ++k, ++drawn) {
    const auto x = static_cast<int32_t>(x_of(k * step));
    if (x < 0) continue;
    const int32_t half = k % 10 == 0 ? 4 : 2;
    dc.line({x, middle - half}, {x, middle + half + 1}, kGridPen);
    if (k % n != 0) continue;
    // An empty text draws nothing and only answers the font's height.
    const int32_t font_height = text(host, dc, 0, 0, {}, ui::align_left);
    text(host, dc, x, middle - half - font_height, float_to_string(k * step, fine ? 2 : 1),
         ui::align_centre | ui::align_top);
  }
  for (const int volts : {-10, -5, 0, 5, 10}) {
    const int32_t font_height = text(host, dc, 0, 0, {}, ui::align_left);
    // The same scale as PointAt: 10 V is level 1, half the face above the middle line.
    const auto y = static_cast<int32_t>(middle - volts * h * 0.05);
    text(host, dc, w / 2 + 2, y - font_height / 2, float_to_string(volts, 1), ui::align_left | ui::align_top);
  }

  // The envelope from time 0; the segment into the current point and its square in white.
  ui::point from{static_cast<int32_t>(std::clamp(x_of(0.0), -1.0e6, 1.0e6)), middle};
  for (int32_t i = 0; i < static_cast<int32_t>(points_.size()); ++i) {
    const ui::point to = PointAt(i, w, h);
    const ui::pen& pen = i == current_ ? kCurrentPen : kCurvePen;
    dc.line(from, to, pen);
    point_square(dc, to, pen);
    if (i == sustain_) {
      // A small S of five strokes above the square, or below it near the top edge.
      const int32_t square_top = to.y - 3;
      // The S is six pixels high, so an offset of eight leaves two pixels between it and the
      // square on either side.
      const int32_t top = square_top < 7 ? square_top + 8 : square_top - 8;
      const int32_t left = to.x - 3;
      const ui::point strokes[][2] = {{{left, top + 6}, {left + 6, top + 6}},
                                      {{left + 6, top + 3}, {left + 6, top + 6}},
                                      {{left, top + 3}, {left + 6, top + 3}},
                                      {{left, top}, {left, top + 3}},
                                      {{left, top}, {left + 6, top}}};
      for (const auto& stroke : strokes) dc.line(stroke[0], stroke[1], pen);
    }
    from = to;
  }

  // The zoom glasses at the top right: "+" (zoom in) on the left, "-" (zoom out) on the right.
  const ui::pen glass{ui::rgb(192, 192, 192), 1};
  for (int i = 0; i < 2; ++i) {
    // OnLButtonDown tests for presses with matching numbers, the top 12 pixels split at w - 12;
    // the two places have to change together.
    const int32_t left = w - 25 + i * 12;
    dc.frame_rect({left + 1, 1, left + 10, 10}, glass.c);
    dc.line({left + 9, 9}, {left + 12, 12}, glass);
    dc.line({left + 3, 5}, {left + 8, 5}, glass);
    if (i == 0) dc.line({left + 5, 3}, {left + 5, 8}, glass);
  }
}

// Points are tested before the glasses, so a point lying under a glass can still be grabbed. A
// press on neither only notes the position from which OnMouseMove pans the view.
void Ctl_Env_Edit::OnLButtonDown(CVisualOb& host, uint32_t key_flags, ui::point p) {
  RememberFace(host);
  const int32_t w = face_width_;
  repeat_mode_ = kRepeatNone;
  last_mouse_ = p;
  dragging_ = false;
  if (const int32_t hit = HitTest(p, w, face_height_); hit >= 0) {
    dragging_ = true;
    // The host hears one gesture on the shape, however many moves it takes.
    notify_edit_begun();
    if (hit != current_) {
      current_ = hit;
      AnnounceSegmentParameters();
      RequestRepaint();
    }
    // Seconds covered by five pixels, the distance of each scroll at the edge: 0.05 for 2 seconds
    // shown over 200 pixels.
    scroll_step_ = visible_span_ * 5.0f / static_cast<float>(w);
    return;
  }
  if (p.y >= 12 || p.x <= w - 24) return;
  repeat_mode_ = p.x > w - 12 ? kZoomOut : kZoomIn;
  // The first zoom happens at the press itself, and OnIdle repeats it until the button is
  // released.
  Zoom();
  RequestRepaint();
  RequestIdle();
}

void Ctl_Env_Edit::OnMouseMove(CVisualOb& host, uint32_t key_flags, ui::point p) {
  RememberFace(host);
  const auto w = static_cast<float>(face_width_);
  if (!dragging_) {
    // Without a grabbed point the view pans with the mouse. The cap keeps time 0 at most ten
    // pixels from the left edge.
    time_offset_ = std::min(time_offset_ - (last_mouse_.x - p.x) * visible_span_ / w, visible_span_ * 10.0f / w);
    RequestRepaint();
    last_mouse_ = p;
    return;
  }
  // Scrolling starts only when the mouse crosses into a margin, so a point grabbed inside one does
  // not run off at once. While the mouse stays there no branch applies and the mode persists;
  // going back to the middle ends it.
  if (p.x < 10 && last_mouse_.x > 9) {
    repeat_mode_ = kScrollLeft;
    RequestIdle();
  } else if (p.x > face_width_ - 10 && last_mouse_.x < face_width_ - 9) {
    repeat_mode_ = kScrollRight;
    RequestIdle();
  } else if (p.x > 10 && p.x < face_width_ - 9) {
    repeat_mode_ = kRepeatNone;
  }
  if (current_ >= 0) {
    // The inverse of PointAt's x. The time follows the mouse's absolute position, so a point held
    // back by a neighbour rejoins the mouse later, whereas the level follows the distance moved.
    const float under_mouse = p.x * visible_span_ / w - time_offset_;
    MoveCurrentPoint(under_mouse - points_[current_].time,
                     (p.y - last_mouse_.y) / (static_cast<float>(face_height_) * 0.5f));
  }
  RequestRepaint();
  last_mouse_ = p;
  // Lets the drag be heard as it happens, while the value text waits for the button's release.
  PushValueToDsp();
}

void Ctl_Env_Edit::OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) {
  CancelIdle();
  repeat_mode_ = kRepeatNone;
  if (!dragging_) return;
  dragging_ = false;
  RequestRepaint();
  // Stored before the gesture is closed, so that the final shape still belongs to it.
  StoreShape();
  notify_edit_ended();
}

bool Ctl_Env_Edit::OnIdle() {
  switch (repeat_mode_) {
    case kZoomOut:
    case kZoomIn:
      Zoom();
      RequestRepaint();
      return true;
    case kScrollLeft:
    case kScrollRight: {
      if (current_ < 0) return true;
      env_seg& point = points_[current_];
      const float moved = repeat_mode_ == kScrollLeft ? std::max(point.time - scroll_step_, PreviousTime(current_))
                                                      : std::min(point.time + scroll_step_, NextTime(current_));
      const float d = moved - point.time;
      if (d != 0.0f) {
        point.time = moved;
        // The offset takes back what the time gained, so the point stays under the mouse while the
        // view slides beneath it.
        time_offset_ -= d;
        RequestRepaint();
      }
      return true;
    }
    default: return false;
  }
}

void Ctl_Env_Edit::OnKeyDown(CVisualOb& host, uint32_t key, uint32_t repeat, uint32_t flags) {
  constexpr uint32_t kAutoRepeat = 0x4000;
  if ((flags & kAutoRepeat) != 0 || current_ < 0) return;
  RememberFace(host);
  // One pixel in level units: 0.02 on a face 100 pixels high.
  const float level_step = 1.0f / (static_cast<float>(face_height_) / 2.0f);
  switch (key) {
    case ui::keys::kTab:
    case ui::keys::kBackTab: {
      const bool back = key == ui::keys::kBackTab || (host.HeldKeys() & (kKeyShift | kKeyControl)) != 0;
      const int32_t next = current_ + (back ? -1 : 1);
      // The selection stops at either end instead of wrapping round. Tab leaves the shape as it
      // was, so it returns without storing.
      if (next < 0 || next >= static_cast<int32_t>(points_.size())) return;
      current_ = next;
      RequestRepaint();
      AnnounceSegmentParameters();
      return;
    }
    case ui::keys::kLeft: MoveCurrentPoint(-SecondsPerPixel(), 0.0f); break;
    case ui::keys::kRight: MoveCurrentPoint(SecondsPerPixel(), 0.0f); break;
    case ui::keys::kUp: MoveCurrentPoint(0.0f, -level_step); break;
    case ui::keys::kDown: MoveCurrentPoint(0.0f, level_step); break;
    default: return;
  }
  RequestRepaint();
  // Kept as the program's shape, as a drag keeps it, so that a nudge is heard and saved.
  StoreShape();
}

void Ctl_Env_Edit::OnContextMenu(CVisualOb& host, ui::menu& menu, ui::point p) {
  RememberFace(host);
  const int32_t hit = HitTest(p, face_width_, face_height_);
  if (hit < 0) return;
  // The commands act on current_, so the point under the mouse has to be selected before the menu
  // is used.
  if (hit != current_) {
    current_ = hit;
    AnnounceSegmentParameters();
    RequestRepaint();
  }
  if (!IsLastPoint(hit)) menu.append(kCommandDelete, "Del Segment");
  menu.append(kCommandInsert, "Ins Segment");
  menu.append(kCommandSustain, "Sustain Seg", hit == sustain_);
}

void Ctl_Env_Edit::OnCommand(int view_type, int command_id) {
  if (command_id != kCommandDelete && command_id != kCommandInsert && command_id != kCommandSustain) {
    Ctl_SelfDrawing::OnCommand(view_type, command_id);
    return;
  }
  if (current_ < 0) return;
  if (command_id == kCommandDelete) {
    // The last point ends the envelope: it stays.
    if (IsLastPoint(current_)) return;
    points_.erase(points_.begin() + current_);
    // sustain_ is an index, so it is dropped with its own point and shifted down when an earlier
    // one goes.
    if (sustain_ == current_) sustain_ = -1;
    else if (sustain_ > current_) --sustain_;
    // The parse that follows the storing turns this into the first point.
    current_ = -1;
  } else if (command_id == kCommandInsert) {
    const env_seg before = current_ > 0 ? points_[current_ - 1] : env_seg{};
    const env_seg& at = points_[current_];
    // The new point lies halfway to the previous one: between level 1 at 0.2 and level 0.5 at 0.6
    // it gets level 0.75 at 0.4. Its values are computed before insert moves the elements that the
    // reference looks at.
    points_.insert(points_.begin() + current_,
                   env_seg{(before.level + at.level) * 0.5f, (before.time + at.time) * 0.5f});
    // Both indices move up by one, so the selection and the sustain mark stay on the points they
    // were on.
    if (sustain_ >= current_) ++sustain_;
    ++current_;
  } else {
    sustain_ = sustain_ == current_ ? -1 : current_;
  }
  // Kept as the program's shape at once: a later drag is not needed for it to be saved.
  StoreShape();
  RequestRepaint();
}
