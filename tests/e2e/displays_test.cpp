// The displays and the keyboard in the built plug-in, with the editor open on a private X server
// while the host renders: the scope draws the trace of the sine it is fed, the spectrum its peak
// at the sine's frequency, the console the lines of the MIDI it hears, and the keyboard its keys;
// a click on a key and a computer key play their notes out of the plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/plug.h"
#include "gui/owner_drawn_host.h"
#include "platform/ui/png_file.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/skin_faces.h"
#include "tests/e2e/x_server.h"
#include "tests/support/patch_writer.h"

namespace displays_test {

namespace {

using host_runner::run_result;

constexpr ui::colour kFaceBackground = CMyOwnerDrawn::kBackgroundColour;
constexpr ui::colour kWhite = ui::rgb(255, 255, 255);
constexpr ui::colour kBlack = ui::rgb(0, 0, 0);
constexpr ui::rect kPlace{20, 20, 320, 170};  // where each test puts its display on the panel

class Displays : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_X_SERVER();
    skin_faces::use_plain_skin(patch);
    patch.header.panel_width = 400;
    patch.header.panel_height = 240;
  }

  CUG* Add(const std::string& type) {
    CUG* module = patch.add(type);
    module->SetRect(kViewPanel, {kPlace.left, kPlace.top, kPlace.right, kPlace.bottom});
    return module;
  }
  // The plug's module hears the host's MIDI, or sends the plug-in's.
  void WireHostMidi(CUG* module, const std::string& plug) { ASSERT_NE(patch.expose(module, plug), nullptr); }

  // The host window after the editor, open, took the mouse steps and the host rendered a second
  // with it open; then two idle calls. The MIDI the plug-in sent is in midi.
  ui::canvas Play(const std::vector<std::string>& extra, const std::vector<std::string>& mouse = {}) {
    const std::string plugin =
        host_runner::install_patch(folder, "Displays-" + std::to_string(++runs) + ".so", patch);
    const std::string png = folder.file("editor-" + std::to_string(runs) + ".png");
    const std::string midi_path = folder.file("midi-" + std::to_string(runs) + ".txt");
    std::vector<std::string> args = {
        "--plugin",           plugin,  "--editor",   "--idle", "300",          "--render-in-editor",
        "--length",           "44100", "--block",    "256",    "--screenshot", png,
        "--idle-before-shot", "2",     "--midi-out", midi_path};
    args.insert(args.end(), extra.begin(), extra.end());
    for (const std::string& step : mouse) args.insert(args.end(), {"--mouse", step});
    last = host_runner::run_host(args, folder);
    EXPECT_EQ(last.status, 0) << last.out << last.err;
    midi = host_runner::read_midi_out(midi_path);
    ui::canvas picture;
    std::string error;
    EXPECT_TRUE(ui::read_png(png, picture, error)) << error;
    return picture;
  }

  // The box of the pixels of colour c within the panel place: the face that paints it throughout.
  static ui::rect BoxOf(const ui::canvas& picture, ui::colour c) {
    ui::rect box{kPlace.right, kPlace.bottom, kPlace.left, kPlace.top};
    for (int y = kPlace.top; y < kPlace.bottom + 10; ++y)
      for (int x = kPlace.left; x < kPlace.right + 10; ++x)
        if ((picture.pixel(x, y) & 0xffffffu) == (c & 0xffffffu)) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
  }
  static bool Is(const ui::canvas& picture, int x, int y, ui::colour c) {
    return (picture.pixel(x, y) & 0xffffffu) == (c & 0xffffffu);
  }

  fixture::PatchWriter patch;
  host_runner::temp_folder folder;
  run_result last;
  std::vector<host_runner::midi_line> midi;
  int runs = 0;
};

TEST_F(Displays, TheScopeDrawsTheTraceOfA100HzSineFromItsRisingZeroCrossing) {
  patch.expose(Add("Scope"), "Signal A");
  const ui::canvas picture = Play({"--input", "sine:100:0.5"});
  const ui::rect face = BoxOf(picture, kFaceBackground);
  ASSERT_GT(face.width(), 100);
  ASSERT_GT(face.height(), 60);
  const int w = face.width(), h = face.height();
  const double scale = h * 20.0 / 43.0;  // pixels per 10 V
  const ui::colour trace = ui::rgb(0, 255, 0);
  // Sample j of the sweep at x = w j / 100: 5 V of a sine that starts rising at the sweep's start
  // (within a sample: the crossing is the first sample above zero).
  int on_curve = 0;
  for (int j = 1; j < 100; ++j) {
    const double volts = 5.0 * std::sin(2 * std::numbers::pi * 100.0 * j / 44100.0);
    const int x = face.left + w * j / 100;
    const int y = face.top + static_cast<int>(h / 2 - scale * volts / 10.0);
    bool found = false;
    for (int dy = -2; dy <= 2; ++dy) found = found || Is(picture, x, y + dy, trace);
    on_curve += found;
  }
  EXPECT_GE(on_curve, 97);
  // The trace ends near the sine's crest, 98 samples on: well above the centre line.
  bool high = false;
  for (int y = face.top; y < face.top + h / 2 - static_cast<int>(scale * 0.4); ++y)
    high = high || Is(picture, face.left + w * 98 / 100, y, trace);
  EXPECT_TRUE(high);
  // "Signal B" is not wired: no second trace.
  int yellow = 0;
  for (int y = face.top; y < face.bottom; ++y)
    for (int x = face.left; x < face.right; ++x) yellow += Is(picture, x, y, ui::rgb(250, 250, 0));
  EXPECT_EQ(yellow, 0);
}

