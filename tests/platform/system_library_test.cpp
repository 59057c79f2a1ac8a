// A machine without one of the panel's libraries: each use of it fails alone, with the library's
// name, and the process carries on.
#include "platform/ui/system_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/png_file.h"
#include "platform/ui/x11_window.h"

namespace system_library_test {

namespace {

constexpr const char* kMissing = "libravelcord-missing.so.0";

// What fails, said on standard error, where the failed check shows it.
bool holds(bool condition, const char* what) {
  if (!condition) std::fprintf(stderr, "fails: %s\n", what);
  return condition;
}

bool mentions(const std::string& error, const std::string& part) { return error.find(part) != std::string::npos; }

// Runs in a fresh process, so that no use before it has opened the library: exits 0 when every
// use of the missing library failed as it should, and would end by an abort rather than an exit
// if one called into it.
void without(ui::system_library which, bool (*uses)()) {
  ui::set_system_library_file(which, kMissing);
  std::exit(uses() ? 0 : 1);
}

bool pictures_fail() {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("rv_no_png_" + std::to_string(::getpid()) + ".png")).string();
  std::string error;
  bool ok = holds(!ui::write_png(path, ui::canvas(2, 2), error), "the write is refused");
  ok = holds(mentions(error, kMissing), "the write's error names the library") && ok;
  ok = holds(!std::filesystem::exists(path), "no file is made") && ok;
  error.clear();
  ui::canvas read;
  ok = holds(!ui::read_png(path, read, error), "the read is refused") && ok;
  ok = holds(mentions(error, kMissing) && mentions(error, path), "the read's error names library and file") && ok;
  return ok;
}

bool fonts_fail() {
  bool ok = holds(ui::installed_font_families().empty(), "no faces are listed");
  // The editor says why it cannot start, before it looks for a display.
  ::unsetenv("DISPLAY");
  ui::x11_window window;
  std::string error;
  ok = holds(!window.open(1, 10, 10, nullptr, error), "the editor's window is refused") && ok;
  ok = holds(mentions(error, "The editor cannot start.") && mentions(error, kMissing), "the editor's error") && ok;
  return ok;
}

TEST(SystemLibrary, AMissingLibraryFailsEachUseOfItAloneWithItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(without(ui::system_library::png, pictures_fail), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(without(ui::system_library::fontconfig, fonts_fail), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace system_library_test
