// The plug-in's editor in a host window on a private X server, driven by the test host: the size
// it asks for, the one window it makes there, what it paints, and that close leaves nothing.
#include <png.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/plug.h"
#include "gui/skin_folder.h"
#include "platform/ui/bmp_reader.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/popup_menu.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/x_server.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"
#include "tests/support/sanitizers.h"

namespace editor_test {

namespace {

using host_runner::run_result;
using host_runner::temp_folder;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint32_t kHostBackground = 0x203040;  // what the test host paints around the editor

struct rgb_image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;  // RGB, row after row
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
  }
};

bool read_png(const std::string& path, rgb_image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.bytes.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image.bytes.data(), 0, nullptr) != 0;
}

// The default skin's "background" picture, as the plug-in carries it.
ui::canvas default_background() {
  std::string bytes, path, error;
  ui::canvas picture;
  EXPECT_TRUE(skin::read_skin_file(skin::kDefaultSkinName, "background.bmp", bytes, path)) << path;
  EXPECT_TRUE(ui::read_bmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture, error)) << error;
  return picture;
}

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_X_SERVER();
    fixture::PatchWriter patch;
    patch.header.panel_width = kWidth;
    patch.header.panel_height = kHeight;
    plugin = host_runner::install_patch(folder, "ravelcord.so", patch);
  }

  run_result host(std::vector<std::string> args) {
    args.insert(args.begin(), {"--plugin", plugin, "--editor"});
    return host_runner::run_host(args, folder);
  }

  temp_folder folder;
  std::string plugin;
};

bool has_line(const std::string& out, const std::string& line) {
  return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

// Every "after open" line of the report says one child, every "after close" line none.
void expect_children(const std::string& out, int instance, int cycles) {
  const std::string name = "instance " + std::to_string(instance);
  const std::string child =
      name + " child 0: " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " at 0,0 viewable";
  for (int c = 1; c <= cycles; ++c) {
    const std::string n = std::to_string(c);
    EXPECT_TRUE(has_line(out, name + " open " + n + " answered 1")) << "cycle " << c;
    EXPECT_TRUE(has_line(out, name + " after open " + n + ": 1 children")) << "cycle " << c;
    EXPECT_TRUE(has_line(out, name + " after close " + n + ": 0 children")) << "cycle " << c;
  }
  EXPECT_TRUE(has_line(out, child)) << out;
  EXPECT_EQ(out.find(name + " child 1:"), std::string::npos) << out;
}

// The test host's arguments with each of the steps given to it as a --mouse step.
std::vector<std::string> with_steps(std::vector<std::string> args, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) args.insert(args.end(), {"--mouse", step});
  return args;
}

// The windows on the screen that the test host counted at that point of its run, -1 for none said.
int screen_windows(const std::string& out, const std::string& when) {
  const std::string label = "\nscreen windows " + when + ": ";
  const size_t at = ("\n" + out).find(label);
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + label.size() - 1);
}

// The white areas of at least that many pixels within the top rows of the picture, each counted
// once: the sliders' readout boxes on a panel of the default skin.
int white_areas(const rgb_image& image, int rows, int least_pixels) {
  rows = std::min(rows, image.height);
  std::vector<bool> seen(static_cast<size_t>(image.width) * static_cast<size_t>(rows));
  const auto index = [&](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(image.width) + x; };
  int areas = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (seen[index(x, y)] || image.at(x, y) != 0xFFFFFF) continue;
      int pixels = 0;
      std::vector<std::pair<int, int>> open{{x, y}};
      seen[index(x, y)] = true;
      while (!open.empty()) {
        const auto [px, py] = open.back();
        open.pop_back();
        ++pixels;
        for (const auto& [nx, ny] : {std::pair{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}})
          if (nx >= 0 && ny >= 0 && nx < image.width && ny < rows && !seen[index(nx, ny)] &&
              image.at(nx, ny) == 0xFFFFFF) {
            seen[index(nx, ny)] = true;
            open.emplace_back(nx, ny);
          }
      }
      areas += pixels >= least_pixels;
    }
  return areas;
}

long resident_after(const std::string& out, int cycle) {
  const std::string label = "\nresident after close " + std::to_string(cycle) + ": ";
  const size_t at = ("\n" + out).find(label);
  if (at == std::string::npos) return -1;
  const long kilobytes = std::strtol(out.c_str() + at + label.size() - 1, nullptr, 10);
  return kilobytes > 0 ? kilobytes : -1;
}

}  // namespace

