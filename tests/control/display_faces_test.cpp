// The faces the display controls and the keyboard paint, and the keyboard's notes: where the
// scope's trace and ticks fall, the spectrum's axes, the console's rows, which key a point or a
// computer key plays, and the notes a press, a slide, toggle mode and the keys send to the twin.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/freq_an.h"
#include "controls/freq_resp.h"
#include "controls/keyboard2.h"
#include "controls/scope.h"
#include "controls/tty.h"
#include "gui/visual_ob.h"
#include "modules/control/ug_midi_keyboard.h"
#include "platform/os/message_service.h"
#include "tests/control/document_rig.h"
#include "tests/engine/test_modules.h"

namespace display_faces_test {

namespace {

constexpr ui::colour kPaper = ui::rgb(1, 2, 3);

// A host of a face's size with no window, skin or parent: the face paints into a canvas.
class FaceHost : public CVisualOb {
 public:
  FaceHost(int w, int h) : w_(w), h_(h) {}
  void Draw(ui::canvas&) override {}
  ui::rect GetLocalRect() override { return {0, 0, w_, h_}; }

 private:
  int w_, h_;
};

ui::canvas paint(hasOwnerDrawn& face, int w, int h) {
  FaceHost host(w, h);
  ui::canvas dc(w, h, kPaper);
  face.OnPaint(host, dc);
  return dc;
}

int ink_in(const ui::canvas& dc, ui::rect r) {
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) count += dc.pixel(x, y) != kPaper;
  return count;
}

// Records what the panel posts to the twin instead of delivering it.
class PostRecorder : public TestMaster {
 public:
  void Post(ug_base*, int32_t code, int32_t value) override { posted.emplace_back(code, value); }
  std::vector<std::pair<int32_t, int32_t>> posted;
};

constexpr int32_t kOn = ug_midi_keyboard::CODE_KEY_DOWN;
constexpr int32_t kOff = ug_midi_keyboard::CODE_KEY_UP;
using notes = std::vector<std::pair<int32_t, int32_t>>;

class DisplayFaces : public DocumentRig {
 protected:
  void TearDown() override {
    if (twin) {
      keyboard->ClearDspUnit();
      twin.reset();
    }
    DocumentRig::TearDown();
  }
  // A keyboard whose twin posts to the recorder.
  void PlayingKeyboard() {
    keyboard = add<Ctl_Keyboard2>("KeyBoard");
    ASSERT_NE(keyboard, nullptr);
    twin.reset(keyboard->CreateDspUnit());
    ASSERT_NE(twin, nullptr);
    twin->SetMaster(&master);
  }

