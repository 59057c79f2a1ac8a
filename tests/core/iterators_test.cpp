/*
 * Checks a family of iterators that share one protocol: First, then IsDone, CurrentItem and Next
 * until done. One kind expands a text into numbered entries, others walk parameters held singly,
 * in lists, in slots or in joined pairs, and the last follows a chain of unit clones. The two walk
 * helpers run the protocol and gather what they meet, so most tests just compare the gathered
 * vector with the expected one.
 */
#include "core/iterators.h"

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ug_base.h"
#include "tests/support/test_parameter.h"

namespace iterators_test {

namespace {

using Entries = std::vector<std::pair<int32_t, std::string>>;

// The limit cuts off a walk that fails to end, so such a fault shows as a wrong result instead of
// a hang.
Entries walk(GenericIterator<enum_entry>& it, std::size_t limit = 1000) {
  Entries result;
  for (it.First(); !it.IsDone() && result.size() < limit; it.Next())
    result.emplace_back(it.CurrentItem()->value, it.CurrentItem()->text);
  return result;
}

std::vector<generic_parameter*> walk(ParameterIterator& it) {
  std::vector<generic_parameter*> result;
  for (it.First(); !it.IsDone(); it.Next()) result.push_back(it.CurrentItem());
  return result;
}

TEST(EnumList, ItemsWithValuesAndTrimmedTexts) {
  struct Case {
    const char* spec;
    Entries expected;
  };
  // An item without a number takes the previous value plus one, starting from 0: "a=10,b,c=3,d"
  // gives 10, 11, 3, 4. An empty item between commas still uses up a number, and "=5" has no text
  // before its sign, so it stays whole as a text.
  const Case cases[] = {
      {"On=1,Off=0", {{1, "On"}, {0, "Off"}}},
      {"Sine, Saw ,Square", {{0, "Sine"}, {1, "Saw"}, {2, "Square"}}},
      {"a=10,b,c=3,d", {{10, "a"}, {11, "b"}, {3, "c"}, {4, "d"}}},
      {"=5,b", {{0, "=5"}, {1, "b"}}},
      {"a,b,", {{0, "a"}, {1, "b"}}},  // nothing after the last comma: the walk ends
      {"a,,b", {{0, "a"}, {1, ""}, {2, "b"}}},
      {"", {}},
      {"x,stop=-999999,y", {{0, "x"}}},  // that value ends the walk
  };
  for (const Case& c : cases) {
    it_enum_list it(c.spec);
    EXPECT_EQ(walk(it), c.expected) << c.spec;
  }
}

// Text and value differ by one here: "All" is -1, so "1" gets 0 and "16" gets 15.
TEST(EnumList, ItemsCountOnFromAnExplicitValue) {
  it_enum_list it("All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
  const Entries entries = walk(it);
  ASSERT_EQ(entries.size(), 17u);
  EXPECT_EQ(entries[0], (std::pair<int32_t, std::string>{-1, "All"}));
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(entries[i], (std::pair<int32_t, std::string>{i - 1, std::to_string(i)}));
}

TEST(EnumList, RangeGivesEveryNumber) {
  it_enum_list range("range 0,7");
  Entries expected;
  for (int i = 0; i <= 7; ++i) expected.emplace_back(i, std::to_string(i));
  EXPECT_EQ(walk(range), expected);

  // Both bounds belong to the range, but a first bound above the second gives nothing; it doesn't
  // count down.
  it_enum_list reversed("range 5,2");
  EXPECT_EQ(walk(reversed), Entries{});

  it_enum_list negative("range -2,-1");
  EXPECT_EQ(walk(negative), (Entries{{-2, "-2"}, {-1, "-1"}}));

  // The last representable value still ends the walk instead of wrapping around.
  it_enum_list top("range 2147483646,2147483647");
  // Stepping past 2147483647 would overflow a 32-bit value. If the walk went on, the limit of 5
  // would stop it with too many entries.
  EXPECT_EQ(walk(top, 5), (Entries{{2147483646, "2147483646"}, {2147483647, "2147483647"}}));
}

TEST(EnumList, FirstRestartsTheWalk) {
  it_enum_list it("a,b");
  EXPECT_EQ(walk(it), (Entries{{0, "a"}, {1, "b"}}));
  EXPECT_EQ(walk(it), (Entries{{0, "a"}, {1, "b"}}));
  // A finished walk still has a current item, a marker with the value -999999. This is why a
  // listed item with that value ends the walk early.
  EXPECT_EQ(it.CurrentItem()->value, -999999);
  EXPECT_EQ(it.CurrentItem()->text, "DONE");
}

class ParameterIterators : public ::testing::Test {
 protected:
  // Results are compared by address, so the parameters live in the fixture and outlast every
  // iterator of a test.
  TestParameter p1{"p1", kDatatypeFloat}, p2{"p2", kDatatypeFloat}, p3{"p3", kDatatypeFloat};
};

TEST_F(ParameterIterators, SingleAndEmpty) {
  SingleIterator single(&p1);
  EXPECT_EQ(walk(single), (std::vector<generic_parameter*>{&p1}));
  // Past the end the parameter iterators give null, unlike the enum list with its marker item.
  EXPECT_EQ(single.CurrentItem(), nullptr);

  EmptyIterator empty;
  EXPECT_TRUE(walk(empty).empty());
  EXPECT_EQ(empty.CurrentItem(), nullptr);
}

TEST_F(ParameterIterators, ListWalksHeadToTail) {
  std::vector<generic_parameter*> list{&p2, &p1, &p3};
  it_parameter_list it(list);
  EXPECT_EQ(walk(it), list);
  std::vector<generic_parameter*> none;
  it_parameter_list empty(none);
  EXPECT_TRUE(walk(empty).empty());
}

// Null slots are skipped at the front, in the middle and at the end. With nothing but nulls, First
// itself must already reach the end.
TEST_F(ParameterIterators, VstPassesOverEmptySlots) {
  struct Case {
    std::vector<generic_parameter*> slots;
    std::vector<generic_parameter*> expected;
  };
  const Case cases[] = {
      {{nullptr, &p1, &p2, nullptr}, {&p1, &p2}},
      {{&p1, nullptr, nullptr, &p3}, {&p1, &p3}},
      {{nullptr, nullptr}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    it_parameter_vst it(c.slots);
    EXPECT_EQ(walk(it), c.expected);
  }
}

TEST_F(ParameterIterators, DualWalksFirstThenSecond) {
  auto single = [](generic_parameter* p) { return std::make_unique<SingleIterator>(p); };
  auto empty = [] { return std::make_unique<EmptyIterator>(); };
  std::vector<generic_parameter*> list{&p1, &p2};

  DualIterator both(std::make_unique<it_parameter_list>(list), single(&p3));
  EXPECT_EQ(walk(both), (std::vector<generic_parameter*>{&p1, &p2, &p3}));

  DualIterator empty_first(empty(), single(&p3));
  // With an empty first half, First has to move on to the second half at once, or CurrentItem
  // would be null here.
  empty_first.First();
  EXPECT_EQ(empty_first.CurrentItem(), &p3);
  EXPECT_EQ(walk(empty_first), (std::vector<generic_parameter*>{&p3}));

  DualIterator empty_second(single(&p1), empty());
  EXPECT_EQ(walk(empty_second), (std::vector<generic_parameter*>{&p1}));

  DualIterator both_empty(empty(), empty());
  EXPECT_TRUE(walk(both_empty).empty());

  // A null half counts as an empty one.
  DualIterator missing(nullptr, nullptr);
  EXPECT_TRUE(walk(missing).empty());

  // Nested pairs, as a container inside a container's walk.
  DualIterator nested(std::make_unique<DualIterator>(single(&p1), empty()),
                      std::make_unique<DualIterator>(empty(), single(&p2)));
  // Between p1 and p2 lie two empty halves, one ending the first pair and one opening the second;
  // a single Next has to cross both.
  EXPECT_EQ(walk(nested), (std::vector<generic_parameter*>{&p1, &p2}));
}

// A bare unit, only to stand in a clone chain.
class ChainUnit : public ug_base {
 public:
  ug_base* new_instance() override { return new ChainUnit; }
};

TEST(UnitClones, WalkTheTwinThenItsVoiceClones) {
  ChainUnit twin, voice1, voice2;
  twin.next_clone = &voice1;
  voice1.next_clone = &voice2;
  it_ug_clones units(&twin);
  std::vector<ug_base*> walked;
  for (units.First(); !units.IsDone(); units.Next()) walked.push_back(units.CurrentItem());
  EXPECT_EQ(walked, (std::vector<ug_base*>{&twin, &voice1, &voice2}));

  it_ug_clones no_twin(nullptr);
  no_twin.First();
  EXPECT_TRUE(no_twin.IsDone());
  // voice2 is destroyed first when the test returns, so the links are cleared to leave no unit
  // pointing at a dead one.
  voice1.next_clone = nullptr;  // the chain ends where the engine left it
  twin.next_clone = nullptr;
}

}  // namespace

}  // namespace iterators_test