TEST_F(Editor, TheDrawingLibrariesAreLoadedWhenTheEditorOpensAndNotBefore) {
  // A host that only plays the plug-in never loads the drawing, font and picture libraries, nor
  // the score of libraries they bring. The dynamic loader's own log tells what it loaded.
  const auto host_logging_loads = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"LD_DEBUG=files", RV_VSTHOST_PATH, "--plugin", plugin, "--length", "4410"});
    return host_runner::run("/usr/bin/env", args, folder);
  };
  const run_result playing = host_logging_loads({});
  ASSERT_EQ(playing.status, 0) << playing.out << playing.err;
  // The log is there: it names the plug-in the host loaded.
  ASSERT_NE(playing.err.find("file=" + plugin), std::string::npos) << playing.err;
  const char* const libraries[] = {"libX11.so.6", "libcairo.so.2", "libfontconfig.so.1", "libpng16.so.16"};
  for (const char* library : libraries)
    EXPECT_EQ(playing.err.find(std::string("file=") + library), std::string::npos) << library;
  // Nor the shared C++ runtime, where plug-in and host carry theirs.
  if (RV_CARRIES_CXX_RUNTIME) {
    for (const char* library : {"libstdc++.so.6", "libgcc_s.so.1"})
      EXPECT_EQ(playing.err.find(std::string("file=") + library), std::string::npos) << library;
  }
  const run_result editing = host_logging_loads({"--editor"});
  ASSERT_EQ(editing.status, 0) << editing.out << editing.err;
  for (const char* library : {libraries[0], libraries[1]})
    EXPECT_NE(editing.err.find(std::string("file=") + library), std::string::npos) << library;
  expect_children(editing.out, 0, 1);
}

TEST_F(Editor, OpensOnePaintedChildOfThePanelSizeAndLeavesNoWindowBehind) {
  // Hosts' windows come with either TrueColor visual; the editor's window takes its parent's.
  for (const char* depth : {"24", "32"}) {
    SCOPED_TRACE(std::string("host depth ") + depth);
    const std::string shot = folder.file(std::string("shot-") + depth + ".png");
    const run_result r = host({"--screenshot", shot, "--host-depth", depth});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has_line(r.out, "instance 0 rect answered 1: top 0 left 0 bottom 200 right 320")) << r.out;
    expect_children(r.out, 0, 1);
    EXPECT_TRUE(has_line(r.out, "instance 0 after effect close 0: 0 children")) << r.out;

    rgb_image image;
    ASSERT_TRUE(read_png(shot, image));
    ASSERT_GT(image.width, kWidth);
    ASSERT_GT(image.height, kHeight);
    // The editor's window covers exactly the panel, tiled with the skin's background from 0,0;
    // the host's window shows beyond it.
    const ui::canvas tile = default_background();
    ASSERT_GT(tile.width(), 0);
    ASSERT_GT(tile.height(), 0);
    for (auto [x, y] : {std::pair{0, 0},
                        {kWidth - 1, 0},
                        {0, kHeight - 1},
                        {kWidth - 1, kHeight - 1},
                        {kWidth / 2, kHeight / 2}})
      EXPECT_EQ(image.at(x, y), tile.pixel(x % tile.width(), y % tile.height()) & 0xFFFFFFu) << x << "," << y;
    for (auto [x, y] :
         {std::pair{kWidth, 0}, {0, kHeight}, {kWidth, kHeight}, {image.width - 1, image.height - 1}})
      EXPECT_EQ(image.at(x, y), kHostBackground) << x << "," << y;
  }
}