TEST_F(Displays, TheSpectrumPeaksAtTheFrequencyOfA1kHzSine) {
  patch.expose(Add("Freq Analyser"), "Signal in");
  const ui::canvas picture = Play({"--input", "sine:1000:0.5"});
  const ui::rect face = BoxOf(picture, kFaceBackground);
  ASSERT_GT(face.width(), 100);
  // The highest point of the trace; the logarithmic axis puts 1 kHz at log2(100) of 11 octaves.
  int peak_x = -1, peak_y = face.bottom;
  for (int x = face.left; x < face.right; ++x)
    for (int y = face.top; y < face.bottom; ++y)
      if (Is(picture, x, y, ui::rgb(0, 255, 0)) && y < peak_y) {
        peak_x = x;
        peak_y = y;
      }
  ASSERT_NE(peak_x, -1) << "no trace";
  const double expected = face.left + face.width() * std::log2(100.0) / 11.0;
  EXPECT_NEAR(peak_x, expected, face.width() * 0.03);
  EXPECT_LT(peak_y, face.top + face.height() / 2);
}

TEST_F(Displays, TheConsoleShowsALineForEachMessageItHears) {
  ASSERT_NO_FATAL_FAILURE(WireHostMidi(Add("MIDI Monitor"), "MIDI In"));
  const ui::canvas picture = Play({"--midi", "1000:903C64", "--midi", "2000:803C40"});
  const ui::rect face = BoxOf(picture, kFaceBackground);
  ASSERT_GT(face.height(), 48);
  const auto ink = [&](int row) {
    int count = 0;
    for (int y = face.top + 12 * row; y < face.top + 12 * (row + 1); ++y)
      for (int x = face.left; x < face.right; ++x) count += !Is(picture, x, y, kFaceBackground);
    return count;
  };
  // "Sound ON", the note on, the note off; nothing below.
  EXPECT_GT(ink(0), 10);
  EXPECT_GT(ink(1), 10);
  EXPECT_GT(ink(2), 10);
  EXPECT_EQ(ink(3), 0);
}

class KeyboardInThePlugin : public Displays {
 protected:
  void SetUp() override {
    Displays::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(WireHostMidi(Add("KeyBoard"), "MIDI Out"));
  }
  // The keyboard's face: the box of the white it fills its window with.
  ui::rect Face() {
    const ui::rect box = BoxOf(Play({}), kWhite);
    EXPECT_GT(box.width(), 200);
    return box;
  }
  std::string At(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  // The note on (velocity 90) and note off (64) of channel 1 for each note, in order.
  static std::vector<uint32_t> NotesOf(const std::vector<host_runner::midi_line>& lines) {
    std::vector<uint32_t> bytes;
    for (const host_runner::midi_line& m : lines) bytes.push_back(m.bytes);
    return bytes;
  }
  static uint32_t On(int note) { return 0x90u | static_cast<uint32_t>(note) << 8 | 90u << 16; }
  static uint32_t Off(int note) { return 0x80u | static_cast<uint32_t>(note) << 8 | 64u << 16; }
};

TEST_F(KeyboardInThePlugin, TheKeysAreDrawnWhiteWithBlackKeysOverTheTopHalf) {
  const ui::canvas picture = Play({});
  const ui::rect face = BoxOf(picture, kWhite);
  ASSERT_GT(face.width(), 200);
  const int w = face.width(), h = face.height(), kw = w / 50 + 4;
  // A white key's left edge is black over the full height; the black keys stand after the 1st,
  // 2nd, 4th, 5th and 6th white key of each octave, 2/3 of a key wide.
  int wrong = 0;
  for (int x = kw; x < w; ++x) {
    const bool edge = x % kw == 0;
    const int after = (x - 2 * kw / 3) / kw;
    const bool in_black =
        x >= 2 * kw / 3 && (x - 2 * kw / 3) % kw < 2 * kw / 3 && after % 7 != 2 && after % 7 != 6;
    wrong += !Is(picture, face.left + x, face.bottom - 2, edge ? kBlack : kWhite);
    wrong += !Is(picture, face.left + x, face.top + h / 4, edge || in_black ? kBlack : kWhite);
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(KeyboardInThePlugin, AClickOnAKeyAndAComputerKeyPlayTheirNotesOutOfThePlugin) {
  const ui::rect face = Face();
  ASSERT_FALSE(HasFailure());
  const int kw = face.width() / 50 + 4;
  // The third white key (40) low down, the black key after the second (39) high up, then "z" (48).
  const int low = face.bottom - 4, high = face.top + 3;
  const std::string third = At(face.left + 2 * kw + kw / 2, low), sharp = At(face.left + 2 * kw, high);
  Play({}, {"press:" + third, "release:" + third, "press:" + sharp, "release:" + sharp, "key:0x7a"});
  EXPECT_EQ(NotesOf(midi), (std::vector<uint32_t>{On(40), Off(40), On(39), Off(39), On(48), Off(48)})) << last.out;
}

}  // namespace

}  // namespace displays_test
