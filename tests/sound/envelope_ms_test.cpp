#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "controls/env_edit.h"
#include "modules/sound/envelope_ms.h"
#include "tests/sound/filter_rig.h"
#include "tests/support/comma_locale.h"

namespace envelope_ms_test {

namespace {

using M = ug_envelope_ms;
using S = env_segment;
constexpr float kRate = 44100.0f;

// A multistage envelope (and, when asked, a voice copy) with sources on "Gate" and "Overall
// Level" and a sink behind "Signal Out"; the editor's lists are published into its hand-over.
class MsRig {
 public:
  MsRig() {
    set_engine_sample_rate(kRate);
    envs_.push_back(make_module<M>(master, 10));
    gate_ = make_module<SignalSource>(master, 100);
    overall_ = make_module<SignalSource>(master, 100);
    gate_->level = 0.1f;
    overall_->level = 1.0f;
  }
  M& add_clone() {
    envs_.emplace_back(static_cast<M*>(envs_[0]->clone().release()));
    return *envs_.back();
  }
  void publish(std::vector<S> records) { env().segment_lists().publish(std::move(records)); }
  // The editor's new list, announced to every instance as the engine delivers panel codes.
  void edit(std::vector<S> records) {
    publish(std::move(records));
    for (auto& e : envs_)
      e->add_event(master.pool.Acquire(master.sample_clock, UET_UI_NOTIFY, M::kSegmentsChanged, 0, nullptr), true);
  }
  void set_gate(float v) {
    gate_->level = v;
    gate_->get_plug(0)->SetState(master.sample_clock, ST_ONE_OFF);
  }
  void open() {
    for (auto& e : envs_) {
      e->connect(gate_->get_plug(0), e->get_plug(M::PN_GATE));
      e->connect(overall_->get_plug(0), e->get_plug(M::PN_OVERALL_LEVEL));
      sinks_.push_back(make_module<StateSink>(master, 1));
      e->connect(e->get_plug(M::PN_SIGNAL_OUT), sinks_.back()->get_plug(0));
    }
    gate_->open();
    overall_->open();
    for (auto& s : sinks_) s->open();
    for (auto& e : envs_) e->open();
    opened_ = true;
  }
  // Renders n samples; answers everything the envelope (or its copy) gave out since open.
  const std::vector<float>& render(int32_t n, size_t which = 0) {
    if (!opened_) open();
    master.ProcessPieces(n, [&](int32_t at, int32_t piece) {
      for (size_t e = 0; e < envs_.size(); ++e) {
        const float* block = envs_[e]->get_plug(M::PN_SIGNAL_OUT)->GetSamplePointer();
        out_[e].insert(out_[e].end(), block + at, block + at + piece);
      }
    });
    return out_[which];
  }
  M& env() { return *envs_[0]; }

  TestMaster master{1024};

