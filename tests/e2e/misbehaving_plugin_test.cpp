// Hosted VST plug-ins and module plug-ins that misbehave, each a small library of the tests,
// played through the test host: the host neither crashes nor hangs, refuses what it cannot take
// with a message naming the library, and keeps the rest of the patch playing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/plug.h"
#include "hosting/vst_plugin_doc.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace misbehaving_plugin_test {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Long enough for a sanitizer build on a busy machine; a hang is killed after it.
constexpr int kTimeoutSeconds = 240;

void expose_plug(fixture::PatchWriter& patch, CPlug2* plug) {
  CPlug2* spare = patch.main().GetIOModule()->LastBoundaryPlug();
  ASSERT_NE(spare, nullptr);
  ASSERT_NE(plug->Connect(spare), nullptr) << plug->get_name();
}

// The hosted module's stored audio plugs wired to the host, and an oscillator to a further host
// output, whose sound shows that the rest of the patch plays.
void expose_with_oscillator(fixture::PatchWriter& patch, CUG* module) {
  for (int direction : {DR_IN, DR_OUT})
    for (CPlug2* plug : fixture::hosted_audio_plugs(module, direction))
      ASSERT_NO_FATAL_FAILURE(expose_plug(patch, plug));
  patch.expose(patch.add("Oscillator"), "Audio Out");
}

// The host's VST folder for the runs of one test.
class vst_folder {
 public:
  explicit vst_folder(const std::string& folder) { setenv("VST_PATH", folder.c_str(), 1); }
  ~vst_folder() { unsetenv("VST_PATH"); }
  vst_folder(const vst_folder&) = delete;
  vst_folder& operator=(const vst_folder&) = delete;
};

double loudest_channel_rms(const host_runner::float_wav& wav) {
  double loudest = 0;
  for (const std::vector<float>& channel : wav.channels) {
    double sum = 0;
    for (float s : channel) sum += static_cast<double>(s) * s;
    if (!channel.empty()) loudest = std::max(loudest, std::sqrt(sum / static_cast<double>(channel.size())));
  }
  return loudest;
}

// Plays the patch for a tenth of a second; the run must end by itself and well.
void play(const fixture::PatchWriter& patch, const host_runner::temp_folder& folder, const std::string& name,
          host_runner::played& played) {
  const std::string plugin = host_runner::install_patch(folder, name, patch);
  const std::string wav = folder.file(name + ".wav");
  played.run = host_runner::run_host(
      {"--plugin", plugin, "--print", "--wav", wav, "--length", "4410", "--block", "96", "--input", "const:0.5"},
      folder, kTimeoutSeconds);
  ASSERT_FALSE(played.run.timed_out) << "the host hung";
  ASSERT_EQ(played.run.status, 0) << "signal " << played.run.signal << "\n" << played.run.err;
  std::string why;
  ASSERT_TRUE(host_runner::read_float_wav(wav, played.wav, why)) << why;
}

// Plays a patch that stores a hosted plug-in of the library name with the audio plugs given, all
// wired to the host beside an oscillator, with the host's VST folder the one given.
void play_hosted(const std::string& vst_folder_path, const char* stored, int inputs, int outputs,
                 host_runner::played& played) {
  const vst_folder folder_of_plugins(vst_folder_path);
  host_runner::temp_folder folder;
  fixture::PatchWriter patch;
  Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, stored, inputs, outputs);
  ASSERT_NO_FATAL_FAILURE(expose_with_oscillator(patch, hosted));
  ASSERT_NO_FATAL_FAILURE(play(patch, folder, "Hosting.so", played));
}

TEST(MisbehavingPlugin, AVstPluginThatLiesAboutItselfIsRefusedByNameAndItsStoredPlugsStay) {
  struct liar_case {
    const char* stored;
    const char* library;
    const char* refusal;
  };
  const liar_case cases[] = {
      {"RvManyPrograms.dll", "RvManyPrograms.so", "it claims 2147483647 programs, more than 65536"},
      {"RvManyParams.dll", "RvManyParams.so", "it claims 2147483647 parameters, more than 65536"},
      {"RvNoDispatcher.dll", "RvNoDispatcher.so", "it has no dispatcher"},
      {"RvManyOutputs.dll", "RvManyOutputs.so", "it claims 2147483647 outputs, more than 256"},
      {"RvNegativeInputs.dll", "RvNegativeInputs.so", "it claims -1 inputs, a count below zero"},
      // What it says of itself once open is held to the same bounds.
      {"RvOutputsInOpen.dll", "RvOutputsInOpen.so", "it claims 257 outputs, more than 256"},
  };
  for (const liar_case& c : cases) {
    SCOPED_TRACE(c.stored);
    host_runner::played played;
    ASSERT_NO_FATAL_FAILURE(play_hosted(RV_TEST_VST_LIAR_FOLDER, c.stored, 1, 2, played));
    EXPECT_THAT(played.run.err, HasSubstr(std::string("Can't open VST Plugin. (") + c.refusal + "). ("));
    EXPECT_THAT(played.run.err, HasSubstr(std::string(c.library) + ")."));
    EXPECT_THAT(played.run.err, Not(HasSubstr("The patch could not be read")));
    // The stored plugs: one host input and three host outputs, the oscillator's among them.
    ASSERT_EQ(played.wav.channels.size(), 3u) << played.run.err;
    EXPECT_GT(loudest_channel_rms(played.wav), 0.05) << "the rest of the patch stopped playing";
  }
}

