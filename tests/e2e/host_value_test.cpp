// The host's own values through the built plug-in: what a host sets it reads back, value and
// text, with the engine stopped or running and with or without idle calls; and the texts and the
// numbers read from a chunk or brought back from the engine stay in the "C" form when the host
// runs with a decimal comma. A text control's text stays as it was when the host or a controller
// sends it a number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/comma_locale.h"
#include "tests/support/patch_writer.h"

namespace host_value_test {

namespace {

using host_runner::parameter_line;
using host_runner::temp_folder;

// A sine through a linear VCA whose volume is a slider (0 to 10 V, at 10 V), which MIDI
// controller 7 also moves.
struct level_patch {
  explicit level_patch(const temp_folder& folder) {
    fixture::PatchWriter patch;
    CUG* oscillator = patch.add("Oscillator");
    CUG* amplifier = patch.add("VCA");
    fixture::plug_or_throw(amplifier, "Response Curve")->SetValueText("2");
    auto* level = static_cast<CControl*>(patch.add("Slider"));
    fixture::plug_or_throw(level, "Lo Value")->SetValueText("0");
    fixture::plug_or_throw(level, "Hi Value")->SetValueText("10");
    patch.wire(oscillator, "Audio Out", amplifier, "Signal");
    patch.wire(level, "Signal Out", amplifier, "Volume");
    level->FillAllPrograms("10");
    fixture::plug_or_throw(level, "MIDI Controller ID")->SetValueText("7");
    CUG* io = patch.main().GetIOModule();
    fixture::plug_or_throw(level, "MIDI In")->Connect(io->LastBoundaryPlug());
    fixture::plug_or_throw(amplifier, "Output")->Connect(io->LastBoundaryPlug());
    level_id = level->get_order_index();
    plugin = host_runner::install_plugin(folder, "Level.so");
    patch.write_data_file_for(plugin);
  }
  std::string plugin;
  int32_t level_id = 0;
};

// The first parameter's line of each report the host printed (--print-end, --print-stopped).
std::vector<parameter_line> run(const std::string& plugin, const temp_folder& folder,
                                std::vector<std::string> args) {
  args.insert(args.begin(), {"--plugin", plugin, "--length", "8192", "--block", "256", "--print-end"});
  const auto result = host_runner::run_host(args, folder);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  std::vector<parameter_line> read;
  for (const parameter_line& line : host_runner::parameter_lines(result.out))
    if (line.index == 0) read.push_back(line);
  EXPECT_FALSE(read.empty()) << result.out;
  return read;
}

}  // namespace

TEST(HostValues, TheHostReadsBackExactlyWhatItSet) {
  temp_folder folder;
  const level_patch patch(folder);
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"engine stopped", {"--param", "stopped:0:0.123456"}},
      {"running, idle calls", {"--param", "1024:0:0.123456"}},
      {"running, no idle calls", {"--param", "1024:0:0.123456", "--no-idle"}},
      {"running, idle calls, a second value", {"--param", "1024:0:0.5", "--param", "4096:0:0.123456"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.push_back("--print-stopped");
    const std::vector<parameter_line> read = run(patch.plugin, folder, args);
    ASSERT_EQ(read.size(), 2u);  // while running, then after the engine stopped
    for (const parameter_line& r : read) {
      EXPECT_EQ(r.printed, "0.123456");
      EXPECT_EQ(r.display, "1.23");
    }
  }
}

TEST(HostValues, AHostValueTheDocumentMissedIsInTheChunk) {
  // Set while running with no idle calls, then the chunk is taken while still running (as a host
  // saves its project while playing with the editor closed) or after the engine stopped: the next
  // instance starts from the host's value.
  temp_folder folder;
  const level_patch patch(folder);
  const std::string chunk = folder.file("host.chunk");
  for (const char* save : {"--save-chunk", "--save-chunk-stopped"}) {
    SCOPED_TRACE(save);
    run(patch.plugin, folder, {"--param", "1024:0:0.25", "--no-idle", save, chunk});
    const std::vector<parameter_line> read = run(patch.plugin, folder, {"--load-chunk", chunk});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].printed, "0.250000");
    EXPECT_EQ(read[0].display, "2.50");
  }
}

TEST(HostValues, AHostValueOrAControllerLeavesATextControlsTextAsItWas) {
  // A text has no number for a host value or a MIDI controller to set: the text stays, on the
  // panel and in the chunk.
  temp_folder folder;
  fixture::PatchWriter patch;
  auto* text = static_cast<CControl*>(patch.add("Text Entry"));
  text->FillAllPrograms("kept");
  fixture::plug_or_throw(text, "MIDI In")->Connect(patch.main().GetIOModule()->LastBoundaryPlug());
  const std::string plugin = host_runner::install_plugin(folder, "Text.so");
  patch.write_data_file_for(plugin);
  const std::string chunk = folder.file("text.chunk");
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"host value", {"--param", "1024:0:0.7"}},
      {"host value, no idle calls", {"--param", "1024:0:0.7", "--no-idle"}},
      {"MIDI controller 11", {"--midi", "1000:B00B40"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--print-stopped", "--save-chunk-stopped", chunk});
    for (const parameter_line& r : run(plugin, folder, args)) EXPECT_EQ(r.display, "kept");
    const std::vector<parameter_line> reloaded = run(plugin, folder, {"--load-chunk", chunk});
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_EQ(reloaded[0].display, "kept");
  }
}

TEST(HostValues, NumbersKeepTheirPointWhenTheHostRunsWithADecimalComma) {
  const fixture::comma_locale comma;
  if (comma.name().empty()) GTEST_SKIP() << "no locale with a decimal comma available";
  temp_folder folder;
  const level_patch patch(folder);
  const std::string chunk = folder.file("values.chunk");
  fixture::write_file(chunk, host_runner::bank_chunk(patch.level_id, {"2.5"}));
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* display;
    const char* value;
  } cases[] = {
      {"host value, stopped", {"--param", "stopped:0:0.5"}, "5.00", "0.500000"},
      {"host value, running", {"--param", "1024:0:0.123456"}, "1.23", "0.123456"},
      {"a chunk's value text", {"--load-chunk", chunk}, "2.50", "0.250000"},
      // 64 << 7 of full scale, back from the engine.
      {"a MIDI controller's value", {"--midi", "1000:B00740"}, "5.04", "0.503937"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--locale", comma.name()});
    const std::vector<parameter_line> read = run(patch.plugin, folder, args);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].display, c.display);
    EXPECT_EQ(read[0].printed, c.value);
  }
}

}  // namespace host_value_test
