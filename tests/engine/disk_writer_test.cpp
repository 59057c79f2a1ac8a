#include "engine/disk_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace disk_writer_test {

namespace {

// A file whose writes wait until the test lets them go, or fail.
class HeldFile : public CFile {
 public:
  size_t Read(void*, size_t) override { return 0; }
  bool Write(const void* buffer, size_t n) override {
    while (hold.load()) std::this_thread::yield();
    if (fail) return false;
    const auto* b = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), b, b + n);
    return true;
  }
  bool Seek(int64_t, SeekFrom) override { return false; }
  uint64_t GetPosition() const override { return bytes.size(); }
  uint64_t GetLength() const override { return bytes.size(); }

  std::atomic<bool> hold{true};
  bool fail = false;
  std::vector<uint8_t> bytes;
};

constexpr int32_t kSlotBytes = 16;
constexpr uint32_t kSlots = 64;

}  // namespace

// The audio side never waits for the disk: a full ring drops the bytes and counts them.
TEST(DiskWriter, DropsAndCountsWhatAFullRingCannotTake) {
  HeldFile file;
  disk_writer writer(kSlotBytes, kSlots);
  writer.start(&file);
  std::array<uint8_t, 8> chunk{};
  uint32_t pushed = 0;
  for (uint32_t i = 0; i < kSlots + 5; ++i) {
    chunk.fill(static_cast<uint8_t>(i));
    pushed += writer.push(chunk.data(), static_cast<int32_t>(chunk.size())) ? 1 : 0;
  }
  EXPECT_EQ(pushed, kSlots);
  EXPECT_EQ(writer.dropped(), 5u);
  file.hold.store(false);
  writer.finish();
  ASSERT_EQ(file.bytes.size(), kSlots * chunk.size());
  EXPECT_EQ(writer.bytes_written(), file.bytes.size());
  for (uint32_t i = 0; i < kSlots; ++i) ASSERT_EQ(file.bytes[i * 8], static_cast<uint8_t>(i));
  EXPECT_FALSE(writer.take_failure());
}

TEST(DiskWriter, AFailedWriteIsReportedToTheAudioSide) {
  HeldFile file;
  file.fail = true;
  file.hold.store(false);
  disk_writer writer(kSlotBytes, kSlots);
  writer.start(&file);
  const uint8_t byte = 1;
  EXPECT_TRUE(writer.push(&byte, 1));
  writer.finish();
  EXPECT_TRUE(writer.take_failure());
  EXPECT_FALSE(writer.take_failure());
  EXPECT_EQ(writer.bytes_written(), 0u);
}

// A block longer than a slot keeps only the slot's length; a writer never started takes nothing.
TEST(DiskWriter, BoundsWhatOnePushTakes) {
  disk_writer idle(kSlotBytes, kSlots);
  const std::array<uint8_t, kSlotBytes + 4> block{};
  EXPECT_FALSE(idle.push(block.data(), static_cast<int32_t>(block.size())));
  EXPECT_EQ(idle.dropped(), 1u);
  HeldFile file;
  file.hold.store(false);
  disk_writer writer(kSlotBytes, kSlots);
  writer.start(&file);
  EXPECT_TRUE(writer.push(block.data(), static_cast<int32_t>(block.size())));
  writer.finish();
  EXPECT_EQ(file.bytes.size(), static_cast<size_t>(kSlotBytes));
}

}  // namespace disk_writer_test