// A plug-in with only the replacing entry, which does not say it can replace, is called through
// that entry.
TEST(MisbehavingPlugin, APluginWithOnlyTheReplacingEntryIsCalledThroughIt) {
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(play_hosted(RV_TEST_VST_LIAR_FOLDER, "RvReplacingOnly.dll", 0, 1, played));
  EXPECT_THAT(played.run.err, Not(HasSubstr("Can't")));
  ASSERT_EQ(played.wav.channels.size(), 2u) << played.run.err;
  for (float s : played.wav.channels[0]) ASSERT_EQ(s, 0.25f) << "the plug-in's own output";
}

// A plug-in of fewer audio plugs than the patch stored (another version, or another library under
// the stored name: Kars, of no inputs and one output, where 3 Band EQ's two and two were) keeps
// the stored plugs and their wires, silent, so that the host meets the plug-in it saved.
TEST(MisbehavingPlugin, APluginWithFewerAudioPlugsThanStoredKeepsTheHostsChannels) {
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(play_hosted("/usr/lib/vst", "Kars-vst.dll", 2, 2, played));
  EXPECT_THAT(played.run.err,
              HasSubstr("The VST Plugin Kars-vst.dll has 0 audio inputs and 1 audio outputs, the patch stored 2 "
                        "and 2: audio inputs 1 to 2 kept, silent; audio output 2 kept, silent."));
  EXPECT_THAT(played.run.err, Not(HasSubstr("The patch could not be read")));
  EXPECT_THAT(played.run.out, HasSubstr("numInputs      2\n"));
  EXPECT_THAT(played.run.out, HasSubstr("numOutputs     3\n"));
  ASSERT_EQ(played.wav.channels.size(), 3u) << played.run.err;
  for (float s : played.wav.channels[1]) ASSERT_EQ(s, 0.0f) << "the output Kars does not have";
  EXPECT_GT(loudest_channel_rms(played.wav), 0.05) << played.run.err;
}

// A plug-in whose own thread asks for idle calls from the moment it opens, while the patch that
// holds it is still being read: the sanitizer build checks that nothing of the tree is shared.
TEST(MisbehavingPlugin, IdleRequestsFromThePluginsOwnThreadWhileThePatchIsRead) {
  const vst_folder folder_of_liars(RV_TEST_VST_LIAR_FOLDER);
  host_runner::temp_folder folder;
  fixture::PatchWriter patch;
  Ctl_VST_Plugin* hosted = fixture::add_hosted_plugin(patch, "RvIdleThread.dll", 0, 1);
  // Modules read after the hosted one, while its thread calls.
  for (int i = 0; i < 8; ++i) patch.add("Oscillator");
  ASSERT_NO_FATAL_FAILURE(expose_with_oscillator(patch, hosted));
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(play(patch, folder, "Idle.so", played));
  EXPECT_THAT(played.run.err, Not(HasSubstr("Can't")));
  EXPECT_GT(loudest_channel_rms(played.wav), 0.05) << played.run.err;
}

