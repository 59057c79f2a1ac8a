// The per-program values and texts a control twin gets from its document side.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/ug_control.h"

namespace control_values_test {

namespace {

TEST(ControlProgramTexts, HandTextsOverPerProgramAndCutThemToTheCapacity) {
  control_program_values values;
  std::string out = "kept";
  EXPECT_FALSE(values.get_text(0, out));  // no slots yet: the twin keeps its text
  EXPECT_EQ(out, "kept");

  values.make_text_slots();
  values.set_used(3);
  values.set_text(0, "zero");
  values.set_text(2, "two");
  values.set_text(control_program_values::kSlots, "ignored");
  values.set_current(2);
  ASSERT_TRUE(values.get_text(-1, out));
  EXPECT_EQ(out, "two");
  ASSERT_TRUE(values.get_text(0, out));
  EXPECT_EQ(out, "zero");

  const std::string long_text(control_program_values::kTextCapacity + 10, 'x');
  values.set_text(1, long_text);
  ASSERT_TRUE(values.get_text(1, out));
  EXPECT_EQ(out, long_text.substr(0, control_program_values::kTextCapacity));
}

// One thread renders while another rewrites the text: every read is one whole text, never a mix.
TEST(ControlProgramTexts, ReadsNeverSeeAHalfWrittenText) {
  control_program_values values;
  values.make_text_slots();
  values.set_used(1);
  const std::string a(600, 'a'), b(300, 'b');
  values.set_text(0, a);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      values.set_text(0, i % 2 ? a : b);
      std::this_thread::yield();
    }
    done = true;
  });
  std::string out;
  out.reserve(control_program_values::kTextCapacity);
  int whole = 0;
  for (bool last = false; !last;) {
    last = done.load();  // one more read once the writer has finished: that one always succeeds
    if (!values.get_text(0, out)) continue;
    ASSERT_TRUE(out == a || out == b) << out.size();
    ++whole;
  }
  writer.join();
  EXPECT_GT(whole, 0);
}

}  // namespace

}  // namespace control_values_test
