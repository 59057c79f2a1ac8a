/*
 * Exercises the in-memory and the on-disk file classes through the reading, writing and seeking
 * calls they share. The memory tests contrast a read-only view of the caller's bytes with a buffer
 * that grows as it is written. The disk tests work in a temporary folder made afresh for each
 * test, and also cover what Open must refuse: missing paths, folders, devices, pipes and, on
 * request, a link as the last part of the path. Failures are expected as false or zero results, so
 * the return values carry the checks.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/classlib/file.h"

namespace classlib_file_test {

namespace {

TEST(ClassLibFile, MemFileReadsCallerBytesWithoutCopying) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  CMemFile f(bytes);
  EXPECT_FALSE(f.IsWritable());
  // Equal addresses, not just equal contents, prove that the bytes were not copied; the array must
  // therefore outlive the file.
  EXPECT_EQ(f.GetData().data(), bytes);
  EXPECT_EQ(f.GetLength(), 5u);
  uint8_t out[8] = {};
  EXPECT_EQ(f.Read(out, 2), 2u);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(f.GetPosition(), 2u);
  // Three of the five bytes are left, so a request for 8 returns 3 and fills out with 3, 4, 5. The
  // next read, at the end, returns 0.
  EXPECT_EQ(f.Read(out, 8), 3u);
  EXPECT_EQ(out[2], 5);
  EXPECT_EQ(f.Read(out, 1), 0u);
  EXPECT_FALSE(f.Write(out, 1));
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_TRUE(f.Seek(-1, CFile::SeekFrom::end));
  EXPECT_EQ(f.GetPosition(), 4u);
  // From position 4 the first step reaches the end at 5 and the second would pass it. The test
  // demands only that the two do not both succeed.
  EXPECT_FALSE(f.Seek(1, CFile::SeekFrom::current) && f.Seek(1, CFile::SeekFrom::current));
  EXPECT_FALSE(f.Seek(-1, CFile::SeekFrom::begin));
  // The bytes belong to the caller, so there is nothing to hand over.
  EXPECT_TRUE(f.TakeData().empty());
}

TEST(ClassLibFile, MemFileGrowsWhenWritten) {
  CMemFile f;
  EXPECT_TRUE(f.IsWritable());
  EXPECT_TRUE(f.Write("abc", 3));
  EXPECT_TRUE(f.Seek(1, CFile::SeekFrom::begin));
  // Writing three bytes at position 1 of "abc" replaces two and appends one, giving "aXYZ" with
  // length 4.
  EXPECT_TRUE(f.Write("XYZ", 3));
  EXPECT_EQ(f.GetLength(), 4u);
  EXPECT_TRUE(f.Seek(6, CFile::SeekFrom::begin));  // a gap is zero-filled
  EXPECT_TRUE(f.Write("!", 1));
  std::vector<uint8_t> expect = {'a', 'X', 'Y', 'Z', 0, 0, '!'};
  EXPECT_EQ(std::vector<uint8_t>(f.GetData().begin(), f.GetData().end()), expect);
  // Taking the data empties the file, so the contents have to be compared through GetData before
  // this call.
  EXPECT_EQ(f.TakeData(), expect);
  EXPECT_EQ(f.GetLength(), 0u);
}

class ClassLibDiskFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    dir_ =
        std::filesystem::temp_directory_path() / ("rv_classlib_" + std::to_string(::getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  // Files local to a test body are already destroyed when this runs.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(ClassLibDiskFile, WritesThenReadsBack) {
  std::string path = (dir_ / "a.bin").string();
  {
    CDiskFile f;
    ASSERT_TRUE(f.Open(path, CDiskFile::OpenMode::write));
    EXPECT_EQ(f.GetFilePath(), path);
    EXPECT_TRUE(f.Write("hello", 5));
    EXPECT_EQ(f.GetLength(), 5u);
    uint8_t c;
    EXPECT_EQ(f.Read(&c, 1), 0u);  // not open for reading
    EXPECT_TRUE(f.Close());
  }
  CDiskFile r;
  ASSERT_TRUE(r.Open(path, CDiskFile::OpenMode::read));
  CDiskFile second;  // shared with another reader
  ASSERT_TRUE(second.Open(path, CDiskFile::OpenMode::read));
  EXPECT_EQ(r.GetLength(), 5u);
  char buf[8] = {};
  // Asking for 8 returns the 5 bytes there are; the zeroed buffer supplies the terminator that the
  // string comparison needs.
  EXPECT_EQ(r.Read(buf, 8), 5u);
  EXPECT_STREQ(buf, "hello");
  EXPECT_FALSE(r.Write("x", 1));
  EXPECT_TRUE(r.Seek(1, CFile::SeekFrom::begin));
  EXPECT_EQ(r.GetPosition(), 1u);
  EXPECT_EQ(r.Read(buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "el");
}

TEST_F(ClassLibDiskFile, WriteTruncatesAnExistingFile) {
  std::string path = (dir_ / "b.bin").string();
  CDiskFile f;
  ASSERT_TRUE(f.Open(path, CDiskFile::OpenMode::write));
  EXPECT_TRUE(f.Write("0123456789", 10));
  // The file is still open from the first write. Opening it again must let go of that one and cut
  // the file to nothing, or the final size would be 10 and not 2.
  ASSERT_TRUE(f.Open(path, CDiskFile::OpenMode::write));
  EXPECT_TRUE(f.Write("ab", 2));
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(std::filesystem::file_size(path), 2u);
}

TEST_F(ClassLibDiskFile, FailuresAreFalseResults) {
  CDiskFile f;
  EXPECT_FALSE(f.Open((dir_ / "missing.bin").string(), CDiskFile::OpenMode::read));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(f.Open(dir_.string(), CDiskFile::OpenMode::read));  // a folder
  // Opening for writing creates a file but not the folders above it.
  EXPECT_FALSE(f.Open((dir_ / "no" / "such" / "x.bin").string(), CDiskFile::OpenMode::write));
  char c;
  EXPECT_EQ(f.Read(&c, 1), 0u);
  EXPECT_FALSE(f.Write("x", 1));
  EXPECT_FALSE(f.Seek(0, CFile::SeekFrom::begin));
  EXPECT_EQ(f.GetLength(), 0u);
  // Closing a file that was never opened counts as success, so callers may close unconditionally.
  EXPECT_TRUE(f.Close());
}

// A FIFO or a device named as a file is refused in both modes, at once. The test holds the FIFO's
// two ends itself, so that a plain open would not wait but succeed, and show the fault.
TEST_F(ClassLibDiskFile, OpensOnlyRegularFiles) {
  const std::string fifo = (dir_ / "pipe.wav").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // With no reader present, a non-blocking open for writing alone fails by itself, and the refusal
  // would then prove nothing.
  const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  for (const std::string& path : {fifo, std::string("/dev/null"), dir_.string()})
    for (CDiskFile::OpenMode mode : {CDiskFile::OpenMode::read, CDiskFile::OpenMode::write}) {
      SCOPED_TRACE(path + (mode == CDiskFile::OpenMode::read ? " read" : " write"));
      CDiskFile f;
      EXPECT_FALSE(f.Open(path, mode));
      EXPECT_FALSE(f.IsOpen());
    }
  ::close(held);
}

TEST_F(ClassLibDiskFile, AWriteThatRefusesAFinalLinkLeavesItsTargetAlone) {
  const std::string target = (dir_ / "target.bin").string();
  const std::string link = (dir_ / "link.bin").string();
  {
    // The block closes the file, so its four bytes are on disk before the links are tried.
    CDiskFile f;
    ASSERT_TRUE(f.Open(target, CDiskFile::OpenMode::write));
    ASSERT_TRUE(f.Write("keep", 4));
  }
  std::filesystem::create_symlink(target, link);
  // Writing through a link whose target is missing would create that target, which is why the test
  // looks for absent.bin afterwards.
  std::filesystem::create_symlink(dir_ / "absent.bin", dir_ / "dangling.bin");
  CDiskFile f;
  EXPECT_FALSE(f.Open(link, CDiskFile::OpenMode::write, CDiskFile::FinalLink::refuse));
  EXPECT_FALSE(f.Open((dir_ / "dangling.bin").string(), CDiskFile::OpenMode::write, CDiskFile::FinalLink::refuse));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "absent.bin"));
  // A size of 4 shows that the refusal came before any truncation, not after it.
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
  // Reading follows links, as do writes that allow them.
  EXPECT_TRUE(f.Open(link, CDiskFile::OpenMode::read));
  EXPECT_EQ(f.GetLength(), 4u);
  EXPECT_TRUE(f.Open(link, CDiskFile::OpenMode::write));
}

}  // namespace

}  // namespace classlib_file_test
