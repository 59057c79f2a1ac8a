// Writes a canvas to a PNG file (8-bit RGBA), for screenshots and the off-screen backend.
#pragma once

#include <string>

#include "platform/ui/canvas.h"

namespace ui {

// False, with the reason in error, when the file cannot be written.
bool write_png(const std::string& path, const canvas& image, std::string& error);

}  // namespace ui
