// Engine-start buffers: zeroed and present on both sides of the size from which they are mapped,
// and handed on by a move without being freed twice.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/resident_memory.h"

namespace resident_memory_test {

namespace {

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
  // The heap's top given back first, so that a small block comes from pages it never touched.
  for (size_t bytes : {size_t{12} * 1024, os::resident_block::kMappedFrom, size_t{3} * 1024 * 1024 + 7}) {
    SCOPED_TRACE(bytes);
    malloc_trim(0);
    os::resident_block block(bytes);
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

TEST(ResidentMemory, ABlockLaidOnHugePagesLeavesNothingMappedWhenItGoes) {
  // A block of 3 MB and a little is laid on two whole huge pages: all of them go with it.
  uintptr_t at = 0;
  {
    os::resident_block block(size_t{3} * 1024 * 1024 + 7);
    at = reinterpret_cast<uintptr_t>(block.data());
    ASSERT_TRUE(mapped(at, at + (size_t{4} << 20)));
  }
  EXPECT_FALSE(mapped(at, at + (size_t{4} << 20)));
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

}  // namespace

}  // namespace resident_memory_test
