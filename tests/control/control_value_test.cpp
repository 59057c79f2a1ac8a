// The value controls' DSP twins: where their value comes from (the document control's program
// memory, MIDI and host automation), how the slider glides to it and goes back to sleep, and the
// single state changes by which the list and text entries hand theirs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/slider.h"
#include "modules/control/ug_combobox.h"
#include "modules/control/ug_fixed_values.h"
#include "modules/control/ug_slider.h"
#include "modules/control/ug_text_entry.h"
#include "tests/engine/test_modules.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/plug_rows.h"

namespace control_value_test {

namespace {

// {time, state, value} of a state change that the twin sent downstream.
struct Sent {
  uint32_t time;
  int32_t state;
  int32_t value;
  bool operator==(const Sent&) const = default;
};
using SentLog = std::vector<Sent>;

// A control twin reading its value from a document control, one output wired to a listener that
// keeps the state changes it is sent.
template <class M>
struct ControlRig {
  ControlRig(CControl* document, int32_t output, int32_t listener_input, float rate = 44100.0f) {
    set_engine_sample_rate(rate);
    twin = make_module<M>(master, 10);
    twin->document_module = document;
    listener = make_module<TestRecorder>(master, 0);
    out = twin->get_plug(output);
    wire(out, listener->get_plug(listener_input));
    out->state = ST_STOP;
  }
  // As the engine build does: the document hands its values over and keeps them in step. Called
  // by the rigs once their document is constructed.
  void bind(CControl& document) {
    document.BindDspUnit(twin.get());
    document.HandValuesToTwin();
  }
  ~ControlRig() {
    if (twin->HasFlag(UGF_OPEN)) twin->close();
  }
  // Opens the twin and renders past the block its output is written over after opening.
  void open_settled() {
    twin->open();
    render(kEngineBlockSize);
    sent();
  }
  // Renders n samples (pieces never cross a block boundary) and returns the audio output of them.
  std::vector<float> render(int32_t n) {
    std::vector<float> samples;
    master.ProcessPieces(n, [&](int32_t at, int32_t piece) {
      if (twin->get_num_audio_outputs() > 0) {
        const float* block = twin->get_output_block(0)->GetBlock();
        samples.insert(samples.end(), block + at, block + at + piece);
      }
    });
    return samples;
  }
  SentLog sent() {
    SentLog log;
    while (ug_event* e = listener->TakeFirstEvent()) {
      if (e->type == UET_STAT_CHANGE) log.push_back({e->time, e->param, e->value});
      EventPool::Free(e);
    }
    return log;
  }
  bool in_run_list() const {
    for (ug_base* m = master.head; m; m = m->run_next)
      if (m == twin.get()) return true;
    return false;
  }
  template <class T>
  void set_plug(int32_t plug, T value) {
    *static_cast<T*>(twin->get_plug(plug)->variable) = value;
  }