  PostRecorder master;
  Ctl_Keyboard2* keyboard = nullptr;
  std::unique_ptr<ug_base> twin;
};

TEST(KeyboardGeometry, APointPlaysTheKeyUnderIt) {
  // 100 wide: white keys of 6 pixels, black keys 4 wide over the top half (9 of 19 rows).
  const struct {
    ui::point p;
    int note;
  } cases[] = {
      {{3, 15}, 36},       // the first white key, lower half
      {{13, 15}, 40},      // the third white key
      {{6, 2}, 37},        // the black key between the first two white keys
      {{1, 2}, 36},        // the left edge has no black key
      {{18, 2}, 41},       // nor the boundary between the third and fourth white key
      {{42, 2}, 48},       // nor that between the seventh and the next octave
      {{40, 2}, 47},       // just left of it: the seventh white key
      {{46, 2}, 49},       // the next octave's first black key
      {{10000, 15}, 127},  // however far right
      {{-40, 15}, 36},     // a slide past the left edge stays on the lowest key
      {{-40, 2}, 36},
  };
  for (const auto& c : cases) EXPECT_EQ(Ctl_Keyboard2::PointToNote(c.p, 100, 19), c.note) << c.p.x << "," << c.p.y;
}

TEST(KeyboardGeometry, TwoRowsOfComputerKeysPlayTwoOctaves) {
  const struct {
    uint32_t key;
    int note;
  } cases[] = {{'z', 48}, {'Z', 48}, {'s', 49}, {'m', 59},    {'q', 60},        {'2', 61},
               {'P', 76}, {'1', -1}, {'a', -1}, {0xff0d, -1}, {'z' + 0x100, -1}};
  for (const auto& c : cases) EXPECT_EQ(Ctl_Keyboard2::KeyToNote(c.key), c.note) << c.key;
}

TEST(SpectrumAxes, TheLinearAxisIsLabelledInWholeKilohertzForTheRate) {
  const auto labels = [](int rate) {
    std::vector<std::string> found;
    for (const Ctl_FreqAn::axis_line& line : Ctl_FreqAn::LinearAxis(rate, 128)) found.push_back(line.label);
    return found;
  };
  const std::vector<std::string> fives{"5k", "10k", "15k", "20k", "25k"};
  EXPECT_EQ(labels(44100), fives);
  EXPECT_EQ(labels(48000), fives);
  EXPECT_EQ(labels(96000), (std::vector<std::string>{"11k", "22k", "33k", "45k", "56k"}));
  // Half the rate lies at twice the width: 5 kHz of 44.1 at 29 pixels, of 48 at 26.
  EXPECT_EQ(Ctl_FreqAn::LinearAxis(44100, 128)[0].x, 29);
  EXPECT_EQ(Ctl_FreqAn::LinearAxis(48000, 128)[0].x, 26);
  EXPECT_TRUE(Ctl_FreqAn::LinearAxis(0, 128).empty());
}

TEST(SpectrumAxes, TheLogarithmicAxisMarksEveryTwoOctavesFrom40Hz) {
  std::vector<std::string> labels;
  std::vector<int> places;
  for (const Ctl_FreqAn::axis_line& line : Ctl_FreqAn::LogAxis(110)) {
    labels.push_back(line.label);
    places.push_back(line.x);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{".04", ".16", ".64", "2.6", "10.2", "41k"}));
  EXPECT_EQ(places, (std::vector<int>{20, 40, 60, 80, 100, 120}));
}

TEST(SpectrumAxes, LevelsRunFromPlusFiveAtTheTopToMinusSeventyAtTheBottom) {
  EXPECT_EQ(Ctl_FreqAn::DecibelsToY(5.0f, 75), 0);
  EXPECT_EQ(Ctl_FreqAn::DecibelsToY(40.0f, 75), 0);
  EXPECT_EQ(Ctl_FreqAn::DecibelsToY(-20.0f, 75), 25);
  EXPECT_EQ(Ctl_FreqAn::DecibelsToY(-70.0f, 75), 75);
  EXPECT_EQ(Ctl_FreqAn::DecibelsToY(-1e6f, 75), 1000);
}

TEST_F(DisplayFaces, TheScopeDrawsItsGridTicksAndLabelsForTheHeight) {
  auto* scope = add<Ctl_Scope>("Scope");
  ASSERT_NE(scope, nullptr);
  const ui::colour grid = ui::rgb(0, 100, 0);
  // 40 high: a tick every 4 V, 2 pixels each side, 4 at -10 and 10 V; labels right of the axis.
  const ui::canvas short_face = paint(*scope, 200, 40);
  EXPECT_EQ(short_face.pixel(0, 20), grid);
  EXPECT_EQ(short_face.pixel(100, 0), grid);
  for (int volts : {-10, -6, -2, 2, 6, 10}) {
    const int y = Ctl_Scope::VoltToY(volts, 40);
    EXPECT_EQ(short_face.pixel(98, y), grid) << volts;
    EXPECT_EQ(short_face.pixel(96, y), volts % 5 == 0 ? grid : kPaper) << volts;
  }
  EXPECT_EQ(short_face.pixel(98, Ctl_Scope::VoltToY(-5, 40)), kPaper);
  // Right of the longest ticks only the horizontal axis, and the labels when there is room.
  constexpr int kAxisRow = 200 - 106;
  EXPECT_GT(ink_in(short_face, {106, 0, 200, 40}), kAxisRow);
  EXPECT_EQ(ink_in(paint(*scope, 200, 25), {106, 0, 200, 25}), kAxisRow);
}

