#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "modules/sound/vca.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/plug_rows.h"

namespace vca_test {

namespace {

using V = ug_vca;

// A VCA (and, when asked, a voice copy) with a source on "Signal", "Volume" and "Response Curve"
// and a recorder of the states its output sends; rendered block by block.
class VcaRig {
 public:
  VcaRig(int16_t curve, float signal, float volume) {
    set_engine_sample_rate(44100.0f);
    vcas_.push_back(make_module<ug_vca>(master, 10));
    signal_ = make_module<SignalSource>(master, 100);
    volume_ = make_module<SignalSource>(master, 100);
    signal_->level = signal;
    volume_->level = volume;
    volume_->choice = curve;
    wire(*vcas_[0]);
  }
  // Before open: the input streams, holding its level.
  void stream(int32_t plug) { source(plug).get_plug(0)->state = ST_RUN; }
  // After open: a new static value, or a new curve, at the current sample.
  void set(int32_t plug, float value) {
    SignalSource& s = source(plug);
    if (plug == V::PN_RESPONSE_CURVE) s.choice = static_cast<int16_t>(value);
    else s.level = value;
    s.get_plug(plug == V::PN_RESPONSE_CURVE ? 1 : 0)->SetState(master.sample_clock, ST_ONE_OFF);
  }
  ug_vca& add_clone() {
    vcas_.emplace_back(static_cast<ug_vca*>(vcas_[0]->clone().release()));
    wire(*vcas_.back());
    return *vcas_.back();
  }
  void open() {
    signal_->open();
    volume_->open();
    for (auto& r : recorders_) r->open();
    for (auto& v : vcas_) v->open();
    opened_ = true;
  }
  // Renders whole blocks; answers the last block's output of the VCA (or its copy).
  std::vector<float> render(int32_t blocks, size_t vca = 0) {
    if (!opened_) open();
    for (int32_t b = 0; b < blocks; ++b) master.Process(kEngineBlockSize);
    const float* out = vcas_[vca]->get_output_data(0);
    return {out, out + kEngineBlockSize};
  }
  // The last state the output sent.
  int32_t output_state() const { return recorders_[0]->states.back().state; }
  bool running() const {
    for (ug_base* m = master.head; m; m = m->run_next)
      if (m == vcas_[0].get()) return true;
    return false;
  }
  ug_vca& vca() { return *vcas_[0]; }

  TestMaster master{1024};

 private:
  SignalSource& source(int32_t plug) { return plug == V::PN_SIGNAL ? *signal_ : *volume_; }
  void wire(ug_vca& v) {
    v.connect(signal_->get_plug(0), v.get_plug(V::PN_SIGNAL));
    v.connect(volume_->get_plug(0), v.get_plug(V::PN_VOLUME));
    v.connect(volume_->get_plug(1), v.get_plug(V::PN_RESPONSE_CURVE));
    recorders_.push_back(make_module<TestRecorder>(master, 1));
    v.connect(v.get_plug(V::PN_OUTPUT), recorders_.back()->get_plug(0));
  }

