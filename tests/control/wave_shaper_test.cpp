// The wave shaper: its transfer through the curve table, the curves its document controls make
// from points and formulas, and how they reach the twin and follow program changes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "controls/wave_shape.h"
#include "controls/wave_shape2.h"
#include "modules/control/ug_wave_shaper.h"
#include "tests/engine/test_modules.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/plug_rows.h"

namespace wave_shaper_test {

namespace {

using W = ug_wave_shaper;

// A wave shaper fed by a source and watched by a recorder, with a document control bound to it.
template <class Document>
struct ShaperRig {
  ShaperRig() {
    set_engine_sample_rate(44100.0f);
    shaper = make_module<W>(master, 10);
    shaper->document_module = &document;
    source = make_module<SignalSource>(master, 20);
    listener = make_module<TestRecorder>(master, 0);
    wire(source->get_plug(0), shaper->get_plug(W::PN_SIGNAL_IN));
    wire(shaper->get_plug(W::PN_SIGNAL_OUT), listener->get_plug(0));
    document.BindDspUnit(shaper.get());
    document.HandValuesToTwin();
    source->open();
    shaper->open();
    shaper->OnUiNotify(2, 0);  // as the twin's making posts it
  }
  ~ShaperRig() {
    shaper->close();
    document.BindDspUnit(nullptr);
  }
  // The output for a static input of volts, after a block.
  float shape(float volts) {
    source->level = volts / 10.0f;
    source->get_plug(0)->SetState(master.sample_clock, ST_ONE_OFF);
    master.Process(kEngineBlockSize);
    return shaper->get_output_data(0)[kEngineBlockSize - 1] * 10.0f;
  }
  int32_t one_offs_sent() {
    int32_t n = 0;
    while (ug_event* e = listener->TakeFirstEvent()) {
      n += e->type == UET_STAT_CHANGE && e->param == ST_ONE_OFF;
      EventPool::Free(e);
    }
    return n;
  }

