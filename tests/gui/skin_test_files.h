// Small skin files for the skin tests: BMP pictures built in memory and a skins folder in a
// temporary directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"

namespace skin_test {

// A 24-bit bottom-up BMP file of the canvas (alpha dropped).
inline std::string bmp_of(const ui::canvas& picture) {
  const int32_t width = picture.width(), height = picture.height();
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t data = row * static_cast<uint32_t>(height);
  std::string out;
  auto u16 = [&](uint32_t v) {
    out.push_back(static_cast<char>(v & 255));
    out.push_back(static_cast<char>(v >> 8 & 255));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  out += "BM";
  u32(54 + data), u32(0), u32(54), u32(40), u32(width), u32(height), u16(1), u16(24);
  u32(0), u32(data), u32(2835), u32(2835), u32(0), u32(0);
  for (int32_t y = height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < width; ++x) {
      const ui::colour c = picture.pixel(x, y);
      out.push_back(static_cast<char>(c & 255));
      out.push_back(static_cast<char>(c >> 8 & 255));
      out.push_back(static_cast<char>(c >> 16 & 255));
    }
    out.append(row - static_cast<uint32_t>(width) * 3, '\0');
  }
  return out;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace skin_test
