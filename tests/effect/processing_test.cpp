// The effect's processing calls, driven in-process as a host drives them, on a pass-through
// patch (two audio inputs into two outputs, MIDI in to MIDI out) that lies beside this program.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/container.h"
#include "core/plug.h"
#include "platform/os/message_service.h"
#include "tests/effect/effect_loader.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/effect_driver.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace processing_test {

namespace {

std::vector<VstMidiEvent> sent_to_host;

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterProcessEvents && ptr) {
    auto* events = static_cast<VstEvents*>(ptr);
    for (int32_t i = 0; i < events->numEvents; ++i)
      sent_to_host.push_back(*reinterpret_cast<VstMidiEvent*>(vst_event_slots(events)[i]));
    return 1;
  }
  return 0;
}

std::vector<uint8_t> pass_through_patch() {
  fixture::PatchWriter patch;
  CUG* left = patch.add("Float Adder");
  CUG* right = patch.add("Float Adder");
  CUG* midi = patch.add("MIDI Adder2");
  patch.expose(left, "In");
  patch.expose(right, "In");
  patch.expose(left, "Out");
  patch.expose(right, "Out");
  patch.expose(midi, "In");
  patch.expose(midi, "Out");
  return patch.bytes();
}

// The text an index's entry writes into a buffer that held "x".
std::string text_at(AEffect* effect, int32_t opcode, int32_t index) {
  char text[256] = "x";
  effect->dispatcher(effect, opcode, index, 0, text, 0.0f);
  return text;
}

// The parameter entries at indices outside the range: values read 0, a set changes nothing, texts
// are empty.
void expect_parameters_neutral_at(AEffect* effect, std::initializer_list<int32_t> indices) {
  for (int32_t bad : indices) {
    SCOPED_TRACE(bad);
    effect->setParameter(effect, bad, 0.5f);
    EXPECT_EQ(effect->getParameter(effect, bad), 0.0f);
    for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
      EXPECT_EQ(text_at(effect, opcode, bad), "") << opcode;
  }
}

using effect_driver::EventList;
using effect_driver::midi_event;

class Processing : public ::testing::Test {
 protected:
  void SetUp() override {
    sent_to_host.clear();
    effect = effect_loader::create_with_patch(pass_through_patch(), host);
    ASSERT_NE(effect, nullptr);
    for (auto& c : in) c.assign(kFrames, 0.0f);
    for (auto& c : out) c.assign(kFrames, 7.0f);
    for (int i = 0; i < kFrames; ++i) {
      in[0][i] = 0.001f * static_cast<float>(i);
      in[1][i] = -0.002f * static_cast<float>(i);
    }
  }
  void TearDown() override {
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  intptr_t dispatch(int32_t opcode, intptr_t value = 0, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
  }
  void resume() { dispatch(effMainsChanged, 1); }
  void replacing(int32_t frames) {
    float* i[] = {in[0].data(), in[1].data()};
    float* o[] = {out[0].data(), out[1].data()};
    effect->processReplacing(effect, i, o, frames);
  }

  static constexpr int kFrames = 64;
  AEffect* effect = nullptr;
  std::vector<float> in[2], out[2];
};

}  // namespace

TEST_F(Processing, BeforeResumeTheOutputIsSilence) {
  replacing(kFrames);
  for (auto& c : out)
    for (float v : c) ASSERT_EQ(v, 0.0f);
}

TEST_F(Processing, ThePanelsSpaceBarStopsAndRestartsTheEngineThroughTheHostRoad) {
  resume();
  CRavelcordAppVST& app = static_cast<RvVst*>(effect->object)->GetApp();
  os::clear_recorded_messages();
  app.ToggleAudio();
  EXPECT_FALSE(app.IsEngineRunning());
  replacing(kFrames);
  for (auto& c : out)
    for (float v : c) ASSERT_EQ(v, 0.0f);
  app.ToggleAudio();
  EXPECT_TRUE(app.IsEngineRunning());
  replacing(kFrames);
  EXPECT_EQ(out[0], in[0]);
  // The host's road never waits for an engine thread to give up, so nothing reports a hang.
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(Processing, NoFramesOrNoBuffersChangeNothing) {
  resume();
  for (int32_t frames : {0, -1, -4096}) replacing(frames);
  float* i[] = {in[0].data(), in[1].data()};
  effect->processReplacing(effect, i, nullptr, kFrames);
  effect->processReplacing(effect, nullptr, nullptr, kFrames);
  effect->process(effect, nullptr, nullptr, kFrames);
  for (auto& c : out)
    for (float v : c) ASSERT_EQ(v, 7.0f);
  // The engine has not moved on: the next call passes the input through from its start.
  replacing(kFrames);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1], in[1]);
}

