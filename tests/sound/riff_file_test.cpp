/*
 * Tests a RIFF reader that walks nested chunks and copies the wanted ones into the caller's
 * buffers. Each test builds a file image in memory, opens it, adds one match row per wanted chunk
 * and then calls ReadMatches, which fills the outputs the rows point to. The calls must come in
 * that order, and the outputs must stay in place until the read is done. Later tests damage or
 * shorten the image to separate faults that fail the walk from cuts that it accepts.
 */
#include "modules/sound/riff_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/classlib/file.h"
#include "tests/support/riff_writer.h"

namespace riff_file_test {

namespace {

using namespace riff_writer;

// One wanted chunk's outputs, with marks that show which were written.
struct wanted {
  // A count or offset still at -7 after the read means that the row was never served, which a 0
  // could not show, since an empty chunk has a count of 0.
  std::vector<uint8_t> data;
  int32_t count = -7;
  int32_t offset = -7;
  // The row holds pointers into this object, so the object must neither move nor go away before
  // ReadMatches has run.
  riff_match row(const char* list_type, const char* id, int32_t element_size = 1) {
    riff_match m;
    m.label = id;
    m.list_type = riff_fourcc(list_type);
    m.chunk_id = riff_fourcc(id);
    m.data_out = &data;
    m.count_out = &count;
    m.element_size = element_size;
    m.offset_out = &offset;
    return m;
  }
};

// Opens the bytes as a memory file; the form type must be the one given.
class RiffRead {
 public:
  explicit RiffRead(bytes b, const char* form = "TEST") : bytes_(std::move(b)), file_(bytes_) {
    // Starts at a nonzero value so that the check for 0 after a refused open proves that OpenFile
    // wrote it.
    uint32_t type = 1;
    open_result = reader.OpenFile(file_, type);
    if (open_result == 0) EXPECT_EQ(type, riff_fourcc(form));
    else EXPECT_EQ(type, 0u);
  }
  CRiffFile reader;
  int32_t open_result = -1;

