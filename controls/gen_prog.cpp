/*
 * Searches for parameter values that bring the sound of the module on the "Clone" plug close to a
 * reference, and paints the search. CreateDspUnit finds that module, makes the twin and seeds a
 * population; Refresh copies the twin's two spectrograms and calls TestFinished for newly finished
 * tests. TestFinished scores the current individual, breeds inside a small window of the
 * population grid, applies the next individual and rearms the DSP side. Each gene array covers one
 * parameter for the whole population, so an individual is one index used across all the arrays.
 * Painting only reads this state, and clicks change just the view.
 */
#include "controls/gen_prog.h"

#include <algorithm>
#include <cmath>

#include "core/application.h"
#include "core/document.h"
#include "core/generic_parameter.h"
#include "core/iterators.h"
#include "core/plug.h"
#include "gui/skin_font.h"
#include "gui/visual_ob.h"
#include "modules/control/ug_genprog.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_GenProg, 1)

Ctl_GenProg::Ctl_GenProg(const Module_Info* type)
    : Ctl_SelfDrawing(type), capture_(kFrames * kBands, 0.0f), reference_(kFrames * kBands, 0.0f) {
  SetDatatype(kDatatypeDouble);
  fitness_.fill(kUntested);
  // Fitness colours from dark to bright; each channel keeps its low 8 bits.
  const auto low8 = [](int value) { return static_cast<uint8_t>(value & 0xFF); };
  for (int i = 0; i < 50; ++i) {
    palette_[i] = {low8((8800 + 68 * i) / 50), low8((100 + 232 * i) / 50), low8((1450 - i) / 50)};
    palette_[50 + i] = {low8((12200 + 47 * i) / 50), low8((11700 + 21 * i) / 50), low8((1400 + 52 * i) / 50)};
  }
}

std::unique_ptr<CDocOb> Ctl_GenProg::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_GenProg>(type);
}

float Ctl_GenProg::GetFitness(int individual) const {
  return individual >= 0 && individual < kPopulationSize ? fitness_[individual] : kUntested;
}

Ctl_GenProg::~Ctl_GenProg() = default;

namespace {

// The message boxes of this control go to the application's messages.
void show_message(CDocOb& object, const std::string& text) {
  // An object without a document, or a document without an application, drops the text.
  if (CRavelcordDocBase* doc = object.GetDocument())
    if (CRavelcordAppBase* app = doc->GetApp()) app->QueueMessage(text);
}

constexpr int32_t kRows = Ctl_GenProg::kPopulationSize / 10;

ui::colour colour_of(const Ctl_GenProg::colour& c) { return ui::rgb(c.red, c.green, c.blue); }

// The whole part of a value times scale, kept where the low 8 bits of an int mean something.
int32_t whole(double value) { return static_cast<int32_t>(std::clamp(value, -1e6, 1e6)); }

}  // namespace

ug_base* Ctl_GenProg::CreateDspUnit() {
  from_twin_ = nullptr;
  clone_module_ = nullptr;
  CPlug2* clone = FindPlug("Clone");
  CPlug2* synth = clone ? clone->GetConnectedPlug() : nullptr;
  // With nothing connected this stops before the base class makes a twin; both pointers are
  // already cleared, so Refresh only repaints.
  if (!synth) {
    show_message(*this, "GenProg needs a synth connected to 'Clone' input");
    return nullptr;
  }
  clone_module_ = synth->GetOwner();
  ug_base* twin = Ctl_SelfDrawing::CreateDspUnit();
  auto* ear = dynamic_cast<ug_genprog*>(twin);
  if (!ear) return twin;
  from_twin_ = ear->spectrograms();
  // Tests counted up to here are taken as seen, so Refresh scores only those that finish from now
  // on.
  tests_seen_ = from_twin_->tests_finished();
  const CPlug2* mode = FindPlug("Mode");
  // Any mode text but "1", or no such plug, starts a new random population; "1" leaves the genes
  // as they were.
  if (!mode || mode->GetValueText() != "1") SetUpPopulation();
  return twin;
}

void Ctl_GenProg::ClearDspUnit() {
  Ctl_SelfDrawing::ClearDspUnit();
  from_twin_ = nullptr;
}