TEST_F(DisplayFaces, TheSpectrumTraceStaysBelowTheBottomUntilTheAnalyserRuns) {
  auto* spectrum = add<Ctl_FreqAn>("Freq Analyser");
  ASSERT_NE(spectrum, nullptr);
  const ui::canvas silent = paint(*spectrum, 128, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 128; ++x) ASSERT_NE(silent.pixel(x, y), ui::rgb(0, 255, 0)) << x << "," << y;
  // A peak at +5 dB in one logarithmic point reaches the top edge at its place.
  spectrum->LogSpectrum()[264] = 5.0f;
  const ui::canvas peak = paint(*spectrum, 128, 50);
  EXPECT_EQ(peak.pixel(264 * 128 / 528, 0), ui::rgb(0, 255, 0));
}

TEST_F(DisplayFaces, TheFrequencyResponsePlotsItsCurvesOverTheFirstHundredPixels) {
  auto* response = add<Ctl_FreqResp>("Freq Response Test");
  ASSERT_NE(response, nullptr);
  const ui::colour axes = ui::rgb(0, 100, 0), curve = ui::rgb(0, 255, 0);
  // All zero: the curves lie on the bottom edge, out of the face; the axes cross at the centre.
  const ui::canvas flat = paint(*response, 160, 80);
  EXPECT_EQ(flat.pixel(0, 40), axes);
  EXPECT_EQ(flat.pixel(80, 0), axes);
  EXPECT_EQ(ink_in(flat, {0, 0, 160, 80}), 160 + 80 - 1);
  // Curve 3 ten pixels up, curve 9 rising one pixel a point; the values past the tenth are not drawn.
  for (int j = 0; j < Ctl_FreqResp::kPoints; ++j) {
    response->GetData()[static_cast<size_t>(j)][3] = 10;
    response->GetData()[static_cast<size_t>(j)][9] = j / 4;
    response->GetData()[static_cast<size_t>(j)][10] = 60;
  }
  const ui::canvas curves = paint(*response, 160, 80);
  EXPECT_EQ(curves.pixel(0, 70), curve);
  EXPECT_EQ(curves.pixel(98, 70), curve);
  EXPECT_NE(curves.pixel(120, 70), curve);
  EXPECT_EQ(curves.pixel(60, 80 - 15), curve);
  EXPECT_EQ(ink_in(curves, {0, 15, 79, 25}), 0);  // left of the vertical axis, around 60 up
}

TEST_F(DisplayFaces, TheConsolePaintsOneRowOfTwelvePixelsPerLine) {
  auto* tty = add<Ctl_tty>("Monitor");
  ASSERT_NE(tty, nullptr);
  EXPECT_EQ(ink_in(paint(*tty, 200, 100), {0, 0, 200, 100}), 0);
  // Capitals: no descenders reach into the next row.
  for (const char* line : {"OPEN", "", "SOUND ON"}) tty->AppendScreenLine(line);
  const ui::canvas face = paint(*tty, 200, 100);
  EXPECT_GT(ink_in(face, {0, 0, 200, 12}), 0);
  EXPECT_EQ(ink_in(face, {0, 12, 200, 24}), 0);  // the empty line keeps its row
  EXPECT_GT(ink_in(face, {0, 24, 200, 36}), 0);
  EXPECT_EQ(ink_in(face, {0, 36, 200, 100}), 0);
}

TEST_F(DisplayFaces, TheKeyboardDrawsWhiteAndBlackKeysAndHeldOnesRed) {
  ASSERT_NO_FATAL_FAILURE(PlayingKeyboard());
  const ui::colour white = ui::rgb(255, 255, 255), black = ui::rgb(0, 0, 0), red = ui::rgb(255, 0, 0);
  FaceHost host(100, 19);
  keyboard->OnLButtonDown(host, 0, {46, 2});  // the black key 49
  keyboard->OnLButtonUp(host, 0, {46, 2});
  keyboard->PressKey(43);
  const ui::canvas face = paint(*keyboard, 100, 19);
  EXPECT_EQ(face.pixel(0, 15), black);  // the first key's left edge
  EXPECT_EQ(face.pixel(3, 15), white);
  EXPECT_EQ(face.pixel(11, 2), black);   // the black key after the second white key
  EXPECT_EQ(face.pixel(11, 12), white);  // which covers only the top half
  EXPECT_EQ(face.pixel(17, 2), white);   // none after the third
  EXPECT_EQ(face.pixel(26, 15), red);    // 43, held
  EXPECT_EQ(face.pixel(47, 2), black);   // 49, released
}

