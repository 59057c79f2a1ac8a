// Skin bitmaps' pictures: made from a picture file with its optional mask and settings file,
// masked from one of their colours, and drawn onto a canvas with their transparency.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/anim_bitmap.h"
#include "platform/ui/canvas.h"

namespace skin {

// Picture words from a picture and, when there is one, a mask of the same size: mask black is
// opaque, white clear, grey between (the colour is premultiplied by the opacity). Without a mask
// the words are opaque and not marked as carrying transparency. A mask of another size is
// ignored.
void set_picture(CSkinBitmap& bitmap, const ui::canvas& picture, const ui::canvas* mask);

// Every pixel of exactly the colour at (x, y) becomes clear and black; the others stay as they
// are. Nothing happens outside the picture.
void make_mask_from_colour(CSkinBitmap& bitmap, int32_t x, int32_t y);

// The settings a bitmap's text file gives ("frame_size 32, 32", "type knob", ...), applied to a
// bitmap whose picture is already set. The one-frame size is set first, so a file without
// "frame_size" leaves one frame of the whole picture. When a "transparent_pixel" line is given,
// x and y get its position and the result is true.
bool apply_settings(CAnimBitmap& bitmap, std::string_view text, int32_t& transparent_x, int32_t& transparent_y);

// The whole load of a bitmap from the contents of its files: the picture's BMP data, the mask's
// (empty when there is no mask file) and the settings text (empty when there is none). A
// picture without a mask is then masked from its transparent pixel, or left opaque. False,
// with the reason in error, when the picture or the mask cannot be read; the bitmap's picture
// is then empty.
bool load_bitmap(CAnimBitmap& bitmap, std::string_view picture_bmp, std::string_view mask_bmp,
                 std::string_view settings, std::string& error);

// Draws the part of the picture that starts at (source_x, source_y), of that width and height,
// at (x, y) of the target, clipped to the picture and the target. False, after the message
// "ERROR: trying to draw non initialised bmp", for an empty picture.
bool draw(const CSkinBitmap& bitmap, ui::canvas& target, int32_t x, int32_t y, int32_t width, int32_t height,
          int32_t source_x, int32_t source_y);

// A panel background: copies of the first frame (the whole picture when no frame size is set)
// at every multiple of the frame size, from the area's top-left rounded down to a multiple,
// until the area is covered; nothing is drawn outside the area.
void draw_tiled(const CAnimBitmap& bitmap, ui::canvas& target, const ui::rect& area);

}  // namespace skin
