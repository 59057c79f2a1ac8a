// "OS Command" fed by a "Text Entry" through the built plug-in: each program's text that the
// installed patch holds runs, in every voice, and a text that a host's chunk brings in is refused
// with a message and runs nothing. The test host hands its chunk over before the engine starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "platform/classlib/file.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace os_command_test {

namespace {

using host_runner::read_file;
using host_runner::temp_folder;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int32_t kPrograms = 2;

// The patch's own command in program p, which appends p to the log.
std::string own_command(const temp_folder& folder, int p) {
  return "echo " + std::to_string(p) + " >> '" + folder.file("log") + "'";
}

// A text no program of the patch holds.
std::string foreign_command(const temp_folder& folder) { return "touch '" + folder.file("marker") + "'"; }

// Two programs; the "Text Entry" "Command" holds each program's command and feeds the "OS
// Command", whose trigger stands at 5 V, so that the current program's command runs once at the
// start. The patch is embedded in the plug-in.
struct command_patch {
  explicit command_patch(const temp_folder& folder) {
    fixture::PatchWriter patch;
    patch.header.program_count = kPrograms;
    auto* text = static_cast<CControl*>(patch.add("Text Entry"));
    text->SetTitle("Command");
    for (int p = 0; p < CContainer::kProgramCount; ++p) text->SetValueText(p, own_command(folder, p % kPrograms));
    patch.add("Patch Select");
    CUG* command = patch.add("OS Command");
    patch.wire(text, "Text Out", command, "Command");
    CUG* values = patch.add("Fixed Values");
    CPlug2* spare = values->GetPlugs().back().get();
    if (!spare->Connect(fixture::plug_or_throw(command, "Trigger in")))
      throw std::runtime_error("wiring the trigger was refused");
    spare->SetValueText("5");
    text_id = text->get_order_index();
    bytes = patch.bytes();
  }
  std::vector<uint8_t> bytes;
  int32_t text_id = 0;
};

host_runner::run_result host(const std::string& plugin, const temp_folder& folder, std::vector<std::string> args) {
  args.insert(args.begin(), {"--plugin", plugin, "--length", "4410", "--block", "441"});
  auto result = host_runner::run_host(args, folder);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  return result;
}

// The file's text once commands have written that many lines to it, or what it holds after a
// generous wait.
std::string wait_for(const std::string& path, size_t lines = 1) {
  for (int i = 0; i < 300 && std::ranges::count(read_file(path), '\n') < static_cast<std::ptrdiff_t>(lines); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return read_file(path);
}

class OsCommandFromTextEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    const command_patch patch(folder_);
    text_id_ = patch.text_id;
    ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder_, patch.bytes, "Commands.so"));
    plugin_ = folder_.file("Commands.so");
  }
  std::string load_chunk(const std::vector<std::string>& texts) {
    const std::string path = folder_.file("project.chunk");
    fixture::write_file(path, host_runner::bank_chunk(text_id_, texts));
    return path;
  }
  void forget_log() { std::filesystem::remove(folder_.file("log")); }

  temp_folder folder_;
  int32_t text_id_ = 0;
  std::string plugin_;
};

TEST_F(OsCommandFromTextEntry, EachProgramsOwnTextRuns) {
  for (int p = 0; p < kPrograms; ++p) {
    SCOPED_TRACE(p);
    forget_log();
    const auto result = host(plugin_, folder_, {"--program", "stopped:" + std::to_string(p)});
    EXPECT_EQ(wait_for(folder_.file("log")), std::to_string(p) + "\n");
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("was not run")));
  }
}

TEST_F(OsCommandFromTextEntry, AChunksTextIsRefusedAndThePatchsOwnTextsStillRun) {
  const std::string foreign = foreign_command(folder_);
  // The chunk keeps program 0's own text and brings a foreign one into program 1.
  const std::string chunk = load_chunk({own_command(folder_, 0), foreign});
  {
    SCOPED_TRACE("the foreign text");
    const auto result = host(plugin_, folder_, {"--program", "stopped:1", "--load-chunk", chunk});
    EXPECT_THAT(result.out + result.err,
                HasSubstr("The command \"" + foreign + "\" was not run: the patch does not hold it"));
  }
  {
    SCOPED_TRACE("the patch's own text, after the same chunk");
    forget_log();
    const auto result = host(plugin_, folder_, {"--load-chunk", chunk});
    EXPECT_EQ(wait_for(folder_.file("log")), "0\n");
    EXPECT_THAT(result.out + result.err, Not(HasSubstr("was not run")));
  }
  // Program 0's command ran in the time given here: the foreign one had as long.
  EXPECT_FALSE(std::filesystem::exists(folder_.file("marker")));
}

TEST(OsCommandInVoices, EveryVoicesCopyRunsThePatchsOwnText) {
  // In a container of two voices the note's gate triggers the command, and the text comes through
  // a "Text Entry" that the gate's list value reaches: both are copied for the second voice.
  temp_folder folder;
  fixture::PatchWriter patch;
  auto* voices = static_cast<CContainer*>(patch.add("Container"));
  fixture::plug_or_throw(voices, "Polyphony")->SetValueText("2");
  CUG* notes = patch.add("Midi to CV", voices);
  CUG* list = patch.add("Voltage To List", voices);
  auto* text = static_cast<CControl*>(patch.add("Text Entry", voices));
  text->FillAllPrograms(own_command(folder, 0));
  CUG* command = patch.add("OS Command", voices);
  patch.wire(notes, "Gate", list, "Signal in");
  patch.wire(list, "List Out", text, "Channel");
  patch.wire(text, "Text Out", command, "Command");
  patch.wire(notes, "Gate", command, "Trigger in");
  patch.expose(notes, "MIDI In")->Connect(patch.main().GetIOModule()->LastBoundaryPlug());
  ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, patch.bytes(), "Voices.so"));
  const auto result = host(folder.file("Voices.so"), folder, {"--midi", "0:903C64", "--midi", "441:903E64"});
  EXPECT_EQ(wait_for(folder.file("log"), 2), "0\n0\n");
  EXPECT_THAT(result.out + result.err, Not(HasSubstr("was not run")));
}

}  // namespace

}  // namespace os_command_test
