#include "modules/sound/soundfont_handover.h"

#include <gtest/gtest.h>

namespace soundfont_handover_test {

namespace {

// A bank the document side let go of while render played it: render's last release retires it,
// and only the GUI's collection deletes it (the sanitizer builds check the deletes).
TEST(SoundfontHandover, RenderRetiresTheBanksItLetsGoAndTheGuiDeletesThem) {
  soundfont_handover h;
  auto* first = new SoundFontBank;
  h.offer(first);
  EXPECT_EQ(first->GetRefCount(), 1);
  ASSERT_TRUE(h.take_offer());
  EXPECT_FALSE(h.take_offer());
  EXPECT_EQ(h.current(), first);
  SoundFontBank* held = nullptr;
  h.sync(held);
  EXPECT_EQ(held, first);
  EXPECT_EQ(first->GetRefCount(), 2);

  auto* second = new SoundFontBank;
  h.offer(second);
  ASSERT_TRUE(h.take_offer());
  EXPECT_EQ(first->GetRefCount(), 1);
  h.sync(held);  // the instance's release brings the first bank to 0: retired, not deleted
  EXPECT_EQ(held, second);
  EXPECT_EQ(first->GetRefCount(), 0);
  h.collect_retired();

  // An offer the twin never took is released by the next offer; "no bank" clears the current one.
  auto* never_taken = new SoundFontBank;
  h.offer(never_taken);
  h.offer(nullptr);
  ASSERT_TRUE(h.take_offer());
  EXPECT_EQ(h.current(), nullptr);
  h.sync(held);
  EXPECT_EQ(held, nullptr);
  h.collect_retired();
}

TEST(SoundfontHandover, ChannelChoicesArriveWhole) {
  soundfont_handover h;
  int32_t bank = -1, program = -1;
  EXPECT_FALSE(h.requested_channel(3, bank, program));
  h.request_channel(3, 128, 127);
  h.request_channel(3, 1, 2);
  ASSERT_TRUE(h.requested_channel(3, bank, program));
  EXPECT_EQ(bank, 1);
  EXPECT_EQ(program, 2);
  h.request_channel(0, 128, 127);
  ASSERT_TRUE(h.requested_channel(0, bank, program));
  EXPECT_EQ(bank, 128);
  EXPECT_EQ(program, 127);
}

}  // namespace

}  // namespace soundfont_handover_test
