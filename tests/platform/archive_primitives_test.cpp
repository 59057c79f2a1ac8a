// The archive's primitives, byte for byte at every threshold of their escapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/classlib/archive.h"

namespace archive_primitives_test {

using classlib::archive_error;
using Bytes = std::vector<uint8_t>;
using Reason = archive_error::reason;

namespace {

// Runs fn on a storing archive over an empty memory file and returns the bytes produced.
template <class Fn>
Bytes Store(Fn&& fn, CArchive::TextForm form = CArchive::TextForm::narrow) {
  CMemFile f;
  {
    // The inner block destroys the archive before TakeData runs, so anything it still writes on
    // destruction is part of the result.
    CArchive ar(f, CArchive::store);
    ar.SetTextForm(form);
    fn(ar);
  }
  return f.TakeData();
}

// Clamped to the size of b, so output that is too short gives a failed comparison instead of a
// read past its end.
Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

// The reason a read of `bytes` fails, or nullopt when it succeeds.
template <class Fn>
std::optional<Reason> ReadFails(const Bytes& bytes, Fn&& fn) {
  CMemFile f(bytes);
  CArchive ar(f, CArchive::load);
  try {
    // Expectations inside fn still count on their own. Only archive_error becomes a return value;
    // another exception type would escape and fail the test.
    fn(ar);
  } catch (const archive_error& e) {
    return e.why();
  }
  return std::nullopt;
}

TEST(ArchivePrimitives, NumbersAreLittleEndian) {
  Bytes b = Store([](CArchive& ar) {
    ar << uint8_t(0xAB) << uint16_t(0x1234) << int32_t(-2) << uint32_t(0xDEADBEEF) << 1.5f << -0.25;
  });
  // The values follow one another without tags or padding, 1+2+4+4+4+8 = 23 bytes. 1.5f is
  // 0x3FC00000, stored as 00 00 C0 3F, and -0.25 is 0xBFD0000000000000, stored as six zeros, D0,
  // BF.
  Bytes expect = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE, 0x00,
                  0x00, 0xC0, 0x3F, 0,    0,    0,    0,    0,    0,    0xD0, 0xBF};
  EXPECT_EQ(b, expect);

