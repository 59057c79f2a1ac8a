// The records of the panel controls: what each class writes reads back, the layouts of older
// file versions read as they were written, and damaged records are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/combo.h"
#include "controls/freq_resp.h"
#include "controls/led.h"
#include "controls/peak_meter.h"
#include "controls/scope.h"
#include "controls/self_drawing.h"
#include "controls/text.h"
#include "controls/tty.h"
#include "controls/volt_meter.h"
#include "controls/wave_shape.h"
#include "controls/wave_shape2.h"
#include "core/container.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "registry/startup.h"

namespace control_records_test {

namespace {

constexpr int32_t kCurrent = CDocOb::kCurrentFileVersion;

// One class of the family, made as the registry makes its type (the self-drawing base, which no
// type makes, on the "Scope" type as an old patch holds it).
struct control_class {
  const char* class_name;
  const char* type_name;
  int32_t datatype;
  int32_t slots;
  const char* stored;  // program 0's value as text
};

const control_class kClasses[] = {
    {"Ctl_SelfDrawing", "Scope", kDatatypeDouble, 128, "0.000"},
    {"Ctl_Combo", "List Entry", kDatatypeList, 128, "3"},
    {"Ctl_LED", "LED Indicator", kDatatypeDouble, 1, "4.50"},
    {"Ctl_PeakMeter", "Peak Meter", kDatatypeDouble, 1, "7.25"},
    {"Ctl_VoltMeter", "Volt Meter", kDatatypeDouble, 1, "0.000"},
    {"Ctl_Text", "Text Entry", kDatatypeText, 128, "song.mid"},
    {"Ctl_WaveShape", "WaveShaper", kDatatypeText, 128, "(-5.0,-5.0)(0.0,2.0)"},
    {"Ctl_WaveShape2", "WaveShaper2", kDatatypeText, 128, "x * x"},
    {"Ctl_Scope", "Scope", kDatatypeList, 128, "6"},
    {"Ctl_tty", "Monitor", kDatatypeList, 128, "2"},
    {"Ctl_FreqResp", "Freq Response Test", kDatatypeList, 128, "9"},
};

bool is_self_drawing(const control_class& c) {
  for (const char* name :
       {"Ctl_SelfDrawing", "Ctl_WaveShape", "Ctl_WaveShape2", "Ctl_Scope", "Ctl_tty", "Ctl_FreqResp"})
    if (std::strcmp(c.class_name, name) == 0) return true;
  return false;
}

template <class T = CControl>
std::unique_ptr<T> read_as(const std::vector<uint8_t>& bytes, int32_t version) {
  CDocOb::ReadScope scope(version);
  return classlib::load_object<T>(bytes, true);
}

// A control record as a file of version v holds it, written field by field: a module with no
// plugs, then the control's fields in the layout of v.
class old_record {
 public:
  old_record(const char* class_name, const Module_Info* type, int32_t v) : ar_(file_, CArchive::store), v_(v) {
    ar_.WriteWord(0xFFFF);
    ar_.WriteWord(1);
    ar_.WriteWord(static_cast<uint16_t>(std::strlen(class_name)));
    ar_.Write(class_name, std::strlen(class_name));
    if (v > 36) {
      if (v >= 79) ar_.WriteString(type->GetUniqueId());
      else ar_.WriteInt32(type->GetModuleId());
      if (v < 59) ar_.WriteWord(0);  // no container
    } else {
      ar_.WriteInt32(type->GetModuleId());
      ar_.WriteWord(0);  // the old graphic record: no window link
      rect({0, 0, 20, 20});
    }
    ar_.WriteCount(0);  // plugs
    ar_.WriteString("Old");
    ar_.WriteWord(0);  // not muted
    if (v > 36) rect({0, 0, 20, 20});
  }