  std::vector<std::unique_ptr<ug_vca>> vcas_;
  std::unique_ptr<SignalSource> signal_;
  std::unique_ptr<SignalSource> volume_;
  std::vector<std::unique_ptr<TestRecorder>> recorders_;
  bool opened_ = false;
};

// The plug-row check a module's test starts with: every row as patches and the document side read
// it. The plug numbers are checked against these rows in the engine tests' plug-number table.
TEST(Vca, ListsItsPlugsInOrder) {
  ug_vca vca;
  expect_plug_rows(vca, {{"Signal", DR_IN, DT_FSAMPLE, "0", "", IO_NEVER_POLYPHONIC,
                          "The 2 inputs are Multiplied (Ring Modulated). Then 'normalised' eg 5V multiplied by 2 "
                          "V = 1V, (5 * 2 ) / 10 "},
                         {"Volume", DR_IN, DT_FSAMPLE, "8", "", IO_POLYPHONIC_INPUT, ""},
                         {"Output", DR_OUT, DT_FSAMPLE, "0", "", 0, ""},
                         {"Response Curve", DR_PARAMETER, DT_ENUM, "1", "Decibel,Exponential,Linear", 0,
                          "In db mode: 10V to 2V gives 0 to -40db, 2V to 0v gives -40db to -70db (silence)"}});
}

struct gain_case {
  int16_t curve;
  float volts;
  double gain;
  // Relative error of the interpolated tables; largest at the decibel curve's bend at 2 V.
  double table_error = 4e-4;
};

class VcaGain : public testing::TestWithParam<gain_case> {};

// With a static volume the gain comes from the curve itself; with a streaming one from the shared
// tables (up to 10 V) or the curve (above). Both must give the curve's value.
TEST_P(VcaGain, FollowsTheCurve) {
  const gain_case& g = GetParam();
  for (bool volume_streams : {false, true}) {
    SCOPED_TRACE(volume_streams ? "streaming volume" : "static volume");
    VcaRig rig(g.curve, 0.5f, g.volts * 0.1f);
    rig.stream(V::PN_SIGNAL);
    if (volume_streams) rig.stream(V::PN_VOLUME);
    const std::vector<float> out = rig.render(2);
    const double error = volume_streams && g.volts <= 10 ? g.table_error : 1e-6;
    EXPECT_NEAR(out[40], 0.5 * g.gain, 0.5 * g.gain * error);
    EXPECT_EQ(rig.output_state(), ST_RUN);
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, VcaGain,
                         testing::Values(gain_case{V::RC_DECIBEL, 10, 1}, gain_case{V::RC_EXPONENTIAL, 10, 1},
                                         gain_case{V::RC_LINEAR, 10, 1}, gain_case{V::RC_DECIBEL, 8, 0.1},
                                         gain_case{V::RC_EXPONENTIAL, 8, 0.5251713},
                                         gain_case{V::RC_LINEAR, 8, 0.8}, gain_case{V::RC_DECIBEL, 5, 0.00316228},
                                         gain_case{V::RC_EXPONENTIAL, 5, 0.1824255},
                                         gain_case{V::RC_DECIBEL, 2, 1e-4, 1.1e-2},
                                         gain_case{V::RC_DECIBEL, 1, 3.16228e-6}, gain_case{V::RC_DECIBEL, 12, 10},
                                         gain_case{V::RC_EXPONENTIAL, 12, 1.8651943},
                                         gain_case{V::RC_LINEAR, 12, 1.2}, gain_case{V::RC_LINEAR, -3, 0}));

TEST(Vca, CurvesAtAndBelowZeroVolts) {
  ug_vca vca;
  vca.response_curve = V::RC_DECIBEL;
  EXPECT_NEAR(vca.curve(0.0f), 1e-7, 1e-12);  // never quite silent
  EXPECT_NEAR(vca.curve(-0.5f), 1e-7, 1e-12);
  vca.response_curve = V::RC_EXPONENTIAL;
  EXPECT_EQ(vca.curve(-0.5f), 0.0f);
  vca.response_curve = 7;
  EXPECT_EQ(vca.curve(0.5f), 0.0f);
}

TEST(Vca, TablesMatchTheCurvesEverywhereUpTo10V) {
  ULookup db, exponential;
  ug_vca::make_db_table(db);
  ug_vca::make_exponential_table(exponential);
  ug_vca vca;
  for (int32_t i = 0; i <= 512; ++i) {
    vca.response_curve = V::RC_DECIBEL;
    EXPECT_NEAR(db.GetValue(i), vca.curve(i / 512.0f), vca.curve(i / 512.0f) * 1e-5) << i;
    vca.response_curve = V::RC_EXPONENTIAL;
    EXPECT_NEAR(exponential.GetValue(i), vca.curve(i / 512.0f), 1e-6) << i;
  }
}

struct state_case {
  const char* name;
  int16_t curve;
  bool signal_streams;
  float signal;
  bool volume_streams;
  float volume;
  int32_t output_state;
  float output;  // at the block's sample 40
};

class VcaState : public testing::TestWithParam<state_case> {};

TEST_P(VcaState, StaticOrSilentResultsGoOutStaticAndSleep) {
  const state_case& s = GetParam();
  VcaRig rig(s.curve, s.signal, s.volume);
  if (s.signal_streams) rig.stream(V::PN_SIGNAL);
  if (s.volume_streams) rig.stream(V::PN_VOLUME);
  const std::vector<float> out = rig.render(3);
  EXPECT_EQ(rig.output_state(), s.output_state);
  EXPECT_NEAR(out[40], s.output, 1e-6);
  // A static output is written for one block, then the module leaves the run list.
  EXPECT_EQ(rig.running(), s.output_state == ST_RUN);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, VcaState,
    testing::Values(
        state_case{"both_static", V::RC_EXPONENTIAL, false, 0.5f, false, 0.8f, ST_ONE_OFF, 0.5f * 0.525171f},
        state_case{"signal_streams", V::RC_EXPONENTIAL, true, 0.5f, false, 0.8f, ST_RUN, 0.5f * 0.525171f},
        state_case{"zero_signal_with_streaming_volume", V::RC_EXPONENTIAL, false, 0.0f, true, 0.8f, ST_ONE_OFF, 0},
        state_case{"zero_volume_decibel", V::RC_DECIBEL, true, 0.5f, false, 0.0f, ST_ONE_OFF, 0.5e-7f},
        state_case{"negative_volume_exponential", V::RC_EXPONENTIAL, true, 0.5f, false, -0.1f, ST_ONE_OFF, 0},
        state_case{"zero_volume_linear", V::RC_LINEAR, true, 0.5f, false, 0.0f, ST_ONE_OFF, 0},
        state_case{"negative_volume_linear_streams_silence", V::RC_LINEAR, true, 0.5f, false, -0.1f, ST_RUN, 0},
        state_case{"both_stream_linear", V::RC_LINEAR, true, 0.5f, true, 0.4f, ST_RUN, 0.2f}),
    [](const testing::TestParamInfo<state_case>& param_info) { return std::string(param_info.param.name); });

TEST(Vca, NewStaticVolumeWakesItWithTheNewGain) {
  VcaRig rig(V::RC_LINEAR, 0.5f, 0.8f);
  rig.render(3);
  ASSERT_FALSE(rig.running());
  rig.set(V::PN_VOLUME, 0.2f);
  EXPECT_NEAR(rig.render(1)[40], 0.1f, 1e-7);
  EXPECT_EQ(rig.output_state(), ST_ONE_OFF);
}

// The gain of a static volume is taken again when the curve changes, not only when the volume
// does; a streaming volume reads the new curve's table.
TEST(Vca, NewCurveAppliesAtOnce) {
  for (bool volume_streams : {false, true}) {
    SCOPED_TRACE(volume_streams ? "streaming volume" : "static volume");
    VcaRig rig(V::RC_EXPONENTIAL, 0.5f, 0.8f);
    rig.stream(V::PN_SIGNAL);
    if (volume_streams) rig.stream(V::PN_VOLUME);
    EXPECT_NEAR(rig.render(2)[40], 0.5 * 0.5251713, 1e-5);
    rig.set(V::PN_RESPONSE_CURVE, V::RC_LINEAR);
    EXPECT_NEAR(rig.render(1)[40], 0.4, 1e-6);
    rig.set(V::PN_RESPONSE_CURVE, V::RC_DECIBEL);
    EXPECT_NEAR(rig.render(1)[40], 0.05, 1e-5);
  }
}

TEST(Vca, VoiceCopyPlaysLikeThePrimary) {
  VcaRig rig(V::RC_DECIBEL, 0.5f, 0.6f);
  rig.stream(V::PN_SIGNAL);
  rig.stream(V::PN_VOLUME);
  ug_vca& copy = rig.add_clone();
  EXPECT_TRUE(copy.HasFlag(UGF_CLONE));
  const std::vector<float> out = rig.render(2);
  EXPECT_NEAR(out[40], 0.5 * 0.01, 1e-6);
  EXPECT_EQ(rig.render(0, 1), out);
}

TEST(Vca, IsPolyphonicOnlyWhenSignalAndVolumeComeFromTheNoteSource) {
  set_engine_sample_rate(44100.0f);
  TestMaster master;
  auto vca = make_module<ug_vca>(master);
  EXPECT_FALSE(vca->has_polyphony_input());
  vca->get_plug(V::PN_VOLUME)->flags |= PF_FROM_NOTE_SOURCE;
  EXPECT_FALSE(vca->has_polyphony_input());
  vca->get_plug(V::PN_SIGNAL)->flags |= PF_FROM_NOTE_SOURCE;
  EXPECT_TRUE(vca->has_polyphony_input());
}

}  // namespace

}  // namespace vca_test
