// Records that read well one by one but do not fit together are refused as damaged: a module's
// plugs that its type's rows do not make (the DSP twin finds its plugs by position), and a plug
// held where a module's child would be (freed there, the links already read to it would dangle).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/container.h"
#include "tests/core/doc_model_fixture.h"

namespace damaged_records_test {

using namespace doc_test;

namespace {

// The fake registry with a type whose auto-duplicating row has a fixed row after it, as the
// container's boundary row has its parameters after it.
class MixerRegistry : public FakeRegistry {
 public:
  MixerRegistry() {
    types_.push_back(
        std::make_unique<FakeType>("Mixer", static_cast<int32_t>(types_.size()), 0,
                                   std::vector<Row>{{"In", DR_IN, DT_FSAMPLE},
                                                    {"Spare", DR_IN, DT_FSAMPLE, "", "", kSpareFlags},
                                                    {"Level", DR_PARAMETER, DT_ENUM, "0", "range 0,9"}}));
    // Template rows that do not duplicate themselves: the module keeps as many of each as it
    // counts (a hosted plug-in's inputs and outputs).
    types_.push_back(std::make_unique<FakeType>("Host", static_cast<int32_t>(types_.size()), 0,
                                                std::vector<Row>{{"MIDI In", DR_IN, DT_MIDI},
                                                                 {"Signal in", DR_IN, DT_FSAMPLE, "0", "", 0x40},
                                                                 {"Signal Out", DR_OUT, DT_FSAMPLE, "", "", 0x40},
                                                                 {"Fix", DR_PARAMETER, DT_BOOL, "0"}}));
  }
};

struct PlugRecord {
  PlugRecord(uint16_t at, bool io = false) : index(at), boundary(io) {}
  uint16_t index;
  bool boundary;  // a CPlugIO2 record
};

struct PlugListCase {
  const char* what;
  const char* type_name;
  std::vector<PlugRecord> plugs;
  bool matches;
};

class DamagedRecords : public DocModel {
 protected:
  void SetUp() override {
    DocModel::SetUp();
    classlib::register_class(CContainer::classInfo);
    set_module_type_lookup(&mixers);
  }
  // A module record of the type holding these plugs, in this order.
  std::unique_ptr<CUG> read_module(const std::string& type_name, const std::vector<PlugRecord>& plugs) {
    Bytes b;
    b.new_object("CUG").text(mixers.type(type_name)->GetUniqueId()).word(static_cast<uint16_t>(plugs.size()));
    // Load indexes: 1 and 2 are the module's class and object.
    uint16_t next_index = 3, plain_class = 0, boundary_class = 0;
    for (const PlugRecord& plug : plugs) {
      uint16_t& known = plug.boundary ? boundary_class : plain_class;
      if (known) {
        b.known_class_object(known);
      } else {
        plug.boundary ? b.new_object("CPlugIO2", 1) : b.new_object("CPlug2", 2);
        known = next_index++;
      }
      ++next_index;
      b.word(plug.index).text("").word(0);
      if (plug.boundary) b.text("").word(DR_OUT).null();  // name, link direction, no partner
    }
    b.text("m").word(0).rect(0, 0, 20, 20);
    return read_as<CUG>(b.take(), 93);
  }

  MixerRegistry mixers;
};

}  // namespace

TEST_F(DamagedRecords, PlugListsMatchTheRowsOnlyAsTheEditorMakesThem) {
  const std::vector<PlugListCase> cases = {
      {"one plug per row", "Mixer", {0, 1, 2}, true},
      {"more plugs of the auto-duplicating row", "Mixer", {0, 1, 1, 1, 2}, true},
      {"a trailing auto-duplicating row", "Switch (Many->1)", {0, 1, 2, 2}, true},
      {"a type without rows is not judged", "Line", {7, 0, 7}, true},
      {"an index beyond the rows", "Mixer", {0, 1, 2, 3}, false},
      {"a fixed row twice and another not at all", "Mixer", {0, 0, 1}, false},
      {"a fixed row twice", "Mixer", {0, 0, 1, 2}, false},
      {"an auto-duplicating row without a plug", "Mixer", {0, 2}, false},
      {"a last row without a plug", "Switch (Many->1)", {0, 1}, false},
      {"rows out of order", "Mixer", {1, 0, 2}, false},
      {"a duplicate after the next row", "Mixer", {0, 1, 2, 1}, false},
      {"no plugs at all", "Mixer", {}, false},
      {"boundary plugs on a boundary row", "IO Mod", {{0, true}, {0, true}}, true},
      {"a plain plug on a boundary row", "IO Mod", {{0, true}, {0}}, false},
      {"a boundary plug on another row", "Mixer", {{0, true}, {1}, {2}}, false},
      {"counted rows with several plugs", "Host", {0, 1, 1, 2, 2, 2, 3}, true},
      {"counted rows without a plug", "Host", {0, 3}, true},
      {"a counted row between plugs of the other", "Host", {0, 1, 2, 1, 3}, false},
      {"a fixed row missing beside counted rows", "Host", {1, 2, 3}, false},
      {"a fixed row twice beside counted rows", "Host", {0, 1, 3, 3}, false},
  };
  for (const PlugListCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CUG> module = read_module(c.type_name, c.plugs);
    ASSERT_TRUE(module);
    ASSERT_EQ(module->GetPlugs().size(), c.plugs.size());
    EXPECT_EQ(module->PlugsMatchRows(), c.matches);
  }
}

TEST_F(DamagedRecords, PlugHeldAsAContainerChildIsRefused) {
  // Load indexes: container class 1 and object 2, module class 3 and object 4, boundary plug
  // class 5, the module's plug 6 and its partner 7, read as a link inside the plug's record.
  Bytes b;
  b.new_object("CContainer", 93).text("").word(0).text("root").word(0).rect(0, 0, 1, 1);
  b.i32(2);
  b.new_object("CUG").text("").word(1);
  b.new_object("CPlugIO2", 1).word(0).text("").word(0).text("").word(DR_OUT);
  b.known_class_object(5).word(0).text("").word(0).text("").word(DR_IN).ref(6);
  b.text("m").word(0).rect(0, 0, 20, 20);
  b.ref(7);  // the partner, claimed as the container's second child
  b.rect(0, 0, 1, 1).rect(0, 0, 1, 1).i32(0).i32(0).i32(0).i32(0).i32(0).text("default").word(0).i32(0);
  EXPECT_FALSE(read_as<CContainer>(b.take(), 93));
}

}  // namespace damaged_records_test