  // The values of programs 0 … n - 1, by datatype, given as texts; a claimed count other than
  // -1 replaces the count that the reading follows.
  old_record& values(int32_t id, int32_t datatype, const std::vector<std::string>& texts, int32_t claimed = -1) {
    const auto count = static_cast<int32_t>(claimed < 0 ? texts.size() : claimed);
    if (v_ > 83) ar_.WriteInt32(id);
    if (v_ <= 18 || datatype == kDatatypeText) {
      if (v_ > 18) ar_.WriteInt32(static_cast<int32_t>(texts.size()));
      ar_.WriteCount(static_cast<uint32_t>(count));
      for (const std::string& t : texts) ar_.WriteString(t);
      return *this;
    }
    ar_.WriteInt32(count);
    for (const std::string& t : texts) {
      if (datatype == kDatatypeList) ar_.WriteInt32(std::stoi(t));
      else ar_.WriteDouble(std::stod(t));
    }
    return *this;
  }
  old_record& tail(const doc_rect& panel, const std::string& hint, bool self_drawing_words) {
    rect(panel);
    if (v_ > 60) ar_.WriteString(hint);
    if (self_drawing_words) {
      ar_.WriteInt32(11);
      ar_.WriteInt32(12);
    }
    return *this;
  }
  std::vector<uint8_t> take() { return file_.TakeData(); }

 private:
  void rect(const doc_rect& r) {
    for (int32_t v : {r.left, r.top, r.right, r.bottom}) ar_.WriteInt32(v);
  }

  CMemFile file_;
  CArchive ar_;
  int32_t v_;
};

class ControlRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    registry = module_database::acquire("/tmp/ravelcord.so");
  }
  void TearDown() override { module_database::release(); }

  const Module_Info* type(const char* name) const {
    const Module_Info* t = registry->find_by_name(name);
    EXPECT_NE(t, nullptr) << name;
    return t;
  }
  std::unique_ptr<CControl> make(const control_class& c) const {
    if (std::strcmp(c.class_name, "Ctl_SelfDrawing") == 0)
      return std::make_unique<Ctl_SelfDrawing>(type(c.type_name));
    return std::unique_ptr<CControl>(
        dynamic_cast<CControl*>(registry->create_doc_object_by_name(c.type_name).release()));
  }

  module_database* registry = nullptr;
};

TEST_F(ControlRecords, EveryTypeMakesItsClass) {
  for (const control_class& c : kClasses) {
    SCOPED_TRACE(c.class_name);
    std::unique_ptr<CControl> control = make(c);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->GetRuntimeClass()->m_lpszClassName, c.class_name);
    EXPECT_EQ(control->get_datatype(), c.datatype);
    EXPECT_EQ(control->GetSlotCount(), c.slots);
  }
  // "MIDI Monitor" is a console too.
  EXPECT_NE(dynamic_cast<Ctl_tty*>(registry->create_doc_object_by_name("MIDI Monitor").get()), nullptr);
}

TEST_F(ControlRecords, RecordsReadBackInTheCurrentVersion) {
  for (const control_class& c : kClasses) {
    SCOPED_TRACE(c.class_name);
    std::unique_ptr<CControl> control = make(c);
    control->SetValueText(0, c.stored);
    control->SetHint("a hint");
    control->SetParameterId(17);
    control->SetRect(kViewPanel, {3, 4, 50, 60});
    const std::vector<uint8_t> record = classlib::store_object(control.get());
    std::unique_ptr<CControl> read = read_as(record, kCurrent);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->GetRuntimeClass()->m_lpszClassName, c.class_name);
    EXPECT_EQ(read->GetModuleType(), control->GetModuleType());
    EXPECT_EQ(read->GetValueText(0), c.stored);
    // One value is stored outside a container with programs, and it fills every slot.
    EXPECT_EQ(read->GetValueText(c.slots - 1), c.stored);
    EXPECT_EQ(read->GetHint(), "a hint");
    EXPECT_EQ(read->GetParameterId(), 17);
    EXPECT_EQ(read->GetRect(kViewPanel), (doc_rect{3, 4, 50, 60}));
    // Every cut of the record is refused.
    for (size_t cut = 0; cut < record.size(); ++cut)
      ASSERT_EQ(read_as(std::vector<uint8_t>(record.begin(), record.begin() + static_cast<long>(cut)), kCurrent),
                nullptr)
          << cut;
  }
}

