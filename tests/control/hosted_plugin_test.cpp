// Hosted VST plug-ins loaded in the test process: the wrapper's load failures, the parameters the
// document makes of the plug-in's, MIDI values into them, and the state the record keeps and gives
// back to a plug-in of values and to one of chunks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/document.h"
#include "core/notifier.h"
#include "hosting/parameter_vst.h"
#include "hosting/vst_plugin_doc.h"
#include "hosting/vst_wrapper.h"
#include "tests/control/record_rig.h"
#include "tests/support/changing_library.h"
#include "tests/support/sanitizers.h"

namespace hosted_plugin_test {

using doc_test::read_as;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Runs real plug-in libraries through the wrapper and the document module around it. The
// VstWrapper tests use the wrapper alone with a do-nothing host, and read the probe library's log
// of opcodes to check what was sent and in which order. The HostedPlugin tests work on a module
// from the record fixture and compare its parameter entries, stored records and bank files with
// the values the plug-in itself reports. Tests that need an installed plug-in skip without it,
// while the probe is required. The ChangingLibrary tests replace a library on disk and check that
// it is loaded again.
const std::string kVstFolder = "/usr/lib/vst/";

// Counts value changes and ignores other codes. The tests register one from their own stack, so
// each removes it from the parameter before it goes out of scope; the module lives on in the
// fixture.
class ValueChanges : public Notifiable {
 public:
  void OnNotify(Notifier* source, int code, intptr_t data) override { count += code == kNotifyValueChanged; }
  int count = 0;
};

class HostedPlugin : public record_rig::Records {
 protected:
  // A hosted module with the library of that file name loaded; skips the test without it.
  Ctl_VST_Plugin* loaded(const std::string& library) {
    // Gives null when the file is absent and also when the module or its plug-in cannot be made.
    // GTEST_SKIP only leaves the function it stands in, so the test itself has to check for null
    // and skip.
    if (!std::filesystem::exists(kVstFolder + library)) return nullptr;
    auto* hosted = add<Ctl_VST_Plugin>("VST Plugin");
    if (!hosted || !hosted->FindAndResolvePlugin(library)) return nullptr;
    return hosted;
  }
  // Asks the plug-in directly, past the document's parameter entries, so a test sees what the
  // plug-in really holds.
  static float value_of(Ctl_VST_Plugin* hosted, int32_t index) {
    AEffect* effect = hosted->GetWrapper().GetEffect();
    return effect->getParameter(effect, index);
  }
};

// Answers the wrapper with fixed values and drops its events. The wrapper is given a pointer to
// it, so each test declares the host first and it is destroyed last.
class NoHost : public VST_HostApp {
 public:
  void RequestIdle() override {}
  void CancelIdle() override {}
  void ProcessEvents(VstEvents*) override {}
  VstTimeInfo* GetTimeInfo(int32_t) override { return nullptr; }
  int32_t GetSampleRate() override { return 44100; }
  int32_t GetBlockSize() override { return 96; }
};

// The probe library held open by the test as well, so that the opcodes it kept outlive the
// wrapper's unload.
class probe_library {
 public:
  // The dynamic loader counts its openings: with this handle held, the wrapper's unload only
  // lowers the count, and the library's log stays in memory to be read.
  probe_library() : handle_(dlopen(RV_TEST_VST_PROBE_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_) dispatched_ = reinterpret_cast<dispatched_fn>(dlsym(handle_, "probe_dispatched"));
  }
  ~probe_library() {
    if (handle_) dlclose(handle_);
  }
  // A copy would close the same handle a second time.
  probe_library(const probe_library&) = delete;
  probe_library& operator=(const probe_library&) = delete;
  // False when either the library or its log function was not found. The two readers below call
  // that function unchecked, so tests assert this first.
  bool opened() const { return dispatched_ != nullptr; }
  int32_t count() const {
    int32_t count = 0;
    dispatched_(&count);
    return count;
  }
  // The opcodes dispatched since the count was from.
  std::vector<int32_t> since(int32_t from) const {
    int32_t count = 0;
    const int32_t* opcodes = dispatched_(&count);
    // Copied out of the library's memory, so the result does not change as more opcodes are
    // logged.
    return std::vector<int32_t>(opcodes + from, opcodes + count);
  }