void Ctl_GenProg::SetUpPopulation() {
  evolved_.clear();
  genes_.clear();
  if (!clone_module_) return;
  std::unique_ptr<ParameterIterator> it = clone_module_->NewParameterIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    generic_parameter* parameter = it->CurrentItem();
    // Parameters without programs, or without a gene array, stay out of the search. The two lists
    // grow together, so an index means the same parameter in both.
    if (!parameter || !parameter->has_programs()) continue;
    std::unique_ptr<gp_array> genes = parameter->create_array(kPopulationSize);
    if (!genes) continue;
    evolved_.push_back(parameter);
    genes_.push_back(std::move(genes));
  }
  fitness_.fill(kUntested);
  for (const auto& genes : genes_) genes->randomize();
  tests_done_ = 0;
  current_individual_ = 0;
  // Matches current_individual_ = 0: the first result to arrive is scored as individual 0, so its
  // genes must be the ones in use.
  for (const auto& genes : genes_) genes->apply(0);
}

void Ctl_GenProg::Refresh() {
  if (from_twin_) {
    from_twin_->read(capture_.data(), reference_.data());
    // The count is read once, so a test that finishes during the loop waits for the next refresh.
    for (const int32_t finished = from_twin_->tests_finished(); tests_seen_ != finished; ++tests_seen_)
      TestFinished();
  }
  RequestRepaint();
}

int32_t Ctl_GenProg::Draw() {
  random_state_ = random_state_ * 214013u + 2531011u;
  return static_cast<int32_t>((random_state_ >> 16) & 0x7FFF);
}

void Ctl_GenProg::TestFinished() {
  double difference = 0;
  for (size_t i = 0; i < capture_.size(); ++i) difference += std::fabs(capture_[i] - reference_[i]);
  // Minus the mean absolute difference: 0 is a perfect match, and an average gap of 0.05 scores
  // -0.05. It must be stored before current_individual_ moves on.
  fitness_[static_cast<size_t>(current_individual_)] = static_cast<float>(-difference / (kFrames * kBands));
  ++tests_done_;

  // The window's corner walks columns 0, 3, 6, 9 of rows 0, 3, 6, 9.
  window_column_ += 3;
  if (window_column_ > kRows) {
    window_column_ = 0;
    window_row_ += 3;
    if (window_row_ > kRows) window_row_ = 0;
  }
  int32_t worst = 0, best = 0;
  float worst_fitness = 1.0f, best_fitness = -20000.0f;
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) {
      // The window wraps round the grid's edges: from column 9 it covers columns 9, 0 and 1. The
      // strict comparisons below keep the first cell on a tie.
      const int32_t cell = (window_column_ + i) % 10 + ((window_row_ + j) % kRows) * 10;
      const float f = fitness_[static_cast<size_t>(cell)];
      if (f < worst_fitness) worst_fitness = f, worst = cell;
      if (f > best_fitness) best_fitness = f, best = cell;
    }
  int32_t next = worst;
  // The partner comes from a 5 by 5 area at the window's corner, so it can lie outside the 3 by 3
  // window; from column 9, a draw of 4 gives column 3.
  const int32_t column = window_column_ + Draw() % 5;
  const int32_t row = window_row_ + Draw() % 5;
  const int32_t partner = (column + 10) % 10 + ((row + kRows) % kRows) * 10;
  // About one time in 32 the best cell is tested again instead of the worst.
  if ((Draw() & 31) == 0) next = best;
  for (const auto& genes : genes_) genes->breed(worst, best, partner);

  current_individual_ = next;
  // Comes after breeding, so the new genes are the ones applied, and before the rearm, so they are
  // set when the next test is asked for.
  for (const auto& genes : genes_) genes->apply(next);
  PostToDspClones(ug_genprog::kNotifyRearm, 0);
}

int32_t Ctl_GenProg::PaletteIndex(float fitness) {
  // Logarithmic: -0.1 or worse gives 0, -0.05 gives 30, and -0.01 or better gives 99.
  const double h = -100.0 * (std::log10(-static_cast<double>(fitness)) + 1.0);
  // A perfect match (0) is the brightest; NaN is the darkest.
  if (!(h >= 0)) return 0;
  return h >= 99 ? 99 : static_cast<int32_t>(h);
}

