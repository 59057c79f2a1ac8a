// Patches holding other VST plug-ins, played through the test host: a hosted effect or synth
// sounds as it does hosted directly, its stored state reaches it, and a library that is missing or
// not for this machine leaves the module silent with the plugs and wires the patch stores.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/plug.h"
#include "hosting/vst_plugin_doc.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"
#include "tests/support/sanitizers.h"

namespace vst_plugin_module_test {

using ::testing::HasSubstr;

namespace {

const char* const kVstFolder = "/usr/lib/vst/";

bool have_plugin(const std::string& file) { return std::filesystem::exists(kVstFolder + file); }

// amsynth leaks on its own (hosted directly by the test host as well), so a host process of a
// sanitizer build that loads it does not check for leaks; everything else still does.
class amsynth_leaks_are_its_own {
 public:
  amsynth_leaks_are_its_own() {
#if defined(RV_ADDRESS_SANITIZER)
    const char* options = std::getenv("ASAN_OPTIONS");
    saved_ = options ? options : "";
    had_ = options != nullptr;
    setenv("ASAN_OPTIONS", (saved_ + (saved_.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
#endif
  }
  ~amsynth_leaks_are_its_own() {
#if defined(RV_ADDRESS_SANITIZER)
    if (had_) setenv("ASAN_OPTIONS", saved_.c_str(), 1);
    else unsetenv("ASAN_OPTIONS");
#endif
  }

 private:
  std::string saved_;
  bool had_ = false;
};

void expose_plug(fixture::PatchWriter& patch, CPlug2* plug) {
  CPlug2* spare = patch.main().GetIOModule()->LastBoundaryPlug();
  ASSERT_NE(spare, nullptr);
  ASSERT_NE(plug->Connect(spare), nullptr) << plug->get_name();
}

// Host inputs to the plug-in's inputs and its outputs to the host's outputs, MIDI in as well.
void expose_all(fixture::PatchWriter& patch, Ctl_VST_Plugin* hosted) {
  ASSERT_NO_FATAL_FAILURE(expose_plug(patch, hosted->FindPlug("MIDI In")));
  for (CPlug2* plug : fixture::hosted_audio_plugs(hosted, DR_IN))
    ASSERT_NO_FATAL_FAILURE(expose_plug(patch, plug));
  for (CPlug2* plug : fixture::hosted_audio_plugs(hosted, DR_OUT))
    ASSERT_NO_FATAL_FAILURE(expose_plug(patch, plug));
}

double rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

double correlation(const std::vector<float>& a, const std::vector<float>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    ab += static_cast<double>(a[i]) * b[i];
    aa += static_cast<double>(a[i]) * a[i];
    bb += static_cast<double>(b[i]) * b[i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
  float largest = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
  return largest;
}

class HostedPlugin : public ::testing::Test {
 protected:
  // The patch played by the test host, and the plug-in itself hosted directly with the same args.
  void play_both(const fixture::PatchWriter& patch, const std::string& library,
                 const std::vector<std::string>& args, const std::vector<std::string>& direct_only = {},
                 const std::string& name = "Hosting.so") {
    const std::string plugin = host_runner::install_patch(folder_, name, patch);
    ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(plugin, args, folder_, hosted_, "hosted.wav"));
    std::vector<std::string> direct_args = args;
    direct_args.insert(direct_args.end(), direct_only.begin(), direct_only.end());
    ASSERT_NO_FATAL_FAILURE(
        host_runner::play_to_wav(kVstFolder + library, direct_args, folder_, direct_, "direct.wav"));
    ASSERT_EQ(hosted_.wav.channels.size(), direct_.wav.channels.size()) << hosted_.run.err;
    ASSERT_EQ(hosted_.wav.frames(), direct_.wav.frames());
  }

  host_runner::temp_folder folder_;
  host_runner::played hosted_;
  host_runner::played direct_;
};

TEST_F(HostedPlugin, AnEffectWithItsStoredValuesSoundsAsHostedDirectly) {
  if (!have_plugin("3BandEQ-vst.so")) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  // Each way the module can call the plug-in gives the plug-in's own sound.
  struct call_case {
    const char* name;
    const char* replacing_fix;
    const char* alignment_fix;
  };
  const call_case cases[] = {
      {"processReplacing", "0", "0"},
      {"process, adding to cleared outputs", "1", "0"},
      {"processReplacing in blocks of 32 samples", "0", "1"},
      {"process in blocks of 32 samples", "1", "1"},
  };
  int serial = 0;
  for (const call_case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::PatchWriter patch;
    // The low band at full boost, the rest as the plug-in starts: the stored value must reach it.
    const vst_stored_state state =
        fixture::one_program_state("Default", {1.0f, 0.5f, 0.5f, 0.5f, 0.22f, 0.052632f});
    Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, "3BandEQ-vst.dll", 2, 2, nullptr, state);
    fixture::plug_or_throw(hosted, "ProcessReplacing Fix")->SetValueText(c.replacing_fix);
    fixture::plug_or_throw(hosted, "Data Alignment Fix")->SetValueText(c.alignment_fix);
    ASSERT_NO_FATAL_FAILURE(expose_all(patch, hosted));
    ASSERT_NO_FATAL_FAILURE(
        play_both(patch, "3BandEQ-vst.so", {"--length", "9600", "--block", "96", "--input", "sine:110"},
                  {"--param", "stopped:0:1.0", "--param", "stopped:4:0.22", "--param", "stopped:5:0.052632"},
                  "Hosting" + std::to_string(++serial) + ".so"));
    // The host's sine is a quarter turn apart on the two channels: a channel the module swaps or
    // merges on its way to the plug-in sounds otherwise than hosted directly.
    for (size_t channel = 0; channel < 2; ++channel) {
      SCOPED_TRACE(channel);
      EXPECT_GT(rms(hosted_.wav.channels[channel]), 0.9) << "the boost did not reach the plug-in";
      EXPECT_LT(largest_difference(hosted_.wav.channels[channel], direct_.wav.channels[channel]), 1e-4f);
    }
  }
}

// In blocks of 32 samples the plug-in's sound follows the input by what the first host blocks left
// short of a full 32.
TEST_F(HostedPlugin, BlocksOf32SamplesDelayTheSoundByWhatTheFirstBlocksLeftShort) {
  if (!have_plugin("3BandEQ-vst.so")) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  fixture::PatchWriter patch;
  Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, "3BandEQ-vst.dll", 2, 2);
  fixture::plug_or_throw(hosted, "Data Alignment Fix")->SetValueText("1");
  ASSERT_NO_FATAL_FAILURE(expose_all(patch, hosted));
  ASSERT_NO_FATAL_FAILURE(
      play_both(patch, "3BandEQ-vst.so", {"--length", "4800", "--block", "10", "--input", "sine:110"}));
  const std::vector<float>& played = hosted_.wav.channels[0];
  const std::vector<float>& own = direct_.wav.channels[0];
  // Three blocks of 10 samples go out unplayed, and the 32nd sample arrives in the fourth.
  constexpr size_t kDelay = 30;
  for (size_t i = 0; i < kDelay; ++i) ASSERT_EQ(played[i], 0.0f) << i;
  float largest = 0;
  for (size_t i = 0; i + kDelay < played.size(); ++i)
    largest = std::max(largest, std::fabs(played[i + kDelay] - own[i]));
  EXPECT_LT(largest, 1e-4f);
  EXPECT_GT(rms(own), 0.1);
}

// Host blocks that leave input waiting at a block's end, more than the sound was behind: it falls
// behind once by a block of 32 less one sample, with silence while it does, and then plays on
// unbroken.
TEST_F(HostedPlugin, BlocksOf32SamplesUnderLongerHostBlocksPlayOnUnbroken) {
  if (!have_plugin("3BandEQ-vst.so")) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  int serial = 0;
  for (const char* block : {"40", "50", "100", "97", "200"}) {
    SCOPED_TRACE(block);
    fixture::PatchWriter patch;
    Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, "3BandEQ-vst.dll", 2, 2);
    fixture::plug_or_throw(hosted, "Data Alignment Fix")->SetValueText("1");
    ASSERT_NO_FATAL_FAILURE(expose_all(patch, hosted));
    ASSERT_NO_FATAL_FAILURE(play_both(patch, "3BandEQ-vst.so",
                                      {"--length", "4800", "--block", block, "--input", "sine:110"}, {},
                                      "Blocks" + std::to_string(++serial) + ".so"));
    const std::vector<float>& played = hosted_.wav.channels[0];
    const std::vector<float>& own = direct_.wav.channels[0];
    // After the first host blocks one delay below a block of 32 holds for every sample.
    size_t best_delay = 0;
    float best = 1e9f;
    for (size_t delay = 0; delay < 32; ++delay) {
      float largest = 0;
      for (size_t i = 800; i < played.size(); ++i)
        largest = std::max(largest, std::fabs(played[i] - own[i - delay]));
      if (largest < best) best = largest, best_delay = delay;
    }
    EXPECT_LT(best, 1e-4f) << "delay " << best_delay;
    EXPECT_GT(rms(own), 0.1);
  }
}

TEST_F(HostedPlugin, NotesIntoAHostedSynthSoundAsTheSynthHostedDirectly) {
  if (!have_plugin("amsynth_vst.so")) GTEST_SKIP() << "amsynth is not installed";
  const amsynth_leaks_are_its_own leaks;
  fixture::PatchWriter patch;
  patch.header.option_word = 1;  // an instrument
  Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, "amsynth_vst.dll", 0, 2);
  ASSERT_NO_FATAL_FAILURE(expose_all(patch, hosted));
  ASSERT_NO_FATAL_FAILURE(
      play_both(patch, "amsynth_vst.so",
                {"--length", "44100", "--block", "256", "--program", "stopped:0", "--midi", "100:903C64", "--midi",
                 "5000:904064", "--midi", "30000:803C00", "--midi", "30000:804000"}));
  for (size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    const double level = rms(direct_.wav.channels[c]);
    ASSERT_GT(level, 1e-3) << direct_.run.err;
    EXPECT_GT(correlation(hosted_.wav.channels[c], direct_.wav.channels[c]), 0.9) << hosted_.run.err;
    EXPECT_NEAR(20 * std::log10(rms(hosted_.wav.channels[c]) / level), 0.0, 3.0);
  }
}

TEST_F(HostedPlugin, ASynthPlaysInsideAContainer) {
  if (!have_plugin("Kars-vst.so")) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  fixture::PatchWriter patch;
  patch.header.option_word = 1;
  auto* inner = static_cast<CContainer*>(patch.add("Container"));
  Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, "Kars-vst.dll", 0, 1, inner);
  ASSERT_NO_FATAL_FAILURE(expose_plug(patch, patch.expose(hosted, "MIDI In")));
  ASSERT_NO_FATAL_FAILURE(expose_plug(patch, patch.expose(hosted, "Signal Out")));
  ASSERT_NO_FATAL_FAILURE(
      play_both(patch, "Kars-vst.so",
                {"--length", "22050", "--block", "96", "--midi", "0:904564", "--midi", "9000:804500"}));
  const std::vector<float>& played = hosted_.wav.channels[0];
  EXPECT_GT(rms(played), 1e-3) << hosted_.run.err;
  EXPECT_LT(largest_difference(played, direct_.wav.channels[0]), 1e-4f);
}