TEST_F(Processing, EventsOfTwoProcessEventsCallsAreAllDelivered) {
  resume();
  EventList first({midi_event(3, 0x90, 60, 100)});
  EventList second({midi_event(5, 0x90, 62, 100), midi_event(9, 0x80, 60, 0)});
  dispatch(effProcessEvents, 0, first.get());
  dispatch(effProcessEvents, 0, second.get());
  replacing(kFrames);
  ASSERT_EQ(sent_to_host.size(), 3u);
  EXPECT_EQ(sent_to_host[0].deltaFrames, 3);
  EXPECT_EQ(sent_to_host[1].deltaFrames, 5);
  EXPECT_EQ(sent_to_host[2].deltaFrames, 9);
  EXPECT_EQ(static_cast<uint8_t>(sent_to_host[2].midiData[0]), 0x80);
  EXPECT_EQ(sent_to_host[0].byteSize, 24);
}

TEST_F(Processing, MidiAtTheSpansLastSampleGoesNowAndOneAfterItWaits) {
  resume();
  EventList events({midi_event(63, 0x90, 60, 1), midi_event(64, 0x90, 61, 1)});
  dispatch(effProcessEvents, 0, events.get());
  replacing(kFrames);
  ASSERT_EQ(sent_to_host.size(), 1u);
  EXPECT_EQ(sent_to_host[0].deltaFrames, 63);
  sent_to_host.clear();
  replacing(kFrames);
  ASSERT_EQ(sent_to_host.size(), 1u);
  EXPECT_EQ(sent_to_host[0].deltaFrames, 0);
  EXPECT_EQ(static_cast<uint8_t>(sent_to_host[0].midiData[1]), 61);
}

TEST_F(Processing, SuspendStopsTheEngineAndTheOutputFallsSilent) {
  resume();
  replacing(kFrames);
  EXPECT_EQ(out[0], in[0]);
  dispatch(effMainsChanged, 0);
  replacing(kFrames);
  for (auto& c : out)
    for (float v : c) ASSERT_EQ(v, 0.0f);
}

TEST_F(Processing, AccumulatingCallsStillAddAfterSuspendAndResume) {
  float* i[] = {in[0].data(), in[1].data()};
  float* o[] = {out[0].data(), out[1].data()};
  resume();
  effect->process(effect, i, o, kFrames);
  dispatch(effMainsChanged, 0);
  resume();
  for (auto& c : out) c.assign(kFrames, 7.0f);
  effect->process(effect, i, o, kFrames);
  for (int k = 0; k < kFrames; ++k) ASSERT_EQ(out[0][k], 7.0f + in[0][k]) << k;
  // A replacing call after them replaces.
  replacing(kFrames);
  EXPECT_EQ(out[0], in[0]);
}

TEST_F(Processing, ChunksRoundTripAndDamagedOnesChangeNothing) {
  for (intptr_t preset : {0, 1}) {
    void* data = nullptr;
    const intptr_t size = effect->dispatcher(effect, effGetChunk, 0, 0, &data, 0.0f);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::vector<uint8_t> copy = bytes;
    effect->dispatcher(effect, effSetChunk, static_cast<int32_t>(preset), size, copy.data(), 0.0f);
    for (size_t cut : {size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      effect->dispatcher(effect, effSetChunk, static_cast<int32_t>(preset), static_cast<intptr_t>(cut),
                         part.data(), 0.0f);
    }
    effect->dispatcher(effect, effSetChunk, 0, 0, nullptr, 0.0f);
    data = nullptr;
    const intptr_t again = effect->dispatcher(effect, effGetChunk, static_cast<int32_t>(preset), 0, &data, 0.0f);
    if (preset == 0) {
      ASSERT_EQ(again, size);
      EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + again), bytes);
    }
  }
}

