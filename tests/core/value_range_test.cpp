// Values read from stored data stay within what takes them: a plug's number within its row's
// range, a slider's value from a patch or a host's chunk between Lo and Hi, NaN never stored; and
// the id that a control entering a container gets is made without overflow, whatever ids it holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "controls/slider.h"
#include "core/container.h"
#include "registry/startup.h"
#include "tests/core/doc_model_fixture.h"

namespace value_range_test {

using doc_test::read_as;
using doc_test::Row;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kLargestId = std::numeric_limits<int>::max();

class RangeType : public doc_test::FakeType {
 public:
  RangeType(const std::string& name, int32_t id, int32_t flags, doc_creator creator, const std::vector<Row>& rows)
      : FakeType(name, id, flags, rows) {
    creator_ = creator;
  }
};

class RangeTypes : public doc_test::TypeListLookup {
 public:
  RangeTypes() {
    add("Slider", 0x180, Ctl_Slider::CreateInstance,
        {{"Channel", DR_IN, DT_ENUM, "-1", "All=-1,1,2"},
         {"MIDI In", DR_IN, DT_MIDI},
         {"MIDI Out", DR_OUT, DT_MIDI},
         {"MIDI Controller ID", DR_PARAMETER, DT_ENUM, "-1", "None=-1,0,127"},
         {"Ignore Program Change", DR_PARAMETER, DT_BOOL, "0"},
         {"MIDI NRPN", DR_PARAMETER, DT_ENUM, "-1", "None=-1,0,16383"},
         {"Signal Out", DR_OUT, DT_FSAMPLE},
         {"Lo Value", DR_PARAMETER, DT_FLOAT, "0"},
         {"Hi Value", DR_PARAMETER, DT_FLOAT, "10"},
         {"Appearance", DR_PARAMETER, DT_ENUM, "0", "None=-1,Plain Slider"}});
    add("Numbers", 0, CUG::CreateInstance,
        {{"Sustain", DR_IN, DT_FSAMPLE, "7"},
         {"Boost", DR_IN, DT_FSAMPLE, "0", "10,-10,10,-10"},
         {"Scale", DR_PARAMETER, DT_FLOAT, "1"},
         {"Mode", DR_IN, DT_ENUM, "0", "A,B"},
         {"Name", DR_IN, DT_TEXT, "x"}});
    add("IO Mod", kTypeIoModule, CUG::CreateInstance,
        {{"Spare", DR_CONTAINER_IO, DT_FSAMPLE, "", "", doc_test::kSpareFlags}});
    add("Patch Select", 0, CUG::CreateInstance, {});
  }
  std::unique_ptr<CDocOb> create_doc_object_by_name(const std::string& name) const override {
    const Module_Info* t = find_by_name(name);
    return t ? t->CreateDocObject() : nullptr;
  }

 private:
  void add(const std::string& name, int32_t flags, doc_creator creator, const std::vector<Row>& rows) {
    types_.push_back(std::make_unique<RangeType>(name, static_cast<int32_t>(types_.size()), flags, creator, rows));
  }
};

class ValueRanges : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    set_module_type_lookup(&types);
  }
  void TearDown() override { set_module_type_lookup(nullptr); }

  template <class T = CUG>
  T* add(const std::string& name) {
    return dynamic_cast<T*>(root.AddChild(types.find_by_name(name)->CreateDocObject()));
  }
  Ctl_Slider* slider(const char* lo, const char* hi) {
    auto* s = add<Ctl_Slider>("Slider");
    s->FindPlug("Lo Value")->SetValueText(lo);
    s->FindPlug("Hi Value")->SetValueText(hi);
    return s;
  }

  RangeTypes types;
  CContainer root{nullptr};
};

}  // namespace

TEST_F(ValueRanges, PlugNumbersReadFromAPatchStayWithinTheRowsRange) {
  const struct {
    const char* module;
    const char* plug;
    const char* stored;
    const char* read;
  } cases[] = {
      // Audio inputs: within the widest end of the range record (100 V without one), either sign.
      {"Numbers", "Sustain", "5", "5"},
      {"Numbers", "Sustain", " 5.000 V", " 5.000 V"},  // in range: the text is kept as it was
      {"Numbers", "Sustain", "-3.25", "-3.25"},
      {"Numbers", "Sustain", "100", "100"},
      {"Numbers", "Sustain", "1e308", "100"},
      {"Numbers", "Sustain", "-1e308", "-100"},
      {"Numbers", "Sustain", "1e39", "100"},
      {"Numbers", "Sustain", "inf", "100"},
      {"Numbers", "Sustain", "-Infinity", "-100"},
      {"Numbers", "Sustain", "nan", "7"},  // NaN takes the row's default
      {"Numbers", "Sustain", "abc", "abc"},
      {"Numbers", "Boost", "-9.5", "-9.5"},
      {"Numbers", "Boost", "-25", "-10"},
      // Float parameters: within float's range, so that a slider up to 1000 keeps its end.
      {"Numbers", "Scale", "1000", "1000"},
      {"Numbers", "Scale", "1e39", "3.4028234663852886e+38"},
      {"Numbers", "Scale", "-inf", "-3.4028234663852886e+38"},
      {"Numbers", "Scale", "NaN", "1"},
      {"Slider", "Hi Value", "1e308", "3.4028234663852886e+38"},
      // Lists, texts and boundary plugs carry no number of their own.
      {"Numbers", "Mode", "1e308", "1e308"},
      {"Numbers", "Name", "nan", "nan"},
      {"IO Mod", "Spare", "1e308", "1e308"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.plug) + " " + c.stored);
    CUG* module = add(c.module);
    module->FindPlug(c.plug)->SetValueText(c.stored);
    // Edits are taken as typed; only reading brings them within range.
    ASSERT_EQ(module->FindPlug(c.plug)->GetValueText(), c.stored);
    std::unique_ptr<CUG> read = read_as<CUG>(classlib::store_object(module), CDocOb::kCurrentFileVersion);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->FindPlug(c.plug)->GetValueText(), c.read);
  }
}

