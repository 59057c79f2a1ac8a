/*
 * Calls an effect through the function pointers of its AEffect record, as a host does, and
 * compares the answers with the C++ object behind it. The probe effect throws from three of its
 * overrides, so a call that returns normally shows that the exception was stopped on the way out.
 * Its destructor counts into a variable that all tests share.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "platform/vst2/audio_effect.h"

namespace audio_effect_test {

namespace {

// Every probe adds to this when it dies, those on the stack of other tests too, so a test that
// reads it must reset it first.
int destroyed = 0;

class probe_effect : public AudioEffectX {
 public:
  probe_effect() : AudioEffectX(nullptr, 16, 0) {}
  ~probe_effect() override { ++destroyed; }
  void processReplacing(float**, float**, int32_t) override { throw std::runtime_error("boom"); }
  float getParameter(int32_t) override { throw std::runtime_error("boom"); }
  int32_t canDo(char*) override { throw std::runtime_error("boom"); }
  void setProgram(int32_t program) override { AudioEffectX::setProgram(program); }
};

}  // namespace

TEST(AudioEffect, RecordCarriesTheDefaults) {
  probe_effect effect;
  const AEffect* record = effect.getAeffect();
  EXPECT_EQ(record->magic, kEffectMagic);
  EXPECT_EQ(record->numPrograms, 16);
  EXPECT_EQ(record->numInputs, 1);
  EXPECT_EQ(record->numOutputs, 2);
  EXPECT_EQ(record->version, 1);
  EXPECT_EQ(effect.getSampleRate(), 44100.0f);
  EXPECT_EQ(effect.getBlockSize(), 1024);
  EXPECT_EQ(record->object, &effect);
}

TEST(AudioEffect, NothingThrownInsideCrossesTheInterface) {
  probe_effect effect;
  AEffect* record = effect.getAeffect();
  char text[256] = "receiveVstMidiEvent";
  EXPECT_EQ(record->dispatcher(record, effCanDo, 0, 0, text, 0.0f), 0);
  EXPECT_EQ(record->getParameter(record, 0), 0.0f);
  // Returns nothing to compare: the test passes here if the exception does not escape the call.
  record->processReplacing(record, nullptr, nullptr, 64);
}

TEST(AudioEffect, ProgramOutOfRangeAndNullTextsChangeNothing) {
  probe_effect effect;
  AEffect* record = effect.getAeffect();
  // The probe is built with 16 programs, so 0 to 15 are valid. 3 is taken, 16 is the first past
  // the end and -1 lies below the start; the program read back must still be 3.
  record->dispatcher(record, effSetProgram, 0, 3, nullptr, 0.0f);
  record->dispatcher(record, effSetProgram, 0, 16, nullptr, 0.0f);
  record->dispatcher(record, effSetProgram, 0, -1, nullptr, 0.0f);
  EXPECT_EQ(record->dispatcher(record, effGetProgram, 0, 0, nullptr, 0.0f), 3);
  EXPECT_EQ(record->dispatcher(record, effGetParamName, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(record->dispatcher(record, effGetEffectName, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(record->dispatcher(record, effSetChunk, 0, 16, nullptr, 0.0f), 0);
}

TEST(AudioEffect, ASampleRateThatIsNoPositiveNumberKeepsTheLastValidOne) {
  probe_effect effect;
  AEffect* record = effect.getAeffect();
  // Differs from the default of 44100, so falling back to the default on a bad rate would show as
  // a failure.
  record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  for (float bad :
       {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, bad);
    EXPECT_EQ(effect.getSampleRate(), 48000.0f) << bad;
  }
  record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, 96000.0f);
  EXPECT_EQ(effect.getSampleRate(), 96000.0f);
}

TEST(AudioEffect, CloseDeletesTheEffect) {
  destroyed = 0;
  // On the heap because effClose deletes it. Neither effect nor record may be used after that
  // call, so the proof is read from the counter.
  auto* effect = new probe_effect();
  AEffect* record = effect->getAeffect();
  record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace audio_effect_test