 private:
  using dispatched_fn = const int32_t* (*)(int32_t*);
  void* handle_;
  dispatched_fn dispatched_ = nullptr;
};

TEST(VstWrapper, APluginThatRunsIsSwitchedOffBeforeItCloses) {
  const probe_library probe;
  ASSERT_TRUE(probe.opened()) << dlerror();
  // The probe logs this opcode doubled with the on or off value as the lowest bit, so the two
  // directions can be told apart.
  constexpr int32_t kOff = effMainsChanged * 2, kOn = effMainsChanged * 2 + 1;
  NoHost host;
  for (const bool resumed : {true, false}) {
    SCOPED_TRACE(resumed ? "resumed" : "never resumed");
    VST_Wrapper wrapper(&host);
    ASSERT_EQ(wrapper.Load(RV_TEST_VST_PROBE_PATH), 0);
    // Taken after loading, so the opening opcodes stay out of the comparison.
    const int32_t before = probe.count();
    if (resumed) wrapper.Resume();
    wrapper.Unload();
    // A running plug-in gets on, off and close in that order; one that never ran gets close alone,
    // without a switch-off it has no use for.
    if (resumed) EXPECT_THAT(probe.since(before), ElementsAre(kOn, kOff, effClose));
    else EXPECT_THAT(probe.since(before), ElementsAre(effClose));
  }
}

// Read at open, the names would cost a preset load per program of a plug-in that loads one on each
// program change: they are read when first asked for, with the sound the plug-in had kept.
TEST(VstWrapper, ProgramNamesAreReadWhenFirstAskedForWithTheCurrentSoundKept) {
  const probe_library probe;
  ASSERT_TRUE(probe.opened()) << dlerror();
  NoHost host;
  VST_Wrapper wrapper(&host);
  int32_t before = probe.count();
  ASSERT_EQ(wrapper.Load(RV_TEST_VST_PROBE_PATH), 0);
  // Only the opening is sent: reading a name here would show up as further opcodes.
  EXPECT_THAT(probe.since(before), ElementsAre(effOpen));
  wrapper.SetProgram(2);
  AEffect* effect = wrapper.GetEffect();
  // Set on the plug-in itself after choosing program 2, so reloading program 2 alone would not
  // bring this value back.
  effect->setParameter(effect, 0, 0.75f);
  EXPECT_EQ(wrapper.GetCachedProgramName(1), "Second");
  EXPECT_EQ(wrapper.GetCachedProgramName(0), "First");
  EXPECT_EQ(wrapper.GetCachedProgramName(2), "Third");
  // The probe has three programs, 0 to 2, and an index past them gives an empty name.
  EXPECT_EQ(wrapper.GetCachedProgramName(3), "");
  // Reading the names must end on the program it started from, with the edited value put back over
  // that program's preset.
  EXPECT_EQ(wrapper.GetProgram(), 2);
  EXPECT_EQ(effect->getParameter(effect, 0), 0.75f);
  // Read once: a rename shows in the names kept.
  before = probe.count();
  wrapper.SetProgramName("Renamed");
  EXPECT_EQ(wrapper.GetCachedProgramName(2), "Renamed");
  // The new name is read back without asking the plug-in: the log holds the query for the current
  // program and the renaming, and no request for a name.
  EXPECT_THAT(probe.since(before), ElementsAre(effGetProgram, effSetProgramName));
  wrapper.Unload();
}

// Every row of the guard on what a plug-in says of itself, on both sides of its bounds: each
// count at its most and at none is taken, one past either is refused with what is wrong.
TEST(VstWrapper, EveryCountAPluginClaimsIsHeldToItsBoundsOnBothSides) {
  const auto no_dispatcher = [](AEffect*, int32_t, int32_t, intptr_t, void*, float) -> intptr_t { return 0; };
  const auto no_process = [](AEffect*, float**, float**, int32_t) {};
  const auto no_set = [](AEffect*, int32_t, float) {};
  const auto no_get = [](AEffect*, int32_t) { return 0.0f; };
  // A plug-in that passes each check, with all its counts at zero. Each case starts from a fresh
  // one and spoils one thing, so a refusal can only come from that.
  auto honest = [&] {
    AEffect e{};
    e.dispatcher = no_dispatcher;
    e.process = no_process;
    e.processReplacing = no_process;
    e.setParameter = no_set;
    e.getParameter = no_get;
    e.flags = effFlagsProgramChunks;
    return e;
  };
  struct count_case {
    // A pointer to the member lets one loop try the same bounds on four different fields.
    int32_t AEffect::*count;
    int32_t most;
    const char* what;
  };
  const count_case counts[] = {{&AEffect::numPrograms, VST_Wrapper::kMaxPrograms, "programs"},
                               {&AEffect::numParams, VST_Wrapper::kMaxParams, "parameters"},
                               {&AEffect::numInputs, VST_Wrapper::kMaxAudioPlugs, "inputs"},
                               {&AEffect::numOutputs, VST_Wrapper::kMaxAudioPlugs, "outputs"}};
  for (const count_case& c : counts) {
    SCOPED_TRACE(c.what);
    AEffect e = honest();
    for (int32_t taken : {0, c.most}) {
      e.*c.count = taken;
      EXPECT_EQ(VST_Wrapper::RefusalOf(e), "") << taken;
    }
    e.*c.count = c.most + 1;
    EXPECT_EQ(VST_Wrapper::RefusalOf(e),
              "it claims " + std::to_string(c.most + 1) + " " + c.what + ", more than " + std::to_string(c.most));
    // Below zero has its own wording, separate from the one for too many.
    e.*c.count = -1;
    EXPECT_EQ(VST_Wrapper::RefusalOf(e), std::string("it claims -1 ") + c.what + ", a count below zero");
  }
  // Either processing entry alone will do; without chunks, every program's values are kept.
  AEffect e = honest();
  e.process = nullptr;
  EXPECT_EQ(VST_Wrapper::RefusalOf(e), "");
  e = honest();
  e.processReplacing = nullptr;
  EXPECT_EQ(VST_Wrapper::RefusalOf(e), "");
  // processReplacing is already null here, so now both entries are gone.
  e.process = nullptr;
  EXPECT_EQ(VST_Wrapper::RefusalOf(e), "it has no processing entry");
  e = honest();
  e.setParameter = nullptr;
  EXPECT_EQ(VST_Wrapper::RefusalOf(e), "it has no parameter entries");
  e = honest();
  e.getParameter = nullptr;
  EXPECT_EQ(VST_Wrapper::RefusalOf(e), "it has no parameter entries");
  e = honest();
  // Without chunks the number of programs times parameters is limited too, and 64 programs of a
  // sixty-fourth of the limit do not exceed it.
  e.flags = 0;
  e.numPrograms = 64;
  e.numParams = VST_Wrapper::kMaxStoredValues / 64;
  EXPECT_EQ(VST_Wrapper::RefusalOf(e), "");
  // One value past the most: 397 programs of 10565 parameters.
  static_assert(397 * 10565 == VST_Wrapper::kMaxStoredValues + 1);
  e.numPrograms = 397;
  e.numParams = 10565;
  EXPECT_EQ(VST_Wrapper::RefusalOf(e), "it claims 397 programs of 10565 parameters, more than " +
                                           std::to_string(VST_Wrapper::kMaxStoredValues) + " values");
  // With chunks no values are kept per program, so the same two counts are accepted.
  e.flags = effFlagsProgramChunks;
  EXPECT_EQ(VST_Wrapper::RefusalOf(e), "");
}

TEST(VstWrapper, ALibraryThatIsNoPluginIsRefusedWithItsMessage) {
  const std::string text_file = ::testing::TempDir() + "not-a-library.so";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(text_file, std::ios::binary) << "MZ";
  struct load_case {
    std::string path;
    std::string message;
  };
  const load_case cases[] = {
      {text_file, "Can't load VST Plugin(not a shared library for this machine). (" + text_file + ")."},
      {"/no/such/Echo.so",
       "Can't load VST Plugin(/no/such/Echo.so: cannot open shared object file: No such file or "
       "directory). (/no/such/Echo.so)."},
  };
  NoHost host;
  for (const load_case& c : cases) {
    SCOPED_TRACE(c.path);
    os::clear_recorded_messages();
    VST_Wrapper wrapper(&host);
    EXPECT_EQ(wrapper.Load(c.path), 1);
    EXPECT_FALSE(wrapper.IsLoaded());
    // A failed load must leave no trace of the path it tried.
    EXPECT_EQ(wrapper.GetPath(), "");
    EXPECT_THAT(os::recorded_messages(), ElementsAre(c.message));
  }
  // An ELF library of this machine without either entry.
  for (const char* library : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6"}) {
    if (!std::filesystem::exists(library)) continue;
    os::clear_recorded_messages();
    VST_Wrapper wrapper(&host);
    EXPECT_EQ(wrapper.Load(library), 1);
    EXPECT_THAT(
        os::recorded_messages(),
        ElementsAre(std::string("Can't open VST Plugin. (Plugin Entrypoint call failed). (") + library + ")."));
    // The refused wrapper is still alive here, yet it must not stand in the list of loaded
    // plug-ins.
    EXPECT_EQ(VST_Wrapper_List::instance().Count(), 0);
    break;
  }
}

TEST_F(HostedPlugin, ALoadedPluginGivesItsParametersAndProgramsAsEntries) {
  Ctl_VST_Plugin* hosted = loaded("PingPongPan-vst.so");
  if (!hosted) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  EXPECT_EQ(VST_Wrapper_List::instance().Count(), 1);
  const std::vector<generic_parameter*>& entries = hosted->GetParameters();
  // The plug-in's own two parameters come first, followed by two entries the document adds for
  // choosing the program.
  ASSERT_EQ(entries.size(), 4u);
  std::vector<std::string> names;
  for (generic_parameter* entry : entries) names.push_back(entry->get_name());
  EXPECT_THAT(names, ElementsAre("Frequency", "Width", "Program Name", "Program"));
  EXPECT_TRUE(entries[0]->is_option());
  EXPECT_FALSE(entries[3]->is_option());
  // The list is written as name=index; this plug-in has the single program "Default" at 0.
  EXPECT_EQ(entries[2]->get_list_spec(), "Default=0");
  EXPECT_EQ(entries[3]->get_text(), "0");

  ValueChanges changes;
  entries[1]->AddWatcher(&changes);
  entries[1]->set_text("0.25");
  EXPECT_EQ(entries[1]->get_text(), "0.250000");
  // set_text changes the value without telling the watchers, whereas set_normalized below does
  // both.
  EXPECT_EQ(changes.count, 0);
  entries[1]->set_normalized(0.5f);
  EXPECT_EQ(value_of(hosted, 1), 0.5f);
  EXPECT_EQ(changes.count, 1);
  EXPECT_THAT(entries[1]->get_units(), HasSubstr("%"));
  entries[1]->RemoveWatcher(&changes);

  // A stereo effect: two audio plugs each way, and "MIDI Out" off as it sends no MIDI.
  hosted->OnLoaded();
  int inputs = 0, outputs = 0;
  for (const auto& plug : hosted->GetPlugs()) {
    // Only sample plugs are counted, which leaves out "MIDI Out".
    if (plug->GetDatatype() != DT_FSAMPLE) continue;
    (plug->GetDirection() == DR_IN ? inputs : outputs)++;
  }
  EXPECT_EQ(inputs, 2);
  EXPECT_EQ(outputs, 2);
  EXPECT_TRUE(hosted->FindPlug("MIDI Out")->IsDisabled());
}

TEST_F(HostedPlugin, AutomationFromThePluginsProcessingReachesTheWatchersOnRefresh) {
  auto* hosted = add<Ctl_VST_Plugin>("VST Plugin");
  ASSERT_TRUE(hosted->LoadPlugin(RV_TEST_VST_PROBE_PATH));
  ValueChanges first, second;
  hosted->GetParameters()[0]->AddWatcher(&first);
  hosted->GetParameters()[1]->AddWatcher(&second);
  // What render does: the plug-in processes and automates parameter 1 and an index it lacks.
  AEffect* effect = hosted->GetWrapper().GetEffect();
  float out[8] = {};
  float* outputs[] = {out};
  effect->processReplacing(effect, nullptr, outputs, 8);
  // Processing only leaves a mark that the value changed. The watchers hear of it when the
  // document calls Refresh, not from within the processing call.
  EXPECT_EQ(second.count, 0);
  hosted->Refresh();
  // The index the plug-in lacks must be dropped and not land on another parameter.
  EXPECT_EQ(first.count, 0);
  EXPECT_EQ(second.count, 1);
  hosted->Refresh();
  // The first Refresh cleared the mark, so a second one has nothing to report.
  EXPECT_EQ(second.count, 1);
  hosted->GetParameters()[0]->RemoveWatcher(&first);
  hosted->GetParameters()[1]->RemoveWatcher(&second);
}

TEST_F(HostedPlugin, AnInsertedLibraryEntryMakesAHostedModuleWithItsPluginAndTitle) {
  if (!std::filesystem::exists(kVstFolder + "3BandEQ-vst.so")) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  // A library listed for the insert menus, as a patch's folder of plug-ins lists it.
  registry->register_file("Effects", "3BandEQ-vst.dll", kVstFolder + "3BandEQ-vst.so");
  const std::vector<std::string> listed = registry->path_list();
  const auto at = std::find(listed.begin(), listed.end(), "Effects\\3BandEQ-vst.dll");
  ASSERT_NE(at, listed.end());
  // In the insert numbering the listed files come after the module types: the first path has the
  // index type_count() + 1, and each further one adds its place in the list.
  const int index = registry->type_count() + 1 + static_cast<int>(at - listed.begin());
  auto* hosted = dynamic_cast<Ctl_VST_Plugin*>(holder->InsertModule(kViewStructure, index, 10, 10));
  ASSERT_NE(hosted, nullptr);
  EXPECT_TRUE(hosted->GetWrapper().IsLoaded());
  EXPECT_EQ(hosted->GetTitle(), hosted->GetWrapper().GetEffectName());
  EXPECT_EQ(hosted->GetContainer(), holder.get());
}

TEST_F(HostedPlugin, MidiValuesSetTheParameterAndMarkItChanged) {
  Ctl_VST_Plugin* hosted = loaded("PingPongPan-vst.so");
  if (!hosted) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  auto* width = static_cast<parameter_vst*>(hosted->GetParameters()[1]);
  const struct {
    uint16_t midi;
    // Full scale is 16256, which is 127 * 128, and not the 16383 that 14 bits could hold; half of
    // it, 8128, gives exactly 0.5.
    float value;
  } cases[] = {{16256, 1.0f}, {8128, 0.5f}, {0, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.midi);
    // Cleared on each pass so that the check below proves this call set it, not the one before.
    width->slot().changed = false;
    set_from_midi14(hosted->GetWrapper().GetEffect(), 1, c.midi, width->slot());
    EXPECT_FLOAT_EQ(value_of(hosted, 1), c.value);
    EXPECT_TRUE(width->slot().changed);
  }
  ValueChanges changes;
  width->AddWatcher(&changes);
  // The mark from the last pass is still set. Refresh turns it into one notification and clears
  // it.
  hosted->Refresh();
  EXPECT_EQ(changes.count, 1);
  EXPECT_FALSE(width->slot().changed);
  width->RemoveWatcher(&changes);
}

TEST_F(HostedPlugin, TheRecordGivesAPluginOfValuesItsValuesAndAssignmentsBack) {
  Ctl_VST_Plugin* hosted = loaded("PingPongPan-vst.so");
  if (!hosted) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  hosted->GetParameters()[0]->set_text("0.125");
  hosted->GetParameters()[1]->set_text("0.875");
  auto* frequency = static_cast<parameter_vst*>(hosted->GetParameters()[0]);
  frequency->set_midi_controller_id(7);
  frequency->set_midi_nrpn(-1);
  auto* width = static_cast<parameter_vst*>(hosted->GetParameters()[1]);
  width->set_midi_controller_id(-1);
  width->set_midi_nrpn(-1);

  const std::vector<uint8_t> record = classlib::store_object(hosted);
  // One entry per parameter, with the controller in the upper 16 bits and the NRPN in the lower:
  // controller 7 with NRPN -1 packs to 0x0007FFFF, and -1 with -1 to -1. The last two belong to
  // the program entries, with controller -1 and NRPN 0.
  EXPECT_THAT(hosted->GetStoredState().midi_assignments, ElementsAre(0x0007FFFF, -1, -65536 | 0, -65536 | 0));
  // Moves the first module away from the stored value, so 0.125 in the second one can only have
  // come from the record.
  hosted->GetParameters()[0]->set_text("0.5");
  auto read = read_as<Ctl_VST_Plugin>(record, CDocOb::kCurrentFileVersion);
  ASSERT_NE(read, nullptr);
  ASSERT_TRUE(read->GetWrapper().IsLoaded());
  EXPECT_EQ(value_of(read.get(), 0), 0.125f);
  EXPECT_EQ(value_of(read.get(), 1), 0.875f);
  EXPECT_EQ(read->GetParameters()[0]->get_midi_controller_id(), 7);
  // The lower half is read back without a sign, so an NRPN of -1 returns as 65535, while the
  // controller keeps its sign and returns as -1. Both forms store the same 16 bits, which is why
  // the record below still matches.
  EXPECT_EQ(read->GetParameters()[0]->get_midi_nrpn(), 65535);
  EXPECT_EQ(read->GetParameters()[1]->get_midi_controller_id(), -1);
  EXPECT_EQ(read->GetParameters()[1]->get_midi_nrpn(), 65535);
  EXPECT_EQ(classlib::store_object(read.get()), record);
}

TEST_F(HostedPlugin, TheRecordGivesAPluginOfChunksItsChunkOverTheStoredProgramsPreset) {
#if defined(RV_ADDRESS_SANITIZER)
  // amsynth leaks on its own (hosted by the test host as well); ours are checked everywhere else.
  const __lsan::ScopedDisabler amsynth_leaks;
#endif
  Ctl_VST_Plugin* hosted = loaded("amsynth_vst.so");
  if (!hosted) GTEST_SKIP() << "amsynth is not installed";
  ASSERT_TRUE(hosted->ProgramsAreChunks());
  // An edited sound on program 7: selecting program 7 again would load its preset over it.
  hosted->SetProgram(7);
  const float preset = value_of(hosted, 0);
  // Chosen on the far side of the preset, at least 0.375 away from it, so an edit that was lost
  // cannot pass the tolerance below.
  const float edited = preset > 0.5f ? 0.125f : 0.875f;
  hosted->GetWrapper().GetEffect()->setParameter(hosted->GetWrapper().GetEffect(), 0, edited);
  const std::vector<uint8_t> record = classlib::store_object(hosted);
  // Storing is what fetches the chunk from the plug-in into the stored state.
  EXPECT_FALSE(hosted->GetStoredState().bank_chunk.empty());

  auto read = read_as<Ctl_VST_Plugin>(record, CDocOb::kCurrentFileVersion);
  ASSERT_NE(read, nullptr);
  ASSERT_TRUE(read->GetWrapper().IsLoaded());
  EXPECT_EQ(read->GetProgram(), 7);
  // The value has been through the plug-in's own chunk format, so it is compared with a tolerance.
  EXPECT_NEAR(value_of(read.get(), 0), edited, 1e-4);
}

TEST_F(HostedPlugin, ProgramNamesReadWhenFirstAskedForAreThePluginsOwnAndKeepAnEditedSound) {
#if defined(RV_ADDRESS_SANITIZER)
  // Lasts to the end of the test; allocations made while it lives are not reported as leaks.
  const __lsan::ScopedDisabler amsynth_leaks;
#endif
  Ctl_VST_Plugin* hosted = loaded("amsynth_vst.so");
  if (!hosted) GTEST_SKIP() << "amsynth is not installed";
  AEffect* effect = hosted->GetWrapper().GetEffect();
  const int32_t programs = hosted->GetProgramCount();
  // Makes sure there are many programs to step through, each of which could replace the edited
  // sound.
  ASSERT_GT(programs, 100);
  hosted->SetProgram(3);
  const float edited = value_of(hosted, 0) > 0.5f ? 0.125f : 0.875f;
  effect->setParameter(effect, 0, edited);
  std::vector<std::string> listed;
  for (int32_t i = 0; i < programs; ++i) listed.push_back(hosted->GetProgramNameIndexed(i));
  EXPECT_EQ(hosted->GetProgram(), 3);
  EXPECT_NEAR(value_of(hosted, 0), edited, 1e-4) << "reading the names loaded the preset over the edit";
  // The names as the plug-in gives them program by program.
  for (int32_t i = 0; i < programs; ++i) {
    SCOPED_TRACE(i);
    effect->dispatcher(effect, effSetProgram, 0, i, nullptr, 0.0f);
    // Zeroed anew for each program, so nothing of a longer name before it remains.
    char name[256] = {};
    effect->dispatcher(effect, effGetProgramName, 0, 0, name, 0.0f);
    ASSERT_EQ(listed[static_cast<size_t>(i)], name);
  }
}

TEST_F(HostedPlugin, CopiedProgramsTakeTheCurrentProgramsValuesAndName) {
  // A plug-in of values that cannot copy a program itself: the copy goes through the program's
  // own bytes.
  auto* hosted = add<Ctl_VST_Plugin>("VST Plugin");
  ASSERT_TRUE(hosted->LoadPlugin(RV_TEST_VST_PROBE_PATH));
  ASSERT_FALSE(hosted->ProgramsAreChunks());
  hosted->SetProgram(0);
  hosted->GetParameters()[0]->set_text("0.25");
  const std::string name = hosted->GetProgramName();
  // The dialog's range reaches beyond the plug-in's three programs and over the source.
  hosted->CopyPrograms(0, 127);
  EXPECT_EQ(hosted->GetProgram(), 0);
  EXPECT_EQ(hosted->GetProgramName(), name);
  for (int32_t p : {1, 2}) {
    SCOPED_TRACE(p);
    hosted->SetProgram(p);
    EXPECT_EQ(value_of(hosted, 0), 0.25f);
    // Numbered by their place in the range asked for, which began at the source.
    EXPECT_EQ(hosted->GetProgramName(), "(Copy " + std::to_string(p + 1) + ") " + name);
  }
}

TEST_F(HostedPlugin, BankAndProgramFilesHoldTheValuesAndRefuseAnotherPlugin) {
  Ctl_VST_Plugin* hosted = loaded("PingPongPan-vst.so");
  if (!hosted) GTEST_SKIP() << "dpf-plugins-vst is not installed";
  ASSERT_FALSE(hosted->ProgramsAreChunks());
  hosted->GetParameters()[0]->set_text("0.125");
  hosted->GetParameters()[1]->set_text("0.875");
  const std::string bank = ::testing::TempDir() + "hosted.fxb";
  const std::string program = ::testing::TempDir() + "hosted.fxp";
  hosted->SaveBankOrProgram(false, bank);
  hosted->SaveBankOrProgram(true, program);
  auto read_bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string bank_bytes = read_bytes(bank);
  // One program of two values: the bank header, then the program's record and values.
  ASSERT_EQ(bank_bytes.size(), 156u + 56u + 8u);
  EXPECT_EQ(bank_bytes.substr(0, 4), "CcnK");
  EXPECT_EQ(bank_bytes.substr(8, 4), "FxBk");
  // The first program's record starts right after the 156 bytes of the bank header and carries its
  // own mark at the same offset of 8.
  EXPECT_EQ(bank_bytes.substr(156 + 8, 4), "FxCk");
  const std::string program_bytes = read_bytes(program);
  ASSERT_EQ(program_bytes.size(), 56u + 8u);
  EXPECT_EQ(program_bytes.substr(8, 4), "FxCk");
  // The program name stands at offset 28 of a program's record.
  EXPECT_EQ(program_bytes.substr(28, 7), std::string("Default"));

  for (bool is_program : {false, true}) {
    SCOPED_TRACE(is_program);
    // Moves both values off the stored ones first, so a load that did nothing would be noticed.
    hosted->GetParameters()[0]->set_text("0.5");
    hosted->GetParameters()[1]->set_text("0.5");
    hosted->LoadBankOrProgram(is_program, is_program ? program : bank);
    EXPECT_EQ(value_of(hosted, 0), 0.125f);
    EXPECT_EQ(value_of(hosted, 1), 0.875f);
  }

  std::string foreign = bank_bytes;
  // Offset 16 holds the plug-in's id in these files; changing one bit makes it another plug-in's
  // bank while the rest stays well formed.
  foreign[16] ^= 0x20;
  std::ofstream(bank, std::ios::binary) << foreign;
  hosted->GetParameters()[0]->set_text("0.5");
  os::clear_recorded_messages();
  hosted->LoadBankOrProgram(false, bank);
  EXPECT_THAT(os::recorded_messages(), ElementsAre("This file not compatible\n"));
  // A refused file must leave the current values as they were.
  EXPECT_EQ(value_of(hosted, 0), 0.5f);
}

// The library that a new build replaces.
class ChangingLibrary : public HostedPlugin {
 protected:
  void SetUp() override {
    HostedPlugin::SetUp();
    // A skip raised in SetUp keeps the test body from running, so the tests below can rely on the
    // library being installed.
    if (!changing.install("changing-vst")) GTEST_SKIP() << "dpf-plugins-vst is missing";
    library = changing.library;
  }
  void Rebuild() const { changing.rebuild(); }
  static constexpr int32_t kSynthId = fixture::changing_library::kSynthId;
  fixture::changing_library changing;
  std::string library;
};

TEST_F(ChangingLibrary, AChangedLibraryIsLoadedAgainAndItsPlugsFollow) {
  auto* hosted = add<Ctl_VST_Plugin>("VST Plugin");
  ASSERT_TRUE(hosted->FindAndResolvePlugin("Changing.dll"));
  EXPECT_EQ(hosted->GetLibraryPath(), library);
  hosted->OnLoaded();
  // Nothing has changed on disk since the load, so no reload takes place.
  EXPECT_FALSE(hosted->ReloadIfFileChanged());
  auto audio_plugs = [&](int direction) {
    int count = 0;
    for (const auto& plug : hosted->GetPlugs())
      count += plug->GetDatatype() == DT_FSAMPLE && plug->GetDirection() == direction;
    return count;
  };
  EXPECT_EQ(audio_plugs(DR_OUT), 2);

  Rebuild();
  EXPECT_TRUE(hosted->ReloadIfFileChanged());
  ASSERT_TRUE(hosted->GetWrapper().IsLoaded());
  EXPECT_EQ(hosted->GetWrapper().GetEffect()->uniqueID, kSynthId);
  // The rebuilt library has other audio plugs, and the module's list has to follow: the two
  // outputs become one, with no inputs.
  EXPECT_EQ(audio_plugs(DR_IN), 0);
  EXPECT_EQ(audio_plugs(DR_OUT), 1);
  EXPECT_GE(hosted->GetModifiedMinute(), 0);
  // The reload also took note of the new file's time, so the same build is not loaded a second
  // time.
  EXPECT_FALSE(hosted->ReloadIfFileChanged());
}

// The document's walk reaches the root container and its direct children, where the plug-in
// sits; an unchanged library stays loaded as it is.
TEST_F(ChangingLibrary, TheDocumentsFileUpdateLoadsAChangedLibraryAgain) {
  CRavelcordDocBase document(nullptr);
  ASSERT_TRUE(document.OnNewDocument());
  auto* hosted =
      dynamic_cast<Ctl_VST_Plugin*>(document.GetRootContainer()->AddChild(type("VST Plugin")->CreateDocObject()));
  ASSERT_NE(hosted, nullptr);
  ASSERT_TRUE(hosted->FindAndResolvePlugin("Changing.dll"));
  hosted->OnLoaded();
  const AEffect* first = hosted->GetWrapper().GetEffect();
  // Copied now, because the pointer no longer leads to a live plug-in once the library has been
  // loaded again.
  const int32_t first_id = first->uniqueID;
  document.OnFileUpdate();
  // The same pointer shows that the plug-in was left alone, not closed and opened again with equal
  // contents.
  EXPECT_EQ(hosted->GetWrapper().GetEffect(), first);
  Rebuild();
  document.OnFileUpdate();
  ASSERT_TRUE(hosted->GetWrapper().IsLoaded());
  // The first build has a different id, so the check below really tells the new library from the
  // old one.
  EXPECT_NE(first_id, kSynthId);
  EXPECT_EQ(hosted->GetWrapper().GetEffect()->uniqueID, kSynthId);
}

}  // namespace

}  // namespace hosted_plugin_test