TEST_F(HostedPlugin, AStoredBankChunkIsWhatThePluginPlays) {
  if (!have_plugin("amsynth_vst.so")) GTEST_SKIP() << "amsynth is not installed";
  const amsynth_leaks_are_its_own leaks;
  // The plug-in's own chunk of its program 7, which sounds unlike its program 0.
  const std::string chunk = folder_.file("program7.chunk");
  const host_runner::run_result saved =
      host_runner::run_host({"--plugin", std::string(kVstFolder) + "amsynth_vst.so", "--program", "stopped:7",
                             "--save-chunk-stopped", chunk},
                            folder_);
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::string bytes = host_runner::read_file(chunk);
  ASSERT_FALSE(bytes.empty());

  fixture::PatchWriter patch;
  patch.header.option_word = 1;
  vst_stored_state state;
  state.chunks = true;
  state.parameter_count = 41;
  state.current_program = 0;
  state.bank_chunk.assign(bytes.begin(), bytes.end());
  state.programs.assign(3584, vst_stored_program{});
  Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, "amsynth_vst.dll", 0, 2, nullptr, state);
  ASSERT_NO_FATAL_FAILURE(expose_all(patch, hosted));
  const std::vector<std::string> notes = {"--length", "44100",      "--block", "256",
                                          "--midi",   "100:903C64", "--midi",  "30000:803C00"};
  // amsynth reads its chunk up to a zero that it does not save: the test host, which gives the
  // file's bytes as they are, gets it from the file.
  const std::string terminated = folder_.file("program7-terminated.chunk");
  std::vector<uint8_t> with_zero(bytes.begin(), bytes.end());
  with_zero.push_back(0);
  fixture::write_file(terminated, with_zero);
  ASSERT_NO_FATAL_FAILURE(play_both(patch, "amsynth_vst.so", notes, {"--load-chunk", terminated}));
  host_runner::played program0;
  ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(std::string(kVstFolder) + "amsynth_vst.so", notes, folder_,
                                                   program0, "program0.wav"));
  const std::vector<float>& played = hosted_.wav.channels[0];
  EXPECT_GT(correlation(played, direct_.wav.channels[0]), 0.9) << hosted_.run.err;
  EXPECT_NEAR(20 * std::log10(rms(played) / rms(direct_.wav.channels[0])), 0.0, 3.0);
  EXPECT_LT(correlation(played, program0.wav.channels[0]), 0.5) << "the program's preset played over the chunk";
}