TEST(MisbehavingPlugin, AModulePluginWhosePinListNeverEndsIsRefusedAndTheRestPlays) {
  host_runner::temp_folder folder;
  // The endless library under the gain's own file name and id, carried in place of it.
  const std::string endless = folder.file("RvGain.rvp");
  std::filesystem::copy_file(RV_TEST_RVP_ENDLESS_PATH, endless);
  fixture::PatchWriter patch;
  CUG* gain = fixture::add_module_plugin(patch, RV_TEST_RVP_PATH, nullptr, endless);
  ASSERT_NO_FATAL_FAILURE(expose_plug(patch, fixture::plug_or_throw(gain, "Signal In")));
  ASSERT_NO_FATAL_FAILURE(expose_plug(patch, fixture::plug_or_throw(gain, "Signal Out")));
  patch.expose(patch.add("Oscillator"), "Audio Out");
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(play(patch, folder, "Endless.so", played));
  EXPECT_THAT(played.run.err, HasSubstr("Can't load RV Plugin(its pin list goes on past 1024 pins). ("));
  EXPECT_THAT(played.run.err, HasSubstr("RvGain.rvp)."));
  // The stored plugs stay, silent: the host sees the gain's input and output beside the oscillator's.
  EXPECT_THAT(played.run.out, HasSubstr("numInputs      1\n"));
  EXPECT_THAT(played.run.out, HasSubstr("numOutputs     2\n"));
  ASSERT_EQ(played.wav.channels.size(), 2u) << played.run.err;
  for (float s : played.wav.channels[0]) ASSERT_EQ(s, 0.0f) << "the refused gain passed sound";
  played.wav.channels.erase(played.wav.channels.begin());
  EXPECT_GT(loudest_channel_rms(played.wav), 0.05) << "the rest of the patch stopped playing";
}

// An older version of the library under the same name and id, of fewer pins: the patch is read,
// the surplus plugs stay with their wires, silent, and the pins that are left work. The host keeps
// the output the patch stored (the MIDI input it no longer knows the kind of, wired to the host,
// is taken to be audio, as for a missing library).
TEST(MisbehavingPlugin, AModulePluginOfFewerPinsThanStoredKeepsTheRestSilent) {
  host_runner::temp_folder folder;
  const std::string fewer = folder.file("RvGain.rvp");
  std::filesystem::copy_file(RV_TEST_RVP_FEWER_PATH, fewer);
  fixture::PatchWriter patch;
  CUG* gain = fixture::add_module_plugin(patch, RV_TEST_RVP_PATH, nullptr, fewer);
  for (const char* name : {"MIDI In", "Signal In", "Signal Out"})
    ASSERT_NO_FATAL_FAILURE(expose_plug(patch, fixture::plug_or_throw(gain, name))) << name;
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(play(patch, folder, "Fewer.so", played));
  EXPECT_THAT(played.run.err,
              HasSubstr("The RV Plugin RV Gain has 3 pins, fewer than the patch stored: pins 4, 5 kept, silent."));
  EXPECT_THAT(played.run.err, Not(HasSubstr("The patch could not be read")));
  EXPECT_THAT(played.run.out, HasSubstr("numOutputs     1\n"));
  ASSERT_EQ(played.wav.channels.size(), 1u) << played.run.err;
  for (float s : played.wav.channels[0]) ASSERT_NEAR(s, 0.5f, 1e-5f) << played.run.err;
}

// The same gain inside a container, its MIDI input fed across the container's edge by a MIDI
// module outside: the kind of the pin it no longer lists is the one at the wire's far end, past
// the edge, so the wire into the container still joins plugs of one kind and the patch is read.
TEST(MisbehavingPlugin, AModulePluginOfFewerPinsThanStoredKeepsAWireAcrossAContainersEdge) {
  host_runner::temp_folder folder;
  const std::string fewer = folder.file("RvGain.rvp");
  std::filesystem::copy_file(RV_TEST_RVP_FEWER_PATH, fewer);
  fixture::PatchWriter patch;
  auto* inner = dynamic_cast<CContainer*>(patch.add("Container"));
  ASSERT_NE(inner, nullptr);
  CUG* gain = fixture::add_module_plugin(patch, RV_TEST_RVP_PATH, inner, fewer);
  for (const char* name : {"Signal In", "Signal Out"}) {
    CPlug2* edge = patch.expose(gain, name);
    ASSERT_NO_FATAL_FAILURE(expose_plug(patch, edge)) << name;
  }
  CPlug2* midi_edge = patch.expose(gain, "MIDI In");
  ASSERT_NE(fixture::plug_or_throw(patch.add("MIDI Player"), "MIDI Out")->Connect(midi_edge), nullptr);
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(play(patch, folder, "Inner.so", played));
  EXPECT_THAT(played.run.err, Not(HasSubstr("The patch could not be read")));
  EXPECT_THAT(played.run.out, HasSubstr("numInputs      1\n"));
  EXPECT_THAT(played.run.out, HasSubstr("numOutputs     1\n"));
  ASSERT_EQ(played.wav.channels.size(), 1u) << played.run.err;
  for (float s : played.wav.channels[0]) ASSERT_NEAR(s, 0.5f, 1e-5f) << played.run.err;
}

}  // namespace

}  // namespace misbehaving_plugin_test
