/*
 * Checks PNG writing and reading through real files in the temporary folder. The first test
 * decodes with libpng directly, so a mistake shared by the writer and the reader cannot cancel
 * itself out; the last one sends an image through both. A refusal is a false return, in most cases
 * checked together with its error text.
 */
#include "platform/ui/png_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace png_file_test {

namespace {

// Named for this process: another run of the suite at the same time writes its own.
std::string temp_file(const std::string& name) {
  return (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".png")).string();
}

TEST(PngWriter, WritesThePixelsAndAlphaItReadsBack) {
  ui::canvas image(3, 2, ui::rgb(10, 20, 30));
  image.set_pixel(2, 1, 0x80ff0000u);
  // The rectangle's right and bottom edges are exclusive, so this colours one pixel.
  image.fill_rect({0, 0, 1, 1}, ui::rgb(0, 255, 0));
  const std::string path = temp_file("rv_png_writer_test");
  std::string error;
  ASSERT_TRUE(ui::write_png(path, image, error)) << error;

  png_image read{};
  // libpng's simplified interface needs the structure zeroed and its version set before the first
  // call.
  read.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
  read.format = PNG_FORMAT_BGRA;  // one little-endian 0xAARRGGBB word per pixel
  // Checked before decoding, because the buffer below holds exactly 3 x 2 pixels.
  ASSERT_EQ(read.width, 3u);
  ASSERT_EQ(read.height, 2u);
  std::vector<uint32_t> pixels(6);
  // A row stride of 0 means tightly packed rows, so pixel (2, 1) lands at index 1 * 3 + 2 = 5.
  ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(pixels[0], ui::rgb(0, 255, 0));
  EXPECT_EQ(pixels[1], ui::rgb(10, 20, 30));
  EXPECT_EQ(pixels[5], 0x80ff0000u);
  std::remove(path.c_str());
}

TEST(PngWriter, AnUnwritablePathOrAnEmptyImageIsRefused) {
  std::string error;
  EXPECT_FALSE(ui::write_png("/nonexistent-folder/x.png", ui::canvas(2, 2), error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
  EXPECT_FALSE(ui::write_png(temp_file("rv_empty"), ui::canvas(0, 5), error));
}

TEST(PngReader, ReadsBackWhatWasWrittenAndRefusesDamagedOrMissingFiles) {
  ui::canvas image(5, 3, ui::rgb(1, 2, 3));
  image.set_pixel(4, 2, 0x40102030u);
  const std::string path = temp_file("rv_png_reader_test");
  std::string error;
  ASSERT_TRUE(ui::write_png(path, image, error)) << error;
  ui::canvas read;
  ASSERT_TRUE(ui::read_png(path, read, error)) << error;
  ASSERT_EQ(read.width(), 5);
  ASSERT_EQ(read.height(), 3);
  EXPECT_EQ(read.pixel(0, 0), ui::rgb(1, 2, 3));
  EXPECT_EQ(read.pixel(4, 2), 0x40102030u);

  // Cut short after the header: refused, the canvas left as it was.
  std::filesystem::resize_file(path, 60);
  // The signature and the IHDR chunk take 33 bytes, so the 60 that remain still give a valid size
  // and the failure comes after it.
  EXPECT_FALSE(ui::read_png(path, read, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(read.width(), 5);
  std::remove(path.c_str());
  EXPECT_FALSE(ui::read_png(path, read, error));
  EXPECT_NE(error.find(path), std::string::npos);
}

}  // namespace

}  // namespace png_file_test