// MIDI into the hosted module by its "Channel" and "MIDI Automation" plugs: notes of the chosen
// channel reach the plug-in as channel 1, and an assigned controller moves its parameter instead
// of reaching it.
TEST_F(HostedPlugin, MidiReachesThePluginByItsChannelAndAssignedControllersMoveItsParameters) {
  if (!have_plugin("Kars-vst.so")) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  struct midi_case {
    const char* name;
    const char* channel;  // the plug's value text
    bool automation;
    std::vector<std::string> midi;
    std::vector<std::string> direct;  // what the plug-in hosted directly is given to sound alike
  };
  // Kars' "Volume" (parameter 2) is assigned controller 7.
  const midi_case cases[] = {
      {"a note of the channel", "2", false, {"--midi", "0:924564"}, {"--midi", "0:904564"}},
      {"a note of another channel", "2", false, {"--midi", "0:904564"}, {}},
      {"every channel as it is", "-1", false, {"--midi", "0:924564"}, {"--midi", "0:924564"}},
      {"controller 7 moves the volume",
       "-1",
       true,
       {"--midi", "0:B00740", "--midi", "0:904564"},
       {"--param", "stopped:2:0.503937", "--midi", "0:904564"}},
      {"controller 7 of channel 2 reaches the plug-in",
       "-1",
       true,
       {"--midi", "0:B10740", "--midi", "0:904564"},
       {"--midi", "0:B10740", "--midi", "0:904564"}},
  };
  int serial = 0;
  for (const midi_case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::PatchWriter patch;
    patch.header.option_word = 1;
    Ctl_VST_Plugin* hosted = fixture::add_hosted_synth_on_controller_7(patch, c.channel, c.automation);
    ASSERT_NO_FATAL_FAILURE(expose_all(patch, hosted));
    std::vector<std::string> args = {"--length", "8000", "--block", "96"};
    std::vector<std::string> hosted_args = args;
    hosted_args.insert(hosted_args.end(), c.midi.begin(), c.midi.end());
    args.insert(args.end(), c.direct.begin(), c.direct.end());
    const std::string plugin =
        host_runner::install_patch(folder_, "Hosting" + std::to_string(++serial) + ".so", patch);
    ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(plugin, hosted_args, folder_, hosted_, "hosted.wav"));
    ASSERT_NO_FATAL_FAILURE(
        host_runner::play_to_wav(std::string(kVstFolder) + "Kars-vst.so", args, folder_, direct_, "direct.wav"));
    EXPECT_LT(largest_difference(hosted_.wav.channels[0], direct_.wav.channels[0]), 1e-4f) << hosted_.run.err;
    if (!c.direct.empty()) {
      EXPECT_GT(rms(direct_.wav.channels[0]), 1e-3);
    }
  }
}

