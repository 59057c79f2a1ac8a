// Host parameters, programs and chunks through the built plug-in: panel sliders as parameters in
// name order, programs chosen by the host and by MIDI, the program memory as a chunk, and the
// automation calls the host hears.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace program_test {

namespace {

using host_runner::install_plugin;
using host_runner::parameter_lines;
using host_runner::read_file;
using host_runner::temp_folder;
using ::testing::HasSubstr;

// The range runs from 0 to hi, which fixes how a stored value maps to the host's 0 to 1 parameter:
// with hi "10", 0.5 V is reported as 0.05. The cast is unchecked, so "Slider" has to create a
// CControl.
CControl* add_slider(fixture::PatchWriter& patch, const char* title, const char* hi) {
  auto* slider = static_cast<CControl*>(patch.add("Slider"));
  slider->SetTitle(title);
  fixture::plug_or_throw(slider, "Lo Value")->SetValueText("0");
  fixture::plug_or_throw(slider, "Hi Value")->SetValueText(hi);
  return slider;
}

// The stored values of the two sliders in program p.
double attack_of(int p) { return 0.5 + p; }
// Both formulas give each program its own value, so a test can tell which program is active.
// Program 5 holds 5.5 V and 7.5 V, which the host sees as 0.55 and 0.75. Programs 0 to 7, the ones
// offered by default, stay inside the sliders' 10 V range.
double cutoff_of(int p) { return 5.0 + 0.5 * p; }

// Sliders "Cutoff", "Attack" (0 to 10 V) and "Range" (0 to 1000) with a value per program, and a
// "Patch Select" that hears the host's MIDI; the header offers 8 programs.
std::string programs_plugin(const temp_folder& folder, int32_t header_programs = 8) {
  fixture::PatchWriter patch;
  patch.header.program_count = header_programs;
  // The sliders are added in an order that isn't alphabetical, so a parameter list in creation
  // order would fail the name order test.
  CControl* cutoff = add_slider(patch, "Cutoff", "10");
  CControl* attack = add_slider(patch, "Attack", "10");
  CControl* range = add_slider(patch, "Range", "1000");
  CUG* select = patch.add("Patch Select");
  if (!fixture::plug_or_throw(select, "MIDI In")->Connect(patch.main().GetIOModule()->LastBoundaryPlug()))
    throw std::runtime_error("wiring the patch select was refused");
  // Fills the whole program memory, not just the programs the header offers. "Range" gets 250
  // everywhere, so a program change leaves it alone.
  for (int p = 0; p < CContainer::kProgramCount; ++p) {
    cutoff->SetValueDouble(p, cutoff_of(p));
    attack->SetValueDouble(p, attack_of(p));
    range->SetValueDouble(p, 250.0);
  }
  // The library is installed first because the data file is written for its path.
  const std::string plugin = install_plugin(folder, "Programs.so");
  patch.write_data_file_for(plugin);
  return plugin;
}

// A 440 Hz sine through a linear VCA whose volume is the slider "Level" (0 to 10 V, at 10 V),
// which the host's MIDI controller 7 also moves.
std::string level_plugin(const temp_folder& folder) {
  fixture::PatchWriter patch;
  CUG* oscillator = patch.add("Oscillator");
  fixture::plug_or_throw(oscillator, "Waveform")->SetValueText("0");
  CUG* amplifier = patch.add("VCA");
  fixture::plug_or_throw(amplifier, "Response Curve")->SetValueText("2");
  CControl* level = add_slider(patch, "Level", "10");
  patch.wire(oscillator, "Audio Out", amplifier, "Signal");
  patch.wire(level, "Signal Out", amplifier, "Volume");
  // Full level in every program makes the opening samples of a run the reference that later levels
  // are divided by.
  level->FillAllPrograms("10");
  fixture::plug_or_throw(level, "MIDI Controller ID")->SetValueText("7");
  CUG* io = patch.main().GetIOModule();
  fixture::plug_or_throw(level, "MIDI In")->Connect(io->LastBoundaryPlug());
  fixture::plug_or_throw(amplifier, "Output")->Connect(io->LastBoundaryPlug());
  const std::string plugin = install_plugin(folder, "Level.so");
  patch.write_data_file_for(plugin);
  return plugin;
}

// Runs the plug-in with short defaults and expects a clean exit. The defaults go in front of the
// caller's arguments: tests that pass their own --length read samples beyond 4096, so they depend
// on the later option winning. A bad status is recorded without stopping the test, and the result
// is still returned.
host_runner::run_result host(const std::string& plugin, const temp_folder& folder, std::vector<std::string> args) {
  args.insert(args.begin(), {"--plugin", plugin, "--length", "4096", "--block", "256"});
  auto result = host_runner::run_host(args, folder);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  return result;
}

// Covers the half-open range from..to, which must not be empty and must lie inside samples, as
// nothing is checked here. For a steady sine the RMS is proportional to the amplitude, so the
// ratio of two results is the ratio of the levels.
double rms_of(const std::vector<float>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += samples[i] * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// The label is 16 characters long, and atoi stops at the first character after the digits, so a
// line like: current program 2 "(Copy 1) Patch 1" gives 2. Without the label the result is -1,
// which no test expects.
int current_program(const std::string& out) {
  const size_t at = out.find("current program ");
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 16);
}

// Keeps the log lines of automation calls in the order they were made; an empty result means the
// host heard none.
std::vector<std::string> automation_lines(const std::string& callbacks) {
  std::vector<std::string> lines;
  std::istringstream in(callbacks);
  for (std::string line; std::getline(in, line);)
    if (line.find("audioMasterAutomate") != std::string::npos) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(HostPrograms, SlidersAreParametersInNameOrderWithTheHeadersProgramCount) {
  temp_folder folder;
  const auto result = host(programs_plugin(folder), folder, {"--print"});
  // Program 0 stores 0.5 V, 5 V and 250. The expected texts also fix the display format, which
  // shows fewer decimals as the values grow.
  for (const char* line : {"programs (8)", "parameters (3)", "  0 \"Attack\" = \"0.500\"",
                           "  1 \"Cutoff\" = \"5.00\"", "  2 \"Range\" = \"250.0\""})
    EXPECT_THAT(result.out, HasSubstr(line));
}

TEST(HostPrograms, TheHostIsOfferedAtLeastOneProgramAndAtMostTheMemorysProgramCount) {
  // Counts below 1 are raised to 1 and counts above 128 are cut to 128; 128 itself must pass
  // unchanged.
  for (const auto& [header, offered] :
       {std::pair{0, 1}, std::pair{-5, 1}, std::pair{128, 128}, std::pair{500, 128}}) {
    temp_folder folder;
    const auto result = host(programs_plugin(folder, header), folder, {"--print", "--program", "stopped:127"});
    // The closing newline matters: without it, an expected 1 would also match a printed 128.
    EXPECT_THAT(result.out, HasSubstr("numPrograms    " + std::to_string(offered) + "\n")) << header;
  }
}

TEST(HostPrograms, SetProgramGivesEachProgramsStoredValues) {
  temp_folder folder;
  const std::string plugin = programs_plugin(folder);
  // Before the engine starts, and while it runs.
  for (const auto& [when, p] : {std::pair{"stopped", 3}, std::pair{"stopped", 7}, std::pair{"1000", 5}}) {
    // Each case is a new host run, so no program choice carries over from the one before.
    const auto result =
        host(plugin, folder, {"--program", std::string(when) + ":" + std::to_string(p), "--print-end"});
    EXPECT_EQ(current_program(result.out), p);
    const auto params = parameter_lines(result.out);
    ASSERT_EQ(params.size(), 3u) << result.out;
    // Parameter 0 is "Attack" and 1 is "Cutoff". For program 3 they hold 3.5 V and 6.5 V, so 0.35
    // and 0.65 are expected.
    EXPECT_NEAR(params[0].value, attack_of(p) / 10, 1e-6) << when << " " << p;
    EXPECT_NEAR(params[1].value, cutoff_of(p) / 10, 1e-6) << when << " " << p;
  }
}

TEST(HostPrograms, OutOfRangeProgramsChangeNothing) {
  temp_folder folder;
  // With 8 programs the valid numbers are 0 to 7, so 8 and -1 are the nearest ones outside.
  // Program 0, active from the start, must stay selected.
  const auto result =
      host(programs_plugin(folder), folder, {"--program", "stopped:8", "--program", "stopped:-1", "--print-end"});
  EXPECT_EQ(current_program(result.out), 0);
}

TEST(HostPrograms, CopyProgramNamesTheCopy) {
  temp_folder folder;
  const auto result = host(programs_plugin(folder), folder,
                           {"--copy-program", "stopped:2", "--program", "stopped:2", "--print-end"});
  EXPECT_THAT(result.out, HasSubstr("current program 2 \"(Copy 1) Patch 1\""));
  const auto params = parameter_lines(result.out);
  ASSERT_EQ(params.size(), 3u);
  // The copy carries the 0.5 V of program 0, reported as 0.05; program 2's own value would have
  // given 0.25.
  EXPECT_NEAR(params[0].value, attack_of(0) / 10, 1e-6);
}

TEST(HostPrograms, MidiProgramChangeSelectsTheProgramAndTheHostHearsEachChange) {
  temp_folder folder;
  const std::string callbacks = folder.file("callbacks.txt");
  const auto result =
      host(programs_plugin(folder), folder, {"--midi", "1000:C005", "--callbacks", callbacks, "--print-end"});
  EXPECT_EQ(current_program(result.out), 5);
  const auto params = parameter_lines(result.out);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_NEAR(params[0].value, attack_of(5) / 10, 1e-6);
  EXPECT_NEAR(params[1].value, cutoff_of(5) / 10, 1e-6);
  const auto automated = automation_lines(read_file(callbacks));
  // "Range" holds the same value in every program: the host hears only of the two that changed.
  ASSERT_EQ(automated.size(), 2u) << read_file(callbacks);
  // The two lines are joined so that the test doesn't depend on which slider is reported first.
  EXPECT_THAT(automated[0] + automated[1], HasSubstr("index=0 value=0 opt=0.55"));
  EXPECT_THAT(automated[0] + automated[1], HasSubstr("index=1 value=0 opt=0.75"));
}

TEST(HostChunks, BankChunkRoundTripsThroughANewInstance) {
  temp_folder folder;
  const std::string plugin = programs_plugin(folder);
  const std::string first = folder.file("first.chunk"), second = folder.file("second.chunk");
  // The patch stores 0.05 for this parameter in program 0, so a 0.9 seen in the second run can
  // only have come from the chunk.
  host(plugin, folder, {"--param", "stopped:0:0.9", "--save-chunk", first});
  const std::string bytes = read_file(first);
  ASSERT_GE(bytes.size(), 4u);
  int32_t magic = 0;
  // The bytes are copied because a string's data need not be aligned for an int32_t; the size
  // check before it keeps the read in bounds.
  std::memcpy(&magic, bytes.data(), 4);
  EXPECT_EQ(magic, 852154);

  const auto result = host(plugin, folder, {"--load-chunk", first, "--print-end", "--save-chunk", second});
  const auto params = parameter_lines(result.out);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_NEAR(params[0].value, 0.9, 1e-6);
  // Saving again must give identical bytes, which also covers the programs and parameters not
  // compared one by one.
  EXPECT_EQ(read_file(second), bytes);
}

TEST(HostChunks, ProgramChunkRoundTrips) {
  temp_folder folder;
  const std::string plugin = programs_plugin(folder);
  const std::string first = folder.file("first.chunk"), second = folder.file("second.chunk");
  host(plugin, folder,
       {"--program", "stopped:4", "--param", "stopped:1:0.25", "--program-chunk", "--save-chunk", first});
  // The new instance selects program 4 before loading, as the chunk holds a single program. Its
  // "Cutoff" starts at 7 V, or 0.7, so 0.25 shows that the chunk was applied.
  const auto result = host(
      plugin, folder,
      {"--program", "stopped:4", "--program-chunk", "--load-chunk", first, "--print-end", "--save-chunk", second});
  const auto params = parameter_lines(result.out);
  ASSERT_EQ(params.size(), 3u);
  EXPECT_NEAR(params[1].value, 0.25, 1e-6);
  EXPECT_EQ(read_file(second), read_file(first));
}

TEST(HostChunks, DamagedChunksChangeNothing) {
  temp_folder folder;
  const std::string plugin = programs_plugin(folder);
  const std::string good = folder.file("good.chunk");
  host(plugin, folder, {"--param", "stopped:0:0.9", "--save-chunk", good});
  const std::string bytes = read_file(good);
  ASSERT_GT(bytes.size(), 16u);
  // The counts after the magic: the parameters (three ids follow), then the programs.
  const auto with_count = [&](size_t offset, int32_t count) {
    // Works on a copy, so every case starts from the same good chunk.
    std::string changed = bytes;
    std::memcpy(changed.data() + offset, &count, 4);
    return changed;
  };
  // In turn: the last 5 bytes missing, a cut right after the parameter count, far more parameters
  // than the three stored, and one program more than the memory's 128. The program count sits at
  // offset 20: 4 bytes of magic, 4 of parameter count and three ids of 4 bytes each.
  for (const std::string& damaged :
       {bytes.substr(0, bytes.size() - 5), bytes.substr(0, 8), with_count(4, 1000), with_count(20, 129)}) {
    const std::string path = folder.file("damaged.chunk");
    fixture::write_file(path, std::vector<uint8_t>(damaged.begin(), damaged.end()));
    const auto result = host(plugin, folder, {"--load-chunk", path, "--print-end"});
    const auto params = parameter_lines(result.out);
    ASSERT_EQ(params.size(), 3u) << damaged.size();
    EXPECT_THAT(result.out + result.err, HasSubstr("could not be loaded: the data is incomplete or damaged"));
    // The good chunk carried 0.9, so finding program 0's 0.05 shows that nothing was taken over
    // before the damage was noticed.
    EXPECT_NEAR(params[0].value, attack_of(0) / 10, 1e-6) << damaged.size();
    EXPECT_EQ(current_program(result.out), 0);
  }
}

TEST(HostParameters, SetParameterChangesTheLevelFromTheNextBlock) {
  temp_folder folder;
  const std::string plugin = level_plugin(folder);
  const std::string wav = folder.file("level.wav"), callbacks = folder.file("callbacks.txt");
  host(plugin, folder,
       {"--length", "16384", "--block", "512", "--param", "4096:0:0.5", "--wav", wav, "--callbacks", callbacks});
  host_runner::float_wav out;
  std::string why;
  ASSERT_TRUE(host_runner::read_float_wav(wav, out, why)) << why;
  const auto rms = [&](size_t from, size_t to) { return rms_of(out.channels[0], from, to); };
  // Skips the first 1024 samples and ends where the parameter changes, at sample 4096.
  const double before = rms(1024, 4096);
  ASSERT_GT(before, 0.1);
  EXPECT_LT(rms(4608, 5120), before * 0.99);  // the glide has begun in the next block
  // From sample 8192 on the glide has to be over. The VCA is linear, so 5 V instead of 10 V halves
  // the RMS.
  EXPECT_NEAR(rms(8192, 16384) / before, 0.5, 0.02);
  // The host's own change is not reported back to it.
  EXPECT_TRUE(automation_lines(read_file(callbacks)).empty()) << read_file(callbacks);
}

TEST(HostParameters, SetParameterWithTheEngineStoppedIsStoredAndNotAutomated) {
  temp_folder folder;
  const std::string callbacks = folder.file("callbacks.txt");
  const auto result =
      host(level_plugin(folder), folder, {"--param", "stopped:0:0.5", "--callbacks", callbacks, "--print-end"});
  const auto params = parameter_lines(result.out);
  ASSERT_EQ(params.size(), 1u) << result.out;
  // 0.5 of the 0 to 10 V range is 5 V, so the display and the parameter value must agree.
  EXPECT_EQ(params[0].display, "5.00");
  EXPECT_NEAR(params[0].value, 0.5, 1e-6);
  EXPECT_TRUE(automation_lines(read_file(callbacks)).empty()) << read_file(callbacks);
}

TEST(HostParameters, AMidiControllerMovingASliderIsReportedToTheHost) {
  temp_folder folder;
  const std::string callbacks = folder.file("callbacks.txt");
  const auto result =
      host(level_plugin(folder), folder, {"--midi", "1000:B00740", "--callbacks", callbacks, "--print-end"});
  const auto automated = automation_lines(read_file(callbacks));
  ASSERT_EQ(automated.size(), 1u) << read_file(callbacks);
  EXPECT_THAT(automated[0], HasSubstr("index=0 value=0 opt=0.50"));  // 64 of 127 in 14 bits: 5.04 V
  const auto params = parameter_lines(result.out);
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].display, "5.04");
}

