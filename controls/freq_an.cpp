/*
 * Draws a spectrum trace over a decibel grid and a frequency axis. Refresh copies the twin's
 * latest frame into two arrays, one for each frequency scale, before the base class's Refresh
 * runs. OnPaint then reads the scale plug and plots the matching array, so both scales are at hand
 * from the same frame. CreateDspUnit picks up the sample rate that places the linear axis labels;
 * 44100 serves until a twin reports one.
 */
#include "controls/freq_an.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/plug.h"
#include "gui/skin_font.h"
#include "gui/visual_ob.h"
#include "modules/sound/freq_anal.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_FreqAn, 1)

namespace {

constexpr ui::colour kAnalyserGridColour = ui::rgb(0, 80, 0);
constexpr ui::colour kTraceColour = ui::rgb(0, 255, 0);
constexpr int kTopOfLines = 8;  // the frequency labels stand above the lines

}  // namespace

Ctl_FreqAn::Ctl_FreqAn(const Module_Info* type) : Ctl_SelfDrawing(type) {
  SetDatatype(kDatatypeList);
  // On a face 50 high, -100 dB maps to y = 70, below the bottom edge, so no trace shows before the
  // first frame.
  linear_.fill(kSilence);
  log_.fill(kSilence);
}

std::unique_ptr<CDocOb> Ctl_FreqAn::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_FreqAn>(type);
}

bool Ctl_FreqAn::IsLinearScale() const {
  const CPlug2* scale = FindPlug("Frequency Scale");
  return scale && scale->GetValueText() == "0";
}

ug_base* Ctl_FreqAn::CreateDspUnit() {
  ug_base* made = CControl::CreateDspUnit();
  // The linear axis is labelled for the rate the analyser runs at.
  if (made && made->get_sample_rate() > 0.0f) sample_rate_ = static_cast<int>(made->get_sample_rate());
  return made;
}

void Ctl_FreqAn::Refresh() {
  if (auto* twin = dynamic_cast<ug_freq_anal*>(GetDspUnit())) twin->display().take(linear_.data(), log_.data());
  Ctl_SelfDrawing::Refresh();
}

void Ctl_FreqAn::BuildVisuals(CVisualOb& frame) {
  Ctl_SelfDrawing::BuildVisuals(frame);
  frame.SetFlags(kVisualResizable, true);
}

int Ctl_FreqAn::DecibelsToY(float db, int h) {
  // The factor is 1/75, for the 75 dB from +5 down to -70: with h = 150, 0 dB gives 10.5, cut to
  // 10.
  const int y = static_cast<int>((5.0f - db) * static_cast<float>(h) * 0.013333334f + 0.5f);
  return std::clamp(y, 0, 1000);
}

std::vector<Ctl_FreqAn::axis_line> Ctl_FreqAn::LinearAxis(int sample_rate, int w) {
  std::vector<axis_line> lines;
  if (sample_rate <= 0) return lines;
  const int64_t rate = sample_rate;
  // Half the rate goes down to a multiple of 5 kHz, and each line to whole kHz. 44100 gives 20000
  // and lines from 5k to 25k, the fifth past the right edge; 96000 gives 45000 and a first line at
  // 11k.
  const int64_t band = rate / 2 / 5000 * 5000;
  for (int64_t j = 1; j <= 5; ++j) {
    const int64_t f = j * band / 4 / 1000 * 1000;
    lines.push_back({static_cast<int>(f * w * 2 / rate), std::to_string(f / 1000) + "k"});
  }
  return lines;
}

std::vector<Ctl_FreqAn::axis_line> Ctl_FreqAn::LogAxis(int w) {
  std::vector<axis_line> lines;
  int f = 10;
  for (int j = 1; j <= 6; ++j) {
    f *= 4;
    char text[32];
    std::snprintf(text, sizeof text, f <= 999 ? "%.2f" : "%.1f", f / 1000.0);
    std::string label = text;
    // 40 Hz prints as 0.04 and ends as .04; 40960 Hz prints as 41.0, shrinks to 41 and so gets its
    // k.
    if (label.ends_with(".0")) label.resize(label.size() - 2);
    if (label.starts_with("0.")) label.erase(0, 1);
    if (label.size() < 3) label += 'k';
    lines.push_back({static_cast<int>(w * 2.0 * j / 11 + 0.5), label});
  }
  return lines;
}

void Ctl_FreqAn::OnPaint(CVisualOb& host, ui::canvas& dc) {
  const ui::rect area = host.GetLocalRect();
  const int w = area.width(), h = area.height();
  const ui::pen grid{kAnalyserGridColour, 1};
  skin::font_selector text(host.GetSkin(), dc, "tty", ui::align_left | ui::align_top);
  for (int k = 0; k < 4; ++k) {
    // DecibelsToY's mapping in whole numbers, for 0, -20, -40 and -60 dB.
    const int y = (5 * h + 20 * k * h) / 75;
    dc.line({15, y}, {w, y}, grid);
    dc.text_out(5, y - 5, std::to_string(-20 * k));
  }
  const bool linear = IsLinearScale();
  for (const axis_line& line : linear ? LinearAxis(sample_rate_, w) : LogAxis(w)) {
    dc.line({line.x, kTopOfLines}, {line.x, h}, grid);
    dc.text_out(line.x, 0, line.label);
  }
  text.restore();

  const ui::pen trace{kTraceColour, 1};
  ui::point at{-1, h};
  const auto to = [&](int x, float db) {
    const ui::point next{x, DecibelsToY(db, h)};
    dc.line(at, next, trace);
    at = next;
  };
  if (linear) {
    for (int i = 0; i < kShownLinearPoints; ++i) to(i * 2 * w / 1024, linear_[static_cast<size_t>(i)]);
  } else {
    // 528 points over LogAxis's 11 octaves make 48 per octave, so trace and lines agree.
    for (int i = 0; i < static_cast<int>(kLogPoints); ++i) to(i * w / 528, log_[static_cast<size_t>(i)]);
  }
}