TEST_F(Editor, APressInTheEditorTakesTheKeyboardFocusWhichGoesBackToTheHostAtClose) {
  const run_result r = host({"--focus-click", "--cycles", "2"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* cycle : {"1", "2"}) {
    EXPECT_FALSE(has_line(r.out, std::string("instance 0 focus before click ") + cycle + ": editor")) << r.out;
    EXPECT_TRUE(has_line(r.out, std::string("instance 0 focus after click ") + cycle + ": editor")) << r.out;
    EXPECT_TRUE(has_line(r.out, std::string("instance 0 focus after close ") + cycle + ": host")) << r.out;
  }
}

TEST_F(Editor, FiftyCloseOpenCyclesLeaveNoExtraWindowAndLittleMemory) {
  const run_result r = host({"--cycles", "50", "--idle", "20"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  expect_children(r.out, 0, 50);
  const long after_5 = resident_after(r.out, 5);
  const long after_50 = resident_after(r.out, 50);
  ASSERT_GT(after_5, 0) << r.out;
  ASSERT_GT(after_50, 0) << r.out;
  std::printf("resident memory after 5 cycles %ld kB, after 50 cycles %ld kB\n", after_5, after_50);
  RecordProperty("resident_kb_after_5", std::to_string(after_5));
  RecordProperty("resident_kb_after_50", std::to_string(after_50));
#if defined(RV_ADDRESS_SANITIZER) || defined(RV_THREAD_SANITIZER)
  // The sanitizers hold freed memory back and map shadow for it: the leak checker judges there.
#else
  // A leak of a window's pixels per cycle would add over 10 MB here.
  EXPECT_LT(after_50 - after_5, 4096);
#endif
}

TEST_F(Editor, AChunkThatCannotBeSavedLeavesTheRenderedWavWhole) {
  const std::string wav = folder.file("out.wav");
  const run_result r = host({"--render-in-editor", "--length", "100000", "--wav", wav, "--save-chunk",
                             folder.file("no-such-folder/chunk.bin")});
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("cannot write the chunk file"), std::string::npos) << r.err;
  // The header's lengths are those of the file, and every frame is there.
  host_runner::float_wav read;
  std::string why;
  ASSERT_TRUE(host_runner::read_float_wav(wav, read, why)) << why;
  EXPECT_EQ(read.frames(), 100000u);
  EXPECT_EQ(read.fact_frames, 100000u);
}

TEST_F(Editor, TwoInstancesHaveTheirEditorsOpenAtOnceInTheirOwnWindows) {
  const run_result r = host({"--instances", "2"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  expect_children(r.out, 0, 1);
  expect_children(r.out, 1, 1);
  EXPECT_TRUE(has_line(r.out, "instance 1 after effect close 0: 0 children")) << r.out;
}

// Xlib's default answer to an error is to end the process: the host must survive a bad window.
// A host that asks again with the same parent is refused at once: the server is not asked again,
// so the reason is given once.
TEST_F(Editor, AParentThatIsNoWindowIsDeclinedEachTimeAndTheHostLives) {
  const run_result r = host({"--parent-id", "4242", "--cycles", "3"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* cycle : {"1", "2", "3"}) {
    EXPECT_TRUE(has_line(r.out, std::string("instance 0 open ") + cycle + " answered 0")) << r.out;
    EXPECT_TRUE(has_line(r.out, std::string("instance 0 after open ") + cycle + ": 0 children")) << r.out;
  }
  EXPECT_TRUE(has_line(r.out, "instance 0 after effect close 0: 0 children")) << r.out;
  const std::string reason = "The editor cannot create its window";
  const size_t first = r.err.find(reason);
  ASSERT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(reason, first + 1), std::string::npos) << r.err;
}

TEST_F(Editor, WithoutADisplayOpenIsDeclinedWithAMessage) {
  const std::string display = std::getenv("DISPLAY");
  ::unsetenv("DISPLAY");
  const run_result r = host({});
  ::setenv("DISPLAY", display.c_str(), 1);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has_line(r.out, "host has no display")) << r.out;
  EXPECT_TRUE(has_line(r.out, "instance 0 open 1 answered 0")) << r.out;
  EXPECT_NE(r.err.find("The editor cannot open the X display"), std::string::npos) << r.err;
}

// A patch whose SoundFont is missing: the text comes up over the panel as the system's message
// box, a captioned frame with "OK" in a window of its own on the screen, which the editor paints,
// and the editor adds no copy of it on standard error (a run without the editor gives the same
// lines); the same patch naming no file shows none.
TEST_F(Editor, AMissingSoundFontsMessageShowsInTheEditorAndNoMoreOftenOnStandardError) {
  const auto pixels_of = [](const rgb_image& image, ui::colour colour) {
    int count = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (image.at(x, y) == (colour & 0xFFFFFFu)) ++count;
    return count;
  };
  const auto count_of = [](const std::string& text, const std::string& wanted) {
    int count = 0;
    for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) ++count;
    return count;
  };
  const std::string text = "Ravelcord: Can't load file: Missing.sf2";
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing file" : "no file named");
    fixture::PatchWriter patch;
    patch.header.panel_width = kWidth;
    patch.header.panel_height = kHeight;
    CUG* player = patch.add("Soundfont Oscillator");
    fixture::plug_or_throw(player, "File Name")->SetValueText(missing ? "Missing.sf2" : "");
    const std::string with_player = host_runner::install_patch(folder, missing ? "Missing.so" : "None.so", patch);
    const std::string shot = folder.file(missing ? "missing.png" : "none.png");
    const run_result r =
        host_runner::run_host({"--plugin", with_player, "--editor", "--screen-shot", shot}, folder);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    rgb_image image;
    ASSERT_TRUE(read_png(shot, image));
    if (!missing) {
      EXPECT_EQ(count_of(r.err, text), 0) << r.err;
      EXPECT_EQ(pixels_of(image, ui::frame_window::kCaptionColour), 0);
      continue;
    }
    const run_result without_editor = host_runner::run_host({"--plugin", with_player, "--length", "4410"}, folder);
    ASSERT_EQ(without_editor.status, 0) << without_editor.err;
    // Once on standard error, with the editor open or not: the panel's box adds no copy.
    EXPECT_EQ(count_of(r.err, text), 1) << r.err;
    EXPECT_EQ(count_of(without_editor.err, text), 1) << without_editor.err;
    // The caption bar runs across the box, and its face holds the text and the button.
    EXPECT_GT(pixels_of(image, ui::frame_window::kCaptionColour), 150 * 15) << r.out << r.err;
    EXPECT_GT(pixels_of(image, ui::frame_window::kFaceColour), 150 * 40);
  }
}

// The demo's panel (400 x 160) in the editor: a slider's menu, its property page and a list of the
// page are windows of their own on the screen, whole where they reach past the editor's window,
// and each goes with the editor when it closes with it open; the editor opens again after.
TEST_F(Editor, MenusAndPagesAreWindowsOfTheirOwnShownWholeThatGoWithTheEditor) {
  fixture::PatchWriter demo;
  fixture::build_demo_synth(demo, true);
  fixture::add_demo_panel(demo);
  const std::string with_demo = host_runner::install_patch(folder, "Demo.so", demo);
  constexpr int kDemoHeight = 160;
  // The box of the colour's pixels on the screen.
  const auto box_of = [](const rgb_image& image, ui::colour colour) {
    ui::rect box{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (image.at(x, y) == (colour & 0xFFFFFFu))
          box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                 std::max(box.bottom, y + 1)};
    return box;
  };
  struct opened {
    const char* what;
    std::vector<std::string> steps;
    ui::colour marker;  // the colour of its face: the menu's, the page's label cells
    int least_height;   // of that colour's box: the whole menu or page
    int windows = 1;    // the windows of their own it shows
  };
  const opened cases[] = {
      // Five items and a separator, from the slider's handle down past the panel's bottom.
      {"the slider's menu", {"right:55,75"}, ui::popup_menu::kFaceColour, 100},
      // The page's rows, from "Module" to "Show Title On Panel": far more than the five that showed
      // when the page was cut to the panel.
      {"the slider's property page", {"right:55,75", "key:0xff52", "key:0xff0d"}, ui::rgb(0, 0, 255), 250},
      // The page's "Appearance" list opened over it, reaching past the page's bottom.
      {"a list of the property page",
       {"right:55,75", "key:0xff52", "key:0xff0d", "press:272,282", "release:272,282"},
       ui::rgb(0, 0, 255),
       250,
       2},
  };
  for (const opened& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shot = folder.file("screen.png");
    const run_result r = host_runner::run_host(
        with_steps({"--plugin", with_demo, "--editor", "--cycles", "2", "--screen-shot", shot}, c.steps), folder);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto windows = [&](const std::string& when) { return screen_windows(r.out, when); };
    const int before = windows("before open");
    ASSERT_GT(before, 0) << r.out;
    EXPECT_EQ(windows("after inputs"), before + c.windows) << r.out;
    EXPECT_EQ(windows("after close 1"), before) << r.out;
    EXPECT_TRUE(has_line(r.out, "instance 0 open 2 answered 1")) << r.out;
    EXPECT_EQ(windows("after close 2"), before) << r.out;
    rgb_image image;
    ASSERT_TRUE(read_png(shot, image));
    const ui::rect box = box_of(image, c.marker);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.height(), c.least_height)
        << box.left << "," << box.top << ".." << box.right << "," << box.bottom;
    // Past the editor's window, whose panel is 160 high: not cut to it, and no scroll strip.
    EXPECT_GT(box.bottom, kDemoHeight + 16);
  }
}