// Every entry that takes an index, tried on both sides of its range (-1, the count, one more) and
// far beyond: here no parameters, one program offered of the 128 kept, two audio pins each way.
TEST_F(Processing, ProgramsAndParametersAnswerNeutrallyOutOfRange) {
  EXPECT_EQ(effect->numPrograms, 1);  // no "Patch Select"
  EXPECT_EQ(effect->numParams, 0);
  char text[256] = "x";
  effect->dispatcher(effect, effGetProgramName, 0, 0, text, 0.0f);
  EXPECT_STREQ(text, "Patch 1");
  effect->dispatcher(effect, effCopyProgram, 4, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effGetProgramNameIndexed, 4, 0, text, 0.0f);
  EXPECT_STREQ(text, "(Copy 1) Patch 1");
  expect_parameters_neutral_at(effect, {-1, 0, 1, 100000});
  for (int32_t bad : {-1, 1, 2, 128, 100000}) {
    effect->dispatcher(effect, effSetProgram, 0, bad, nullptr, 0.0f);
    EXPECT_EQ(effect->dispatcher(effect, effGetProgram, 0, 0, nullptr, 0.0f), 0) << bad;
  }
  for (int32_t bad : {-1, CContainer::kProgramCount, CContainer::kProgramCount + 1, 100000}) {
    EXPECT_EQ(text_at(effect, effGetProgramNameIndexed, bad), "") << bad;
    EXPECT_EQ(effect->dispatcher(effect, effCopyProgram, bad, 0, nullptr, 0.0f), 0) << bad;
  }
  VstPinProperties pin{};
  for (int32_t bad : {-1, 2, 3}) {
    EXPECT_EQ(effect->dispatcher(effect, effGetOutputProperties, bad, 0, &pin, 0.0f), 0) << bad;
    EXPECT_EQ(effect->dispatcher(effect, effGetInputProperties, bad, 0, &pin, 0.0f), 0) << bad;
  }
  effect->dispatcher(effect, effGetParamDisplay, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effGetProgramName, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, effSetProgramName, 0, 0, nullptr, 0.0f);
}

