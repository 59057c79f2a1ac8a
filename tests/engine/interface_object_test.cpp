/*
 * Checks how the description of a plug becomes usable data, without starting an engine. Rows are
 * built by chained calls that yield an InterfaceObject, whose getters are then read back; the
 * range cases send their list texts through the same builder. The last test takes one sVariable
 * through allocate, parse, a read through GetVariable and free_storage for one datatype after
 * another. The cast at each read must match the datatype last allocated, since the pointer itself
 * carries no type.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/interface_object.h"
#include "engine/sample_block.h"

namespace interface_object_test {

namespace {

InterfaceObject RangeRow(const std::string& list_text) {
  return plug_row("Level").in().number().value("0").list(list_text);
}

// A text that does not give exactly four numbers yields the whole fallback 100, 0, 10, 0, not a
// mix of parsed and default values. Fractions are cut, so "2.5,1,2,3" reads as 2, 1, 2, 3.
TEST(InterfaceObject, RangeReadsFourIntegersOrFallsBack) {
  using R = std::array<double, 4>;
  struct Case {
    const char* text;
    R range;
  };
  const Case cases[] = {
      {"100, 0, 5, -5", {100, 0, 5, -5}}, {"10,0,10,0", {10, 0, 10, 0}}, {"-100, 0, 0, -10", {-100, 0, 0, -10}},
      {"2.5,1,2,3", {2, 1, 2, 3}},        {"1,2,3", {100, 0, 10, 0}},    {"1,2,3,4,5", {100, 0, 10, 0}},
      {"range 1,200", {100, 0, 10, 0}},   {"", {100, 0, 10, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(RangeRow(c.text).GetRange(), c.range) << c.text;
}

TEST(PlugRow, SetsEachPartItNamesAndLeavesTheRestEmpty) {
  float level = 0;
  float* buffer = nullptr;
  const InterfaceObject row = plug_row("Level")
                                  .parameter()
                                  .number(&level)
                                  .value("5")
                                  .list("range 0,10")
                                  .flags(IO_POLYPHONIC_INPUT)
                                  .help("help");
  // Reading from a copy shows that texts, flags and pointers survive copying a row.
  InterfaceObject copy = row;
  EXPECT_EQ(copy.GetName(), "Level");
  EXPECT_EQ(copy.GetDirection(), DR_PARAMETER);
  EXPECT_EQ(copy.GetDatatype(), DT_FLOAT);
  EXPECT_EQ(copy.GetDefault(), "5");
  EXPECT_EQ(copy.GetListText(), "range 0,10");
  EXPECT_EQ(copy.GetComment(), "help");
  EXPECT_EQ(copy.GetVariable(), &level);
  EXPECT_EQ(copy.GetBufferMember(), nullptr);
  EXPECT_TRUE(copy.IsPolyphonyInput());

  const InterfaceObject bare = plug_row("Out").out().audio(&buffer);
  EXPECT_EQ(bare.GetDirection(), DR_OUT);
  EXPECT_EQ(bare.GetDatatype(), DT_FSAMPLE);
  EXPECT_EQ(bare.GetBufferMember(), &buffer);
  EXPECT_EQ(bare.GetVariable(), nullptr);
  EXPECT_EQ(bare.GetDefault(), "");
  EXPECT_EQ(bare.GetListText(), "");
  EXPECT_EQ(bare.GetComment(), "");
  EXPECT_EQ(bare.GetFlags(), 0);
}

// The two calls fill separate fields, so neither may reset what the other has set, whichever comes
// first.
TEST(PlugRow, AudioStorageAndBufferAreKeptInEitherOrder) {
  USampBlock block;
  float* buffer = nullptr;
  const InterfaceObject first = plug_row("Out").out().storage(&block).audio(&buffer);
  const InterfaceObject second = plug_row("Out").out().audio(&buffer).storage(&block);
  for (const InterfaceObject* row : {&first, &second}) {
    EXPECT_EQ(row->GetVariable(), &block);
    EXPECT_EQ(row->GetBufferMember(), &buffer);
    EXPECT_EQ(row->GetDatatype(), DT_FSAMPLE);
  }
}

TEST(SVariable, ParsesTypedTextByDatatype) {
  sVariable v;
  v.allocate(DT_FSAMPLE);
  // Audio text is scaled by a tenth: "5" becomes 0.5. Checking the first and last samples shows
  // that the value reaches both ends of the block.
  v.parse("5");
  auto* block = static_cast<USampBlock*>(v.GetVariable());
  EXPECT_FLOAT_EQ(block->GetValue(0), 0.5f);
  EXPECT_FLOAT_EQ(block->GetValue(kEngineBlockSize - 1), 0.5f);
  v.free_storage();

  v.allocate(DT_FLOAT);
  v.parse("abc");
  EXPECT_EQ(*static_cast<float*>(v.GetVariable()), 0.0f);
  v.parse("1.25");
  EXPECT_EQ(*static_cast<float*>(v.GetVariable()), 1.25f);
  v.free_storage();

  v.allocate(DT_BOOL);
  // -1 must be stored as 1; cutting it to a byte would leave 255.
  v.parse("-1");
  EXPECT_EQ(*static_cast<uint8_t*>(v.GetVariable()), 1);
  v.parse("0");
  EXPECT_EQ(*static_cast<uint8_t*>(v.GetVariable()), 0);
  v.free_storage();

  v.allocate(DT_ENUM);
  v.parse("-3");
  EXPECT_EQ(*static_cast<int16_t*>(v.GetVariable()), -3);
  v.free_storage();

  v.allocate(DT_TEXT);
  v.parse("hello");
  EXPECT_EQ(*static_cast<std::string*>(v.GetVariable()), "hello");
  v.free_storage();

  v.allocate(DT_MIDI);
  EXPECT_EQ(v.GetVariable(), nullptr);
  v.parse("1");  // nothing to write into
}

}  // namespace

}  // namespace interface_object_test
