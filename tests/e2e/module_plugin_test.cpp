// Patches that carry module plug-in libraries, played through the test host: the embedded library
// is written out, becomes a module type before the modules are read, and its module processes
// audio and MIDI; a library that is not for this machine leaves its module silent and the rest of the patch
// playing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace module_plugin_test {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

void expose_plug(fixture::PatchWriter& patch, CPlug2* plug) {
  CPlug2* spare = patch.main().GetIOModule()->LastBoundaryPlug();
  ASSERT_NE(spare, nullptr);
  ASSERT_NE(plug->Connect(spare), nullptr) << plug->get_name();
}

// The gain module between the first host input and the first host output, MIDI in to it.
CUG* add_gain(fixture::PatchWriter& patch, const std::string& library) {
  CUG* gain = fixture::add_module_plugin(patch, library);
  for (const char* name : {"MIDI In", "Signal In", "Signal Out"}) {
    EXPECT_NO_FATAL_FAILURE(expose_plug(patch, fixture::plug_or_throw(gain, name))) << name;
  }
  return gain;
}

TEST(ModulePlugin, AnEmbeddedLibraryLoadsRegistersItsTypeAndScalesItsInput) {
  struct library_case {
    const char* name;
    const char* library;
    const char* gain;      // the "Gain" plug's value text
    const char* polarity;  // the "Polarity" text plug's
    float expected;
  };
  // One plug-in names itself by its info record, the other only by the name and id opcodes.
  const library_case cases[] = {
      {"info record, gain as stored", RV_TEST_RVP_PATH, "1", "+", 0.5f},
      {"info record, half gain", RV_TEST_RVP_PATH, "0.5", "+", 0.25f},
      // The patch's text reaches the plug-in's own variable before it first processes.
      {"info record, text turns it over", RV_TEST_RVP_PATH, "1", "-", -0.5f},
      {"name and id opcodes", RV_TEST_RVP_OLD_PATH, "2", "+", 1.0f},
  };
  int serial = 0;
  for (const library_case& c : cases) {
    SCOPED_TRACE(c.name);
    host_runner::temp_folder folder;
    fixture::PatchWriter patch;
    CUG* gain = add_gain(patch, c.library);
    fixture::plug_or_throw(gain, "Gain")->SetValueText(c.gain);
    fixture::plug_or_throw(gain, "Polarity")->SetValueText(c.polarity);
    const std::string plugin =
        host_runner::install_patch(folder, "Gain" + std::to_string(++serial) + ".so", patch);
    host_runner::played played;
    ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(
        plugin, {"--length", "960", "--block", "96", "--input", "const:0.5"}, folder, played));
    EXPECT_THAT(played.run.err, Not(HasSubstr("Can't load RV Plugin"))) << played.run.err;
    ASSERT_GE(played.wav.channels.size(), 1u) << played.run.err;
    ASSERT_EQ(played.wav.frames(), 960u);
    for (float s : played.wav.channels[0]) ASSERT_NEAR(s, c.expected, 1e-5f) << played.run.err;
    // Written out under its own name into the plug-in's folder.
    const std::string copy =
        folder.file("Gain" + std::to_string(serial) + "/" + std::filesystem::path(c.library).filename().string());
    EXPECT_TRUE(std::filesystem::exists(copy)) << copy;
  }
}

TEST(ModulePlugin, AControllerOnItsMidiInputChangesTheGainFromItsSample) {
  host_runner::temp_folder folder;
  fixture::PatchWriter patch;
  add_gain(patch, RV_TEST_RVP_PATH);
  const std::string plugin = host_runner::install_patch(folder, "Gain.so", patch);
  host_runner::played played;
  // Controller 7 at 127 at sample 500: the gain stays 1 (it was 1 already); at 64 at 700.
  ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(
      plugin,
      {"--length", "960", "--block", "96", "--input", "const:0.5", "--midi", "500:B0077F", "--midi", "700:B00740"},
      folder, played));
  ASSERT_GE(played.wav.channels.size(), 1u) << played.run.err;
  const std::vector<float>& out = played.wav.channels[0];
  ASSERT_EQ(out.size(), 960u);
  // The plug-in takes events at its block start: a controller within a block acts from that
  // block's first sample.
  EXPECT_NEAR(out[0], 0.5f, 1e-5f);
  EXPECT_NEAR(out[671], 0.5f, 1e-5f);
  EXPECT_NEAR(out[959], 0.5f * 64.0f / 127.0f, 1e-5f) << played.run.err;
}

