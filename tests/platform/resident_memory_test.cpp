// Engine-start buffers: zeroed and present on both sides of the size from which they are mapped,
// handed on by a move without being freed twice, and refused when their memory cannot be had.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/resident_memory.h"

namespace resident_memory_test {

namespace {

constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE
constexpr int kNoFilter = 77;       // a child's status when its filter could not be set
constexpr int kThrew = 78;          // a child's status when its body threw
constexpr size_t kLarge = size_t{4} * 1024 * 1024 + 7;

TEST(ResidentMemory, BlocksAreZeroedOnBothSidesOfTheMappedSize) {
  for (size_t bytes : {size_t{1}, size_t{4096}, os::resident_block::kMappedFrom - 1,
                       os::resident_block::kMappedFrom, size_t{3} * 1024 * 1024 + 7}) {
    SCOPED_TRACE(bytes);
    os::resident_block block(bytes);
    ASSERT_NE(block.data(), nullptr);
    ASSERT_EQ(block.size(), bytes);
    const auto* bytes_of = static_cast<const uint8_t*>(block.data());
    size_t nonzero = 0;
    for (size_t i = 0; i < bytes; ++i) nonzero += bytes_of[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    static_cast<uint8_t*>(block.data())[bytes - 1] = 1;  // every byte is writable
  }
  EXPECT_EQ(os::resident_block(0).data(), nullptr);
}

// Whether every page that holds a byte of [from, from + bytes) is in memory.
bool present(const void* from, size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(from) / page * page;
  const uintptr_t end = reinterpret_cast<uintptr_t>(from) + bytes;
  std::vector<unsigned char> in_memory((end - first + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, in_memory.data()) != 0) return false;
  return std::all_of(in_memory.begin(), in_memory.end(), [](unsigned char p) { return (p & 1) != 0; });
}

TEST(ResidentMemory, EveryPageOfABlockIsPresentWhenItIsMade) {
  // The heap's top given back first, so that a heap block comes from pages it never touched.
  for (size_t bytes :
       {size_t{12} * 1024, size_t{64} * 1024, os::resident_block::kMappedFrom, size_t{3} * 1024 * 1024 + 7}) {
    SCOPED_TRACE(bytes);
    malloc_trim(0);
    os::resident_block block(bytes);
    EXPECT_TRUE(present(block.data(), bytes));
  }
}

// A block that its caller fills whole (a file read into it) skips the pass that makes its pages
// present, which the fill makes them anyway: it is zeroed before, and present after.
TEST(ResidentMemory, ABlockToBeWrittenIsPresentOnceItsCallerWroteIt) {
  for (size_t bytes :
       {size_t{12} * 1024, size_t{64} * 1024, os::resident_block::kMappedFrom, size_t{3} * 1024 * 1024 + 7}) {
    SCOPED_TRACE(bytes);
    malloc_trim(0);
    os::resident_block block = os::resident_block::to_be_written(bytes);
    ASSERT_EQ(block.size(), bytes);
    auto* bytes_of = static_cast<uint8_t*>(block.data());
    EXPECT_EQ(std::count(bytes_of, bytes_of + bytes, 0), static_cast<std::ptrdiff_t>(bytes));
    std::fill_n(bytes_of, bytes, uint8_t{0x5A});
    EXPECT_TRUE(present(block.data(), bytes));
  }
}

// Whether any mapping of the process overlaps [from, to).
bool mapped(uintptr_t from, uintptr_t to) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    uintptr_t start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) == 2 && start < to && from < end)
      return true;
  }
  return false;
}

// Whether a mapping of the process begins at the address: a block laid on pages of its own does,
// a block from the heap never (the heap's bookkeeping sits before it).
bool begins_mapping(const void* at) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    uintptr_t start = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR, &start) == 1 && start == reinterpret_cast<uintptr_t>(at))
      return true;
  }
  return false;
}

TEST(ResidentMemory, ABlockComesFromWhereItsSizeSaysAndLeavesNothingMappedWhenItGoes) {
  // At the size from which blocks are mapped and on either side of it; a large one spans two
  // whole huge pages, all of which go with it.
  constexpr size_t kFrom = os::resident_block::kMappedFrom;
  for (size_t bytes : {kFrom - 1, kFrom, kFrom + 1, size_t{3} * 1024 * 1024 + 7}) {
    SCOPED_TRACE(bytes);
    const bool laid_on_pages = bytes >= kFrom;
    const size_t span = (bytes + (size_t{2} << 20) - 1) & ~((size_t{2} << 20) - 1);
    uintptr_t at = 0;
    {
      os::resident_block block(bytes);
      at = reinterpret_cast<uintptr_t>(block.data());
      EXPECT_EQ(begins_mapping(block.data()), laid_on_pages);
      if (laid_on_pages) {
        EXPECT_EQ(at % (size_t{2} << 20), 0u);
        ASSERT_TRUE(mapped(at, at + span));
      }
    }
    EXPECT_FALSE(laid_on_pages && mapped(at, at + span));
  }
}

