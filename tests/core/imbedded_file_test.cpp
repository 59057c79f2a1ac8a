/*
 * Exercises an object that reads a file into memory, stores its name, length and bytes through an
 * archive, and writes the file out again into a folder. The fixture supplies real files in a
 * scratch folder, so the tests cover the whole way from disk to record and back. Damaged records
 * have to fail the read, and a file that can't be opened has to leave an empty object and one
 * message. The last test checks on its own how a stored path is cut down to a bare name.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/imbedded_file.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "platform/os/message_service.h"

namespace imbedded_file_test {

namespace fs = std::filesystem;

namespace {

class ImbeddedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps simultaneous runs apart. Tests in one process share the path, so
    // leftovers are removed before the folder is made.
    folder = fs::temp_directory_path() / ("rv_embed_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "out");
    classlib::register_class(imbedded_file::classInfo);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path path = folder / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Stream buffer iterators skip no white space and keep zero bytes. A file that can't be opened
  // reads as an empty string.
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path folder;
};

}  // namespace

TEST_F(ImbeddedFile, RecordRoundTripsNameLengthAndBytes) {
  // The explicit length 7 keeps the zero byte and the two after it; without it the text would stop
  // at "RIFF".
  for (const std::string& bytes : {std::string(), std::string("RIFF\0\x01\x02", 7)}) {
    imbedded_file copy(write("Kick.wav", bytes));
    EXPECT_EQ(copy.GetLength(), bytes.size());
    const auto stored = classlib::store_object(&copy);
    // The new-class tag, schema and class name; then the file name, the length and the raw bytes.
    EXPECT_EQ(stored.size(), 2 + 2 + 2 + 13 + 1 + copy.GetFileName().size() + 4 + bytes.size());
    const auto back = classlib::load_object<imbedded_file>(stored, true);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFileName(), copy.GetFileName());
    ASSERT_EQ(back->GetLength(), bytes.size());
    // For an empty file only the length is checked, so GetBytes may return anything, null
    // included.
    if (!bytes.empty()) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->GetBytes()), bytes.size()), bytes);
    }
  }
}

TEST_F(ImbeddedFile, ALengthBeyondTheRecordFailsTheRead) {
  imbedded_file copy(write("a.bin", "abc"));
  auto stored = classlib::store_object(&copy);
  stored.resize(stored.size() - 1);
  EXPECT_EQ(classlib::load_object<imbedded_file>(stored), nullptr);

  // Read by an owner's own Serialize, the record fails the archive as a too-long block does: the
  // owner's next read is refused rather than taking the record's bytes for its own.
  CMemFile record;
  {
    CArchive ar(record, CArchive::store);
    copy.Serialize(ar);
  }
  std::vector<uint8_t> bytes = record.TakeData();
  // The record ends in a four-byte length, low byte first, and then "abc", so the seventh byte
  // from the end turns 3 into 4.
  bytes[bytes.size() - 7] = 4;  // the length's low byte: one more than the three bytes that follow
  for (const bool by_record : {false, true}) {
    SCOPED_TRACE(by_record ? "embedded file" : "raw block");
    CMemFile file(bytes);
    CArchive ar(file, CArchive::load);
    if (by_record) {
      imbedded_file back(write("b.bin", ""));
      EXPECT_THROW(back.Serialize(ar), classlib::archive_error);
    } else {
      EXPECT_THROW(ar.ReadBytes(bytes.size() + 1), classlib::archive_error);
    }
    // A plain try block, because the reason inside the exception matters as well as the throw.
    try {
      ar.ReadByte();
      ADD_FAILURE() << "a failed archive read on";
    } catch (const classlib::archive_error& e) {
      EXPECT_EQ(e.why(), classlib::archive_error::reason::failed_before);
    }
  }
}

TEST_F(ImbeddedFile, AMissingFileGivesAnEmptyCopyAndAMessage) {
  os::clear_recorded_messages();
  const std::string missing = (folder / "missing.sf2").string();
  imbedded_file copy(missing);
  EXPECT_EQ(copy.GetLength(), 0u);
  EXPECT_EQ(os::recorded_messages(), std::vector<std::string>{"Can't save file: " + missing});
  os::clear_recorded_messages();
}

TEST_F(ImbeddedFile, ExtractsUnderTheBareNameAndKeepsNewerFiles) {
  imbedded_file copy(write("Kick.wav", "new bytes"));
  const std::string out = (folder / "out").string();
  const auto now = fs::file_time_type::clock::now();

  const std::string path = copy.extract(out, now);
  EXPECT_EQ(path, out + "/Kick.wav");
  EXPECT_EQ(contents(path), "new bytes");

  std::ofstream(path, std::ios::binary) << "user's own";
  // Writing the file sets its time, so the time is changed afterwards. An hour past the stamp
  // given to extract keeps the user's file; an hour before it, the file is overwritten.
  fs::last_write_time(path, now + std::chrono::hours(1));
  EXPECT_EQ(copy.extract(out, now), path);
  EXPECT_EQ(contents(path), "user's own");

  fs::last_write_time(path, now - std::chrono::hours(1));
  EXPECT_EQ(copy.extract(out, now), path);
  EXPECT_EQ(contents(path), "new bytes");
}

TEST(EmbeddedBareName, StripsFoldersAndRefusesNamesThatLeaveTheFolder) {
  struct Case {
    const char* stored;
    const char* bare;
  };
  const Case cases[] = {{"C:\\Samples\\Kick.wav", "Kick.wav"},
                        {"/home/x/Kick.wav", "Kick.wav"},
                        {"Kick.wav", "Kick.wav"},
                        {"C:\\Samples\\..", ""},
                        {"..", ""},
                        {".", ""},
                        {"folder/", ""},
                        {"", ""}};
  // Both kinds of slash end a folder part. If ".", ".." or nothing is left, the result is empty.
  for (const Case& c : cases) EXPECT_EQ(embedded_bare_name(c.stored), c.bare) << c.stored;
}

}  // namespace imbedded_file_test