TEST(HostParameters, OutOfRangeHostValuesAreHeldToTheRangeAndNanIsIgnored) {
  temp_folder folder;
  const std::string plugin = level_plugin(folder);
  // The level first drops to half, then the value under test arrives.
  const struct {
    const char* value;
    double level;  // of the full level, at the end
    double reported;
  } cases[] = {{"2.0", 1.0, 1.0},  {"1e30", 1.0, 1.0}, {"inf", 1.0, 1.0},
               {"-inf", 0.0, 0.0}, {"-3", 0.0, 0.0},   {"nan", 0.5, 0.5}};
  // Starting each case from half level separates the outcomes: a value held to the range moves the
  // level to full or to silence, while an ignored one leaves it at 0.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string wav = folder.file("level.wav");
    const auto result = host(plugin, folder,
                             {"--length", "24576", "--block", "512", "--param", "2048:0:0.5", "--param",
                              std::string("8192:0:") + c.value, "--wav", wav, "--print-end"});
    host_runner::float_wav out;
    std::string why;
    ASSERT_TRUE(host_runner::read_float_wav(wav, out, why)) << why;
    const auto rms = [&](size_t from, size_t to) { return rms_of(out.channels[0], from, to); };
    // Checked sample by sample, so a bad value outside the measured stretches fails the test too.
    for (float v : out.channels[0]) ASSERT_TRUE(std::isfinite(v));
    // Measured before the first change at sample 2048, while the slider still stands at 10 V.
    const double full = rms(512, 2048);
    ASSERT_GT(full, 0.1);
    // Starts 8192 samples after the tested value arrives, leaving time for the glide to finish.
    EXPECT_NEAR(rms(16384, 24576) / full, c.level, 0.02);
    const auto params = parameter_lines(result.out);
    ASSERT_EQ(params.size(), 1u) << result.out;
    EXPECT_NEAR(params[0].value, c.reported, 1e-6);
  }
}

}  // namespace program_test
