// The effect rendering the demo synth while the host calls in as real hosts do: program changes
// over MIDI, host parameters, programs and chunks from another thread, suspend and resume. The
// render calls must allocate nothing, and under ThreadSanitizer the two threads share nothing
// unguarded. The patch lies beside this program, so no other suite sees it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "platform/os/embedded_patch.h"
#include "platform/os/module_path.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/effect_driver.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace render_test {

namespace {

using effect_driver::EventList;
using effect_driver::midi_event;

std::atomic<int> automations{0};

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterAutomate) automations.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// The demo synth with its "Attack" and "Cutoff" sliders holding other values in each program, and
// a "Patch Select" hearing the host's MIDI; the header offers 8 programs.
void write_patch() {
  fixture::PatchWriter patch;
  fixture::build_demo_synth(patch);
  patch.header.program_count = 8;
  for (const auto& child : patch.main().GetChildren())
    if (auto* slider = dynamic_cast<CControl*>(child.get()))
      for (int p = 0; p < CContainer::kProgramCount; ++p) slider->SetValueDouble(p, 4.0 + 0.5 * (p % 8));
  CUG* select = patch.add("Patch Select");
  if (!fixture::plug_or_throw(select, "MIDI In")->Connect(patch.main().GetIOModule()->LastBoundaryPlug()))
    throw std::runtime_error("wiring the patch select was refused");
  const std::string path = os::data_file_name_for(os::own_library_path());
  const std::string part = path + "." + std::to_string(::getpid());
  fixture::write_file(part, patch.bytes());
  std::filesystem::rename(part, path);
}

// The effect started on the patch beside the program, with a host's first calls.
class EffectRig : public ::testing::Test {
 protected:
  static constexpr int kFrames = 256;

  void Start() {
    effect = create_effect(host);
    ASSERT_NE(effect, nullptr);
    for (auto& c : out) c.assign(kFrames, 0.0f);
    dispatch(effSetSampleRate, 0, nullptr, 44100.0f);
    dispatch(effSetBlockSize, kFrames);
    dispatch(effMainsChanged, 1);
  }
  void TearDown() override {
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  intptr_t dispatch(int32_t opcode, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, 0, value, ptr, opt);
  }
  // One host block: its MIDI, then the processing call.
  void block(EventList* events = nullptr) {
    if (events) dispatch(effProcessEvents, 0, events->get());
    float* o[] = {out[0].data(), out[1].data()};
    effect->processReplacing(effect, nullptr, o, kFrames);
  }
  bool output_is_finite() const {
    for (const auto& c : out)
      for (float v : c)
        if (!std::isfinite(v)) return false;
    return true;
  }
  // Renders one block after another on a thread of its own while this thread makes calls(i) for
  // i below rounds; then lets the audio thread catch up with the last calls and stops it.
  void render_while(const std::function<void()>& render_one, int rounds, const std::function<void(int)>& calls) {
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
      while (!done.load()) {
        render_one();
        blocks.fetch_add(1);
      }
    });
    for (int i = 0; i < rounds; ++i) {
      calls(i);
      if (i % 100 == 50) {
        dispatch(effMainsChanged, 0);
        dispatch(effMainsChanged, 1);
      }
      std::this_thread::yield();
    }
    const int seen = blocks.load();
    while (blocks.load() < seen + 4) std::this_thread::yield();
    done.store(true);
    audio.join();
  }
  // The host saves the program memory and gives it back.
  void chunk_round_trip(bool is_program) {
    void* data = nullptr;
    const intptr_t size = effect->dispatcher(effect, effGetChunk, is_program, 0, &data, 0.0f);
    std::vector<uint8_t> copy(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    effect->dispatcher(effect, effSetChunk, is_program, size, copy.data(), 0.0f);
  }
  float peak() const {
    float largest = 0;
    for (float v : out[0]) largest = std::max(largest, std::fabs(v));
    return largest;
  }

  AEffect* effect = nullptr;
  std::vector<float> out[2];
};

class Render : public EffectRig {
 protected:
  void SetUp() override {
    write_patch();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(effect->numPrograms, 8);
    ASSERT_EQ(effect->numParams, 2);
  }
};

}  // namespace

