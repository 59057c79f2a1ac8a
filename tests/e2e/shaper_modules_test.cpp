// Wave shapers, a scope, an OS command and an obsolete module in one patch, played by the built
// plug-in: the shapers reshape a fixed voltage, the command runs in the plug-in's folder, and the
// obsolete module is reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "controls/wave_shape2.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace shaper_modules_test {

namespace {

// Feeds a new spare plug of a "Fixed Values" module at volts into the input.
void feed(CUG* values, const std::string& volts, CUG* to, const std::string& input) {
  CPlug2* spare = values->GetPlugs().back().get();
  if (!spare->Connect(fixture::plug_or_throw(to, input)))
    throw std::runtime_error("wiring a fixed value was refused");
  spare->SetValueText(volts);
}

}  // namespace

TEST(ShaperModulesPatch, ShapesRunsTheCommandAndReportsTheObsoleteModule) {
  host_runner::temp_folder folder;
  const std::string ran = folder.file("ran.txt");
  {
    fixture::PatchWriter patch;
    CUG* values = patch.add("Fixed Values");
    auto* formula = dynamic_cast<Ctl_WaveShape2*>(patch.add("WaveShaper2"));
    ASSERT_NE(formula, nullptr);
    formula->FillAllPrograms("x/2");
    CUG* points = patch.add("WaveShaper");
    feed(values, "4", formula, "Signal In");
    feed(values, "4", points, "Signal In");
    patch.expose(formula, "Signal Out");
    patch.expose(points, "Signal Out");
    CUG* scope = patch.add("Scope");
    feed(values, "4", scope, "Signal A");
    CUG* command = patch.add("OS Command");
    fixture::plug_or_throw(command, "Command")->SetValueText("pwd -P > '" + ran + "'");
    feed(values, "5", command, "Trigger in");
    patch.add("Switch");
    ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, patch.bytes(), "Shapers.so"));
  }
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(
      host_runner::play_to_wav(folder.file("Shapers.so"), {"--length", "4410"}, folder, played));
  EXPECT_THAT(played.run.err,
              ::testing::HasSubstr(" :  This patch contains an obsolete module, it will be disabled"));
  const host_runner::float_wav& out = played.wav;
  ASSERT_EQ(out.channels.size(), 2u);
  EXPECT_NEAR(out.channels[0].back(), 0.2f, 0.003f);  // 4 V halved
  EXPECT_NEAR(out.channels[1].back(), 0.4f, 0.003f);  // the straight line

  // The command ran once, in the folder of the plug-in's file.
  for (int i = 0; i < 300 && host_runner::read_file(ran).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(host_runner::read_file(ran), std::filesystem::canonical(folder.path()).string() + "\n");
}

}  // namespace shaper_modules_test
