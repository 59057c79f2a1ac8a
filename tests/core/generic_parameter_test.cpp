/*
 * These tests describe how a parameter turns its text value into a normalized float and back, what
 * it displays and what it notifies, and how gp_array holds a set of values for one parameter. The
 * datatype decides nearly everything: which conversions work, which storage vector is filled, and
 * whether apply, randomize and breed do anything. TestParameter keeps the text and counts the
 * writes, so a call that must do nothing can be told from one that writes the same value. The
 * arrays write back to their owner through its text.
 */
#include "core/generic_parameter.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_parameter.h"

namespace generic_parameter_test {

namespace {

TEST(GenericParameter, NormalizedValueByDatatype) {
  struct Case {
    int datatype;
    const char* spec;
    const char* text;
    float expected;
  };
  // A list value is scaled as (value - min) / (max - min): with "All=-1,1,2,3" the range is -1 to
  // 2, so 0 gives 1/3. Equal limits give 0 instead of a division by zero. Doubles are divided by
  // 10 and not clamped at 0, so -10 gives -1. A bool is on only for the exact text "1".
  const Case cases[] = {
      {kDatatypeList, "Off,On", "1", 1.0f},
      {kDatatypeList, "Off,On", "0", 0.0f},
      {kDatatypeList, "range 0,127", "64", 64.0f / 127.0f},
      {kDatatypeList, "All=-1,1,2,3", "0", 1.0f / 3.0f},
      {kDatatypeList, "range 5,5", "5", 0.0f},  // min = max
      {kDatatypeList, "Only", "0", 0.0f},
      {kDatatypeDouble, "", "2.5", 0.25f},
      {kDatatypeDouble, "", "-10", -1.0f},
      {kDatatypeBool, "", "1", 1.0f},
      {kDatatypeBool, "", "1.0", 0.0f},
      {kDatatypeBool, "", "true", 0.0f},
      {kDatatypeText, "", "0.5", 0.0f},
      {kDatatypeFloat, "", "0.5", 0.0f},
      {kDatatypeNormalized, "", "0.5", 0.0f},
  };
  for (const Case& c : cases) {
    TestParameter p("p", c.datatype, c.spec, c.text);
    EXPECT_FLOAT_EQ(p.get_normalized(), c.expected) << c.datatype << " " << c.spec << " " << c.text;
  }
}

TEST(GenericParameter, SetNormalizedWritesTheNearestValue) {
  struct Case {
    int datatype;
    const char* spec;
    float normalized;
    const char* written;  // null: nothing written
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Lists round to the nearest value: 0.5 * 127 = 63.5 becomes 64. Results are not held to the
  // list's own range, only to that of a 32-bit integer. A bool needs more than 0.5 to be on. NaN
  // writes nothing, and neither do doubles, although their normalized value can be read.
  const Case cases[] = {
      {kDatatypeList, "Off,On", 0.4f, "0"},
      {kDatatypeList, "Off,On", 0.6f, "1"},
      {kDatatypeList, "range 0,127", 0.5f, "64"},
      {kDatatypeList, "range 0,127", 1.0f, "127"},
      {kDatatypeList, "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 0.0f, "-1"},
      {kDatatypeList, "range 0,127", 1e30f, "2147483647"},  // saturates instead of overflowing
      {kDatatypeList, "range 0,127", -1e30f, "-2147483648"},
      {kDatatypeList, "range 0,127", nan, nullptr},
      {kDatatypeBool, "", 0.5f, "0"},
      {kDatatypeBool, "", 0.51f, "1"},
      {kDatatypeDouble, "", 0.5f, nullptr},
      {kDatatypeText, "", 0.5f, nullptr},
  };
  for (const Case& c : cases) {
    TestParameter p("p", c.datatype, c.spec, "unchanged");
    p.set_normalized(c.normalized);
    EXPECT_EQ(p.get_text(), c.written ? c.written : "unchanged") << c.spec << " " << c.normalized;
    // Counting the writes also catches a value that is written more than once.
    EXPECT_EQ(p.writes, c.written ? 1 : 0);
  }
}

TEST(GenericParameter, DisplayTextByDatatype) {
  struct Case {
    int datatype;
    const char* spec;
    const char* text;
    const char* display;
  };
  // The blank after a comma stays part of the label, hence " Saw". A value with no entry shows an
  // empty text, and a range shows the number itself. A bool shows "false" for texts other than
  // "1", and a double shows its text as stored.
  const Case cases[] = {
      {kDatatypeList, "Off,On", "1", "On"}, {kDatatypeList, "Sine=0, Saw=1", "1", " Saw"},
      {kDatatypeList, "Off,On", "5", ""},   {kDatatypeList, "range 0,127", "42", "42"},
      {kDatatypeBool, "", "1", "true"},     {kDatatypeBool, "", "0", "false"},
      {kDatatypeBool, "", "yes", "false"},  {kDatatypeText, "", "Hello", "Hello"},
      {kDatatypeDouble, "", "2.5", "2.5"},
  };
  for (const Case& c : cases) {
    TestParameter p("p", c.datatype, c.spec, c.text);
    EXPECT_EQ(p.get_display_text(), c.display) << c.spec << " " << c.text;
  }
}

TEST(GenericParameter, MinAndMaxComeFromTheListSpec) {
  // An entry without a number takes the one after its predecessor. "All" is -1, so the labels "1",
  // "2" and "3" stand for 0, 1 and 2, and the maximum is 2, not 3.
  TestParameter items("p", kDatatypeList, "All=-1,1,2,3");
  EXPECT_EQ(items.get_min(), -1);
  EXPECT_EQ(items.get_max(), 2);
  TestParameter range("p", kDatatypeList, "range 0,16383");
  EXPECT_EQ(range.get_min(), 0);
  EXPECT_EQ(range.get_max(), 16383);
}

class CodeRecorder : public Notifiable {
 public:
  void OnNotify(Notifier* source, int code, intptr_t data) override { calls.emplace_back(code, data); }
  std::vector<std::pair<int, intptr_t>> calls;
};

TEST(GenericParameter, NotifiesChangesAndItsDeparture) {
  // The watcher is declared outside the block so that it outlives the parameter, whose destruction
  // sends the last notification.
  CodeRecorder watcher;
  {
    TestParameter p("p", kDatatypeFloat);
    p.AddWatcher(&watcher);
    p.notify_value_changed();
    p.notify_value_changed_quiet();
    p.notify_list_changed();
    p.notify_enable_changed();
  }
  // Both value changes send code 31 and differ in the data, which is 1 for the quiet one. Codes 37
  // and 38 stand for the list and enable changes, and 8 arrives when the parameter is destroyed.
  EXPECT_EQ(watcher.calls, (std::vector<std::pair<int, intptr_t>>{{31, 0}, {31, 1}, {37, 0}, {38, 0}, {8, 0}}));
}

TEST(GeneArray, StorageFollowsTheDatatype) {
  struct Case {
    int datatype;
    std::size_t int16s, texts, doubles, bytes, int32s;
  };
  // At most one vector gets elements. MIDI, float and normalized values have no storage at all,
  // yet count() still reports 3, so it must not be used as the bound for a vector without regard
  // to the datatype.
  const Case cases[] = {
      {kDatatypeList, 3, 0, 0, 0, 0},   {kDatatypeText, 0, 3, 0, 0, 0},       {kDatatypeMidi, 0, 0, 0, 0, 0},
      {kDatatypeDouble, 0, 0, 3, 0, 0}, {kDatatypeBool, 0, 0, 0, 3, 0},       {kDatatypeAudio, 0, 0, 0, 0, 3},
      {kDatatypeFloat, 0, 0, 0, 0, 0},  {kDatatypeNormalized, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TestParameter p("p", c.datatype);
    std::unique_ptr<gp_array> genes = p.create_array(3);
    EXPECT_EQ(genes->owner(), &p);
    EXPECT_EQ(genes->count(), 3);
    EXPECT_EQ(genes->datatype(), c.datatype);
    EXPECT_EQ(genes->int16_values().size(), c.int16s) << c.datatype;
    EXPECT_EQ(genes->text_values().size(), c.texts) << c.datatype;
    EXPECT_EQ(genes->double_values().size(), c.doubles) << c.datatype;
    EXPECT_EQ(genes->byte_values().size(), c.bytes) << c.datatype;
    EXPECT_EQ(genes->int32_values().size(), c.int32s) << c.datatype;
  }
  // A negative count becomes 0, and the array can be created without an owner.
  gp_array negative(nullptr, -4, kDatatypeList);
  EXPECT_EQ(negative.count(), 0);
  EXPECT_TRUE(negative.int16_values().empty());
}

TEST(GeneArray, ApplyWritesTheElementAsText) {
  TestParameter real("p", kDatatypeDouble);
  gp_array doubles(&real, 2, kDatatypeDouble);
  doubles.double_values()[1] = 2.5;
  doubles.apply(1);
  // Doubles are written with six decimals, which is why 2.5 does not come back as "2.5".
  EXPECT_EQ(real.get_text(), "2.500000");

  TestParameter list("p", kDatatypeList, "range -10,10");
  gp_array ints(&list, 1, kDatatypeList);
  ints.int16_values()[0] = -3;
  ints.apply(0);
  EXPECT_EQ(list.get_text(), "-3");

  TestParameter flag("p", kDatatypeBool);
  gp_array bytes(&flag, 1, kDatatypeBool);
  bytes.byte_values()[0] = 1;
  bytes.apply(0);
  // Bytes are stored for a bool but apply does not write them to the parameter.
  EXPECT_EQ(flag.writes, 0);

  // The array has one element, so 0 is the only valid index. Both calls are ignored, which leaves
  // the single write made above.
  ints.apply(1);  // beyond the array
  ints.apply(-1);
  EXPECT_EQ(list.writes, 1);
}

TEST(GeneArray, RandomizeFillsWithinTheRange) {
  TestParameter list("p", kDatatypeList, "range 10,20");
  std::unique_ptr<gp_array> ints = list.create_array(200);
  ints->randomize();
  // The range test alone would accept a constant fill. With 200 draws from 11 values, getting the
  // same one throughout is practically impossible.
  bool varied = false;
  for (int16_t gene : ints->int16_values()) {
    EXPECT_GE(gene, 10);
    EXPECT_LE(gene, 20);
    varied |= gene != ints->int16_values()[0];
  }
  EXPECT_TRUE(varied);

  // A range of one value, and a negative one, must still work when its width is zero.
  TestParameter fixed("p", kDatatypeList, "range -7,-7");
  std::unique_ptr<gp_array> same = fixed.create_array(20);
  same->randomize();
  for (int16_t gene : same->int16_values()) EXPECT_EQ(gene, -7);

  TestParameter real("p", kDatatypeDouble);
  std::unique_ptr<gp_array> doubles = real.create_array(200);
  doubles->randomize();
  for (double gene : doubles->double_values()) {
    EXPECT_GE(gene, 0.0);
    EXPECT_LE(gene, 10.0);
  }

  TestParameter flag("p", kDatatypeBool);
  std::unique_ptr<gp_array> bytes = flag.create_array(4);
  // The 9 is no value a bool would be given, so it shows that randomize leaves byte storage
  // untouched.
  bytes->byte_values()[2] = 9;
  bytes->randomize();
  EXPECT_EQ(bytes->byte_values()[2], 9);
}

TEST(GeneArray, BreedTakesAParentAndRarelyMutatesWithinTheRange) {
  TestParameter list("p", kDatatypeList, "range 0,100");
  gp_array ints(&list, 3, kDatatypeList);
  ints.int16_values()[0] = 30;
  ints.int16_values()[1] = 40;
  int from_a = 0, from_b = 0, mutated = 0;
  for (int i = 0; i < 100000; ++i) {
    // The first index is the child's slot and the other two are the parents. A mutation that
    // happens to land on 30 or 40 is counted as that parent, which hardly changes the totals.
    ints.breed(2, 0, 1);
    const int16_t child = ints.int16_values()[2];
    ASSERT_GE(child, 0);
    ASSERT_LE(child, 100);
    if (child == 30) ++from_a;
    else if (child == 40) ++from_b;
    else ++mutated;
  }
  // About 50000 breeds should follow each parent, and about 100000 / 4096 = 24 should mutate. The
  // bounds are wide so that chance alone practically never fails the test.
  EXPECT_GT(from_a, 40000);
  EXPECT_GT(from_b, 40000);
  EXPECT_GT(mutated, 0);  // about one breed in 4096
  EXPECT_LT(mutated, 100);

  TestParameter real("p", kDatatypeDouble);
  gp_array doubles(&real, 3, kDatatypeDouble);
  doubles.double_values()[0] = 1.0;
  doubles.double_values()[1] = 5.0;
  for (int i = 0; i < 1000; ++i) {
    doubles.breed(2, 0, 1);
    const double child = doubles.double_values()[2];
    // The parents are 1 and 5, so the midpoint 3 tells which one the child came from. A child may
    // drift from its parent by up to 0.0025, and the extra 1e-12 allows for rounding.
    const double parent = child < 3.0 ? 1.0 : 5.0;
    ASSERT_LE(std::fabs(child - parent), 0.0025 + 1e-12);
  }

  // 77 belongs to neither parent, so any write to the child would show. Valid indices are 0 to 2,
  // and one bad index among the three is enough for breed to do nothing.
  ints.int16_values()[2] = 77;
  ints.breed(2, 0, 3);  // a parent beyond the array
  ints.breed(-1, 0, 1);
  EXPECT_EQ(ints.int16_values()[2], 77);
}

}  // namespace

}  // namespace generic_parameter_test