TEST_F(ControlRecords, OlderLayoutsReadAsTheirVersionWroteThem) {
  for (const control_class& c : kClasses) {
    for (int32_t v : {8, 18, 19, 36, 37, 45, 46, 52, 53, 58, 59, 60, 61, 78, 79, 83, 84, kCurrent}) {
      SCOPED_TRACE(std::string(c.class_name) + " version " + std::to_string(v));
      const bool extra_words = is_self_drawing(c) && v >= 46 && v <= 52;
      const std::vector<uint8_t> bytes = old_record(c.class_name, type(c.type_name), v)
                                             .values(21, c.datatype, {c.stored})
                                             .tail({1, 2, 3, 4}, "old hint", extra_words)
                                             .take();
      std::unique_ptr<CControl> read = read_as(bytes, v);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->GetModuleType(), type(c.type_name));
      EXPECT_EQ(read->GetValueText(0), c.stored);
      EXPECT_EQ(read->GetParameterId(), v > 83 ? 21 : 0);
      EXPECT_EQ(read->GetHint(), v > 60 ? "old hint" : "");
      EXPECT_EQ(read->GetRect(kViewPanel), (doc_rect{1, 2, 3, 4}));
      // The two words belong to the self-drawing records of 46 to 52 alone: a record that lacks
      // them, or has them where they do not belong, does not read.
      const std::vector<uint8_t> other = old_record(c.class_name, type(c.type_name), v)
                                             .values(21, c.datatype, {c.stored})
                                             .tail({1, 2, 3, 4}, "old hint", !extra_words)
                                             .take();
      EXPECT_EQ(read_as(other, v), nullptr);
    }
  }
}

TEST_F(ControlRecords, CountsBeyondTheDataAreRefused) {
  for (const control_class& c : kClasses) {
    for (int32_t v : {18, kCurrent}) {
      for (int32_t claimed : {3, 0x7FFE, 0x7FFFFFFF}) {
        // Texts are counted in a word-or-more count, which a negative int32 does not fit.
        if ((v <= 18 || c.datatype == kDatatypeText) && claimed > 0xFFFF) continue;
        SCOPED_TRACE(std::string(c.class_name) + " version " + std::to_string(v) + " count " +
                     std::to_string(claimed));
        const std::vector<uint8_t> bytes = old_record(c.class_name, type(c.type_name), v)
                                               .values(21, c.datatype, {c.stored, c.stored}, claimed)
                                               .tail({1, 2, 3, 4}, "", false)
                                               .take();
        EXPECT_EQ(read_as(bytes, v), nullptr);
      }
    }
  }
}

TEST_F(ControlRecords, AListIndexSurvivesReadingWhicheverModuleComesFirst) {
  for (bool list_first : {true, false}) {
    SCOPED_TRACE(list_first);
    CContainer holder{nullptr};
    auto add = [&](const char* name) {
      return static_cast<CUG*>(holder.AddChild(registry->create_doc_object_by_name(name)));
    };
    CUG* first = add(list_first ? "List Entry" : "Oscillator");
    CUG* second = add(list_first ? "Oscillator" : "List Entry");
    auto* choice = dynamic_cast<Ctl_Combo*>(list_first ? first : second);
    CUG* oscillator = list_first ? second : first;
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->get_list_spec(), "<none>");
    ASSERT_NE(holder.AddLine(choice->FindPlug("Choice"), oscillator->FindPlug("Waveform")), nullptr);
    EXPECT_EQ(choice->get_list_spec(), oscillator->FindPlug("Waveform")->get_list_spec());
    choice->SetValueInt(0, 4);
    std::unique_ptr<CContainer> read = read_as<CContainer>(classlib::store_object(&holder), kCurrent);
    ASSERT_NE(read, nullptr);
    Ctl_Combo* read_choice = nullptr;
    for (const auto& child : read->GetChildren())
      if (auto* c = dynamic_cast<Ctl_Combo*>(child.get())) read_choice = c;
    ASSERT_NE(read_choice, nullptr);
    EXPECT_EQ(read_choice->GetValueInt(0), 4);
    EXPECT_NE(read_choice->get_list_spec(), "<none>");
  }
}

}  // namespace

}  // namespace control_records_test