  CMemFile f(b);
  CArchive ar(f, CArchive::load);
  EXPECT_EQ(ar.GetBytesLeft(), b.size());
  uint8_t u8;
  uint16_t u16;
  int32_t i32;
  uint32_t u32;
  float fl;
  double db;
  ar >> u8 >> u16 >> i32 >> u32 >> fl >> db;
  EXPECT_EQ(u8, 0xAB);
  EXPECT_EQ(u16, 0x1234);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(u32, 0xDEADBEEFu);
  EXPECT_EQ(fl, 1.5f);
  EXPECT_EQ(db, -0.25);
  EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

TEST(ArchivePrimitives, CountsEscapeAtFFFF) {
  struct Case {
    uint32_t count;
    Bytes bytes;
  };
  // 65534 is the last count that fits the plain WORD. 65535 is itself the escape value, so from
  // there on FF FF is followed by a uint32: 70000 is 0x00011170, stored as 70 11 01 00.
  const Case cases[] = {
      {0, {0x00, 0x00}},
      {65534, {0xFE, 0xFF}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    Bytes b = Store([&](CArchive& ar) { ar.WriteCount(c.count); });
    EXPECT_EQ(b, c.bytes) << c.count;
    CMemFile f(b);
    CArchive ar(f, CArchive::load);
    // The argument is the least number of bytes an element takes. No elements follow the count
    // here, so 0 is needed to keep a nonzero count from being refused.
    EXPECT_EQ(ar.ReadCount(0), c.count);
  }
}

TEST(ArchivePrimitives, CountBeyondBytesLeftIsRefused) {
  // Three elements are claimed with two bytes left, which the default argument already refuses.
  Bytes b = {0x03, 0x00, 1, 2};
  EXPECT_EQ(ReadFails(b, [](CArchive& ar) { ar.ReadCount(); }), Reason::bad_length);
  Bytes ok = {0x02, 0x00, 1, 2};
  EXPECT_EQ(ReadFails(ok, [](CArchive& ar) { EXPECT_EQ(ar.ReadCount(1), 2u); }), std::nullopt);
  // Two elements of two bytes need four bytes, but only two follow the count.
  EXPECT_EQ(ReadFails(ok, [](CArchive& ar) { ar.ReadCount(2); }), Reason::bad_length);
  Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ReadFails(huge, [](CArchive& ar) { ar.ReadCount(); }), Reason::bad_length);
  EXPECT_EQ(ReadFails(huge, [](CArchive& ar) { EXPECT_EQ(ar.ReadCount(0), 0xFFFFFFFFu); }), std::nullopt);
}

// Both forms share this table: the wide text writes the same length bytes after its own three-byte
// marker.
struct TextCase {
  size_t length;
  Bytes narrowHead;  // the length bytes of the 8-bit form
};

// Lengths to 254 take one byte, 255 to 65533 take FF and a WORD, and longer ones take FF, FF FF
// and a uint32. 65534 cannot use the WORD form, because FF followed by FE FF is the marker of a
// 16-bit text.
const TextCase kTextCases[] = {
    {0, {0x00}},
    {128, {0x80}},
    {129, {0x81}},
    {254, {0xFE}},
    {255, {0xFF, 0xFF, 0x00}},
    {65533, {0xFF, 0xFD, 0xFF}},
    {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
    {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
};

std::string TextOf(size_t n) {
  std::string s(n, 'a');
  // The running alphabet makes a lost or shifted character show up in a comparison, which a single
  // repeated letter would not.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  // The guard keeps both indexes inside the string. Byte 0x80 becomes U+20AC in the wide form, so
  // merely widening each byte with a zero would not pass.
  if (n > 2) s[1] = '\xE9', s[2] = '\x80';  // é and €
  return s;
}

TEST(ArchivePrimitives, NarrowTextLengthsAtThresholds) {
  for (const TextCase& c : kTextCases) {
    std::string text = TextOf(c.length);
    Bytes b = Store([&](CArchive& ar) { ar << text; });
    // This must stop the test on a mismatch, since the memcmp below relies on b holding the head
    // and the whole text.
    ASSERT_EQ(b.size(), c.narrowHead.size() + c.length) << c.length;
    EXPECT_EQ(Head(b, c.narrowHead.size()), c.narrowHead) << c.length;
    EXPECT_EQ(0, std::memcmp(b.data() + c.narrowHead.size(), text.data(), text.size()));
    CMemFile f(b);
    CArchive ar(f, CArchive::load);
    EXPECT_EQ(ar.ReadString(), text);
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
  }
}

TEST(ArchivePrimitives, WideTextLengthsAtThresholds) {
  for (const TextCase& c : kTextCases) {
    std::string text = TextOf(c.length);
    Bytes b = Store([&](CArchive& ar) { ar << text; }, CArchive::TextForm::wide);
    Bytes head = {0xFF, 0xFE, 0xFF};
    // The length counts characters, not bytes, so the narrow head fits unchanged although the text
    // takes two bytes per character.
    head.insert(head.end(), c.narrowHead.begin(), c.narrowHead.end());
    ASSERT_EQ(b.size(), head.size() + 2 * c.length) << c.length;
    EXPECT_EQ(Head(b, head.size()), head) << c.length;
    if (c.length > 2) {
      const uint8_t* chars = b.data() + head.size();
      EXPECT_EQ(chars[0], 'a');
      EXPECT_EQ(chars[1], 0);
      EXPECT_EQ(chars[2], 0xE9);
      EXPECT_EQ(chars[3], 0x00);
      EXPECT_EQ(chars[4], 0xAC);  // € is U+20AC
      EXPECT_EQ(chars[5], 0x20);
    }
    CMemFile f(b);
    CArchive ar(f, CArchive::load);
    EXPECT_EQ(ar.ReadString(), text);
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
  }
}

TEST(ArchivePrimitives, TextFormCanBeChosenPerCall) {
  Bytes b = Store([](CArchive& ar) {
    ar.WriteString("A", CArchive::TextForm::wide);
    // The wide form of the previous call does not stick: this text uses the archive's own form
    // again, narrow by default.
    ar.WriteString("B");
  });
  EXPECT_EQ(b, (Bytes{0xFF, 0xFE, 0xFF, 0x01, 'A', 0x00, 0x01, 'B'}));
}

TEST(ArchivePrimitives, ReadsHandBuiltWideTexts) {
  // After the 16-bit marker, a WORD of 0xFFFE is a length, not a second marker.
  Bytes b = {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF};
  for (int i = 0; i < 0xFFFE; ++i) b.insert(b.end(), {'x', 0});
  // A 16-bit text with a uint32 length, CJK, a surrogate pair and a lone surrogate.
  b.insert(b.end(), {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 5,    0,    0,    0,  //
                     'a',  0,    0x22, 0x6F, 0x3C, 0xD8, 0xB9, 0xDF, 0x00, 0xD8});
  // An empty 16-bit text and an empty 8-bit text given with a WORD length.
  b.insert(b.end(), {0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0x00, 0x00});
  CMemFile f(b);
  CArchive ar(f, CArchive::load);
  EXPECT_EQ(ar.ReadString(), std::string(0xFFFE, 'x'));
  // Five 16-bit units give four characters: the CJK character, the surrogate pair D83C DFB9 and
  // the lone D800 become one question mark each.
  EXPECT_EQ(ar.ReadString(), "a???");
  EXPECT_EQ(ar.ReadString(), "");
  EXPECT_EQ(ar.ReadString(), "");
  EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

TEST(ArchivePrimitives, RawBlocksRoundTrip) {
  Bytes block = {9, 8, 7, 6};
  Bytes b = Store([&](CArchive& ar) { ar.Write(block); });
  EXPECT_EQ(b, block);
  CMemFile f(b);
  CArchive ar(f, CArchive::load);
  EXPECT_EQ(ar.ReadBytes(4), block);
  EXPECT_EQ(ar.ReadBytes(0), Bytes{});
}

TEST(ArchivePrimitives, TruncatedReadsFail) {
  const Bytes three = {1, 2, 3};
  EXPECT_EQ(ReadFails(three, [](CArchive& ar) { ar.ReadInt32(); }), Reason::end_of_file);
  EXPECT_EQ(ReadFails(three, [](CArchive& ar) { ar.ReadDouble(); }), Reason::end_of_file);
  EXPECT_EQ(ReadFails({}, [](CArchive& ar) { ar.ReadByte(); }), Reason::end_of_file);
  EXPECT_EQ(ReadFails({1}, [](CArchive& ar) { ar.ReadWord(); }), Reason::end_of_file);
  // ReadBytes reports a count beyond the bytes left as bad_length, while Read into a caller's
  // buffer, below, reports end_of_file.
  EXPECT_EQ(ReadFails(three, [](CArchive& ar) { ar.ReadBytes(4); }), Reason::bad_length);
  EXPECT_EQ(ReadFails(three,
                      [](CArchive& ar) {
                        uint8_t buf[4];
                        ar.Read(buf, 4);
                      }),
            Reason::end_of_file);
  // Text lengths beyond the bytes left, in every form of the length.
  const Bytes texts[] = {
      {0x05, 'a', 'b'},
      {0xFF, 0x00, 0x01, 'a'},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'},
      {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80},
      {0xFF, 0xFE},
      {0xFF, 0xFE, 0xFF},
  };
  // The fourth text claims two wide characters, four bytes, with three left. The fifth claims
  // 0x80000000 characters, whose byte count, 0x100000000, would wrap to zero in 32 bits. The last
  // two end within or right after the marker.
  for (const Bytes& t : texts) {
    auto r = ReadFails(t, [](CArchive& ar) { ar.ReadString(); });
    ASSERT_TRUE(r.has_value());
    // Which reason applies depends on whether the length itself is incomplete or the text after it
    // is, so either is accepted.
    EXPECT_TRUE(*r == Reason::bad_length || *r == Reason::end_of_file);
  }
}

TEST(ArchivePrimitives, AFailedArchiveReadsNothingMore) {
  Bytes b = {1, 2, 3};
  CMemFile f(b);
  CArchive ar(f, CArchive::load);
  // Four bytes are wanted and three are there. The ReadByte that follows could be met from those
  // three, so its refusal comes from the remembered failure.
  EXPECT_THROW(ar.ReadInt32(), archive_error);
  try {
    ar.ReadByte();
    FAIL();
  } catch (const archive_error& e) {
    EXPECT_EQ(e.why(), Reason::failed_before);
  }
}

TEST(ArchivePrimitives, ModesAreEnforced) {
  CMemFile f;
  CArchive w(f, CArchive::store);
  EXPECT_TRUE(w.IsStoring());
  try {
    w.ReadByte();
    FAIL();
  } catch (const archive_error& e) {
    EXPECT_EQ(e.why(), Reason::wrong_mode);
  }
  Bytes b = {1};
  CMemFile rf(b);
  CArchive r(rf, CArchive::load);
  EXPECT_TRUE(r.IsLoading());
  EXPECT_THROW(r.WriteByte(1), archive_error);
}

TEST(ArchivePrimitives, WritingToAReadOnlyFileFails) {
  Bytes b = {1};
  CMemFile f(b);
  // The archive lives wholly inside the callback, so try_archive covers its construction as well
  // as the write.
  EXPECT_FALSE(classlib::try_archive([&] {
    CArchive ar(f, CArchive::store);
    ar.WriteInt32(5);
  }));
}

TEST(ArchivePrimitives, ReadingStartsAtTheFilePosition) {
  Bytes b = {0xAA, 0x01, 0x00};
  CMemFile f(b);
  // The seek has to come before the archive is constructed. It skips 0xAA, leaving the WORD 01 00.
  f.Seek(1, CFile::SeekFrom::begin);
  CArchive ar(f, CArchive::load);
  EXPECT_EQ(ar.GetBytesLeft(), 2u);
  EXPECT_EQ(ar.ReadWord(), 1);
}

}  // namespace

}  // namespace archive_primitives_test