TEST_F(Processing, AnOverflowingQueueIsReportedWithoutAllocating) {
  resume();
  // More than the MIDI adder's queue holds in one call: the first drop is reported.
  std::vector<VstMidiEvent> many;
  for (int k = 0; k < 1000; ++k) many.push_back(midi_event(k % kFrames, 0xB0, 1, static_cast<uint8_t>(k % 128)));
  EventList flood(std::move(many));
  replacing(kFrames);
  sent_to_host.reserve(1024);  // the host's own record of what it was sent
  const long allocations = counting_allocator::allocations_in([&] {
    dispatch(effProcessEvents, 0, flood.get());
    replacing(kFrames);
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(sent_to_host.size(), 0u);
  // The queue is read as it is drained: the next events all pass.
  sent_to_host.clear();
  EventList next({midi_event(0, 0x90, 60, 100), midi_event(1, 0x80, 60, 0)});
  dispatch(effProcessEvents, 0, next.get());
  replacing(kFrames);
  EXPECT_EQ(sent_to_host.size(), 2u);
}

TEST_F(Processing, ShortAndUnknownEventRecordsAreSkipped) {
  resume();
  // Records exactly as long as their byteSize says (the bytes after the type and size words), so
  // that a read past one is caught.
  std::vector<std::unique_ptr<uint8_t[]>> records;
  const auto record = [&](int32_t type, int32_t byte_size, int32_t delta, uint8_t note) {
    const size_t length = offsetof(VstMidiEvent, deltaFrames) + static_cast<size_t>(byte_size);
    records.push_back(std::make_unique<uint8_t[]>(length));
    VstMidiEvent full = midi_event(delta, 0x90, note, 100);
    full.type = type;
    full.byteSize = byte_size;
    std::memcpy(records.back().get(), &full, std::min(length, sizeof full));
    return reinterpret_cast<VstEvent*>(records.back().get());
  };
  VstMidiEvent whole = midi_event(2, 0x90, 62, 100);  // byteSize 32, the whole record
  std::vector<unsigned char> block(sizeof(VstEvents) + 5 * sizeof(VstEvent*));
  auto* events = reinterpret_cast<VstEvents*>(block.data());
  events->numEvents = 5;
  VstEvent** slots = vst_event_slots(events);
  slots[0] = record(kVstMidiType, 8, 0, 60);
  slots[1] = record(kVstMidiType, 20, 0, 60);
  slots[2] = record(kVstSysExType, 32, 0, 60);  // not a MIDI event
  slots[3] = record(kVstMidiType, 24, 1, 61);   // the size the interface documents
  slots[4] = reinterpret_cast<VstEvent*>(&whole);
  dispatch(effProcessEvents, 0, events);
  replacing(kFrames);
  ASSERT_EQ(sent_to_host.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(sent_to_host[0].midiData[1]), 61);
  EXPECT_EQ(static_cast<uint8_t>(sent_to_host[1].midiData[1]), 62);
}

namespace {

// An effect whose names are all longer than the host's buffers for them, with one parameter.
class LongNames : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::PatchWriter patch;
    patch.header.vendor = std::string(70, 'v');
    patch.header.product = std::string(70, 'p');
    patch.main().SetTitle(std::string(40, 't'));
    patch.expose(patch.add("Float Adder"), "Out")->SetName(std::string(70, 'o'));
    auto* level = static_cast<CControl*>(patch.add("Slider"));
    patch.expose(level, "Signal Out");
    level->SetTitle(std::string(40, 'n'));
    effect = effect_loader::create_with_patch(patch.bytes(), host);
    ASSERT_NE(effect, nullptr);
  }
  void TearDown() override {
    if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }
  AEffect* effect = nullptr;
};

}  // namespace

TEST_F(LongNames, ParameterEntriesAnswerNeutrallyJustPastTheirLastParameter) {
  ASSERT_EQ(effect->numParams, 1);
  effect->setParameter(effect, 0, 0.25f);
  expect_parameters_neutral_at(effect, {-1, 1, 2});
  EXPECT_EQ(effect->getParameter(effect, 0), 0.25f);
  EXPECT_EQ(text_at(effect, effGetParamName, 0), std::string(31, 'n'));
}

// Each text is cut to its buffer with the terminator inside it: nothing is written past it.
TEST_F(LongNames, TextsAreCutToTheHostsBuffersAndNothingIsWrittenPastThem) {
  char name[] = "a program name longer than the host's buffer";
  effect->dispatcher(effect, effSetProgramName, 0, 0, name, 0.0f);
  const struct {
    int32_t opcode;
    size_t size;  // the host's buffer
    std::string whole;
  } cases[] = {
      {effGetProgramName, 24, name},
      {effGetProgramNameIndexed, 24, name},  // program 0, the current one
      {effGetParamName, 32, std::string(40, 'n')},
      {effGetEffectName, 32, std::string(40, 't')},
      {effGetVendorString, 64, std::string(70, 'v')},
      {effGetProductString, 64, std::string(70, 'p')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opcode);
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    effect->dispatcher(effect, c.opcode, 0, 0, buffer, 0.0f);
    EXPECT_EQ(std::string(buffer), c.whole.substr(0, c.size - 1));
    EXPECT_EQ(std::string(buffer + c.size, sizeof buffer - c.size), std::string(sizeof buffer - c.size, '#'));
  }
  // A pin's labels: the long one ends before the flags, the short one before the reserved bytes.
  VstPinProperties pin;
  ASSERT_EQ(effect->dispatcher(effect, effGetOutputProperties, 0, 0, &pin, 0.0f), 1);
  EXPECT_EQ(std::string(pin.label), std::string(63, 'o'));
  EXPECT_EQ(pin.flags, kVstPinIsActive);
  EXPECT_EQ(std::string(pin.shortLabel), std::string(7, 'o'));
  for (char c : pin.future) ASSERT_EQ(c, 0);
}

}  // namespace processing_test