 private:
  std::vector<std::unique_ptr<M>> envs_;
  std::unique_ptr<SignalSource> gate_, overall_;
  std::vector<std::unique_ptr<StateSink>> sinks_;
  std::vector<float> out_[2];
  bool opened_ = false;
};

TEST(MultistageEnv, ListsItsPlugsInOrder) {
  M env;
  expect_plug_rows(env, {{"Gate", DR_IN, DT_FSAMPLE, "1", "", IO_POLYPHONIC_INPUT,
                          "Triggers the Attack phase when greater then 0 V "},
                         {"Overall Level", DR_IN, DT_FSAMPLE, "10", "", IO_POLYPHONIC_INPUT,
                          "Controls the overall output level.  Handy for adding Velocity sensitivity"},
                         {"Signal Out", DR_OUT, DT_FSAMPLE, "0", "", 0, ""},
                         {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", "", 0,
                          "Prevents this control responding to patch changes from 'Patch Select' module"}});
}

// Up at 10 per second to 1.0 (4410 samples), down to the sustain level, and to 0 after the gate.
TEST(MultistageEnv, ThreeRecordsPlayLikeAnAdsr) {
  MsRig rig;
  rig.publish({{1.0f, 10.0f, S::PLAIN}, {0.5f, 5.0f, S::SUSTAIN}, {0.0f, 1.0f, S::END}});
  rig.open();
  EXPECT_EQ(rig.env().sustain_segment, 1);
  EXPECT_EQ(rig.env().end_segment, 2);
  EXPECT_EQ(rig.env().segment_count, 3);
  const std::vector<float>& out = rig.render(20000);
  EXPECT_NEAR(out[2205], 0.5f, 1e-3f);
  EXPECT_NEAR(*std::max_element(out.begin(), out.end()), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(out.back(), 0.5f);
  rig.set_gate(0.0f);
  rig.render(30000);
  EXPECT_NEAR(out[20000 + 22050], 0.0f, 1e-3f);  // 0.5 at 1 per second
  EXPECT_EQ(out.back(), 0.0f);
}

TEST(MultistageEnv, AListWhoseFirstRecordIsTheEndHasOneSegment) {
  MsRig rig;
  rig.publish({{0.7f, 7.0f, S::END}});
  rig.open();
  EXPECT_EQ(rig.env().end_segment, 0);
  EXPECT_EQ(rig.env().segment_count, 1);
  EXPECT_FLOAT_EQ(rig.render(10000).back(), 0.7f);
}

TEST(MultistageEnv, WithoutASustainRecordItHoldsAtTheEnd) {
  MsRig rig;
  rig.publish({{1.0f, 20.0f, S::PLAIN}, {0.4f, 20.0f, S::END}});
  rig.open();
  EXPECT_EQ(rig.env().sustain_segment, rig.env().end_segment);
  rig.render(10000);
  rig.set_gate(0.0f);
  const std::vector<float>& out = rig.render(10000);
  EXPECT_TRUE(std::all_of(out.begin() + 8000, out.end(), [](float v) { return v == 0.4f; }));
}

// The editor moves the sustain level while a note holds: the envelope and its voice copy glide to
// it at the segment's slope.
TEST(MultistageEnv, AnEditedSustainLevelIsReachedAtTheSlope) {
  MsRig rig;
  rig.publish({{1.0f, 10.0f, S::PLAIN}, {0.5f, 5.0f, S::SUSTAIN}, {0.0f, 1.0f, S::END}});
  rig.add_clone();
  rig.render(10000);
  rig.edit({{1.0f, 10.0f, S::PLAIN}, {0.8f, 3.0f, S::SUSTAIN}, {0.0f, 1.0f, S::END}});
  for (size_t e : {0u, 1u}) {
    const std::vector<float>& out = rig.render(e == 0 ? 10000 : 0, e);
    EXPECT_NEAR(out[10000 + 2205], 0.65f, 1e-3f);  // halfway: 0.3 takes 0.1 s at 3 per second
    EXPECT_FLOAT_EQ(out.back(), 0.8f);
  }
}

TEST(MultistageEnv, BeforeAnyListItIsSilent) {
  MsRig rig;
  const std::vector<float>& out = rig.render(1000);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

// A list an instance reads is never freed; one nobody reads goes when two newer ones exist.
TEST(MultistageEnv, HandOverFreesOnlyListsNobodyReads) {
  env_segment_lists lists;
  lists.publish({{1.0f, 1.0f, S::END}});
  env_segment_lists::entry* held = lists.take_newest(nullptr);
  ASSERT_NE(held, nullptr);
  for (int i = 0; i < 5; ++i) lists.publish({{0.5f, 1.0f, S::END}});
  EXPECT_EQ(lists.kept(), 3u);  // the list held and the two newest
  EXPECT_EQ(held->records[0].level, 1.0f);
  env_segment_lists::entry* newest = lists.take_newest(held);
  EXPECT_EQ(newest->records[0].level, 0.5f);
  lists.publish({});
  EXPECT_EQ(lists.kept(), 2u);
  env_segment_lists::leave(newest);
}

TEST(MultistageEnv, HandOverClosesEveryListWithAnEnd) {
  env_segment_lists lists;
  lists.publish({{0.3f, 1.0f, S::PLAIN}});
  env_segment_lists::entry* e = lists.take_newest(nullptr);
  ASSERT_EQ(e->records.size(), 2u);
  EXPECT_EQ(e->records[1].kind, S::END);
  env_segment_lists::leave(e);
}

// The editor's default shape as records: each point's level, the rate from the point before, the
// sustain mark, and the closing record.
TEST(MultistageEnv, EditorBuildsRecordsFromItsPoints) {
  Ctl_Env_Edit editor;
  const std::vector<S> records = editor.BuildSegmentRecords();
  ASSERT_EQ(records.size(), 4u);
  const S expected[] = {{1.0f, 10.0f, S::PLAIN},
                        {0.8f, 2.0f / 3.0f, S::SUSTAIN},
                        {0.0f, 4.0f / 3.0f, S::END},
                        {0.0f, 10.0f, S::END}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(records[i].level, expected[i].level);
    EXPECT_NEAR(records[i].slope, expected[i].slope, 1e-5f);
    EXPECT_EQ(records[i].kind, expected[i].kind);
  }
  editor.SetValueText(-1, "(0.5,0.5)(0.5,0.0)(nan,inf)");
  const std::vector<S> odd = editor.BuildSegmentRecords();
  EXPECT_FLOAT_EQ(odd[1].slope, 0.5f / 0.0001f);  // two points at one time
  EXPECT_EQ(odd[2].level, 0.0f);                  // numbers the envelope cannot play
}

// A host with a decimal comma: the points' text keeps its points, and reads back as it was.
TEST(MultistageEnv, EditorPointsTextIgnoresTheProcessLocale) {
  const fixture::comma_locale comma;
  if (!comma.select()) GTEST_SKIP() << "no locale with a decimal comma available";
  Ctl_Env_Edit editor;
  editor.SetValueText(-1, "(0.25,0.5)S(1.5,0.75)");
  editor.ParseSegments();
  const std::vector<env_seg> expected = {{0.5f, 0.25f}, {0.75f, 1.5f}};
  EXPECT_EQ(editor.GetPoints(), expected);
  EXPECT_EQ(editor.FormatSegments(), "(0.250000,0.500000)S(1.500000,0.750000)");
}

}  // namespace

}  // namespace envelope_ms_test
