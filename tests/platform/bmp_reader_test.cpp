/*
 * Builds small bitmap files in memory and checks what the reader makes of them. A bmp_spec
 * describes a picture, build turns it into file bytes, and damaged overwrites or cuts those bytes
 * to break one rule of the format. One parameterized test compares the size and a chosen pixel of
 * good files; the other expects damaged files to be refused with a fitting message and the
 * caller's canvas left as it was. The last test goes through a real file on disk.
 */
#include "platform/ui/bmp_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace bmp_reader_test {

namespace {

using bytes = std::vector<uint8_t>;

// Low byte first. The casts drop the bits above 16, which put32 relies on being zero already.
void put16(bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(bytes& b, uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

// A BMP file as a painting program writes it. rows are given top row first, without padding;
// they are padded to 4 bytes and stored bottom-up unless top_down.
struct bmp_spec {
  int32_t width = 1;
  int32_t height = 1;
  uint16_t bpp = 24;
  uint32_t compression = 0;
  // 12 selects the short layout with 16-bit sizes and three-byte palette entries. Other values get
  // the 40-byte fields, filled up with zeros to this size.
  uint32_t header_size = 40;
  bool top_down = false;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> masks;    // inside the header or after it
  std::vector<bytes> rows;
};

bytes build(const bmp_spec& s) {
  bytes info;
  put32(info, s.header_size);
  // The short layout has no place for compression or a palette count, and the height is written
  // without a sign, so a top_down spec needs the longer one.
  if (s.header_size == 12) {
    put16(info, static_cast<uint32_t>(s.width));
    put16(info, static_cast<uint32_t>(s.height));
    put16(info, 1);
    put16(info, s.bpp);
  } else {
    put32(info, static_cast<uint32_t>(s.width));
    // A negative height is how the format marks rows stored from the top down.
    put32(info, static_cast<uint32_t>(s.top_down ? -s.height : s.height));
    put16(info, 1);
    put16(info, s.bpp);
    put32(info, s.compression);
    // Image size and the two resolutions, which may be zero for uncompressed pictures.
    for (int i = 0; i < 3; ++i) put32(info, 0);
    put32(info, static_cast<uint32_t>(s.palette.size()));
    put32(info, 0);
  }
  // With a 40-byte header the masks land right behind it and the filling below adds nothing. With
  // 108 bytes, four masks take bytes 40 to 55 of the header and zeros fill the rest.
  for (uint32_t m : s.masks) put32(info, m);
  while (info.size() < s.header_size) info.push_back(0);
  // Entries are stored blue, green, red, with a fourth zero byte except in the short layout.
  for (uint32_t c : s.palette) {
    info.push_back(static_cast<uint8_t>(c));
    info.push_back(static_cast<uint8_t>(c >> 8));
    info.push_back(static_cast<uint8_t>(c >> 16));
    if (s.header_size != 12) info.push_back(0);
  }
  bytes pixels;
  for (size_t i = 0; i < s.rows.size(); ++i) {
    // Bottom-up files start with the last row. Each row is then padded by itself, so nine bytes of
    // 24-bit pixels become twelve.
    bytes row = s.rows[s.top_down ? i : s.rows.size() - 1 - i];
    while (row.size() % 4) row.push_back(0);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  bytes file{'B', 'M'};
  put32(file, static_cast<uint32_t>(14 + info.size() + pixels.size()));
  put32(file, 0);
  // The pixel offset counts the 14-byte file header and all of info, including masks and palette;
  // for kRows24 with a 40-byte header it is 54.
  put32(file, static_cast<uint32_t>(14 + info.size()));
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

// One picture and the single pixel to look at, with y counted from the top whatever the row order
// in the file.
struct pixel_case {
  const char* name;
  bmp_spec spec;
  int32_t x, y;
  ui::colour expected;
};

class BmpReaderPixels : public testing::TestWithParam<pixel_case> {};

TEST_P(BmpReaderPixels, PutsEachPixelWhereThePictureShowsIt) {
  const pixel_case& c = GetParam();
  const bytes file = build(c.spec);
  ui::canvas image;
  std::string error;
  // Stops here on failure, so no pixel is asked of a canvas that was not filled.
  ASSERT_TRUE(ui::read_bmp(file.data(), file.size(), image, error)) << error;
  EXPECT_EQ(image.width(), c.spec.width);
  EXPECT_EQ(image.height(), c.spec.height);
  EXPECT_EQ(image.pixel(c.x, c.y), c.expected) << std::hex << image.pixel(c.x, c.y);
}

// Two rows of three 24-bit pixels: row padding and which row comes first.
const std::vector<bytes> kRows24 = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}};

// Pixels are stored blue first, so 7, 8, 9 reads as rgb(9, 8, 7). In the 4-bit case 0x12 holds
// index 1, then index 2. The 16-bit word 0x7c1f has red and blue at 31, scaled to 255. For plain
// 32-bit pictures a fourth byte that is zero throughout means opaque, but one nonzero value, here
// 0x80, makes it alpha for the whole picture, so the second pixel stays fully transparent. The
// last case takes red from the lowest byte by its masks.
INSTANTIATE_TEST_SUITE_P(
    Formats, BmpReaderPixels,
    testing::Values(
        pixel_case{"bottom_up_24", {3, 2, 24, 0, 40, false, {}, {}, kRows24}, 2, 0, ui::rgb(9, 8, 7)},
        pixel_case{
            "bottom_up_24_second_row", {3, 2, 24, 0, 40, false, {}, {}, kRows24}, 0, 1, ui::rgb(12, 11, 10)},
        pixel_case{"top_down_24", {3, 2, 24, 0, 40, true, {}, {}, kRows24}, 1, 1, ui::rgb(15, 14, 13)},
        // 10 one-bit pixels: the tenth is the second bit of the second byte.
        pixel_case{"mono",
                   {10, 1, 1, 0, 40, false, {0x000000, 0xffffff}, {}, {{0x00, 0x40}}},
                   9,
                   0,
                   ui::rgb(255, 255, 255)},
        pixel_case{"mono_core_header",
                   {10, 1, 1, 0, 12, false, {0x000000, 0xff0000}, {}, {{0x80, 0x00}}},
                   0,
                   0,
                   ui::rgb(255, 0, 0)},
        pixel_case{"four_bit_low_nibble",
                   {3, 1, 4, 0, 40, false, {0, 0x102030, 0x405060}, {}, {{0x12, 0x00}}},
                   1,
                   0,
                   ui::rgb(0x40, 0x50, 0x60)},
        pixel_case{"eight_bit", {2, 1, 8, 0, 40, false, {0, 0x00ff00}, {}, {{0, 1}}}, 1, 0, ui::rgb(0, 255, 0)},
        pixel_case{"index_past_palette_is_black",
                   {2, 1, 8, 0, 40, false, {0xffffff}, {}, {{0, 200}}},
                   1,
                   0,
                   ui::rgb(0, 0, 0)},
        pixel_case{"rgb555", {1, 1, 16, 0, 40, false, {}, {}, {{0x1f, 0x7c}}}, 0, 0, ui::rgb(255, 0, 255)},
        pixel_case{"rgb565_masks_after_header",
                   {1, 1, 16, 3, 40, false, {}, {0xf800, 0x07e0, 0x001f}, {{0xe0, 0x07}}},
                   0,
                   0,
                   ui::rgb(0, 255, 0)},
        pixel_case{"plain_32_unused_byte_is_opaque",
                   {1, 1, 32, 0, 40, false, {}, {}, {{3, 2, 1, 0}}},
                   0,
                   0,
                   ui::rgb(1, 2, 3)},
        pixel_case{"plain_32_alpha_kept",
                   {2, 1, 32, 0, 40, false, {}, {}, {{3, 2, 1, 0x80, 0, 0, 0, 0}}},
                   1,
                   0,
                   0x00000000u},
        pixel_case{"v4_header_alpha_mask",
                   {1, 1, 32, 3, 108, false, {}, {0xff, 0xff00, 0xff0000, 0xff000000}, {{1, 2, 3, 0x40}}},
                   0,
                   0,
                   0x40010203u}),
    [](const testing::TestParamInfo<pixel_case>& p) { return std::string(p.param.name); });

struct damage_case {
  const char* name;
  bytes file;
  // Needs to be only a part of the reported error, not the whole text.
  const char* message;
};

// Overwrites bytes in place from offset, then drops cut bytes from the end. The sizes and offsets
// in the headers are not adjusted. The patch must lie inside the built file, and cut must not
// exceed its length.
bytes damaged(const bmp_spec& spec, size_t offset, std::vector<uint8_t> patch, size_t cut = 0) {
  bytes file = build(spec);
  for (size_t i = 0; i < patch.size(); ++i) file[offset + i] = patch[i];
  file.resize(file.size() - cut);
  return file;
}

// 78 bytes: 14 and 40 of headers and two rows of 12. The patches below count from the start of the
// file: width is at 18, height at 22, planes at 26, depth at 28, compression at 30 and the palette
// count at 46.
const bmp_spec kSmall24{3, 2, 24, 0, 40, false, {}, {}, kRows24};
const bmp_spec kSmall8{2, 1, 8, 0, 40, false, {0, 0xffffff}, {}, {{0, 1}}};

class BmpReaderDamage : public testing::TestWithParam<damage_case> {};

TEST_P(BmpReaderDamage, IsRefusedWithItsReasonAndLeavesTheCanvas) {
  const damage_case& c = GetParam();
  // A canvas with a known size and colour, so that a reader which touches it before refusing the
  // file is noticed.
  ui::canvas image(1, 1, ui::rgb(7, 7, 7));
  std::string error;
  // A copy of exactly the damaged length, so that the sanitizer sees any read past it.
  const std::vector<uint8_t> file(c.file);
  EXPECT_FALSE(ui::read_bmp(file.data(), file.size(), image, error));
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
  EXPECT_EQ(image.width(), 1);
  EXPECT_EQ(image.pixel(0, 0), ui::rgb(7, 7, 7));
}

// header_cut leaves 40 of the 54 header bytes. too_wide is 0x4001, or 16385 pixels; too_many_bytes
// is 16384 by 8192, refused for the two sizes together. The most negative height, 0x80000000, has
// no positive counterpart in 32 bits, so it cannot simply be negated. masks_cut has no rows and
// loses 8 of its 12 mask bytes, and 0xf00f is a mask with two separate runs of ones.
INSTANTIATE_TEST_SUITE_P(
    Files, BmpReaderDamage,
    testing::Values(
        damage_case{"empty", {}, "too short"},
        damage_case{"not_bm", damaged(kSmall24, 0, {'P', 'K'}), "not a bitmap"},
        damage_case{"header_size_unknown", damaged(kSmall24, 14, {41}), "header size"},
        damage_case{"header_cut", damaged(kSmall24, 0, {}, build(kSmall24).size() - 40), "header cut short"},
        damage_case{"pixels_cut", damaged(kSmall24, 0, {}, 1), "pixel data cut short"},
        damage_case{"offset_past_end", damaged(kSmall24, 10, {0xff, 0xff, 0xff, 0x7f}), "pixel data cut short"},
        damage_case{"offset_inside_header", damaged(kSmall24, 10, {20, 0, 0, 0}), "pixel data cut short"},
        damage_case{"zero_width", damaged(kSmall24, 18, {0, 0, 0, 0}), "empty picture"},
        damage_case{"too_wide", damaged(kSmall24, 18, {0x01, 0x40, 0, 0}), "too large"},
        damage_case{"too_many_bytes", damaged(kSmall24, 18, {0, 0x40, 0, 0, 0, 0x20, 0, 0}), "too large"},
        damage_case{"most_negative_height", damaged(kSmall24, 22, {0, 0, 0, 0x80}), "too large"},
        damage_case{"two_planes", damaged(kSmall24, 26, {2}), "plane count"},
        damage_case{"odd_depth", damaged(kSmall24, 28, {7}), "bits per pixel"},
        damage_case{"run_length", damaged(kSmall8, 30, {1}), "run-length"},
        damage_case{"masks_on_24_bits", damaged(kSmall24, 30, {3}), "colour masks need"},
        damage_case{"masks_cut", damaged({1, 1, 16, 3, 40, false, {}, {0xf800, 0x07e0, 0x001f}, {}}, 0, {}, 8),
                    "colour masks cut short"},
        damage_case{"mask_not_one_run", build({1, 1, 16, 3, 40, false, {}, {0xf00f, 0x07e0, 0x0010}, {{0, 0}}}),
                    "not contiguous"},
        damage_case{"palette_count_past_end", damaged(kSmall8, 46, {0xff, 0xff, 0, 0}), "palette cut short"}),
    [](const testing::TestParamInfo<damage_case>& p) { return std::string(p.param.name); });

TEST(BmpReaderFile, ReadsAFileAndNamesAMissingOne) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("rv_bmp_reader_test_" + std::to_string(::getpid()) + ".bmp"))
          .string();
  const bytes file = build(kSmall24);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  ui::canvas image;
  std::string error;
  ASSERT_TRUE(ui::read_bmp_file(path, image, error)) << error;
  EXPECT_EQ(image.pixel(0, 0), ui::rgb(3, 2, 1));
  // Removing the file makes the same path serve as the missing one, whose name the error must
  // contain.
  std::remove(path.c_str());
  EXPECT_FALSE(ui::read_bmp_file(path, image, error));
  EXPECT_NE(error.find(path), std::string::npos);
}

}  // namespace

}  // namespace bmp_reader_test
