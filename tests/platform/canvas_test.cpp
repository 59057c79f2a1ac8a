/*
 * Draws onto small ui::canvas buffers and reads the result back, either pixel by pixel or as the
 * bounding box of what changed. Drawing calls take logical coordinates, which the origin shifts
 * and the clip cuts, while pixel() reads the buffer directly, so a test that sets an origin adds
 * it by hand to the points it checks. Rectangles exclude their right and bottom edges throughout.
 * The font tests call the measuring functions without a canvas, and the text tests then compare
 * drawn ink with the measured extent.
 */
#include "platform/ui/canvas.h"

#include <gtest/gtest.h>

#include <vector>

namespace canvas_test {

namespace {

using ui::rgb;

constexpr ui::colour kWhite = rgb(255, 255, 255);
constexpr ui::colour kBlack = rgb(0, 0, 0);
constexpr ui::colour kRed = rgb(255, 0, 0);
constexpr ui::colour kBlue = rgb(0, 0, 255);

// Every pixel of image that differs from background, as a bounding box; empty when none.
ui::rect changed_box(const ui::canvas& image, ui::colour background) {
  // The box starts inside out, so the first differing pixel sets all four sides. A single pixel at
  // (3, 4) gives {3, 4, 4, 5}, as right and bottom are exclusive. With no difference the box stays
  // inside out, so check empty() before relying on its sides.
  ui::rect box{image.width(), image.height(), 0, 0};
  for (int32_t y = 0; y < image.height(); ++y)
    for (int32_t x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background)
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
               std::max(box.bottom, y + 1)};
  return box;
}

TEST(Canvas, OriginAndClipPlaceAndCutEveryDrawing) {
  ui::canvas image(20, 20, kWhite);
  image.set_origin({5, 5});
  image.set_clip({0, 0, 4, 4});  // logical: buffer 5..9
  EXPECT_EQ(image.clip_box().left, 0);
  EXPECT_EQ(image.clip_box().right, 4);
  // The fill is far larger than the clip, so the red box shows the clip alone: logical 0..4 plus
  // the origin 5 covers buffer pixels 5 to 8, with 9 as the exclusive edge.
  image.fill_rect({-10, -10, 100, 100}, kRed);
  EXPECT_EQ(changed_box(image, kWhite).left, 5);
  EXPECT_EQ(changed_box(image, kWhite).right, 9);
  EXPECT_EQ(changed_box(image, kWhite).bottom, 9);
  // Logical 2..50 cut with the present 0..4 leaves 2..4, which is buffer 7..9. The blue fill
  // therefore misses (6, 6) and reaches (7, 7).
  image.intersect_clip({2, 2, 50, 50});
  image.fill_rect({0, 0, 10, 10}, kBlue);
  EXPECT_EQ(image.pixel(6, 6), kRed);
  EXPECT_EQ(image.pixel(7, 7), kBlue);
  // A clip asked for beyond the canvas stays inside it.
  image.set_origin({0, 0});
  image.set_clip({-5, -5, 500, 500});
  EXPECT_EQ(image.clip_box().right, 20);
  // Shrinking the canvas must shrink the clip with it; a clip still ending at 20 would let drawing
  // run outside a 3 by 3 buffer.
  image.resize(3, 3);
  EXPECT_EQ(image.clip_box().right, 3);
  EXPECT_EQ(image.origin().x, 0);
}

struct rop_case {
  ui::rop op;
  ui::colour expected;
};

class CanvasRop : public testing::TestWithParam<rop_case> {};

// Only the colour bytes combine; the target keeps its alpha, except that copy carries the source's.
TEST_P(CanvasRop, CombinesTheColourBytes) {
  // The alphas differ (0xff and 0x80) so that the result tells whose was kept. For the colour
  // bytes 0f 0f 0f and ff 00 f0, and gives 0f 00 00, or gives ff 0f ff and xor gives f0 0f ff.
  ui::canvas target(1, 1, 0xff0f0f0fu);
  const ui::canvas source(1, 1, 0x80ff00f0u);
  target.blit(0, 0, 1, 1, source, 0, 0, GetParam().op);
  EXPECT_EQ(target.pixel(0, 0), GetParam().expected) << std::hex << target.pixel(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Ops, CanvasRop,
                         testing::Values(rop_case{ui::rop::copy, 0x80ff00f0u},
                                         rop_case{ui::rop::and_src, 0xff0f0000u},
                                         rop_case{ui::rop::or_src, 0xffff0fffu},
                                         rop_case{ui::rop::xor_src, 0xfff00fffu}));

TEST(Canvas, MaskedSpriteShowsTheBackgroundWhereTheMaskIsWhite) {
  ui::canvas target(4, 1, kBlue);
  ui::canvas picture(4, 1, kBlack);  // transparent pixels of a masked picture are black
  picture.set_pixel(1, 0, kRed);
  picture.set_pixel(2, 0, rgb(0, 255, 0));
  // White in the mask keeps the target and black lets the picture through, so only pixels 1 and 2
  // are opened here. Pixels 0 and 3 must stay blue although the picture holds black there.
  ui::canvas mask(4, 1, kWhite);
  mask.set_pixel(1, 0, kBlack);
  mask.set_pixel(2, 0, kBlack);
  target.masked_blit(0, 0, 4, 1, picture, mask, 0, 0);
  EXPECT_EQ(target.pixel(0, 0), kBlue);
  EXPECT_EQ(target.pixel(1, 0), kRed);
  EXPECT_EQ(target.pixel(2, 0), rgb(0, 255, 0));
  EXPECT_EQ(target.pixel(3, 0), kBlue);
}

TEST(Canvas, BlitsAreCutToBothCanvasesAndTheClip) {
  ui::canvas source(4, 4, kRed);
  source.set_pixel(3, 3, kBlue);
  ui::canvas target(4, 4, kWhite);
  // Source block starting outside the source, target block running off the target.
  target.blit(-2, 2, 100, 100, source, -1, 1);
  // Source x is target x + 1 and source y is target y - 1. Source columns 0 to 3 thus land on
  // target columns -1 to 2, and the block starts at row 2, so what remains is red in columns 0 to
  // 2 of rows 2 and 3.
  EXPECT_EQ(target.pixel(0, 2), kRed);  // source (1, 1)
  EXPECT_EQ(target.pixel(0, 1), kWhite);
  // Only source (3, 3) lies inside the source, so of the 5 by 5 block a single blue pixel arrives,
  // at (2, 2).
  target.blit(2, 2, 5, 5, source, 3, 3);
  EXPECT_EQ(target.pixel(2, 2), kBlue);
  EXPECT_EQ(target.pixel(3, 2), kWhite);  // the source ends at x 3; the first blit ended at x 2
  // The source block ends at INT32_MIN + INT32_MAX = -1, before the source begins. The distance
  // from source to target, 0 - INT32_MIN, does not fit in 32 bits, so the clipping arithmetic has
  // to be wider than its arguments.
  target.blit(0, 0, INT32_MAX, INT32_MAX, source, INT32_MIN, INT32_MIN);  // no overflow, nothing drawn
  EXPECT_EQ(target.pixel(0, 0), kWhite);
  // A block of a canvas copied onto itself, overlapping.
  ui::canvas strip(4, 1, kWhite);
  strip.set_pixel(0, 0, kRed);
  strip.set_pixel(1, 0, kBlue);
  // Red, blue, white, white must become red, red, blue, white. Copying pixel by pixel from the
  // left would read the red just written at x 1 and smear it to x 2, which the check for blue
  // there would catch.
  strip.blit(1, 0, 3, 1, strip, 0, 0);
  EXPECT_EQ(strip.pixel(1, 0), kRed);
  EXPECT_EQ(strip.pixel(2, 0), kBlue);
}

TEST(Canvas, TransparentBlitSkipsTheKeyColourWhateverItsAlpha) {
  ui::canvas source(3, 1, rgb(255, 0, 255));
  source.set_pixel(1, 0, kRed);
  source.set_pixel(2, 0, 0x00ff00ffu);  // the key colour with another alpha
  ui::canvas target(3, 1, kBlue);
  target.transparent_blit(0, 0, 3, 1, source, 0, 0, rgb(255, 0, 255));
  EXPECT_EQ(target.pixel(0, 0), kBlue);
  EXPECT_EQ(target.pixel(1, 0), kRed);
  EXPECT_EQ(target.pixel(2, 0), kBlue);
}

TEST(Canvas, AlphaBlendAddsTheTargetScaledByTheTransparency) {
  // Opacity 127 (transparency 128) with colour (100, 50, 0) already scaled; then fully opaque
  // and fully transparent pixels.
  ui::canvas source(3, 1);
  // The white target adds 255 * 128 / 256, cut to 127, to each channel: 100 + 127 = 227, 50 + 127
  // = 177 and 0 + 127 = 127. Dividing by 255 would give 128 and fail the exact comparison.
  source.set_pixel(0, 0, 0x7f643200u);
  source.set_pixel(1, 0, 0xff102030u);
  // Full colour bytes under zero alpha are not properly scaled. On a white target the sum must
  // still end at 255 and not wrap round to a dark value.
  source.set_pixel(2, 0, 0x00ffffffu);
  ui::canvas target(3, 1, kWhite);
  target.alpha_blend(0, 0, 3, 1, source, 0, 0);
  EXPECT_EQ(target.pixel(0, 0), rgb(227, 177, 127));
  EXPECT_EQ(target.pixel(1, 0), rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(target.pixel(2, 0), kWhite);
}

TEST(Canvas, FramesHatchesAndGrips) {
  ui::canvas image(16, 16, kWhite);
  // The right edge 8 is exclusive, so the frame's last column is 7. The white pixel at (3, 3)
  // shows that the frame is one pixel thick and leaves its inside alone.
  image.frame_rect({2, 2, 8, 8}, kRed);
  EXPECT_EQ(image.pixel(2, 2), kRed);
  EXPECT_EQ(image.pixel(7, 5), kRed);
  EXPECT_EQ(image.pixel(8, 5), kWhite);
  EXPECT_EQ(image.pixel(3, 3), kWhite);

  ui::canvas hatch(16, 16, kWhite);
  // The samples fit a pattern of crossing diagonals repeating every 8 pixels: (0, 0) lies on one
  // diagonal, (7, 0) on the other, and (9, 9) is (1, 1) of the next repeat.
  hatch.hatch_rect({0, 0, 16, 16}, kBlack);
  EXPECT_EQ(hatch.pixel(0, 0), kBlack);
  EXPECT_EQ(hatch.pixel(7, 0), kBlack);
  EXPECT_EQ(hatch.pixel(9, 9), kBlack);
  EXPECT_EQ(hatch.pixel(3, 0), kWhite);
  EXPECT_EQ(hatch.pixel(4, 5), kWhite);

  ui::canvas grip(30, 30, kBlue);
  // The grip may leave parts of its rectangle bare, but its ink has to reach the bottom right
  // corner exactly and must not spill over the left or top edge.
  grip.size_grip({10, 10, 20, 20});
  const ui::rect ink = changed_box(grip, kBlue);
  EXPECT_FALSE(ink.empty());
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 10);
  EXPECT_EQ(ink.right, 20);
  EXPECT_EQ(ink.bottom, 20);
}

TEST(Canvas, InvertingFramesAndLinesTakeThemselvesAwayWhenDrawnAgain) {
  ui::canvas image(20, 20, rgb(10, 200, 30));
  const ui::canvas before = image;
  image.focus_rect({2, 3, 12, 9});
  // Inverting takes each channel from 255: 10, 200, 30 becomes 245, 55, 225. No channel of the
  // background is its own inverse, so an inverted pixel always shows.
  EXPECT_EQ(image.pixel(3, 3), rgb(245, 55, 225));
  EXPECT_EQ(image.pixel(4, 3), rgb(10, 200, 30));  // dotted
  EXPECT_EQ(image.pixel(5, 5), rgb(10, 200, 30));  // inside
  image.focus_rect({2, 3, 12, 9});
  image.invert_rect({0, 0, 5, 5});
  image.invert_rect({0, 0, 5, 5});
  image.invert_line({1, 1}, {17, 9});
  // Without this check a line that drew nothing would pass the final comparison. It also shows
  // that the copy in before has pixels of its own.
  EXPECT_NE(image.pixel(1, 1), before.pixel(1, 1));
  image.invert_line({1, 1}, {17, 9});
  // 400 is the whole buffer, 20 by 20, so a stray pixel anywhere fails the test.
  EXPECT_EQ(std::vector<ui::colour>(image.pixels(), image.pixels() + 400),
            std::vector<ui::colour>(before.pixels(), before.pixels() + 400));
}

TEST(Canvas, ThinLinesCoverTheStartAndNotTheEnd) {
  ui::canvas image(12, 12, kWhite);
  // Each segment leaves out its end point, so the corner (6, 1) is red only through the second
  // segment, and the path's last point (6, 6) stays white.
  const ui::point path[] = {{1, 1}, {6, 1}, {6, 6}};
  image.polyline(path, {kRed, 1});
  EXPECT_EQ(image.pixel(1, 1), kRed);
  EXPECT_EQ(image.pixel(6, 1), kRed);  // the second segment's start
  EXPECT_EQ(image.pixel(6, 5), kRed);
  EXPECT_EQ(image.pixel(6, 6), kWhite);
  EXPECT_EQ(image.pixel(3, 2), kWhite);
  image.line({0, 11}, {11, 0}, {kBlue, 1});
  EXPECT_EQ(image.pixel(0, 11), kBlue);
  EXPECT_EQ(image.pixel(5, 6), kBlue);
  EXPECT_EQ(image.pixel(11, 0), kWhite);
}

TEST(Canvas, WideLinesAndPolygons) {
  ui::canvas image(40, 40, kWhite);
  // The probes lie one pixel either side of the centre line and four below it, which leaves open
  // how an even width of 4 is split about y 10.
  image.line({5, 10}, {30, 10}, {kRed, 4});
  EXPECT_EQ(image.pixel(15, 9), kRed);
  EXPECT_EQ(image.pixel(15, 11), kRed);
  EXPECT_EQ(image.pixel(15, 14), kWhite);

  ui::canvas shape(40, 40, kWhite);
  shape.set_origin({10, 10});
  // With the origin added the corners are (10, 10), (26, 10) and (18, 18) in the buffer. The
  // rightmost inked column is 26, hence the exclusive edge 27 below.
  const ui::point triangle[] = {{0, 0}, {16, 0}, {8, 8}};
  shape.polygon(triangle, {kBlack, 1}, kRed);
  EXPECT_EQ(shape.pixel(18, 12), kRed);    // inside
  EXPECT_EQ(shape.pixel(10, 10), kBlack);  // a corner on the outline
  EXPECT_EQ(shape.pixel(18, 18), kBlack);  // the bottom corner, closing the outline
  EXPECT_EQ(shape.pixel(11, 16), kWhite);  // outside
  EXPECT_EQ(changed_box(shape, kWhite).right, 27);
}

TEST(Fonts, WindowsFacesMapToTheirInstalledReplacements) {
  EXPECT_EQ(ui::installed_family("Arial"), "Liberation Sans");
  EXPECT_EQ(ui::installed_family("times new roman"), "Liberation Serif");
  EXPECT_EQ(ui::installed_family("Courier New"), "Liberation Mono");
  EXPECT_EQ(ui::installed_family("System"), "DejaVu Sans");
  // An unknown face must still give some family to draw with. Only that is checked, since which
  // one is not part of the rule.
  EXPECT_FALSE(ui::installed_family("No Such Face Anywhere").empty());
  EXPECT_EQ(ui::installed_family("DejaVu Sans"), "DejaVu Sans");
}

TEST(Fonts, ExtentsGrowWithTheTextTheHeightAndTheWeight) {
  ui::font f{"Arial", 12};
  const ui::size m = ui::measure_text(f, "M");
  EXPECT_GT(m.width, 5);
  EXPECT_GE(m.height, 12);
  EXPECT_LE(m.height, 16);
  EXPECT_GT(ui::measure_text(f, "MM").width, m.width);
  EXPECT_EQ(ui::measure_text(f, "").width, 0);
  ui::font big = f;
  big.height = 24;
  EXPECT_GT(ui::measure_text(big, "M").height, m.height);
  ui::font bold = f;
  bold.weight = 700;
  // Eight letters add up the small gain in advance of the bold face, which might be lost to
  // rounding on a single one.
  EXPECT_GT(ui::measure_text(bold, "rrrrrrrr").width, ui::measure_text(f, "rrrrrrrr").width);
}

// Text of printable ASCII is measured from each character's advance, kept per font; a character
// outside that set sends the whole text to cairo. Both must answer alike, or labels would be
// placed and cut by widths other than those their glyphs are drawn at.
TEST(Fonts, TextMeasuredFromKeptAdvancesMeasuresAsCairoMeasuresIt) {
  const ui::font fonts[] = {{"Arial", 12}, {"Arial", 23, 700}, {"Times New Roman", 9, 400, true}, {"System", 31}};
  const char* texts[] = {"M", "Filter", "Cutoff 1234.5 Hz", "  spaced  ", "~!@#$%^&*()_+{}|:<>?", "iiiiWWWW"};
  // DEL is outside the kept set: with it, cairo measures the text and DEL after it.
  const std::string outside = "\x7f";
  for (const ui::font& f : fonts) {
    // DEL's own width is taken off again below. If DEL is 7 wide and the text with DEL is 17, the
    // kept advances must give 10. The subtraction is valid only because advances simply add up,
    // with no kerning between the last character and DEL.
    const int32_t alone = ui::measure_text(f, outside).width;
    for (const char* text : texts) {
      SCOPED_TRACE(f.face + " " + std::to_string(f.height) + ": " + text);
      const ui::size kept = ui::measure_text(f, text);
      const ui::size whole = ui::measure_text(f, text + outside);
      EXPECT_EQ(kept.width, whole.width - alone);
      EXPECT_EQ(kept.height, whole.height);
    }
  }
}

// One alignment with its anchor point, plus two functions that work out the expected box once the
// extent is known. They are plain function pointers, so the lambdas given for them cannot capture
// anything.
struct text_case {
  uint32_t align;
  int32_t x, y;
  // Where the text's box should lie: left edge and top edge (given the extent w x h).
  int32_t (*left)(int32_t x, int32_t w);
  int32_t (*top)(int32_t y, int32_t h);
};

class CanvasText : public testing::TestWithParam<text_case> {};

TEST_P(CanvasText, InkStaysInsideTheAlignedBox) {
  const text_case& c = GetParam();
  ui::canvas image(120, 60, kBlack);
  image.set_font({"Arial", 14});
  image.set_text_colour(kWhite);
  // Without a filled background the only pixels that differ from black are those of the glyphs, so
  // changed_box measures pure ink.
  image.set_opaque_background(false);
  image.set_text_align(c.align);
  // The H reaches up while g and y reach below the baseline, so the ink tests both the top and the
  // bottom of the box.
  image.text_out(c.x, c.y, "Hgy");
  const ui::size extent = image.text_extent("Hgy");
  const ui::rect ink = changed_box(image, kBlack);
  const int32_t left = c.left(c.x, extent.width), top = c.top(c.y, extent.height);
  ASSERT_FALSE(ink.empty());
  // One pixel of slack at each side allows for glyph edges that reach slightly past their advance;
  // top and bottom get none.
  EXPECT_GE(ink.left, left - 1);
  EXPECT_LE(ink.right, left + extent.width + 1);
  EXPECT_GE(ink.top, top);
  EXPECT_LE(ink.bottom, top + extent.height);
  EXPECT_GT(ink.width(), extent.width / 2);  // the ink spans most of the box
}

// For an extent of 24 by 16, the right-aligned box starts at 100 - 24 = 76, the centred one at 60
// - 12 = 48, and the bottom-aligned one has its top at 50 - 16 = 34.
INSTANTIATE_TEST_SUITE_P(
    Alignments, CanvasText,
    testing::Values(text_case{ui::align_left | ui::align_top, 10, 10, [](int32_t x, int32_t) { return x; },
                              [](int32_t y, int32_t) { return y; }},
                    text_case{ui::align_right | ui::align_top, 100, 10, [](int32_t x, int32_t w) { return x - w; },
                              [](int32_t y, int32_t) { return y; }},
                    text_case{ui::align_centre | ui::align_bottom, 60, 50,
                              [](int32_t x, int32_t w) { return x - w / 2; },
                              [](int32_t y, int32_t h) { return y - h; }}));

TEST(CanvasTextBackground, OpaqueModeFillsTheBoxAndUnderlineDrawsBelowTheBaseline) {
  ui::canvas image(100, 40, kBlack);
  image.set_font({"System", 12});
  image.set_text_colour(kWhite);
  image.set_background_colour(kBlue);
  // Neither background mode nor alignment is set here, so the test relies on a new canvas being
  // opaque and placing the box's top left corner at the given point.
  image.text_out(5, 5, "ab");
  const ui::size extent = image.text_extent("ab");
  EXPECT_EQ(image.pixel(5, 5), kBlue);
  EXPECT_EQ(image.pixel(5 + extent.width - 1, 5 + extent.height - 1), kBlue);
  EXPECT_EQ(image.pixel(5 + extent.width, 5), kBlack);

  ui::canvas plain(100, 40, kBlack), underlined(100, 40, kBlack);
  ui::font f{"Arial", 14};
  plain.set_font(f);
  // The font is changed after plain has received it, so plain must hold its own copy; otherwise it
  // would be underlined too and the first check below would fail.
  f.underline = true;
  underlined.set_font(f);
  for (ui::canvas* c : {&plain, &underlined}) {
    c->set_text_colour(kWhite);
    c->set_opaque_background(false);
    c->set_text_align(ui::align_baseline);
    c->text_out(10, 20, "mm");  // no descenders: below the baseline only the underline
  }
  // Baseline alignment puts the baseline at y 20, so the lowest row of the letters is 19 and the
  // exclusive edge 20. Ink beyond that can come only from the underline.
  EXPECT_EQ(changed_box(plain, kBlack).bottom, 20);
  EXPECT_GT(changed_box(underlined, kBlack).bottom, 20);
}

}  // namespace

}  // namespace canvas_test
