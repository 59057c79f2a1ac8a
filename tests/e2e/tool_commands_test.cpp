// What the project's command-line tools answer a user: their usage on --help, the embedder's
// refusal of a file that is no patch (or one of a later version), with the reason the built
// plug-in gives for the same bytes beside it, and the skin drawer's folder after a rebuild.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace tool_commands_test {

using host_runner::run;
using host_runner::run_result;
using host_runner::temp_folder;

// The default skin's folder is read before its compiled-in copy: a file that an earlier build drew
// and this one no longer does must not stay there to be read. What is not the drawer's (a
// folder) stays.
TEST(ToolCommands, TheSkinDrawerLeavesOnlyWhatItDrawsInItsFolder) {
  temp_folder folder;
  const std::string skin = folder.file("skin");
  std::filesystem::create_directories(skin + "/kept");
  std::ofstream(skin + "/no_longer_drawn.txt") << "type knob\n";
  std::ofstream(skin + "/knob_med.txt") << "stale\n";
  const run_result r = run(RV_SKINGEN_PATH, {skin, folder.file("skin_files.cpp")}, folder);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(skin + "/no_longer_drawn.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(skin + "/kept"));
  for (const char* drawn : {"drop_down.txt", "drop_down.bmp", "global.txt", "knob_med.txt"})
    EXPECT_TRUE(std::filesystem::exists(skin + "/" + drawn)) << drawn;
  std::ifstream knob(skin + "/knob_med.txt");
  const std::string first((std::istreambuf_iterator<char>(knob)), std::istreambuf_iterator<char>());
  EXPECT_NE(first, "stale\n");
}

TEST(ToolCommands, HelpPrintsTheUsageAndExitsWell) {
  temp_folder folder;
  for (const char* program : {RV_VSTHOST_PATH, RV_PANEL_PATH})
    for (const char* flag : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(program) + " " + flag);
      const run_result r = run(program, {flag}, folder);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(r.out.starts_with("usage: ")) << r.out;
      EXPECT_NE(r.out.find("--plugin"), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    }
}

TEST(ToolCommands, TheEmbedderRefusesWhatThePluginWouldWithThePluginsReason) {
  const std::string not_a_patch = "Load Cancelled.  The file is not a Ravelcord patch, or it is damaged.";
  std::vector<uint8_t> random(4096);
  uint32_t state = 2024;
  for (uint8_t& b : random) b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  const std::string notes = "Ideas for the patch: more cutoff, a longer delay.\n";
  fixture::PatchWriter later;
  later.header.version = 120;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"notes.txt", {notes.begin(), notes.end()}, not_a_patch},
      {"random.bin", random, not_a_patch},
      {"empty.rv", {}, not_a_patch},
      {"later.rv", later.bytes(),
       "Load Cancelled.  File created by a newer version of Ravelcord (V1.20). See Ravelcord web site for latest "
       "version."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_folder folder;
    fixture::write_file(folder.file(c.name), c.bytes);
    const std::string out = folder.file("Embedded.so");
    const run_result embed = run(RV_EMBEDDER_PATH, {RV_PLUGIN_PATH, folder.file(c.name), out}, folder);
    EXPECT_EQ(embed.status, 1) << embed.out;
    EXPECT_EQ(embed.err, "rvembed: " + folder.file(c.name) + ": " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    // The plug-in reads the same bytes as its data file and gives no effect, for the same reason.
    const std::string plugin = host_runner::install_plugin(folder, "Notes.so");
    fixture::write_file(folder.file("Notes.dat"), c.bytes);
    const run_result host = host_runner::run_host({"--plugin", plugin, "--print"}, folder);
    EXPECT_EQ(host.status, 2) << host.out << host.err;
    EXPECT_NE(host.err.find("Ravelcord: " + c.reason + "\n"), std::string::npos) << host.err;
  }
}

TEST(ToolCommands, TheEmbedderTakesAPatch) {
  temp_folder folder;
  fixture::PatchWriter patch;
  ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, patch.bytes(), "Good.so"));
  const run_result host = host_runner::run_host({"--plugin", folder.file("Good.so"), "--print"}, folder);
  EXPECT_EQ(host.status, 0) << host.err;
}

}  // namespace tool_commands_test