TEST(ModulePlugin, ALibraryNotForThisMachineIsReportedAndItsModuleStandsInSilently) {
  host_runner::temp_folder folder;
  // A Windows library under the plug-in's own file name.
  const std::string windows = folder.file("RvGainOld.rvp");
  fixture::write_file(windows, {'M', 'Z', 0x90, 0, 3, 0, 0, 0});
  fixture::PatchWriter patch;
  // The patch carries the Windows file in place of the library.
  CUG* gain = fixture::add_module_plugin(patch, RV_TEST_RVP_OLD_PATH, nullptr, windows);
  ASSERT_NO_FATAL_FAILURE(expose_plug(patch, fixture::plug_or_throw(gain, "Signal In")));
  ASSERT_NO_FATAL_FAILURE(expose_plug(patch, fixture::plug_or_throw(gain, "Signal Out")));
  patch.expose(patch.add("Oscillator"), "Audio Out");

  const std::string plugin = host_runner::install_patch(folder, "Old.so", patch);
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(
      plugin, {"--length", "960", "--block", "96", "--input", "const:0.5"}, folder, played));
  EXPECT_THAT(played.run.err, HasSubstr("Can't load RV Plugin(not a shared library for this machine)"));
  EXPECT_THAT(played.run.err, HasSubstr("Can't load RV Plugin. >RVGainOld"));
  // The patch is read and the rest of it plays; nothing passes through the stand-in, whose stored
  // output stays the host's first.
  ASSERT_EQ(played.wav.channels.size(), 2u) << played.run.err;
  for (size_t channel = 0; channel + 1 < played.wav.channels.size(); ++channel)
    for (float s : played.wav.channels[channel]) ASSERT_EQ(s, 0.0f) << channel;
  double sum = 0;
  for (float s : played.wav.channels.back()) sum += static_cast<double>(s) * s;
  EXPECT_GT(sum, 1.0) << "the rest of the patch stopped playing";
}

TEST(ModulePlugin, AnEmbeddedLibraryIsWrittenAndLoadedOnlyAsAPlainFileOfTheModuleFolder) {
  namespace fs = std::filesystem;
  const std::string library = fs::path(RV_TEST_RVP_PATH).filename().string();
  struct in_the_way {
    const char* name;
    // Prepares the module folder (or its place) and the folder outside it.
    void (*prepare)(const fs::path& modules, const fs::path& outside, const std::string& name);
  };
  const in_the_way cases[] = {
      {"a link to a file outside that does not exist yet",
       [](const fs::path& modules, const fs::path& outside, const std::string& name) {
         fs::create_directories(modules);
         fs::create_symlink(outside / "made.rvp", modules / name);
       }},
      {"a link to an old file outside",
       [](const fs::path& modules, const fs::path& outside, const std::string& name) {
         fs::create_directories(modules);
         fixture::write_file((outside / "kept.rvp").string(), {'k', 'e', 'p', 't'});
         fs::last_write_time(outside / "kept.rvp",
                             fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
         fs::create_symlink(outside / "kept.rvp", modules / name);
       }},
      {"a module folder that is a link to a folder outside",
       [](const fs::path& modules, const fs::path& outside, const std::string&) {
         fs::create_directory_symlink(outside, modules);
       }},
      // Newer than the plug-in, so that it would be kept and checked as the library.
      {"a FIFO under the library's name",
       [](const fs::path& modules, const fs::path&, const std::string& name) {
         fs::create_directories(modules);
         ASSERT_EQ(::mkfifo((modules / name).c_str(), 0600), 0);
       }},
  };
  for (const in_the_way& c : cases) {
    SCOPED_TRACE(c.name);
    host_runner::temp_folder folder;
    fixture::PatchWriter patch;
    add_gain(patch, RV_TEST_RVP_PATH);
    const std::string plugin = host_runner::install_patch(folder, "Gain.so", patch);
    const fs::path outside = folder.path() / "outside";
    fs::create_directories(outside);
    ASSERT_NO_FATAL_FAILURE(c.prepare(folder.path() / "Gain", outside, library));
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(outside)) before.push_back(entry.path().filename());

    const host_runner::run_result r =
        host_runner::run_host({"--plugin", plugin, "--length", "960", "--input", "const:0.5"}, folder, 30);
    ASSERT_FALSE(r.timed_out) << "the host hung in the entry";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Ravelcord: Can't write the library embedded in the patch to " +
                                 folder.file("Gain/" + library)));
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(outside)) after.push_back(entry.path().filename());
    EXPECT_EQ(after, before) << "a file outside the module folder was made";
    if (fs::exists(outside / "kept.rvp")) {
      EXPECT_EQ(host_runner::read_file((outside / "kept.rvp").string()), "kept");
    }
  }
}

}  // namespace

}  // namespace module_plugin_test
