/*
 * Puts the plug-in library into a fresh temporary folder, has a host program load it, and judges
 * the start-up by exit status and stderr. All four tests expect the host to end with status 2,
 * having got no effect, so the status alone can't tell the cases apart. What separates them is the
 * text the plug-in wrote and, in the first test, the callbacks the host logged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/host_runner.h"

namespace plugin_entry_test {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using host_runner::install_plugin;

std::string plugin_messages(const std::string& stderr_text) {
  std::string lines;
  size_t start = 0;
  while (start < stderr_text.size()) {
    size_t end = stderr_text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then lands past the size
    // and the loop stops.
    if (end == std::string::npos) end = stderr_text.size();
    const std::string line = stderr_text.substr(start, end - start);
    // With position 0, rfind can match only at the very start, so this is a prefix test.
    if (line.rfind("Ravelcord: ", 0) == 0) lines += line + "\n";
    start = end + 1;
  }
  return lines;
}

}  // namespace

TEST(PluginEntry, WithoutPatchOrDataFileTheHostGetsNoEffectAndOneMessage) {
  host_runner::temp_folder folder;
  const std::string plugin = install_plugin(folder, "Organ.so");
  const auto result = host_runner::run_host({"--plugin", plugin, "--callbacks", folder.file("calls.txt")}, folder);
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  EXPECT_EQ(plugin_messages(result.err),
            "Ravelcord: Organ: Can't find plugin data file. (" + folder.file("Organ.dat") + ")\n");
  // Nothing but the version question reaches the host.
  EXPECT_THAT(host_runner::read_file(folder.file("calls.txt")), HasSubstr("audioMasterVersion"));
  EXPECT_THAT(host_runner::read_file(folder.file("calls.txt")), Not(HasSubstr("audioMasterWantMidi")));
}

TEST(PluginEntry, HostAnsweringVersionZeroGetsNoEffectAndNoMessage) {
  host_runner::temp_folder folder;
  const std::string plugin = install_plugin(folder, "Organ.so");
  const auto result = host_runner::run_host({"--plugin", plugin, "--host-version", "0"}, folder);
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  // No Organ.dat exists here either, so an empty result shows that version zero ends the start-up
  // before a missing file is reported.
  EXPECT_EQ(plugin_messages(result.err), "");
}

TEST(PluginEntry, ADataFileBesideTheLibraryIsFoundAndNotReportedMissing) {
  host_runner::temp_folder folder;
  const std::string plugin = install_plugin(folder, "Organ.so");
  // The stream is a temporary: the file is flushed and closed when this statement ends, before the
  // host starts.
  std::ofstream(folder.file("Organ.dat"), std::ios::binary) << "not a patch";
  const auto result = host_runner::run_host({"--plugin", plugin}, folder);
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  EXPECT_THAT(result.err, Not(HasSubstr("Can't find plugin data file")));
}

TEST(PluginEntry, AnEmbeddedPatchIsFoundBeforeTheDataFileIsLookedFor) {
  host_runner::temp_folder folder;
  // A readable version, then bytes that are no archive: the embedder takes it, the reader does not.
  std::ofstream(folder.file("patch.bin"), std::ios::binary) << std::string("\x5d\0\0\0", 4) << "patch bytes";
  const auto embedded = host_runner::run(
      RV_EMBEDDER_PATH, {RV_PLUGIN_PATH, folder.file("patch.bin"), folder.file("Organ.so")}, folder);
  ASSERT_EQ(embedded.status, 0) << embedded.out << embedded.err;
  const auto result = host_runner::run_host({"--plugin", folder.file("Organ.so")}, folder);
  // The patch reader does not accept these bytes, but no data file was asked for.
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  // The folder holds no Organ.dat, so a search for it would have printed this message.
  EXPECT_THAT(result.err, Not(HasSubstr("Can't find plugin data file")));
}

}  // namespace plugin_entry_test
