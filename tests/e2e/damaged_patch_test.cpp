// Patches whose plug and wire records each read well but do not fit together are refused as
// damaged, in the document and through the built plug-in, instead of being built into an engine
// that would crash the host; plugs that the editor itself adds beyond a type's rows still load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/document.h"
#include "core/plug.h"
#include "platform/os/message_service.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace damaged_patch_test {

using ::testing::HasSubstr;

namespace {

constexpr const char* kDamagedMessage = "The patch could not be read: its data is damaged or incomplete.";

CUG* child(CContainer& container, const std::string& title) {
  for (const auto& c : container.GetChildren())
    if (auto* module = dynamic_cast<CUG*>(c.get()); module && module->GetTitle() == title) return module;
  throw std::runtime_error("no module titled " + title);
}

// The demo synth and the parts of it that the damages name.
struct Synth {
  explicit Synth(fixture::PatchWriter& patch) : main(patch.main()) {
    fixture::build_demo_synth(patch);
    voices = static_cast<CContainer*>(child(main, "Voices"));
  }
  CUG* in_voices(const std::string& title) const { return child(*voices, title); }

  CContainer& main;
  CContainer* voices = nullptr;
};

struct Damage {
  const char* name;
  std::function<void(Synth&)> apply;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// The oscillator's rows: Pitch 0, Pulse Width 1, Waveform 2, Audio Out 3, Sync 4, ...
const std::vector<Damage> kDamages = {
    {"PlugIndexBeyondTheRows",
     [](Synth& s) {
       fixture::remove_plug_with_index(s.in_voices("Oscillator"), 4);
       fixture::add_plug_with_index(s.in_voices("Oscillator"), 40);
     }},
    {"TwoPlugsWithOneIndexAndNoneWithAnother",
     [](Synth& s) {
       fixture::remove_plug_with_index(s.in_voices("Oscillator"), 4);
       fixture::add_plug_with_index(s.in_voices("Oscillator"), 1);
     }},
    // The main container's wire into the voices' IO module.
    {"WireOfTheOuterContainerEndsInside",
     [](Synth& s) {
       fixture::wire_owned_by(s.main, fixture::plug_or_throw(child(s.main, "Cutoff"), "Signal Out"),
                              s.voices->GetIOModule()->GetPlugs().front().get());
     }},
    // The voices' wire into the main container's IO module.
    {"WireOfTheInnerContainerEndsOutside",
     [](Synth& s) {
       fixture::wire_owned_by(*s.voices, fixture::plug_or_throw(s.in_voices("ADSR"), "Signal Out"),
                              s.main.GetIOModule()->GetPlugs().front().get());
     }},
    {"WireJoinsTwoOutputs",
     [](Synth& s) {
       fixture::wire_owned_by(*s.voices, fixture::plug_or_throw(s.in_voices("Oscillator"), "Audio Out"),
                              fixture::plug_or_throw(s.in_voices("SV Filter"), "Hi Pass"));
     }},
};

// The damaged synth's bytes; the writer keeps the module registry for the reader too.
std::vector<uint8_t> damaged_synth(fixture::PatchWriter& patch, const Damage& damage) {
  Synth synth(patch);
  damage.apply(synth);
  return patch.bytes();
}

// Fixed values and boundary plugs beyond their types' single rows: two values feed one adder
// (2 V and 3 V, summed), which reaches the host through a container of its own.
void build_extra_plugs(fixture::PatchWriter& patch) {
  CUG* values = patch.add("Fixed Values");
  auto* inner = static_cast<CContainer*>(patch.add("Container"));
  CUG* adder = patch.add("Float Adder", inner);
  CPlug2* inner_in = patch.expose(adder, "In");
  CPlug2* inner_out = patch.expose(adder, "Out");
  for (const char* volts : {"2", "3"}) {
    CPlug2* spare = values->GetPlugs().back().get();
    if (!spare->Connect(inner_in)) throw std::runtime_error("wiring a fixed value was refused");
    spare->SetValueText(volts);
  }
  CUG* io = patch.main().GetIOModule();
  for (int side = 0; side < 2; ++side)
    if (!inner_out->Connect(io->LastBoundaryPlug()))
      throw std::runtime_error("exposing the container was refused");
}

class DamagedPlugsAndWires : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override { os::clear_recorded_messages(); }
  fixture::PatchWriter patch;
};

}  // namespace

TEST_P(DamagedPlugsAndWires, RefuseTheDocumentWithTheDamagedPatchMessage) {
  CRavelcordDocVST document(nullptr);
  EXPECT_FALSE(document.LoadPatchBytes(damaged_synth(patch, GetParam())));
  EXPECT_EQ(document.GetRootContainer(), nullptr);
  EXPECT_THAT(os::recorded_messages(), ::testing::Contains(std::string(kDamagedMessage)));
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedPlugsAndWires, ::testing::ValuesIn(kDamages),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DamagedPatch, GivesTheHostNoEffectAndTheMessage) {
  host_runner::temp_folder folder;
  const std::string plugin = host_runner::install_plugin(folder, "Synth.so");
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    fixture::PatchWriter patch;
    fixture::write_file(folder.file("Synth.dat"), damaged_synth(patch, damage));
    const auto result = host_runner::run_host(
        {"--plugin", plugin, "--length", "4096", "--midi", "0:903C64", "--wav", folder.file("out.wav")}, folder);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_THAT(result.err, HasSubstr(std::string("Ravelcord: ") + kDamagedMessage));
  }
}

TEST(DamagedPatch, PlugsThatTheEditorAddsBeyondTheRowsStillLoadAndPlay) {
  fixture::PatchWriter patch;
  build_extra_plugs(patch);
  {
    os::clear_recorded_messages();
    CRavelcordDocVST document(nullptr);
    ASSERT_TRUE(document.LoadPatchBytes(patch.bytes()));
    EXPECT_TRUE(os::recorded_messages().empty());
  }
  host_runner::temp_folder folder;
  const std::string plugin = host_runner::install_plugin(folder, "Values.so");
  patch.write_data_file_for(plugin);
  const std::string wav_path = folder.file("out.wav");
  const auto result = host_runner::run_host({"--plugin", plugin, "--length", "2048", "--wav", wav_path}, folder);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  host_runner::float_wav wav;
  std::string why;
  ASSERT_TRUE(host_runner::read_float_wav(wav_path, wav, why)) << why;
  ASSERT_EQ(wav.channels.size(), 2u);
  for (const auto& channel : wav.channels) EXPECT_NEAR(channel.back(), 0.5f, 1e-6f);

  // The demo synth: a voice container with boundary plugs on both sides and spares everywhere.
  fixture::PatchWriter synth;
  fixture::build_demo_synth(synth);
  CRavelcordDocVST document(nullptr);
  EXPECT_TRUE(document.LoadPatchBytes(synth.bytes()));
}

}  // namespace damaged_patch_test