TEST_F(Render, ProgramChangesNotesAndControllersAllocateNothing) {
  EventList note_on({midi_event(0, 0x90, 60, 100), midi_event(10, 0x90, 64, 100)});
  EventList note_off({midi_event(3, 0x80, 60, 0), midi_event(4, 0x80, 64, 0)});
  std::vector<EventList> program_changes;
  for (uint8_t p = 0; p < 8; ++p) program_changes.emplace_back(std::vector{midi_event(p, 0xC0, p, 0)});
  EventList controller({midi_event(1, 0xB0, 7, 90)});
  // The first blocks may settle the engine; from then on nothing is allocated.
  for (int i = 0; i < 8; ++i) block(&note_on);
  const long allocations = counting_allocator::allocations_in([&] {
    for (int round = 0; round < 4; ++round)
      for (auto& change : program_changes) {
        block(&note_on);
        block(&change);
        block(&controller);
        block(&note_off);
        block();
      }
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(output_is_finite());
}

// Under ThreadSanitizer this proves the hand-overs between the host's threads; elsewhere it
// checks that the effect survives them and keeps sounding.
TEST_F(Render, TheHostsCallsFromAnotherThreadWhileRenderingShareNothingUnguarded) {
  bool finite = true;
  EventList notes({midi_event(0, 0x90, 60, 100), midi_event(100, 0x80, 60, 0), midi_event(120, 0x90, 67, 90),
                   midi_event(200, 0xC0, 3, 0), midi_event(210, 0x80, 67, 0)});
  render_while(
      [&] {
        block(&notes);
        finite = finite && output_is_finite();
      },
      300,
      [&](int i) {
        effect->setParameter(effect, i % 2, static_cast<float>(i % 11) / 10.0f);
        (void)effect->getParameter(effect, (i + 1) % 2);
        char text[256] = {};
        dispatch(effGetParamDisplay, i % 2, text);
        dispatch(effSetProgram, i % 8);
        (void)dispatch(effGetProgram);
        if (i % 10 == 0) chunk_round_trip(i % 20 == 0);
        dispatch(effEditIdle);
        dispatch(effIdle);
      });
  EXPECT_TRUE(finite);
}

namespace {

// The amplitude of one frequency over the samples (a single DFT bin).
double level_at(const std::vector<float>& s, double hz, double rate) {
  double re = 0, im = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += s[i] * std::cos(phase);
    im += s[i] * std::sin(phase);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(s.size());
}

}  // namespace

// The sample rate is each instance's own: a second instance at another rate changes nothing.
TEST_F(Render, TwoInstancesAtDifferentRatesBothPlayTheirNoteInTune) {
  AEffect* second = create_effect(host);
  ASSERT_NE(second, nullptr);
  const auto call = [](AEffect* e, int32_t opcode, intptr_t value, void* ptr, float opt) {
    return e->dispatcher(e, opcode, 0, value, ptr, opt);
  };
  call(effect, effMainsChanged, 0, nullptr, 0.0f);
  call(effect, effSetSampleRate, 0, nullptr, 44100.0f);
  call(second, effSetSampleRate, 0, nullptr, 96000.0f);
  call(effect, effMainsChanged, 1, nullptr, 0.0f);
  call(second, effMainsChanged, 1, nullptr, 0.0f);
  struct instance {
    AEffect* effect;
    double rate;
    std::vector<float> left;
  } instances[] = {{effect, 44100.0, {}}, {second, 96000.0, {}}};
  EventList a4({midi_event(0, 0x90, 69, 100)});
  for (int block = 0; block < 400; ++block)
    for (auto& i : instances) {
      if (block == 0) i.effect->dispatcher(i.effect, effProcessEvents, 0, 0, a4.get(), 0.0f);
      float* o[] = {out[0].data(), out[1].data()};
      i.effect->processReplacing(i.effect, nullptr, o, kFrames);
      // Past the attack, a whole number of 440 Hz periods at either rate does not matter much
      // for one bin over this many samples.
      if (block >= 100) i.left.insert(i.left.end(), out[0].begin(), out[0].end());
    }
  for (const auto& i : instances) {
    SCOPED_TRACE(i.rate);
    const double in_tune = level_at(i.left, 440.0, i.rate);
    EXPECT_GT(in_tune, 0.01);
    // At the other instance's rate the note would sound at 440 * 96000 / 44100 Hz or its inverse.
    EXPECT_GT(in_tune, 10 * level_at(i.left, 440.0 * 96000.0 / 44100.0, i.rate));
    EXPECT_GT(in_tune, 10 * level_at(i.left, 440.0 * 44100.0 / 96000.0, i.rate));
  }
  second->dispatcher(second, effClose, 0, 0, nullptr, 0.0f);
}

// A patch that hosts a synth plug-in, with "MIDI Automation" on and a controller assigned to one of
// the plug-in's parameters: notes and controllers allocate nothing of ours, and under
// ThreadSanitizer the host's calls from another thread (idle, which refreshes the parameters the
// controllers moved, programs, chunks, suspend and resume) share nothing unguarded with the
// render side.
namespace {

constexpr const char* kSynth = "/usr/lib/vst/Kars-vst.so";

// MIDI in to the hosted synth, whose output is the patch's; controller 7 drives its "Volume".
void write_hosting_patch() {
  fixture::PatchWriter patch;
  patch.header.option_word = 1;
  Ctl_VST_Plugin* hosted = fixture::add_hosted_synth_on_controller_7(patch, "-1", true);
  CUG* io = patch.main().GetIOModule();
  if (!hosted->FindPlug("MIDI In")->Connect(io->LastBoundaryPlug()) ||
      !fixture::hosted_audio_plugs(hosted, DR_OUT)[0]->Connect(io->LastBoundaryPlug()))
    throw std::runtime_error("wiring the hosted synth was refused");
  const std::string path = os::data_file_name_for(os::own_library_path());
  fixture::write_file(path, patch.bytes());
}

class HostedRender : public EffectRig {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kSynth)) GTEST_SKIP() << "dpf-plugins-vst is not installed";
    write_hosting_patch();
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  // One block, and the peak of the hosted synth's output in it.
  float played(EventList* events = nullptr) {
    block(events);
    return output_is_finite() ? peak() : 1e9f;
  }
};

}  // namespace

