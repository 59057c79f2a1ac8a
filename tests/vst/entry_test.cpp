/*
 * Calls create_effect as a host would, with a callback that logs its requests, and checks three
 * cases in which no effect comes back: a version answer of 0, no patch to load, and a null
 * callback. The log and the version answer are shared at file level between the callback and the
 * tests. SetUp therefore resets both, along with the recorded messages, so that no test sees what
 * an earlier one left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/os/message_service.h"
#include "platform/os/module_path.h"
#include "vst/rv_vst.h"

namespace entry_test {

namespace {

struct host_call {
  int32_t opcode;
  int32_t index;
  intptr_t value;
};

std::vector<host_call> calls;
intptr_t version_answer = 2400;

intptr_t recording_host(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float) {
  calls.push_back({opcode, index, value});
  return opcode == audioMasterVersion ? version_answer : 0;
}

class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    version_answer = 2400;
    os::clear_recorded_messages();
  }
};

}  // namespace

TEST_F(Entry, HostAnsweringVersionZeroGetsNoEffectAndNoOtherCall) {
  version_answer = 0;
  EXPECT_EQ(create_effect(recording_host), nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].opcode, audioMasterVersion);
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(Entry, MissingPatchAndDataFileGiveNoEffectAndOneMessage) {
  // Inside this test program the "library" is the program itself, with no patch section and no
  // data file beside it.
  const std::filesystem::path library = os::own_library_path();
  // For a program at /x/prog the file looked for is /x/prog.dat.
  const std::filesystem::path data_file = library.parent_path() / (library.stem().string() + ".dat");
  ASSERT_FALSE(std::filesystem::exists(data_file));

  EXPECT_EQ(create_effect(recording_host), nullptr);
  EXPECT_EQ(os::recorded_messages(),
            (std::vector<std::string>{library.stem().string() + ": Can't find plugin data file. (" +
                                      data_file.string() + ")"}));
}

TEST_F(Entry, NullHostCallbackGetsNoEffect) { EXPECT_EQ(create_effect(nullptr), nullptr); }

}  // namespace entry_test
