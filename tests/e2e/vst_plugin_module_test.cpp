// A patch holding a hosted VST plug-in whose library is not there: the module keeps the audio plugs
// the patch stores for it and their wires, so the patch loads with all its host ports, the rest of
// it plays and the hosted module stays silent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/plug.h"
#include "hosting/vst_plugin_doc.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

using ::testing::HasSubstr;

namespace {

// The hosted module's plugs: what its type lists, "Signal in" (3) and "Signal Out" (4) once
// each, so that one more of each stands for a stereo plug-in.
constexpr uint16_t kSignalIn = 3;
constexpr uint16_t kSignalOut = 4;

std::vector<CPlug2*> plugs_of_row(CUG* module, uint16_t index) {
  std::vector<CPlug2*> found;
  for (const auto& plug : module->GetPlugs())
    if (plug->GetIndex() == index) found.push_back(plug.get());
  return found;
}

void expose_plug(fixture::PatchWriter& patch, CPlug2* plug) {
  CPlug2* spare = patch.main().GetIOModule()->LastBoundaryPlug();
  ASSERT_NE(spare, nullptr);
  ASSERT_NE(plug->Connect(spare), nullptr) << plug->get_name();
}

TEST(HostedPluginModule, AMissingPluginKeepsItsStoredPlugsAndWiresAndPlaysSilence) {
  fixture::PatchWriter patch;
  auto* hosted = dynamic_cast<Ctl_VST_Plugin*>(patch.add("VST Plugin"));
  ASSERT_NE(hosted, nullptr);
  hosted->SetFileName("NoSuchEcho.dll");
  hosted->SetUniqueId(0x4E6F4563);
  fixture::add_plug_with_index(hosted, kSignalIn);
  fixture::add_plug_with_index(hosted, kSignalOut);
  const std::vector<CPlug2*> inputs = plugs_of_row(hosted, kSignalIn);
  const std::vector<CPlug2*> outputs = plugs_of_row(hosted, kSignalOut);
  ASSERT_EQ(inputs.size(), 2u);
  ASSERT_EQ(outputs.size(), 2u);
  for (CPlug2* plug : inputs) ASSERT_NO_FATAL_FAILURE(expose_plug(patch, plug));
  for (CPlug2* plug : outputs) ASSERT_NO_FATAL_FAILURE(expose_plug(patch, plug));
  // A third host output from an oscillator: the rest of the patch plays.
  patch.expose(patch.add("Oscillator"), "Audio Out");

  host_runner::temp_folder folder;
  const std::string plugin = host_runner::install_patch(folder, "Hosting.so", patch);
  const host_runner::run_result printed = host_runner::run_host({"--plugin", plugin, "--print"}, folder);
  ASSERT_EQ(printed.status, 0) << printed.out << printed.err;
  EXPECT_THAT(printed.out, HasSubstr("numInputs      2\n"));
  EXPECT_THAT(printed.out, HasSubstr("numOutputs     3\n"));

  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(
      plugin, {"--length", "4800", "--block", "96", "--input", "const:0.5"}, folder, played));
  const host_runner::float_wav& wav = played.wav;
  ASSERT_EQ(wav.channels.size(), 3u);
  ASSERT_EQ(wav.frames(), 4800u);
  for (size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    for (float s : wav.channels[c]) ASSERT_EQ(s, 0.0f);
  }
  float peak = 0;
  for (float s : wav.channels[2]) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.1f) << played.run.out << played.run.err;
}

}  // namespace
