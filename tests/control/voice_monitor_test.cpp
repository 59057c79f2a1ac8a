// The voice monitor that asks for a released, quiet voice to be suspended, and the container's
// IO module, which renders nothing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ug_container.h"
#include "engine/ug_io_mod.h"
#include "engine/ug_voice_monitor.h"
#include "tests/engine/test_modules.h"

namespace voice_monitor_test {

namespace {

class VoiceMonitor : public ::testing::Test {
 protected:
  VoiceMonitor() {
    root.SetMaster(&master);
    auto made = make_module<TestRecorder>(master, 10);
    made->SetFlags(UGF_NOTE_SOURCE, true);
    note_source = static_cast<TestRecorder*>(root.add_module(std::move(made)));
    source = make_module<TestSource>(master, 20);
    monitor = make_module<ug_voice_monitor>(master, 0);
    monitor->parent_container = &root;
    monitor->set_voice(&voice());
    monitor->connect(source->get_plug(0), monitor->get_plug(1));
    source->open();
    note_source->open();
    monitor->open();
  }
  Voice& voice() { return root.voice_at(0); }
  // The times of the suspend requests the note source received.
  std::vector<uint32_t> suspends() const {
    std::vector<uint32_t> times;
    for (const auto& a : note_source->arrivals)
      if (a.type == UET_SUSPEND) times.push_back(a.time);
    return times;
  }

  TestMaster master{256};
  ug_container root;
  TestRecorder* note_source;
  std::unique_ptr<TestSource> source;
  std::unique_ptr<ug_voice_monitor> monitor;
};

TEST_F(VoiceMonitor, AHeldVoiceIsNeverReported) {
  voice().note_off_time = Voice::kNoteHeld;
  master.Process(96 * 20);
  EXPECT_TRUE(suspends().empty());
  EXPECT_FALSE(monitor->streaming());
}

TEST_F(VoiceMonitor, AReleasedQuietVoiceIsReportedAtEachBlockEndOnceTheReleaseIsOver30SamplesBack) {
  voice().note_off_time = Voice::kNoteHeld;
  master.Process(96);
  voice().note_off_time = 170;
  // At 192 the release lies 22 samples back.
  master.Process(96 * 2);
  EXPECT_TRUE(suspends().empty());
  master.Process(96 * 2);
  EXPECT_EQ(suspends(), (std::vector<uint32_t>{288, 384}));
}

TEST_F(VoiceMonitor, AStreamingInputStopsTheReportsAndRestartsTheCountdown) {
  voice().note_off_time = 5;
  source->get_plug(0)->SetState(50, ST_RUN);
  master.Process(96 * 5);
  EXPECT_TRUE(monitor->streaming());
  EXPECT_TRUE(suspends().empty());
  // Static again inside a block: the next block end is too soon, the one after reports.
  source->get_plug(0)->SetState(master.sample_clock + 10, ST_STOP);
  master.Process(96 * 2 + 1);
  EXPECT_FALSE(monitor->streaming());
  EXPECT_EQ(suspends(), (std::vector<uint32_t>{96 * 7}));
}

TEST(IoModule, RendersNothingAndLeavesTheRunListAtItsFirstTurn) {
  TestMaster master;
  auto io = make_module<ug_io_mod>(master, 0);
  EXPECT_TRUE(io->HasFlag(UGF_CONTAINER_IO) && io->HasFlag(UGF_NO_POLYPHONY));
  io->open();
  EXPECT_EQ(master.head, io.get());
  master.Process(96);
  EXPECT_EQ(master.head, nullptr);
  EXPECT_TRUE(io->sleeping);
}

}  // namespace

}  // namespace voice_monitor_test