 private:
  // Must stay declared before file_, which is built from it, because members are initialized in
  // order of declaration.
  bytes bytes_;
  CMemFile file_;
};

TEST(RiffFile, FindsChunksByTheirInnermostListAndLastAddedRow) {
  // Two chunks are called "data", one directly in "outr" and one in the "innr" list inside it, so
  // only the enclosing list type tells them apart.
  const bytes file =
      riff("TEST",
           {chunk("top ", text_data("abc")),
            list("outr", {chunk("data", text_data("outer")), list("innr", {chunk("data", text_data("inner"))})})});
  RiffRead r(file);
  ASSERT_EQ(r.open_result, 0);
  wanted top, first, last, inner, outer, never;
  r.reader.AddMatch(top.row("TEST", "top "));
  r.reader.AddMatch(first.row("innr", "data"));
  // Same list type and id as the row before; this later one gets the data and the earlier one
  // stays untouched.
  r.reader.AddMatch(last.row("innr", "data"));
  r.reader.AddMatch(outer.row("outr", "data"));
  r.reader.AddMatch(never.row("TEST", "data"));  // no "data" sits directly in the form
  EXPECT_EQ(r.reader.ReadMatches(), 0);
  EXPECT_EQ(std::string(top.data.begin(), top.data.end()), "abc");
  // The form header takes 12 bytes and the chunk's own header 8.
  EXPECT_EQ(top.offset, 20);
  EXPECT_EQ(std::string(last.data.begin(), last.data.end()), "inner");
  EXPECT_EQ(std::string(outer.data.begin(), outer.data.end()), "outer");
  EXPECT_TRUE(first.data.empty());
  EXPECT_EQ(first.count, -7);
  EXPECT_EQ(never.count, -7);
  EXPECT_EQ(never.offset, -7);
}

TEST(RiffFile, CountIsTruncatedButTheBufferHoldsEveryByte) {
  RiffRead r(riff("TEST", {chunk("recs", bytes(11, 0x5A)), chunk("next", text_data("x"))}));
  ASSERT_EQ(r.open_result, 0);
  wanted recs, next;
  r.reader.AddMatch(recs.row("TEST", "recs", 4));
  r.reader.AddMatch(next.row("TEST", "next"));
  EXPECT_EQ(r.reader.ReadMatches(), 0);
  // 11 bytes hold two whole elements of 4 bytes; the 3 left over are not counted but are still in
  // the buffer.
  EXPECT_EQ(recs.count, 2);
  EXPECT_EQ(recs.data, bytes(11, 0x5A));
  // The odd chunk's pad byte is skipped.
  EXPECT_EQ(std::string(next.data.begin(), next.data.end()), "x");
  // Form header, "recs" header, 11 data bytes plus one pad byte, then the header of "next": 40.
  EXPECT_EQ(next.offset, 12 + 8 + 12 + 8);
}

TEST(RiffFile, OffsetIsThePositionOfTheDataFromMemoryAndFromDisk) {
  const bytes file = riff("WAVE", {chunk("fmt ", bytes(16, 1)), chunk("data", bytes(6, 2))});
  RiffRead mem(file, "WAVE");
  wanted from_memory;
  mem.reader.AddMatch(from_memory.row("WAVE", "data"));
  EXPECT_EQ(mem.reader.ReadMatches(), 0);
  // The "fmt " chunk takes 8 + 16 = 24 bytes, so the data starts at 44.
  EXPECT_EQ(from_memory.offset, 12 + 24 + 8);

  // The process id keeps test processes that run at the same time from sharing a file.
  const std::string path = ::testing::TempDir() + "riff_offset_" + std::to_string(getpid()) + ".wav";
  {
    CDiskFile out;
    ASSERT_TRUE(out.Open(path, CDiskFile::OpenMode::write));
    ASSERT_TRUE(out.Write(file.data(), file.size()));
    ASSERT_TRUE(out.Close());
  }
  CDiskFile in;
  ASSERT_TRUE(in.Open(path, CDiskFile::OpenMode::read));
  CRiffFile disk;
  uint32_t type = 0;
  ASSERT_EQ(disk.OpenFile(in, type), 0);
  wanted from_disk;
  disk.AddMatch(from_disk.row("WAVE", "data"));
  EXPECT_EQ(disk.ReadMatches(), 0);
  EXPECT_EQ(from_disk.offset, from_memory.offset);
  EXPECT_EQ(from_disk.data, bytes(6, 2));
  in.Close();
  std::remove(path.c_str());
}

TEST(RiffFile, RefusesWhatIsNotARiffFile) {
  EXPECT_NE(RiffRead(bytes{'R', 'I', 'F'}).open_result, 0);
  bytes not_riff = riff("TEST", {});
  // Spoils only the first letter of the signature and leaves the rest of the header valid.
  not_riff[0] = 'X';
  EXPECT_NE(RiffRead(not_riff).open_result, 0);
  // Reading without a successful OpenFile must report an error.
  CRiffFile unopened;
  EXPECT_NE(unopened.ReadMatches(), 0);
}

// A damaged file: the walk stops at the fault with a message, and what was read before it stays.
TEST(RiffFile, DamagedFramingFailsTheWalkAndKeepsEarlierChunks) {
  struct damage {
    const char* what;
    size_t size_at;  // the byte position of a size field to overwrite
    uint32_t new_size;
  };
  // The list's size is 14, so it ends at 44, where "tail" starts. A "scnd" size of 100 would end
  // at 142, and a list size of 2 cannot even hold the 4-byte type. The size 0xFFFFFFF0 added to 42
  // wraps to 26 in 32 bits, so a sum of that width would seem to fit.
  const bytes good = riff("TEST", {chunk("frst", text_data("ok")), list("lst1", {chunk("scnd", text_data("xy"))}),
                                   chunk("tail", text_data("t"))});
  // Positions: "frst" header at 12, LIST at 22, its "scnd" at 34; "tail" behind it keeps the list
  // off the file's end.
  for (const damage& d :
       {damage{"a chunk past its list", 38, 100}, damage{"a list past the form", 26, 1000},
        damage{"a list too short for its type", 26, 2}, damage{"a chunk past the file", 38, 0xFFFFFFF0u}}) {
    SCOPED_TRACE(d.what);
    bytes file = good;
    // RIFF sizes are little-endian: 1000 is written as E8 03 00 00.
    for (int i = 0; i < 4; ++i) file[d.size_at + i] = static_cast<uint8_t>(d.new_size >> (8 * i));
    // A form size of 36 counts from byte 8 and so ends at 44. One byte is enough, since the upper
    // three of this small size are already 0.
    if (std::string(d.what) == "a list past the form") file[4] = 36;  // the form ends before "tail"
    RiffRead r(file);
    ASSERT_EQ(r.open_result, 0);
    wanted first, second;
    r.reader.AddMatch(first.row("TEST", "frst"));
    r.reader.AddMatch(second.row("lst1", "scnd"));
    EXPECT_NE(r.reader.ReadMatches(), 0);
    EXPECT_FALSE(r.reader.GetError().empty());
    EXPECT_EQ(std::string(first.data.begin(), first.data.end()), "ok");
    EXPECT_TRUE(second.data.empty());
  }
}

// A file cut short inside its last chunk: that chunk and the list and form around it keep the
// bytes the file holds, whatever their sizes claim.
TEST(RiffFile, AFileCutShortGivesWhatItHolds) {
  // Unlike in the damage test, nothing follows the list, so the chunk, the list and the form all
  // end with the file. That is why an oversized "scnd" is cut to what is there instead of failing
  // the walk.
  const bytes whole =
      riff("TEST", {chunk("frst", text_data("ok")), list("lst1", {chunk("scnd", text_data("abcdef"))})});
  // "scnd" data at 42 ... 47.
  struct cut {
    const char* what;
    size_t length;       // bytes kept
    size_t scnd_at = 0;  // a size field to overwrite, or 0
    uint32_t scnd_size = 0;
  };
  for (const cut& c : {cut{"cut inside the data", 45}, cut{"cut behind an odd count", 43},
                       cut{"a chunk that claims more than the file", whole.size(), 38, 0x7FFFFFF0u},
                       cut{"cut right after the header", 42}}) {
    SCOPED_TRACE(c.what);
    bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length));
    // Position 0 can mean "leave the sizes alone" because the signature stands there, not a size
    // field.
    for (int i = 0; c.scnd_at && i < 4; ++i) file[c.scnd_at + i] = static_cast<uint8_t>(c.scnd_size >> (8 * i));
    RiffRead r(file);
    ASSERT_EQ(r.open_result, 0);
    wanted first, second;
    r.reader.AddMatch(first.row("TEST", "frst"));
    r.reader.AddMatch(second.row("lst1", "scnd", 2));
    EXPECT_EQ(r.reader.ReadMatches(), 0) << r.reader.GetError();
    EXPECT_EQ(std::string(first.data.begin(), first.data.end()), "ok");
    // The wanted bytes run from 42 to the cut. A length of 45 leaves "abc" and, with elements of 2
    // bytes, a count of 1; 43 leaves "a" and a count of 0; 42 leaves nothing, yet the chunk still
    // counts as found and reports its offset.
    const std::string held(whole.begin() + 42,
                           whole.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(c.length, 48)));
    EXPECT_EQ(std::string(second.data.begin(), second.data.end()), held);
    EXPECT_EQ(second.count, static_cast<int32_t>(held.size() / 2));
    EXPECT_EQ(second.offset, 42);
  }
}

TEST(RiffFile, NestingIsBoundedAtTwentyNineLists) {
  for (int levels : {CRiffFile::kMaxDepth, CRiffFile::kMaxDepth + 1}) {
    SCOPED_TRACE(levels);
    bytes inner = chunk("deep", text_data("z"));
    // Builds from the inside out, each pass wrapping the result in one more list. The form itself
    // is not counted as a level, and as the lists share one type, the same row fits at either
    // depth.
    for (int i = 0; i < levels; ++i) inner = list("nest", {inner});
    RiffRead r(riff("TEST", {inner}));
    wanted deep;
    r.reader.AddMatch(deep.row("nest", "deep"));
    const int32_t result = r.reader.ReadMatches();
    EXPECT_EQ(result == 0, levels <= CRiffFile::kMaxDepth);
    // The single byte "z" gives a count of 1; one level too many must leave the mark of -7.
    EXPECT_EQ(deep.count == 1, levels <= CRiffFile::kMaxDepth);
  }
}

}  // namespace

}  // namespace riff_file_test
