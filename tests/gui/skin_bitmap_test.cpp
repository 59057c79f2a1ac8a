// Skin bitmaps as a panel shows them: pictures with masks or a transparent colour, the settings
// file that cuts them into frames, and drawing them (in part, clipped, tiled) over a background.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "core/anim_bitmap.h"
#include "gui/skin_bitmap_io.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"
#include "platform/ui/canvas.h"
#include "registry/startup.h"
#include "tests/gui/skin_test_files.h"

namespace skin_bitmap_test {

namespace {

using skin_test::bmp_of;

constexpr ui::colour kWhite = ui::rgb(255, 255, 255);
constexpr ui::colour kBlue = ui::rgb(0, 0, 200);
constexpr ui::colour kMagenta = ui::rgb(255, 0, 255);

TEST(SkinBitmapPicture, AGreyMaskBlendsThePremultipliedColourOverTheTarget) {
  CSkinBitmap bitmap("knob");
  const ui::canvas picture(1, 1, ui::rgb(200, 100, 0));
  // White in a mask is fully transparent and black is opaque, so grey 128 keeps about half of the
  // colour: 200 and 100 are stored as 100 and 50.
  const ui::canvas mask(1, 1, ui::rgb(128, 128, 128));
  skin::set_picture(bitmap, picture, &mask);
  ASSERT_TRUE(bitmap.HasAlpha());
  // Blue, green, red over the transparency: colour (100, 50, 0) at t = 128.
  EXPECT_EQ(bitmap.GetWords().at(0), (0u << 24) | (50u << 16) | (100u << 8) | 128u);
  ui::canvas target(1, 1, kWhite);
  EXPECT_TRUE(skin::draw(bitmap, target, 0, 0, 1, 1, 0, 0));
  // The white target keeps 255 * 128 / 256, rounded down to 127, and the stored colour is added as
  // it is: 127 + 100, 127 + 50, 127 + 0.
  EXPECT_EQ(target.pixel(0, 0), ui::rgb(227, 177, 127));
}

TEST(SkinBitmapPicture, AMaskedBitmapLeavesTheBackgroundWhereTheMaskIsWhite) {
  ui::canvas picture(4, 2, ui::rgb(10, 200, 30));
  ui::canvas mask(4, 2, ui::rgb(0, 0, 0));
  mask.set_pixel(1, 0, kWhite);
  mask.set_pixel(3, 1, kWhite);
  CAnimBitmap bitmap("led");
  std::string error;
  ASSERT_TRUE(skin::load_bitmap(bitmap, bmp_of(picture), bmp_of(mask), "", error)) << error;
  ui::canvas target(6, 4, kBlue);
  // Drawn at 1, 1, so the white mask points 1, 0 and 3, 1 become the holes at 2, 1 and 4, 2.
  skin::draw(bitmap, target, 1, 1, 4, 2, 0, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 5 && y >= 1 && y < 3;
      const bool clear = (x == 2 && y == 1) || (x == 4 && y == 2);
      EXPECT_EQ(target.pixel(x, y), inside && !clear ? ui::rgb(10, 200, 30) : kBlue) << x << "," << y;
    }
}

TEST(SkinBitmapPicture, ATransparentPixelMasksEveryPixelOfItsColour) {
  ui::canvas picture(3, 3, ui::rgb(1, 2, 3));
  picture.set_pixel(0, 0, kMagenta);
  picture.set_pixel(2, 1, kMagenta);
  picture.set_pixel(1, 2, ui::rgb(255, 0, 254));  // near but not the same colour
  const std::string file = bmp_of(picture);
  CAnimBitmap bitmap("pad");
  std::string error;
  ASSERT_TRUE(skin::load_bitmap(bitmap, file, "", "transparent_pixel 0, 0\n", error));
  ui::canvas target(3, 3, kBlue);
  skin::draw(bitmap, target, 0, 0, 3, 3, 0, 0);
  EXPECT_EQ(target.pixel(0, 0), kBlue);
  EXPECT_EQ(target.pixel(2, 1), kBlue);
  EXPECT_EQ(target.pixel(1, 2), ui::rgb(255, 0, 254));
  EXPECT_EQ(target.pixel(1, 1), ui::rgb(1, 2, 3));

  // Without a mask or a transparent pixel the picture is opaque, magenta included.
  CAnimBitmap opaque("pad");
  ASSERT_TRUE(skin::load_bitmap(opaque, file, "", "", error));
  skin::draw(opaque, target, 0, 0, 3, 3, 0, 0);
  EXPECT_EQ(target.pixel(0, 0), kMagenta);
  // A transparent pixel outside the picture masks nothing.
  CAnimBitmap outside("pad");
  ASSERT_TRUE(skin::load_bitmap(outside, file, "", "transparent_pixel 7, -1\n", error));
  // The opaque bitmap left magenta at 0, 0; without this refill the check below would pass even if
  // nothing were drawn.
  target.fill_rect({0, 0, 3, 3}, kBlue);
  skin::draw(outside, target, 0, 0, 3, 3, 0, 0);
  EXPECT_EQ(target.pixel(0, 0), kMagenta);
}

TEST(SkinBitmapPicture, DamagedFilesFailCleanlyAndEmptyPicturesAreNotDrawn) {
  const std::string good = bmp_of(ui::canvas(2, 2, kWhite));
  CAnimBitmap bitmap("knob");
  std::string error;
  EXPECT_FALSE(skin::load_bitmap(bitmap, good.substr(0, 30), "", "", error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(bitmap.GetWords().empty());
  // Still filled from the first failure; cleared so that the next check proves the bad mask sets
  // an error of its own.
  error.clear();
  EXPECT_FALSE(skin::load_bitmap(bitmap, good, "not a bmp", "", error));
  EXPECT_FALSE(error.empty());
  // A mask of another size is not used: the picture stays opaque.
  ASSERT_TRUE(skin::load_bitmap(bitmap, good, bmp_of(ui::canvas(1, 1, kWhite)), "", error));
  EXPECT_FALSE(bitmap.HasAlpha());

  // The check below compares the whole list, so messages recorded earlier have to go.
  os::clear_recorded_messages();
  ui::canvas target(2, 2, kBlue);
  EXPECT_FALSE(skin::draw(CSkinBitmap("empty"), target, 0, 0, 2, 2, 0, 0));
  EXPECT_EQ(os::recorded_messages(), std::vector<std::string>{"ERROR: trying to draw non initialised bmp"});
  EXPECT_EQ(target.pixel(0, 0), kBlue);
}

TEST(SkinBitmapPicture, DrawingTakesThePartAskedForAndIsClipped) {
  ui::canvas picture(4, 4);
  // The colour encodes column and row, so a match proves which source pixel was drawn. The largest
  // value, 180, fits a byte.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      picture.set_pixel(x, y, ui::rgb(static_cast<uint8_t>(x * 60), static_cast<uint8_t>(y * 60), 0));
  CSkinBitmap bitmap("strip");
  skin::set_picture(bitmap, picture, nullptr);
  ui::canvas target(3, 3, kBlue);
  // The arguments are target x and y, width and height, then source x and y. Target column 0 is
  // one right of the start and shows source column 2; the width of 3 ends after column 1. Of the
  // five rows asked for, only source rows 2 and 3 exist.
  skin::draw(bitmap, target, -1, 1, 3, 5, 1, 2);  // one column off the left, rows beyond the picture
  EXPECT_EQ(target.pixel(0, 1), picture.pixel(2, 2));
  EXPECT_EQ(target.pixel(1, 2), picture.pixel(3, 3));
  EXPECT_EQ(target.pixel(2, 1), kBlue);  // beyond the asked width
  EXPECT_EQ(target.pixel(0, 0), kBlue);
  ui::canvas wide(6, 1, kBlue);
  skin::draw(bitmap, wide, 0, 0, 10, 1, -2, 0);  // two columns before the picture: drawn from x 2
  EXPECT_EQ(wide.pixel(1, 0), kBlue);
  EXPECT_EQ(wide.pixel(2, 0), picture.pixel(0, 0));
  EXPECT_EQ(wide.pixel(5, 0), picture.pixel(3, 0));
  // The target's origin and clip apply.
  ui::canvas clipped(4, 4, kBlue);
  clipped.set_origin({1, 1});
  // The clip counts from the origin set before it, so it lets through target pixels 1, 1 and 2, 1
  // only. pixel() reads without the origin, hence the shift by one in the checks.
  clipped.set_clip({0, 0, 2, 1});
  skin::draw(bitmap, clipped, 0, 0, 4, 4, 0, 0);
  EXPECT_EQ(clipped.pixel(1, 1), picture.pixel(0, 0));
  EXPECT_EQ(clipped.pixel(2, 1), picture.pixel(1, 0));
  EXPECT_EQ(clipped.pixel(3, 1), kBlue);
  EXPECT_EQ(clipped.pixel(1, 2), kBlue);
  EXPECT_EQ(clipped.pixel(0, 0), kBlue);
  // Start plus size can leave the 32-bit range here, as with INT32_MAX + INT32_MAX. The first case
  // ends at INT32_MIN + INT32_MAX = -1, left of the target, and still expects true: the result
  // does not tell whether a pixel was painted.
  const std::array<std::array<int32_t, 4>, 3> extremes{
      {{INT32_MIN, 0, 0, 0}, {0, 0, INT32_MAX, 0}, {INT32_MAX, INT32_MAX, -5, -5}}};
  for (auto [x, y, sx, sy] : extremes) EXPECT_TRUE(skin::draw(bitmap, target, x, y, INT32_MAX, INT32_MAX, sx, sy));
}

TEST(SkinBitmapPicture, ATiledBackgroundRepeatsAtTheFrameSizeFromRoundedDownOrigins) {
  ui::canvas picture(3, 2, kWhite);
  picture.set_pixel(0, 0, kMagenta);
  CAnimBitmap tile("background");
  std::string error;
  ASSERT_TRUE(skin::load_bitmap(tile, bmp_of(picture), "", "", error));
  ui::canvas target(11, 7, kBlue);
  // The tiles lie on a grid counted from the target's 0, 0 and not from the rectangle's corner:
  // the start 4, 1 is rounded down to 3, 0 and cut to the rectangle. Magenta therefore falls on
  // columns 6 and 9 of rows 2 and 4.
  skin::draw_tiled(tile, target, ui::rect{4, 1, 10, 6});
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 11; ++x) {
      const bool inside = x >= 4 && x < 10 && y >= 1 && y < 6;
      const ui::colour want = !inside ? kBlue : (x % 3 == 0 && y % 2 == 0) ? kMagenta : kWhite;
      EXPECT_EQ(target.pixel(x, y), want) << x << "," << y;
    }
  // A frame size cuts the tile from the top of the picture.
  tile.SetFrames(2, 1, 0);
  target.fill_rect({0, 0, 11, 7}, kBlue);
  skin::draw_tiled(tile, target, ui::rect{0, 0, 11, 7});
  EXPECT_EQ(target.pixel(4, 3), kMagenta);
  EXPECT_EQ(target.pixel(3, 3), kWhite);
}

TEST(SkinBitmapPicture, APatchPictureWithoutTransparencyIsDrawnOpaque) {
  register_serialisable_classes();
  CAnimBitmap stored("drop_down");
  // Both words hold green 200, with 128 and 255 in the byte that otherwise serves as transparency.
  // Were it used after loading, the blue target would show through.
  stored.SetPicture(2, 1, {0x00C80080u, 0x00C800FFu}, false);  // stray low bytes
  const auto bytes = classlib::store_object(&stored, true);
  auto read = classlib::load_object<CAnimBitmap>(bytes, true);
  ASSERT_TRUE(read);
  ui::canvas target(2, 1, kBlue);
  skin::draw(*read, target, 0, 0, 2, 1, 0, 0);
  EXPECT_EQ(target.pixel(0, 0), ui::rgb(0, 200, 0));
  EXPECT_EQ(target.pixel(1, 0), ui::rgb(0, 200, 0));
}

// The defaults are what a 32 by 800 picture has after empty settings, as the first case checks, so
// a case names just the fields its text changes.
struct Settings {
  int32_t segment_count = 5, mouse_response = 0, low = 0, high = 50;
  doc_rect handle{0, 0, 10, 10};
  int32_t frame_width = 32, frame_height = 800, frames_minus_one = 0, type = 1;
  bool operator==(const Settings&) const = default;
};

Settings settings_after(const char* text) {
  CAnimBitmap bitmap("knob");
  bitmap.SetPicture(32, 800, std::vector<uint32_t>(32 * 800), false);
  int32_t x = 0, y = 0;
  skin::apply_settings(bitmap, text, x, y);
  // Filled by position, so the order here must match the members of Settings. x and y are not
  // returned, and no case checks them.
  return {bitmap.GetSegmentCount(),    bitmap.GetMouseResponse(),      bitmap.GetHandleRangeLow(),
          bitmap.GetHandleRangeHigh(), bitmap.GetHandleRect(),         bitmap.GetFrameWidth(),
          bitmap.GetFrameHeight(),     bitmap.GetFrameCountMinusOne(), bitmap.GetType()};
}

TEST(SkinBitmapSettings, EachKeySetsItsField) {
  auto with = [](auto change) {
    Settings s;
    change(s);
    return s;
  };
  // Frames are counted down the picture: 800 / 32 = 25, stored as 24. A frame_size with a missing
  // number or a zero height is dropped whole, so its width of 16 is not taken either. Of repeated
  // keys the last one wins.
  struct Case {
    const char* text;
    // Compared as a whole, so a key that also touched another of these fields would fail.
    Settings want;
  } cases[] = {
      {"", {}},
      {"frame_size 32, 32", with([](Settings& s) { s.frame_height = 32, s.frames_minus_one = 24; })},
      {"frame_size 16,0", {}},
      {"frame_size 16", {}},
      {"frame_size\t32, 32", {}},  // a tab does not separate: one word, ignored
      {" frame_size 32, 32", {}},
      {"type slider\ntype dial", with([](Settings& s) { s.type = 0; })},
      {"type bargraph", with([](Settings& s) { s.type = 3; })},
      {"type button", with([](Settings& s) { s.type = 2; })},
      {"mouse_response stepped", with([](Settings& s) { s.mouse_response = 4; })},
      {"tiled s", with([](Settings& s) { s.mouse_response = 4; })},
      {"orientation horizontal\norientation vertical", with([](Settings& s) { s.mouse_response = 1; })},
      {"mouse_response rotary", with([](Settings& s) { s.mouse_response = 3; })},
      {"handle_rect 53, 1, 68, 25", with([](Settings& s) {
         s.handle = {53, 1, 68, 25};
       })},
      {"handle_rect 53, 1, 68", {}},
      {"handle_range 8, 33", with([](Settings& s) { s.low = 8, s.high = 33; })},
      {"segment 1 26", with([](Settings& s) { s.low = 1, s.high = 26; })},
      {"line_end_length 4\nsegment_count 9", with([](Settings& s) { s.segment_count = 9; })},
      {"segment_count 7 ; was 5\n; segment_count 2", with([](Settings& s) { s.segment_count = 7; })},
      {"Type slider\nframe-size 8, 8", {}},  // keys are case-sensitive
  };
  for (const Case& c : cases) EXPECT_EQ(settings_after(c.text), c.want) << c.text;
}

}  // namespace

}  // namespace skin_bitmap_test