  TestMaster master;
  std::unique_ptr<M> twin;
  std::unique_ptr<TestRecorder> listener;
  UPlug* out = nullptr;
};

struct SliderRig : ControlRig<ug_slider> {
  explicit SliderRig(float rate = 44100.0f) : ControlRig(&document, ug_slider::PN_SIGNAL_OUT, 0, rate) {
    bind(document);
  }
  void set_range(float lo, float hi) {
    set_plug(ug_slider::PN_LO_VALUE, lo);
    set_plug(ug_slider::PN_HI_VALUE, hi);
  }
  Ctl_Slider document;
};

constexpr int32_t kControlBaseRows = 6;
// After a glide ends: the rest of its block, the settling block and the block in which the
// slider leaves the run list.
constexpr int32_t kSettling = 3 * kEngineBlockSize;

// The rows a module lists after the six of the control base.
template <class M>
class RowsAfterBase : public ug_base {
 public:
  ug_base* new_instance() override { return nullptr; }
  void list_interface(std::vector<InterfaceObject>& rows) override {
    module.list_interface(rows);
    rows.erase(rows.begin(), rows.begin() + kControlBaseRows);
  }
  M module;
};

template <class M>
void expect_control_rows(const std::vector<expected_plug_row>& own) {
  std::vector<InterfaceObject> rows;
  M().list_interface(rows);
  ASSERT_GE(rows.size(), size_t{kControlBaseRows});
  const char* const base[] = {"Channel",  "MIDI In", "MIDI Out", "MIDI Controller ID", "Ignore Program Change",
                              "MIDI NRPN"};
  for (int32_t i = 0; i < kControlBaseRows; ++i) EXPECT_EQ(rows[i].GetName(), base[i]);
  RowsAfterBase<M> tail;
  expect_plug_rows(tail, own);
}

TEST(ControlValues, ModulesListTheirPlugsAfterTheControlBase) {
  {
    SCOPED_TRACE("Slider");
    expect_control_rows<ug_slider>({
        {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
        {"Lo Value", DR_PARAMETER, DT_FLOAT, "0", "", 0, "Minimum output value"},
        {"Hi Value", DR_PARAMETER, DT_FLOAT, "10", "", 0, "Maximum output value"},
        {"Appearance", DR_PARAMETER, DT_ENUM, "1",
         "None=-1,Plain Slider, Vert Slider, Horiz Slider, Knob, Button, Button (toggle),Plain Button, Small "
         "Knob, "
         "Small Button, Small Button (Toggle)",
         0, "Sets the appearance of the control"},
        {"Show Readout", DR_PARAMETER, DT_BOOL, "1", "", 0, "Adds text readout of value"},
        {"Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0,
         "Leaves control's title blank on Control Panel"},
    });
  }
  {
    SCOPED_TRACE("List Entry");
    expect_control_rows<ug_combobox>({
        {"Choice", DR_OUT, DT_ENUM, "", "", 0, "Connect this to any input needing a list of values"},
        {"Appearance", DR_PARAMETER, DT_ENUM, "0",
         "Combo Box=0, LED Stack, Labeled LED Stack, Selector, Button Stack, Rotary Switch, Rotary (No Text), "
         "Up/Down Select",
         0, "Sets the appearance of the control"},
        {"Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0,
         "Leaves control's title blank on Control Panel"},
    });
  }
  {
    SCOPED_TRACE("Text Entry");
    expect_control_rows<ug_text_entry>({
        {"Text Out", DR_OUT, DT_TEXT, "0", "", 0, ""},
        {"Show Title On Panel", DR_PARAMETER, DT_BOOL, "1", "", 0,
         "Leaves control's title blank on Control Panel"},
    });
  }
  ug_fixed_values fixed;
  expect_plug_rows(fixed, {{"Spare Value", DR_OUT, DT_FSAMPLE, "0", "", 108, "Pre-Set Voltage"}});
}

TEST(ControlValues, APanelMoveGlidesOverTheLengthOfTheAppearance) {
  const struct {
    int16_t appearance;
    float rate;
    int32_t length;
  } cases[] = {{1, 44100.0f, 1378}, {4, 44100.0f, 4}, {6, 44100.0f, 4}, {8, 44100.0f, 1378}, {3, 48000.0f, 1500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.appearance);
    SliderRig rig(c.rate);
    rig.set_plug(ug_slider::PN_APPEARANCE, c.appearance);
    rig.open_settled();
    const uint32_t t = rig.master.sample_clock;
    rig.document.SetValueDouble(0, 10.0);
    rig.twin->OnUiNotify(1, 0);
    const std::vector<float> out = rig.render(c.length + kSettling);
    EXPECT_FLOAT_EQ(out[0], 1.0f / static_cast<float>(c.length));
    EXPECT_LT(out[c.length - 2], 1.0f);
    EXPECT_EQ(out[c.length - 1], 1.0f);
    EXPECT_EQ(out.back(), 1.0f);
    EXPECT_EQ(rig.sent(), (SentLog{{t, ST_RUN, 0}, {t + uint32_t(c.length) - 1, ST_STOP, 0}}));
    EXPECT_FALSE(rig.in_run_list());
  }
}

TEST(ControlValues, ControllerValuesMapBetweenLoAndHi) {
  SliderRig rig;
  rig.open_settled();
  // Full scale and zero through the controller pair; a value after the glide and a settling block.
  const int32_t msb = rig.twin->msb_controller();
  const int32_t lsb = rig.twin->lsb_controller();
  const auto controller = [&](int32_t number, int32_t value) {
    rig.twin->handle_midi(rig.master.sample_clock, 0xB0u | uint32_t(number) << 8 | uint32_t(value) << 16);
  };
  controller(msb, 127);
  controller(lsb, 0);
  EXPECT_FLOAT_EQ(rig.render(1378 + kEngineBlockSize).back(), 1.0f);
  EXPECT_EQ(rig.twin->value_as_number(), 10.0);
  EXPECT_FALSE(rig.master.gui_updates.empty());
  controller(msb, 0);
  EXPECT_EQ(rig.render(1378 + kEngineBlockSize).back(), 0.0f);
  EXPECT_EQ(rig.twin->value_as_number(), 0.0);

  // Host parameters arrive normalised.
  const struct {
    float lo, hi, normalised, value;
  } cases[] = {{0, 10, 0.25f, 0.25f}, {-5, 5, 0.5f, 0.0f}, {2, 4, 1.0f, 0.4f}, {10, 0, 0.25f, 0.75f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normalised);
    rig.set_range(c.lo, c.hi);
    rig.twin->set_from_midi_value(c.normalised);
    EXPECT_FLOAT_EQ(rig.twin->value(), c.value);
    EXPECT_FLOAT_EQ(rig.render(1378 + kEngineBlockSize).back(), c.value);
  }
}

// MIDI or a host moved the twin: the document takes the twin's number as it is, not rounded to
// the readout's three decimals.
TEST(ControlValues, TheDocumentTakesTheTwinsValueUnrounded) {
  SliderRig rig;
  rig.set_range(0, 10);
  rig.open_settled();
  ASSERT_TRUE(rig.twin->set_from_midi_value(0.123456f));
  rig.document.Refresh();
  EXPECT_NEAR(rig.document.GetValueDouble(0), 1.23456, 1e-6);
  EXPECT_EQ(rig.document.GetValueText(0), "1.23");
}

TEST(ControlValues, ARepeatedAutomationValueNeitherWakesTheSliderNorTouchesItsOutput) {
  SliderRig rig;
  rig.open_settled();
  ASSERT_TRUE(rig.twin->set_from_midi_value(0.5f));
  rig.render(1378 + kSettling);
  rig.sent();
  ASSERT_TRUE(rig.twin->sleeping);
  ASSERT_FALSE(rig.in_run_list());

  rig.twin->get_output_block(0)->Fill(7.0f);
  EXPECT_FALSE(rig.twin->set_from_midi_value(0.5f));
  rig.render(kEngineBlockSize);
  EXPECT_TRUE(rig.twin->sleeping);
  EXPECT_FALSE(rig.in_run_list());
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_EQ(rig.twin->get_output_block(0)->GetBlock()[0], 7.0f);
}

TEST(ControlValues, SliderNormalisedValueIsNotClamped) {
  const struct {
    float lo, hi;
    double volts;
    float normalised;
  } cases[] = {{0, 10, 5, 0.5f}, {0, 10, 15, 1.5f}, {0, 10, -5, -0.5f}, {2, 2, 2, 0.0f}, {2, 2, 7, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volts);
    SliderRig rig;
    rig.set_range(c.lo, c.hi);
    rig.document.SetValueDouble(0, c.volts);
    rig.twin->load_from_program(0, false);
    EXPECT_FLOAT_EQ(rig.twin->get_normalised_value(), c.normalised);
  }
}

TEST(ControlValues, AProgramChangeLoadsTheStoredValueAtOnce) {
  SliderRig rig;
  rig.document.SetValueDouble(0, 2.0);
  rig.document.SetValueDouble(5, 7.0);
  // The twin was just made: the value is kept until opening writes it.
  rig.twin->OnUiNotify(2, 0);
  EXPECT_FLOAT_EQ(rig.twin->value(), 0.2f);
  rig.twin->open();
  EXPECT_FLOAT_EQ(rig.render(1).front(), 0.2f);
  rig.render(2 * kEngineBlockSize);
  rig.sent();

  const uint32_t t = rig.master.sample_clock;
  rig.twin->queue_program_change(t, 5);
  EXPECT_EQ(rig.render(4), std::vector<float>(4, 0.7f));
  EXPECT_EQ(rig.sent(), (SentLog{{t, ST_ONE_OFF, 0}}));

  // Ignored when the control keeps one value for all programs.
  rig.set_plug(ug_control::PN_IGNORE_PROGRAM_CHANGE, true);
  rig.twin->queue_program_change(rig.master.sample_clock, 0);
  rig.render(kEngineBlockSize);
  EXPECT_FLOAT_EQ(rig.twin->value(), 0.7f);

  // A twin whose document is no control (no values were handed over) keeps its value.
  ControlRig<ug_slider> bare(nullptr, ug_slider::PN_SIGNAL_OUT, 0);
  bare.twin->open();
  bare.twin->set_from_midi_value(0.07f);
  bare.twin->queue_program_change(bare.master.sample_clock, 0);
  bare.render(kEngineBlockSize);
  EXPECT_FLOAT_EQ(bare.twin->value(), 0.07f);
}

struct ListRig : ControlRig<ug_combobox> {
  ListRig() : ControlRig(&document, ug_combobox::PN_CHOICE, 2) {
    document.SetDatatype(kDatatypeList);
    twin->set_list_range(0, 2);
    bind(document);
  }
  CControl document;
};

TEST(ControlValues, ListEntryRoundsNormalisedValuesToTheNearestIndex) {
  ListRig rig;
  rig.open_settled();
  const struct {
    float normalised;
    int16_t index;
    bool changed;
    float back;
  } cases[] = {{0.24f, 0, false, 0.0f}, {0.25f, 1, true, 0.5f}, {1.0f, 2, true, 1.0f}, {0.74f, 1, true, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normalised);
    const uint32_t t = rig.master.sample_clock;
    EXPECT_EQ(rig.twin->set_from_midi_value(c.normalised), c.changed);
    EXPECT_EQ(rig.twin->value(), c.index);
    EXPECT_FLOAT_EQ(rig.twin->get_normalised_value(), c.back);
    EXPECT_EQ(rig.sent(), c.changed ? (SentLog{{t, ST_ONE_OFF, c.index}}) : SentLog());
    rig.render(10);
  }
  EXPECT_EQ(rig.twin->value_as_text(), "1");
  // A list of one value has no position within it.
  rig.twin->set_list_range(3, 3);
  EXPECT_EQ(rig.twin->get_normalised_value(), 0.0f);
}

TEST(ControlValues, ListEntryLoadingTheSameIndexAgainStillSendsIt) {
  ListRig rig;
  rig.document.SetValueInt(0, 1);
  rig.open_settled();
  const uint32_t t = rig.master.sample_clock;
  rig.twin->OnUiNotify(2, 0);
  rig.twin->OnUiNotify(1, 0);
  EXPECT_EQ(rig.sent(), (SentLog{{t, ST_ONE_OFF, 1}, {t, ST_ONE_OFF, 1}}));
  rig.render(kEngineBlockSize);
  EXPECT_FALSE(rig.in_run_list());
}

TEST(ControlValues, TextEntryHandsOnItsTextAndIgnoresAutomation) {
  CControl document;
  document.SetDatatype(kDatatypeText);
  document.SetValueText(0, "a file name longer than a short string.wav");
  ControlRig<ug_text_entry> rig(&document, ug_text_entry::PN_TEXT_OUT, 3);
  rig.bind(document);
  rig.open_settled();
  const uint32_t t = rig.master.sample_clock;
  rig.twin->OnUiNotify(1, 0);
  EXPECT_EQ(rig.twin->text(), "a file name longer than a short string.wav");
  // A later edit reaches the twin through its own copy, not the document.
  document.SetValueText(0, "another.wav");
  EXPECT_EQ(rig.twin->text(), "another.wav");
  EXPECT_FALSE(rig.twin->set_from_midi_value(1.0f));
  EXPECT_EQ(rig.sent(), (SentLog{{t, ST_ONE_OFF, 0}, {t, ST_ONE_OFF, 0}}));
  rig.render(kEngineBlockSize);
  EXPECT_FALSE(rig.in_run_list());
  document.BindDspUnit(nullptr);  // the rig's twin goes first
}

}  // namespace

}  // namespace control_value_test