TEST_F(HostedRender, NotesAndAutomatedControllersAllocateNothing) {
  EventList notes({midi_event(0, 0x90, 60, 100), midi_event(10, 0x90, 64, 100), midi_event(20, 0xB0, 7, 100),
                   midi_event(30, 0xB0, 39, 5), midi_event(200, 0x80, 60, 0), midi_event(210, 0x80, 64, 0)});
  float loudest = 0;
  for (int i = 0; i < 8; ++i) loudest = std::max(loudest, played(&notes));
  EXPECT_GT(loudest, 1e-3f);
  const long allocations = counting_allocator::allocations_in([&] {
    for (int i = 0; i < 64; ++i) {
      block(&notes);
      block();
    }
  });
  EXPECT_EQ(allocations, 0);
}

TEST_F(HostedRender, TheHostsCallsFromAnotherThreadWhileRenderingShareNothingUnguarded) {
  float loudest = 0;
  EventList notes({midi_event(0, 0x90, 60, 100), midi_event(40, 0xB0, 7, 20), midi_event(100, 0x80, 60, 0),
                   midi_event(120, 0xB0, 7, 120)});
  render_while([&] { loudest = std::max(loudest, played(&notes)); }, 300,
               [&](int i) {
                 dispatch(effEditIdle);
                 dispatch(effIdle);
                 dispatch(effSetProgram, i % 4);
                 if (i % 10 == 0) chunk_round_trip(false);
               });
  EXPECT_GT(loudest, 1e-3f);
  EXPECT_LT(loudest, 1e9f);
}

// A plug-in that asks its host for idle calls whenever a parameter is set, its parameter moved by
// an assigned controller: the request the audio thread makes is left for the GUI side, so that
// rendering allocates nothing and edits no list the GUI thread keeps, and the host's next idle call
// serves it.
namespace {

void write_idle_asking_patch() {
  fixture::PatchWriter patch;
  patch.header.option_word = 1;
  // No stored values, so that loading sets no parameter: controller 7 moves parameter 0.
  Ctl_VST_Plugin* hosted =
      fixture::add_hosted_plugin(patch, "RvIdleOnParameter.dll", 0, 1, nullptr,
                                 fixture::one_program_state("Default", {}, {7 << 16 | 0xFFFF}));
  fixture::plug_or_throw(hosted, "Channel")->SetValueText("-1");
  fixture::plug_or_throw(hosted, "MIDI Automation")->SetValueText("1");
  CUG* io = patch.main().GetIOModule();
  if (!hosted->FindPlug("MIDI In")->Connect(io->LastBoundaryPlug()) ||
      !fixture::hosted_audio_plugs(hosted, DR_OUT)[0]->Connect(io->LastBoundaryPlug()))
    throw std::runtime_error("wiring the hosted plug-in was refused");
  fixture::write_file(os::data_file_name_for(os::own_library_path()), patch.bytes());
}

class IdleAskingRender : public EffectRig {
 protected:
  void SetUp() override {
    setenv("VST_PATH", RV_TEST_VST_LIAR_FOLDER, 1);
    write_idle_asking_patch();
    ASSERT_NO_FATAL_FAILURE(Start());
    // The library the effect loaded, for its count of idle calls.
    library_ = dlopen(RV_TEST_VST_LIAR_FOLDER "/RvIdleOnParameter.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library_, nullptr) << "the hosted plug-in was not loaded";
    idle_calls_ = reinterpret_cast<int (*)()>(dlsym(library_, "liar_idle_calls"));
    ASSERT_NE(idle_calls_, nullptr);
  }
  void TearDown() override {
    EffectRig::TearDown();
    effect = nullptr;
    if (library_) dlclose(library_);
    unsetenv("VST_PATH");
  }

  void* library_ = nullptr;
  int (*idle_calls_)() = nullptr;
};

}  // namespace

TEST_F(IdleAskingRender, ARequestFromAParameterMovedOnTheAudioThreadWaitsForTheGuiSide) {
  EventList notes({midi_event(0, 0x90, 60, 100), midi_event(200, 0x80, 60, 0)});
  for (int i = 0; i < 8; ++i) block(&notes);
  EventList controllers({midi_event(20, 0xB0, 7, 100), midi_event(120, 0xB0, 7, 20)});
  long allocations = -1;
  std::thread audio([&] {
    allocations = counting_allocator::allocations_in([&] {
      for (int i = 0; i < 4; ++i) {
        block(&controllers);
        block();
      }
    });
  });
  audio.join();
  EXPECT_EQ(allocations, 0);
  const int before = idle_calls_();
  dispatch(effIdle);
  EXPECT_GT(idle_calls_(), before) << "the plug-in's request was lost";
}

}  // namespace render_test