// "Insert" -> "Controls" -> "Slider" from a slider's menu (the layout unlocked first), by hover and
// clicks alone, the pointer's events going to the window under the point as the server sends them:
// each level opens beside the one it came from, whole and lit, and the click closes all three and
// puts a new slider on the panel.
TEST_F(Editor, InsertControlsSliderIsReachedByHoverAndAClick) {
  fixture::PatchWriter demo;
  fixture::build_demo_synth(demo, true);
  fixture::add_demo_panel(demo);
  const std::string with_demo = host_runner::install_patch(folder, "Demo.so", demo);
  constexpr int kDemoHeight = 160;
  // Where the demo's menus stand (the slider's menu at its handle, 55,75): "Lock Layout" and
  // "Insert" in it, "Controls" in the first submenu, "Slider" in the second.
  const std::vector<std::string> hovered = {"right:55,75",  "press:110,158", "release:110,158", "right:55,75",
                                            "move:110,179", "move:220,179",  "move:320,326"};
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "Slider clicked" : "Slider lit");
    std::vector<std::string> steps = hovered;
    if (chosen) steps.insert(steps.end(), {"press:320,326", "release:320,326"});
    const std::string shot = folder.file("insert.png");
    const run_result r = host_runner::run_host(
        with_steps({"--plugin", with_demo, "--editor", "--screen-shot", shot}, steps), folder);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto windows = [&](const std::string& when) { return screen_windows(r.out, when); };
    const int before = windows("before open");
    ASSERT_GT(before, 0) << r.out;
    EXPECT_EQ(windows("after inputs"), before + (chosen ? 0 : 3)) << r.out;
    rgb_image image;
    ASSERT_TRUE(read_png(shot, image));
    if (chosen) {
      // The new slider stands on the panel beside the demo's two, its readout a third white box.
      EXPECT_EQ(white_areas(image, kDemoHeight, 150), 3);
      continue;
    }
    // "Insert", "Controls" and "Slider" lit, each a row of a menu of its own, the last two right of
    // the panel's first menu and below the editor's window.
    int lit = 0, lit_below = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (image.at(x, y) == (ui::popup_menu::kHighlightColour & 0xFFFFFFu)) {
          ++lit;
          lit_below += y >= 176;
        }
    EXPECT_GT(lit, 3 * 80 * 12);
    EXPECT_GT(lit_below, 80 * 12);
  }
}