  TestMaster master;
  Document document;
  std::unique_ptr<W> shaper;
  std::unique_ptr<SignalSource> source;
  std::unique_ptr<TestRecorder> listener;
};

TEST(WaveShaper, ListsItsThreePlugs) {
  W shaper;
  expect_plug_rows(shaper, {
                               {"Signal In", DR_IN, DT_FSAMPLE, "0", "", 1, ""},
                               {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                               {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0", "", 0,
                                "Prevents this control responding to patch changes from 'Patch Select' module"},
                           });
}

TEST(WaveShaper, TransferInterpolatesAndClipsAtTheTableEnds) {
  std::vector<float> curve(wave_shaper_curves::kEntries);
  for (int k = 0; k <= 512; ++k) curve[k] = k * 0.001f;
  curve[513] = 1e30f;  // the guard is read with weight 0 only
  EXPECT_FLOAT_EQ(W::transfer(curve.data(), -0.5f), 0.0f);
  EXPECT_FLOAT_EQ(W::transfer(curve.data(), -3.0f), 0.0f);
  EXPECT_FLOAT_EQ(W::transfer(curve.data(), std::nanf("")), 0.0f);
  EXPECT_FLOAT_EQ(W::transfer(curve.data(), 0.5f), 0.512f);
  EXPECT_FLOAT_EQ(W::transfer(curve.data(), 7.0f), 0.512f);
  // Halfway between entries 256 and 257.
  EXPECT_NEAR(W::transfer(curve.data(), 1.0f / 1024.0f), 0.2565f, 1e-6f);
}

TEST(WaveShaper, DefaultPointsPassTheInputAndClipBeyondFiveVolts) {
  ShaperRig<Ctl_WaveShape> rig;
  for (float v : {-4.0f, -1.3f, 0.0f, 2.5f, 4.9f}) EXPECT_NEAR(rig.shape(v), v, 0.03f) << v;
  EXPECT_NEAR(rig.shape(7.5f), 5.0f, 0.03f);
  EXPECT_NEAR(rig.shape(-9.0f), -5.0f, 0.03f);
}

TEST(WaveShaper, ADraggedPointReachesTheSoundAndProgramsKeepTheirOwnCurves) {
  ShaperRig<Ctl_WaveShape> rig;
  std::string raised = Ctl_WaveShape::kDefaultPoints;
  raised.replace(raised.find("(0.0,0.0)"), 9, "(0.0,2.0)");
  rig.document.SetValueText(0, raised);
  rig.shaper->OnUiNotify(1, 0);
  EXPECT_NEAR(rig.shape(0.0f), 2.0f, 0.03f);
  EXPECT_NEAR(rig.shape(-0.5f), 0.5f, 0.05f);  // on the line from (-1, -1) to (0, 2)
  // Program 3 keeps the straight line; its own curve plays once it is chosen.
  rig.shaper->load_from_program(3, false);
  EXPECT_NEAR(rig.shape(0.0f), 0.0f, 0.03f);
  rig.shaper->on_program_change(0, 0);
  EXPECT_NEAR(rig.shape(0.0f), 2.0f, 0.03f);
}

TEST(WaveShaper, AProgramChangeSendsTheStaticValueOnUnlessIgnored) {
  ShaperRig<Ctl_WaveShape> rig;
  rig.document.SetValueText(4,
                            "(-5.0,5.0)(-4.0,5.0)(-3.0,5.0)(-2.0,5.0)(-1.0,5.0)(0.0,5.0)(1.0,5.0)(2.0,5.0)"
                            "(3.0,5.0)(4.0,5.0)(5.0,5.0)");
  EXPECT_NEAR(rig.shape(1.0f), 1.0f, 0.03f);
  rig.one_offs_sent();
  rig.shaper->on_program_change(0, 4);
  rig.master.Process(kEngineBlockSize);
  EXPECT_EQ(rig.one_offs_sent(), 1);
  EXPECT_NEAR(rig.shaper->get_output_data(0)[kEngineBlockSize - 1], 0.5f, 0.003f);

  *static_cast<bool*>(rig.shaper->get_plug(W::PN_IGNORE_PROGRAM)->variable) = true;
  rig.shaper->on_program_change(0, 0);
  EXPECT_NEAR(rig.shape(1.0f), 5.0f, 0.03f);
}

TEST(WaveShaper, VoiceCopiesShareTheCurvesOfTheirModuleOnly) {
  ShaperRig<Ctl_WaveShape> a;
  ShaperRig<Ctl_WaveShape> b;
  std::unique_ptr<ug_base> copy = a.shaper->clone();
  EXPECT_EQ(&static_cast<W*>(copy.get())->curves(), &a.shaper->curves());
  EXPECT_NE(&b.shaper->curves(), &a.shaper->curves());
}

TEST(WaveShaper, StoredPointsOffTheDrawingStayInsideTheTable) {
  Ctl_WaveShape document;
  const char* texts[] = {
      "(3.0,1.0)(-4.0,2.0)(9e12,1.0)(-9e12,-9e12)(nan,4)(1,1)",
      "(5,5)(5,5)(5,5)(5,5)(5,5)(5,5)(5,5)(5,5)(5,5)(5,5)(5,5)",
      "(",
      "",
  };
  for (const char* text : texts) {
    document.ParseValueText(0, text);
    wave_shaper_curves::curve table{};
    document.FillCurveTable(table, 0);
    for (float v : table) EXPECT_TRUE(std::isfinite(v)) << text;
  }
}

TEST(WaveShaper, FormulaCurvesSpanMinusToPlusFiveVolts) {
  ShaperRig<Ctl_WaveShape2> rig;
  wave_shaper_curves::curve table{};
  rig.document.FillCurveTable(table, 0);
  EXPECT_NEAR(table[0], 0.5 * std::sin(-5.0 / 3.141592653589793), 1e-6);
  EXPECT_NEAR(table[256], 0.0f, 1e-7);
  EXPECT_NEAR(rig.shape(2.0f), 5.0 * std::sin(2.0 / 3.141592653589793), 0.03);

  // A formula that does not evaluate, or gives no finite number, plays 0 V.
  for (const char* bad : {"1/(x-x)", "x+", "exp(x*1000)"}) {
    rig.document.SetValueText(0, bad);
    rig.shaper->OnUiNotify(1, 0);
    EXPECT_EQ(rig.shape(3.0f), 0.0f) << bad;
  }
  // The formula is cut to its first 199 characters.
  const std::string padded = "x" + std::string(Ctl_WaveShape2::kMaxFormulaLength - 1, ' ') + "+1";
  EXPECT_EQ(rig.document.Evaluate(padded, 2.0), 2.0);
}

}  // namespace

}  // namespace wave_shaper_test
