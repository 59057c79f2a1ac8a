/*
 * Exercises the manager that tracks live audio and MIDI modules, along with the audio master that
 * drives it. Some tests build a master and a manager directly, which is enough for registration
 * rules, latency and MIDI buffering. Others start a whole engine through an application, because
 * restarts, Open and panel messages need the two wired together. There the order is SetEngineRoot,
 * StartEngine, registration, then Open, with DestroyEngine at the end. Engine messages are queued,
 * and are read back by letting the application idle.
 */
#include "engine/io_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/application.h"
#include "engine/audio_master.h"
#include "platform/os/clock.h"
#include "platform/os/message_service.h"
#include "tests/engine/test_modules.h"

namespace io_manager_test {

namespace {

// Supplies the application base with no document, so the engine runs here on nothing but the root
// a test gives it.
class test_app : public CRavelcordAppBase {
 public:
  CRavelcordDocBase* GetDocument() override { return nullptr; }
};

class Output : public LiveAudioOutput {
 public:
  float GetOutputGain() const override { return gain; }
  void FadeOut(float ms) override { fade_ms = ms; }
  float gain = 0.0f;
  float fade_ms = 0.0f;
};

// The texts the engine queued, as the GUI thread shows them.
std::vector<std::string> shown(CRavelcordAppBase& app) {
  // Clearing first limits the result to the messages shown by this one idle call; texts recorded
  // earlier would otherwise be mixed in.
  os::clear_recorded_messages();
  app.OnIdle();
  return os::recorded_messages();
}

}  // namespace

struct LatencyCase {
  int32_t setting_ms;
  int32_t rate;
  int32_t latency;
};

class IoLatency : public testing::TestWithParam<LatencyCase> {};

// For 200 ms at 44100 the setting is 8820 samples and a quarter of it 2205, which holds 22 whole
// blocks of 96, giving 2112. For 10 ms at 48000 the quarter is 120, cut to one block. A setting of
// 0 is raised to one block.
TEST_P(IoLatency, LatencyIsAQuarterOfTheSettingInWholeBlocksAndAtLeastOneBlock) {
  RvAudioMaster master(nullptr);
  UIoManager io(&master, GetParam().setting_ms, GetParam().rate);
  EXPECT_EQ(io.GetLatency(), GetParam().latency);
}

INSTANTIATE_TEST_SUITE_P(IoManager, IoLatency,
                         testing::Values(LatencyCase{200, 44100, 2112}, LatencyCase{0, 44100, 96},
                                         LatencyCase{10, 48000, 96}, LatencyCase{300, 48000, 3552}));

TEST(IoManager, SecondLiveInputsAreRefusedWithTheirMessages) {
  test_app app;
  RvAudioMaster master(&app);
  UIoManager io(&master, 0, 44100);
  TestRecorder a, b;
  EXPECT_TRUE(io.RegisterAudioIn(&a));
  EXPECT_FALSE(io.RegisterAudioIn(&b));
  // Audio and MIDI inputs are counted apart, so the module already accepted for audio is accepted
  // here too.
  EXPECT_TRUE(io.RegisterMidiIn(&a));
  EXPECT_FALSE(io.RegisterMidiIn(&b));
  EXPECT_TRUE(io.IsLiveMode());
  EXPECT_EQ(shown(app),
            (std::vector<std::string>{"You can't use more than 1 Live Audio In Module, please delete one.",
                                      "You can't use more than 1 Live MIDI In Module, please delete one."}));
  EXPECT_FALSE(master.IsRestartRequested());
}

TEST(IoManager, SecondLiveAudioOutRequestsARestartAndOnlyOutputsWithoutLatencyCount) {
  test_app app;
  RvAudioMaster master(&app);
  UIoManager io(&master, 0, 44100);
  Output with_latency, first, second;
  // True from this call means that a live output was already present, the reverse of the input
  // calls, where true means accepted. An output with a latency of 512 takes no live slot, so the
  // next one still counts as the first.
  EXPECT_FALSE(io.RegisterAudioOut(&with_latency, 512.0f));
  EXPECT_FALSE(io.IsLiveMode());
  EXPECT_FALSE(io.RegisterAudioOut(&first, 0.0f));
  EXPECT_TRUE(io.IsLiveMode());
  EXPECT_TRUE(io.RegisterAudioOut(&second, 0.0f));
  // The first live output keeps its place; the second does not replace it.
  EXPECT_EQ(io.GetLiveAudioOutput(), &first);
  EXPECT_TRUE(master.IsRestartRequested());
  EXPECT_EQ(shown(app),
            std::vector<std::string>{"You have more than 1 Live Audio Out Module, delete all but one."});
}

TEST(IoManager, RestartWhileTheLiveOutputSoundsFadesItFirst) {
  // The master reaches the live output through the application's manager.
  test_app app;
  Output out;
  out.gain = 0.7f;
  TestRoot root;
  app.SetEngineRoot(&root);
  ASSERT_TRUE(app.StartEngine());
  app.GetIoManager()->RegisterAudioOut(&out, 0.0f);
  // With the gain at 0.7 the request turns into a 2 ms fade and is not yet recorded as a restart.
  // Restarting at once would cut the sound off in mid-signal.
  app.GetAudioMaster()->RequestRestart();
  EXPECT_FLOAT_EQ(out.fade_ms, 2.0f);
  EXPECT_FALSE(app.GetAudioMaster()->IsRestartRequested());
  out.gain = 0.0f;  // the fade has reached silence and asks again
  app.GetAudioMaster()->RequestRestart();
  EXPECT_TRUE(app.GetAudioMaster()->IsRestartRequested());
  // The output and the root are locals declared after the application, so they are destroyed
  // before it. The engine has to go while both still exist.
  app.DestroyEngine();
}

TEST(IoManager, HostDrivenStartRunsNoLiveTimingEvenWithALiveMidiOutput) {
  test_app app;
  TestRoot root;
  app.SetEngineRoot(&root);
  ASSERT_TRUE(app.StartEngine());
  UIoManager& io = *app.GetIoManager();
  TestRecorder midi_out;
  io.RegisterMidiOut(&midi_out);
  // Host mode is set before Open, so that the start already knows that the host drives the timing
  // and leaves the MIDI output's device alone.
  io.SetHostMode(true);
  app.GetAudioMaster()->Open(app.GetDspRoot());
  EXPECT_FALSE(io.RunsLive());
  EXPECT_FALSE(app.GetAudioMaster()->IsRestartRequested());
  EXPECT_TRUE(shown(app).empty());
  app.DestroyEngine();
}

TEST(IoManager, LiveStartWithAMidiOutputFindsNoDeviceReportsItAndRequestsARestart) {
  test_app app;
  TestRoot root;
  app.SetSampleRate(44100.0f);
  app.SetEngineRoot(&root);
  ASSERT_TRUE(app.StartEngine());
  TestRecorder midi_out;
  app.GetIoManager()->RegisterMidiOut(&midi_out);
  app.GetAudioMaster()->Open(app.GetDspRoot());
  EXPECT_TRUE(app.GetIoManager()->RunsLive());
  EXPECT_TRUE(app.GetAudioMaster()->IsRestartRequested());
  EXPECT_EQ(shown(app).size(), 1u);
  app.DestroyEngine();
  app.SetSampleRate(0.0f);
}

TEST(IoManager, SendMidiAppendsDeltaTimedRecordsUntilTheBufferIsFull) {
  RvAudioMaster master(nullptr);
  UIoManager io(&master, 0, 1000);  // one sample per millisecond
  io.SendMidi(10, 0x90);            // no MIDI output registered: ignored
  TestRecorder out;
  io.RegisterMidiOut(&out);
  // The first delta is 10, not 0, so the ignored call above did not move the time base. The top
  // byte of the message is cleared, leaving 0x407f90. The next record stores the distance from
  // this one, 25 - 10 = 15.
  io.SendMidi(10, 0xff407f90);
  io.SendMidi(25, 0x80);
  const MidiStreamBuffer& b = *io.GetStreamBuffer(0);
  ASSERT_EQ(b.count, 2);
  EXPECT_EQ(b.records[0].delta_ms, 10u);
  EXPECT_EQ(b.records[0].event, 0x407f90u);
  EXPECT_EQ(b.records[1].delta_ms, 15u);
  // These calls outnumber the free records, so the count must stop at the buffer's size rather
  // than run past its end.
  for (int i = 0; i < 700; ++i) io.SendMidi(30 + i, 0x90);
  EXPECT_EQ(b.count, MidiStreamBuffer::kRecords);
}

// In live mode a panel message is timed by its millisecond stamp, never before the sample clock.
TEST(IoManager, LiveModeTimesPanelMessagesByTheirStamp) {
  test_app app;
  TestRoot root;
  app.SetSampleRate(44100.0f);
  app.SetEngineRoot(&root);
  ASSERT_TRUE(app.StartEngine());
  TestRecorder audio_in;
  app.GetIoManager()->RegisterAudioIn(&audio_in);
  RvAudioMaster& master = *app.GetAudioMaster();
  master.Open(app.GetDspRoot());
  master.Process(96);
  // The three calls to Process cover just 288 samples, while 100 ms at 44100 is 4410 samples. An
  // event time of 4410 or more can therefore come from the stamp and not from the sample clock.
  os::sleep_ms(100);
  master.Post(root.recorder, 1, 5);
  master.Process(96);
  master.Process(96);
  ug_event* e = root.recorder->FirstEvent();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, UET_UI_NOTIFY);
  EXPECT_GE(e->time, 4410u);  // at least 100 ms after the start
  app.DestroyEngine();
  app.SetSampleRate(0.0f);
}

}  // namespace io_manager_test