TEST_F(DisplayFaces, AClickPlaysANoteUntilTheReleaseAndASlidePlaysEachKeyInTurn) {
  ASSERT_NO_FATAL_FAILURE(PlayingKeyboard());
  FaceHost host(100, 19);
  keyboard->OnLButtonDown(host, 0, {3, 15});
  EXPECT_TRUE(keyboard->IsHeld(36));
  keyboard->OnMouseMove(host, 0, {4, 15});  // the same key
  keyboard->OnMouseMove(host, 0, {9, 15});
  keyboard->OnLButtonUp(host, 0, {9, 15});
  EXPECT_EQ(master.posted, (notes{{kOn, 36}, {kOn, 38}, {kOff, 36}, {kOff, 38}}));
  EXPECT_FALSE(keyboard->IsHeld(36));
  EXPECT_FALSE(keyboard->IsHeld(38));
  EXPECT_EQ(keyboard->GetCurrentKey(), -1);
}

TEST_F(DisplayFaces, InToggleModeAKeyPlaysUntilItsSecondPressAndLeavingItReleasesTheRest) {
  ASSERT_NO_FATAL_FAILURE(PlayingKeyboard());
  FaceHost host(100, 19);
  const auto click = [&](ui::point p) {
    keyboard->OnLButtonDown(host, 0, p);
    keyboard->OnLButtonUp(host, 0, p);
  };
  click({10, 10});
  EXPECT_TRUE(keyboard->IsToggleMode());
  click({13, 15});
  click({20, 15});
  click({13, 15});
  EXPECT_EQ(master.posted, (notes{{kOn, 40}, {kOn, 41}, {kOff, 40}}));
  master.posted.clear();
  click({0, 0});
  EXPECT_FALSE(keyboard->IsToggleMode());
  EXPECT_EQ(master.posted, (notes{{kOff, 41}}));
}

TEST_F(DisplayFaces, ComputerKeysPlayOnceEachWithoutShiftOrCtrl) {
  ASSERT_NO_FATAL_FAILURE(PlayingKeyboard());
  FaceHost host(100, 19);
  keyboard->OnKeyDown(host, 'z', 1, 0);
  keyboard->OnKeyDown(host, 'z', 1, 0);  // a repeat without a release
  keyboard->OnKeyDown(host, 'q', 1, Ctl_Keyboard2::kKeyRepeatFlag);
  keyboard->OnKeyDown(host, 'a', 1, 0);
  keyboard->OnKeyUp(host, 'z', 1, 0);
  keyboard->OnKeyUp(host, 'q', 1, 0);  // never pressed: nothing to release
  EXPECT_EQ(master.posted, (notes{{kOn, 48}, {kOff, 48}}));
}

TEST_F(DisplayFaces, WithoutATwinTheKeyboardSendsNothing) {
  auto* lone = add<Ctl_Keyboard2>("KeyBoard");
  ASSERT_NE(lone, nullptr);
  FaceHost host(100, 19);
  os::clear_recorded_messages();
  lone->OnLButtonDown(host, 0, {3, 15});
  lone->OnLButtonUp(host, 0, {3, 15});
  // Told once for the click.
  EXPECT_EQ(os::recorded_messages(), std::vector<std::string>{Ctl_Keyboard2::kNotPlayingMessage});
  lone->OnKeyDown(host, 'z', 1, 0);
  EXPECT_FALSE(lone->IsHeld(36));
  EXPECT_FALSE(lone->IsHeld(48));
  EXPECT_TRUE(master.posted.empty());
}

}  // namespace

}  // namespace display_faces_test