TEST(ResidentMemory, AMoveHandsTheBlockOnAndLeavesTheSourceEmpty) {
  os::resident_array<float> line(200000);
  line[199999] = 2.5f;
  float* const held = line.get();
  os::resident_array<float> moved = std::move(line);
  EXPECT_EQ(moved.get(), held);
  EXPECT_EQ(moved.size(), 200000u);
  EXPECT_EQ(moved[199999], 2.5f);
  EXPECT_EQ(line.get(), nullptr);  // NOLINT: a moved-from array is empty
  moved = os::resident_array<float>(16);
  EXPECT_EQ(moved[15], 0.0f);
}

TEST(ResidentMemory, ASizeWhoseRoundingWouldWrapIsNoMemory) {
  // Rounded up to whole huge pages, these would wrap to a block of a few bytes or none.
  for (size_t bytes : {SIZE_MAX, SIZE_MAX - 100, SIZE_MAX - (size_t{2} << 20) + 2}) {
    SCOPED_TRACE(bytes);
    EXPECT_THROW(os::resident_block{bytes}, std::bad_alloc);
  }
}

// Runs body in a child process whose madvise(MADV_POPULATE_WRITE) fails with error, as on a
// kernel out of memory (ENOMEM) or one that predates it (EINVAL); the child's exit status, or -1
// when the failure could not be arranged.
int with_populate_failing(int error, int (*body)()) {
  const pid_t child = fork();
  if (child == 0) {
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_madvise, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // the advice's low word
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kPopulateWrite, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(kNoFilter);
    // What the body throws ends the child here, not in the test framework's copy of itself.
    int status = kThrew;
    try {
      status = body();
    } catch (...) {
    }
    _exit(status);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A block of each kind: from the heap, and on huge pages.
constexpr size_t kBlockSizes[] = {size_t{64} * 1024 + 5, kLarge};

int make_blocks_and_check_them() {
  for (size_t bytes : kBlockSizes) {
    os::resident_block block(bytes);
    const auto* of = static_cast<const uint8_t*>(block.data());
    if (std::count(of, of + bytes, 0) != static_cast<std::ptrdiff_t>(bytes)) return 1;
    if (!present(block.data(), bytes)) return 2;
    static_cast<uint8_t*>(block.data())[bytes - 1] = 1;
  }
  return 0;
}

int count_refused_blocks() {
  int refused = 0;
  for (size_t bytes : kBlockSizes) {
    try {
      os::resident_block block(bytes);
    } catch (const std::bad_alloc&) {
      ++refused;
    }
  }
  return refused;
}

TEST(ResidentMemory, APopulateThatIsRefusedTouchesThePagesAndOneWithoutMemoryRefusesTheBlock) {
  // A kernel that does not know the call (EINVAL) or a sandbox that refuses it (EPERM, ENOSYS):
  // a whole, zeroed, present block the old way.
  for (int error : {EINVAL, EPERM, ENOSYS}) {
    SCOPED_TRACE(error);
    const int status = with_populate_failing(error, make_blocks_and_check_them);
    if (status == kNoFilter) {
      GTEST_SKIP() << "no system call filter here";
    }
    EXPECT_EQ(status, 0);
  }
  // Out of memory, each block is refused: touching each page would end in the process killed.
  for (int error : {ENOMEM, EFAULT}) {
    SCOPED_TRACE(error);
    EXPECT_EQ(with_populate_failing(error, count_refused_blocks), static_cast<int>(std::size(kBlockSizes)));
  }
  // A block to be written never asks: its caller's fill makes the pages present.
  EXPECT_EQ(with_populate_failing(ENOMEM,
                                  [] {
                                    for (size_t bytes : kBlockSizes) {
                                      os::resident_array<uint8_t> block =
                                          os::resident_array<uint8_t>::to_be_written(bytes);
                                      std::fill_n(block.get(), bytes, uint8_t{1});
                                    }
                                    return 0;
                                  }),
            0);
}

}  // namespace

}  // namespace resident_memory_test
