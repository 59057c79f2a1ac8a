// Canvases to and from PNG files (8-bit RGBA): screenshots, the off-screen backend's pictures and
// the tests that look at them.
#pragma once

#include <string>

#include "platform/ui/canvas.h"

namespace ui {

// False, with the reason in error, when the file cannot be written.
bool write_png(const std::string& path, const canvas& image, std::string& error);
// Reads any PNG file into image (0xAARRGGBB words); false, with the reason in error, when the file
// is missing, damaged or larger than kMaxReadSide on a side.
constexpr int32_t kMaxReadSide = 16384;
bool read_png(const std::string& path, canvas& image, std::string& error);

}  // namespace ui
