// The library's patch bytes, read once per process: further opens share the bytes while neither
// file changes, a changed data file is read again, bytes read just after a change are not trusted,
// and instances opened side by side on several threads get the one read.
#include "vst/library_patch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/patch_writer.h"

namespace library_patch_test {

namespace {

class LibraryPatch : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = ::testing::TempDir() + "library-patch-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    library = folder + "Synth.so";
    Write({1, 2, 3});
    fixture::write_file(library, {0x7f, 'E', 'L', 'F'});  // no section: the data file holds the patch
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  void Write(const std::vector<uint8_t>& bytes) const { fixture::write_file(folder + "Synth.dat", bytes); }
  // A time well after both files' last change, and one just after it.
  int64_t Later() const { return Changed() + 10 * library_patch::kSettleNs; }
  int64_t JustAfter() const { return Changed() + library_patch::kSettleNs / 2; }
  int64_t Changed() const {
    return std::max(os::file_state_of(library).changed_ns, os::file_state_of(folder + "Synth.dat").changed_ns);
  }

  std::string folder;
  std::string library;
  library_patch cache;
};

}  // namespace

TEST_F(LibraryPatch, UnchangedFilesAreReadOnceAndAChangedDataFileIsReadAgain) {
  const auto first = cache.get(library, Later());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(cache.get(library, Later()), first);

  // Same size, written over: the status-change time (and the file's other times) differ.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Write({4, 5, 6});
  const auto changed = cache.get(library, Later());
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(*changed, (std::vector<uint8_t>{4, 5, 6}));
  EXPECT_EQ(*first, (std::vector<uint8_t>{1, 2, 3}));  // an open instance's bytes stay as read
}

TEST_F(LibraryPatch, BytesReadJustAfterAChangeAreReadAgainAtTheNextOpen) {
  const auto first = cache.get(library, JustAfter());
  ASSERT_NE(first, nullptr);
  const auto again = cache.get(library, Later());
  EXPECT_NE(again, first);
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(cache.get(library, Later()), again);
}

TEST_F(LibraryPatch, NoDataFileAndNoSectionGiveNothing) {
  std::filesystem::remove(folder + "Synth.dat");
  EXPECT_EQ(cache.get(library, Later()), nullptr);
  Write({7});
  const auto found = cache.get(library, Later());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, std::vector<uint8_t>{7});
}

TEST_F(LibraryPatch, OpensOnSeveralThreadsAtOnceShareOneRead) {
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> got(8);
  std::vector<std::thread> threads;
  for (auto& into : got) threads.emplace_back([&] { into = cache.get(library, Later()); });
  for (std::thread& t : threads) t.join();
  ASSERT_NE(got[0], nullptr);
  for (const auto& bytes : got) EXPECT_EQ(bytes, got[0]);
}

}  // namespace library_patch_test