// Hosts idle an open editor by effEditIdle and effIdle, by one of them alone: a drag of the demo's
// slider and the menu opened after it show the same whichever calls come, and the drag shows.
TEST_F(Editor, AnEditorIdledByEitherCallAloneOrByBothShowsTheSame) {
  fixture::PatchWriter demo;
  fixture::build_demo_synth(demo, true);
  fixture::add_demo_panel(demo);
  const std::string with_demo = host_runner::install_patch(folder, "Demo.so", demo);
  const std::vector<std::string> dragged = {"press:55,75", "move:55,60", "move:55,50", "release:55,50",
                                            "right:55,50"};
  const auto shot_of = [&](const std::string& calls, const std::vector<std::string>& steps, rgb_image& image) {
    const std::string shot = folder.file("idled-" + calls + ".png");
    const run_result r = host_runner::run_host(
        with_steps({"--plugin", with_demo, "--editor", "--idle-calls", calls, "--screen-shot", shot}, steps),
        folder);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const int before = screen_windows(r.out, "before open");
    ASSERT_GT(before, 0) << r.out;
    EXPECT_EQ(screen_windows(r.out, "after inputs"), before + (steps.empty() ? 0 : 1)) << r.out;
    ASSERT_TRUE(read_png(shot, image));
  };
  rgb_image both, still;
  ASSERT_NO_FATAL_FAILURE(shot_of("both", dragged, both));
  ASSERT_NO_FATAL_FAILURE(shot_of("both", {}, still));
  EXPECT_NE(both.bytes, still.bytes);
  for (const char* calls : {"edit", "effect"}) {
    SCOPED_TRACE(calls);
    rgb_image alone;
    ASSERT_NO_FATAL_FAILURE(shot_of(calls, dragged, alone));
    EXPECT_EQ(alone.bytes, both.bytes);
  }
}

}  // namespace editor_test