void Ctl_GenProg::PaintSpectrogram(ui::canvas& dc, const std::vector<float>& store) {
  for (int32_t f = 0; f < kFrames; ++f)
    for (int32_t k = 0; k < kBands; ++k) {
      // 0 is black, 0.5 gives (127, 63, 63) and 1 gives (255, 0, 255). Bands 0 to 2 share the top
      // pixel row, where the last one drawn stays.
      const int32_t h = whole(store[static_cast<size_t>(f * kBands + k)] * 255.0);
      dc.set_pixel(f + 1, 100 * k / 256,
                   ui::rgb(static_cast<uint8_t>(h), static_cast<uint8_t>((255 - h) * h / 255),
                           static_cast<uint8_t>(h * h / 255)));
    }
  std::vector<ui::point> curve = {{0, 100}};
  for (int32_t f = 0; f < kFrames; ++f)
    curve.push_back({static_cast<int32_t>(1.28 * f),
                     whole(100.0 - 100.0 * store[static_cast<size_t>(f * kBands + selected_band_)])});
  dc.polyline(curve, ui::pen{ui::rgb(255, 255, 255), 1});
}

void Ctl_GenProg::PaintError(ui::canvas& dc) {
  const auto error = [this](int32_t f, int32_t k) {
    const auto i = static_cast<size_t>(f * kBands + k);
    return std::fabs(static_cast<double>(capture_[i]) - reference_[i]);
  };
  for (int32_t f = 0; f < kFrames; ++f)
    for (int32_t k = 0; k < kBands; ++k) {
      const auto g = static_cast<uint8_t>(whole(error(f, k) * 255.0));
      dc.set_pixel(static_cast<int32_t>(1.28 * f), 100 * k / 256, ui::rgb(g, g, 0));
    }
  std::vector<ui::point> curve = {{0, 100}};
  // Errors are drawn 2.55 times as tall as the levels in PaintSpectrogram: 0.2 puts the curve at y
  // = 49.
  for (int32_t f = 0; f < kFrames; ++f)
    curve.push_back({static_cast<int32_t>(1.28 * f), whole(100.0 - 255.0 * error(f, selected_band_))});
  dc.polyline(curve, ui::pen{ui::rgb(255, 255, 255), 1});
}

void Ctl_GenProg::OnPaint(CVisualOb& host, ui::canvas& dc) {
  skin::font_selector font(host.GetSkin(), dc, "tty", ui::align_left | ui::align_top);
  static constexpr const char* kTitles[] = {"Progress", "Current test", "Original", "Error"};
  switch (display_mode_) {
    case kProgress:
      if (!genes_.empty()) {
        for (int32_t i = 0; i < kPopulationSize; ++i) {
          const ui::colour c =
              i == current_individual_
                  ? ui::rgb(9, 90, 255)
                  : colour_of(palette_[static_cast<size_t>(PaletteIndex(fitness_[static_cast<size_t>(i)]))]);
          dc.fill_rect({10 + 4 * (i % 10), 10 + 4 * (i / 10), 14 + 4 * (i % 10), 14 + 4 * (i / 10)}, c);
        }
        // Pixels right of this mark are dark: progress 0.25 gives 96, so 97 to 128. The light part
        // skips every tenth pixel.
        const auto done = static_cast<int32_t>((1.0f - progress_) * 128);
        for (int32_t x = 128; x >= 0; --x)
          if (x > done) dc.set_pixel(x, 2, ui::rgb(0, 0, 155));
          else if (x % 10 != 0) dc.set_pixel(x, 2, ui::rgb(100, 100, 255));
      }
      break;
    case kCurrentTest: PaintSpectrogram(dc, capture_); break;
    case kOriginal: PaintSpectrogram(dc, reference_); break;
    default: PaintError(dc); break;
  }
  dc.text_out(50, 2, kTitles[display_mode_ & 3]);
  dc.text_out(90, 90, "<STOP>");
  dc.text_out(90, 10, "<NEXT>");
  font.restore();
}

void Ctl_GenProg::OnLButtonDown(CVisualOb& host, uint32_t key_flags, ui::point p) {
  // Turns the height of the click into a band; the clamp keeps it a valid index for the curves,
  // which read the stores at selected_band_ unchecked.
  if (p.x <= 90) selected_band_ = std::clamp(p.y * kBands / 100, 0, kBands - 1);
  else if (p.y <= 90) display_mode_ = (display_mode_ + 1) % 4;
  RequestRepaint();
}
