// Reads Windows BMP files (skin pictures and their masks) into a canvas.
//
// Read: 1, 4 and 8 bits per pixel with a palette, 16 and 32 bits (plain or with colour masks),
// 24 bits; bottom-up and top-down rows; the 12-byte core header and the 40 to 124-byte info
// headers. Compressed pictures (run-length, JPEG, PNG) are refused.
//
// Every pixel comes out opaque (alpha 255), except in 32-bit files: there the fourth byte (or
// the alpha mask of a masked file) is kept as the canvas alpha, unless every pixel holds 0 in
// it. An all-zero fourth byte is the common "unused" byte of plain 32-bit files, so such a file
// reads as opaque. A palette index beyond the file's palette reads as opaque black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/canvas.h"

namespace ui {

// Pictures larger than this in either direction, or of more than kBmpMaxBytes of pixels, are
// refused before anything is allocated.
constexpr int32_t kBmpMaxSide = 16384;
constexpr uint64_t kBmpMaxBytes = 256ull << 20;

// False, with the reason in error and out left as it was, when the data is not a BMP this
// reader takes or is damaged.
bool read_bmp(const uint8_t* data, size_t size, canvas& out, std::string& error);
bool read_bmp_file(const std::string& path, canvas& out, std::string& error);

}  // namespace ui