// The module keeps the audio plugs the patch stores for it and their wires, so the patch loads with
// all its host ports, the rest of it plays and the hosted module stays silent.
TEST(HostedPluginModule, ALibraryThatCannotBeLoadedKeepsItsStoredPlugsAndWiresAndPlaysSilence) {
  struct library_case {
    const char* name;
    const char* stored;
    const char* file;  // written into the VST folder; none when empty
    const char* message;
  };
  const library_case cases[] = {
      {"missing", "NoSuchEcho.dll", "",
       "Can't load VST Plugin(no such library in the VST folders). (NoSuchEcho.dll)."},
      {"a Windows library", "WinEcho.dll", "WinEcho.dll",
       "Can't load VST Plugin(not a shared library for this machine)"},
      {"not a library", "Text.dll", "Text.so", "Can't load VST Plugin(not a shared library for this machine)"},
  };
  for (const library_case& c : cases) {
    SCOPED_TRACE(c.name);
    host_runner::temp_folder folder;
    const std::string vst_folder = folder.file("vst");
    std::filesystem::create_directory(vst_folder);
    if (*c.file) fixture::write_file(vst_folder + "/" + c.file, {'M', 'Z', 0x90, 0, 3, 0, 0, 0});
    fixture::PatchWriter patch;
    Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, c.stored, 2, 2);
    hosted->SetUniqueId(0x4E6F4563);
    for (CPlug2* plug : fixture::hosted_audio_plugs(hosted, DR_IN))
      ASSERT_NO_FATAL_FAILURE(expose_plug(patch, plug));
    for (CPlug2* plug : fixture::hosted_audio_plugs(hosted, DR_OUT))
      ASSERT_NO_FATAL_FAILURE(expose_plug(patch, plug));
    // A third host output from an oscillator: the rest of the patch plays.
    patch.expose(patch.add("Oscillator"), "Audio Out");

    const std::string plugin = host_runner::install_patch(folder, "Hosting.so", patch);
    setenv("VST_PATH", vst_folder.c_str(), 1);
    const host_runner::run_result printed = host_runner::run_host({"--plugin", plugin, "--print"}, folder);
    host_runner::played played;
    host_runner::play_to_wav(plugin, {"--length", "4800", "--block", "96", "--input", "const:0.5"}, folder,
                             played);
    unsetenv("VST_PATH");
    ASSERT_EQ(printed.status, 0) << printed.out << printed.err;
    EXPECT_THAT(printed.out, HasSubstr("numInputs      2\n"));
    EXPECT_THAT(printed.out, HasSubstr("numOutputs     3\n"));
    EXPECT_THAT(printed.err, HasSubstr(c.message));

    const host_runner::float_wav& wav = played.wav;
    ASSERT_EQ(wav.channels.size(), 3u) << played.run.err;
    ASSERT_EQ(wav.frames(), 4800u);
    for (size_t channel = 0; channel < 2; ++channel) {
      SCOPED_TRACE(channel);
      for (float s : wav.channels[channel]) ASSERT_EQ(s, 0.0f);
    }
    EXPECT_GT(rms(wav.channels[2]), 0.05) << played.run.out << played.run.err;
  }
}

}  // namespace

}  // namespace vst_plugin_module_test