TEST_F(ValueRanges, ChunkValuesStayBetweenLoAndHiAndNaNKeepsTheValue) {
  const struct {
    const char* lo;
    const char* hi;
    const char* text;
    double value;
  } cases[] = {
      {"0", "10", "5.00", 5.0},
      {"0", "10", "12", 10.0},
      {"0", "10", "-3", 0.0},
      {"0", "10", "inf", 10.0},
      {"0", "10", "-INF", 0.0},
      {"0", "10", "1e308", 10.0},
      {"0", "10", "-1e308", 0.0},
      {"0", "10", "nan", 2.5},
      {"0", "10", "-nan", 2.5},
      {"0", "10", "abc", 0.0},
      {"10", "0", "12", 10.0},
      {"10", "0", "-1", 0.0},
      {"0", "1000", "250.0", 250.0},
      {"-5", "5", "-2.500", -2.5},
      {"0.000", "1e39", "inf", std::numeric_limits<float>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lo) + ".." + c.hi + " " + c.text);
    Ctl_Slider* s = slider(c.lo, c.hi);
    s->SetValueDouble(3, 2.5);
    s->LoadValueText(3, c.text);
    EXPECT_EQ(s->GetValueDouble(3), c.value);
  }
}

TEST_F(ValueRanges, SliderValuesReadFromAPatchStayBetweenLoAndHi) {
  add("Patch Select");
  Ctl_Slider* s = slider("-5", "5");
  s->FindPlug("Ignore Program Change")->SetValueText("0");
  const double stored[] = {2.5, 1e308, -kInfinity, kNaN, 12.0, -5.0};
  const double read_back[] = {2.5, 5.0, -5.0, 0.0, 5.0, -5.0};
  for (int p = 0; p < 6; ++p) s->SetValueDouble(p, stored[p]);
  std::unique_ptr<Ctl_Slider> read = read_as<Ctl_Slider>(classlib::store_object(s), CDocOb::kCurrentFileVersion);
  ASSERT_NE(read, nullptr);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(read->GetValueDouble(p), read_back[p]) << p;
}

TEST_F(ValueRanges, WideTextsOfAChunkByNameLoadLikeNarrowOnes) {
  Ctl_Slider* s = slider("0", "10");
  s->SetTitle("Level");
  for (const CArchive::TextForm form : {CArchive::TextForm::narrow, CArchive::TextForm::wide}) {
    s->SetValueDouble(0, 1.0);
    CMemFile file;
    {
      CArchive ar(file, CArchive::store);
      ar.SetTextForm(form);
      ar.WriteInt32(852218);  // parameters stored by name
      ar.WriteInt32(1);
      ar.WriteString("Level");
      ar.WriteInt32(1);
      ar.WriteString("Loud");
      ar.WriteString("7.50");
    }
    const std::vector<uint8_t> chunk = file.TakeData();
    root.SetChunk(chunk.data(), static_cast<int32_t>(chunk.size()), true);
    EXPECT_EQ(s->GetValueDouble(0), 7.5);
    EXPECT_EQ(root.GetProgramNameAt(0), "Loud");
  }
}

TEST(ParameterIds, IdsAreMadeWithoutOverflowWhateverIdsAreHeld) {
  const struct {
    std::vector<int> held;
    int wanted;
    int assigned;
  } cases[] = {
      {{1, 5}, -1, 6},  // ordinary patches: one more than the largest
      {{1, 5}, 5, 6},
      {{1, 5}, 3, 3},
      {{kLargestId - 1, kLargestId}, -1, 1},  // nothing follows the largest id: the smallest free one
      {{kLargestId}, kLargestId, 1},
      {{kLargestId, 1, 2, 4}, -1, 3},
      {{kLargestId, -7}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    CContainer container{nullptr};
    // Each control enters with its stored id and keeps it, being free there.
    for (int id : c.held) {
      auto control = std::make_unique<CControl>();
      control->SetParameterId(id);
      container.InsertChild(std::move(control));
    }
    EXPECT_EQ(container.AssignParameterId(c.wanted), c.assigned);
  }
}

}  // namespace value_range_test
