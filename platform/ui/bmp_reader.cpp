/*
 * Turns the bytes of a bitmap file into canvas pixels in one pass over the data. Header fields are
 * read and checked first, then the colour masks or the palette, then the place and length of the
 * pixel rows, and only after that is a canvas made and filled. That order matters: the pixel loop
 * does no bounds checks of its own and relies on the tests before it. The file variant loads the
 * whole file into memory and hands it to the memory variant, adding the path to its error text.
 */
#include "platform/ui/bmp_reader.h"

#include <bit>
#include <fstream>
#include <vector>

namespace ui {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

// Bytes are joined lowest first, so the result depends neither on the host's byte order nor on the
// alignment of the pointer.
uint32_t u16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t u32(const uint8_t* p) { return u16(p) | u16(p + 2) << 16; }

// One colour channel of a masked pixel: its bits, scaled to 0..255.
struct channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;

  // Takes the mask apart for get: 0x7c00 gives shift 10 and max 31. A zero mask is accepted and
  // marks the channel as absent, leaving max at 0, which get must not divide by.
  bool set(uint32_t m) {
    mask = m;
    if (m == 0) return true;
    shift = std::countr_zero(m);
    const uint32_t bits = m >> shift;
    // Adding 1 to an unbroken run of ones carries past all of them: 7 & 8 is 0, while 5 & 6 is 4
    // and is refused.
    if ((bits & (bits + 1)) != 0) return false;  // the bits must be one run
    max = bits;
    return true;
  }
  uint32_t get(uint32_t pixel, uint32_t absent) const {
    if (mask == 0) return absent;
    // Adding half of max rounds to the nearest value: 16 in a 5-bit channel gives (4080 + 15) / 31
    // = 132, where plain division would give 131.
    return static_cast<uint32_t>((((pixel & mask) >> shift) * 255 + max / 2) / max);
  }
};

bool fail(std::string& error, const char* message) {
  error = std::string("BMP: ") + message;
  return false;
}

}  // namespace

bool read_bmp(const uint8_t* data, size_t size, canvas& out, std::string& error) {
  // 26 bytes hold the file header and the smallest info header, so the fields read before the next
  // size check lie inside the data.
  if (data == nullptr || size < kFileHeaderSize + 12) return fail(error, "file too short");
  if (data[0] != 'B' || data[1] != 'M') return fail(error, "not a bitmap file");
  const uint64_t pixel_offset = u32(data + 10);
  const uint8_t* info = data + kFileHeaderSize;
  const uint32_t header_size = u32(info);
  if (header_size != 12 && header_size != 40 && header_size != 52 && header_size != 56 && header_size != 64 &&
      header_size != 108 && header_size != 124)
    return fail(error, "unknown header size");
  if (kFileHeaderSize + header_size > size) return fail(error, "header cut short");

  int64_t width = 0, height = 0;
  uint32_t planes = 0, bpp = 0, compression = kRgb, colours_used = 0;
  size_t palette_entry = 4;
  if (header_size == 12) {
    width = u16(info + 4);
    height = u16(info + 6);
    planes = u16(info + 8);
    bpp = u16(info + 10);
    palette_entry = 3;
  } else {
    // The cast to a signed type keeps a negative height negative; held in 64 bits, even
    // -2147483648 can be negated below.
    width = static_cast<int32_t>(u32(info + 4));
    height = static_cast<int32_t>(u32(info + 8));
    planes = u16(info + 12);
    bpp = u16(info + 14);
    compression = u32(info + 16);
    colours_used = u32(info + 32);
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (planes != 1) return fail(error, "plane count is not 1");
  if (width <= 0 || height <= 0) return fail(error, "empty picture");
  // Both limits are needed: 16384 x 16384 passes the side limit but would take 1 GiB of pixels.
  if (width > kBmpMaxSide || height > kBmpMaxSide ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > kBmpMaxBytes)
    return fail(error, "picture too large");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return fail(error, "unsupported bits per pixel");
  if (compression == kRle8 || compression == kRle4) return fail(error, "run-length compression is not supported");
  if (compression != kRgb && compression != kBitfields && compression != kAlphaBitfields)
    return fail(error, "unsupported compression");
  const bool masked = compression != kRgb;
  if (masked && bpp != 16 && bpp != 32) return fail(error, "colour masks need 16 or 32 bits per pixel");

  // Colour masks: inside the larger headers, or just after the 40-byte one.
  size_t after_header = kFileHeaderSize + header_size;
  channel red, green, blue, alpha;
  if (masked) {
    // Masks inside a larger header also start 40 bytes in, exactly where they follow a 40-byte
    // header, so one pointer serves both layouts.
    const uint8_t* masks = info + 40;
    bool has_alpha = header_size >= 56;
    if (header_size == 40) {
      const size_t count = compression == kAlphaBitfields ? 4 : 3;
      if (after_header + count * 4 > size) return fail(error, "colour masks cut short");
      after_header += count * 4;
      has_alpha = count == 4;
    } else if (header_size == 64) {
      return fail(error, "unsupported compression");  // the 64-byte header gives no masks
    }
    if (!red.set(u32(masks)) || !green.set(u32(masks + 4)) || !blue.set(u32(masks + 8)) ||
        !alpha.set(has_alpha ? u32(masks + 12) : 0))
      return fail(error, "colour mask bits are not contiguous");
  } else if (bpp == 16) {
    // Without masks a 16-bit pixel holds 5 bits a channel, blue lowest; its top bit is ignored.
    red.set(0x7c00);
    green.set(0x03e0);
    blue.set(0x001f);
  }

  std::vector<colour> palette;
  if (bpp <= 8) {
    const uint64_t full = 1u << bpp;
    const uint64_t count = colours_used == 0 || colours_used > full ? full : colours_used;
    // after_header has been checked against size on each path to here, so the subtraction cannot
    // wrap.
    const uint64_t available = (size - after_header) / palette_entry;
    if (count > available) return fail(error, "palette cut short");
    // The table covers every value the index bits can hold, not just the colours the file gives,
    // so the pixel loop can look up any index unchecked.
    palette.resize(static_cast<size_t>(full), rgb(0, 0, 0));
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = data + after_header + i * palette_entry;
      palette[i] = rgb(e[2], e[1], e[0]);
    }
  }

  // Rows are padded to whole 4-byte words: 5 pixels of 24 bits are 120 bits, which round up to 16
  // bytes.
  const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
  // The offset is compared with size before it is subtracted from it, since the unsigned
  // difference would otherwise wrap and let any length pass.
  if (pixel_offset < after_header || pixel_offset > size ||
      stride * static_cast<uint64_t>(height) > size - pixel_offset)
    return fail(error, "pixel data cut short");

  canvas picture(static_cast<int32_t>(width), static_cast<int32_t>(height));
  bool any_alpha = false;
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* src = data + pixel_offset + static_cast<uint64_t>(row) * stride;
    // In a bottom-up file of 3 rows, the first stored row lands in canvas row 2.
    colour* dst = picture.pixels() + static_cast<size_t>((top_down ? row : height - 1 - row) * width);
    for (int64_t x = 0; x < width; ++x) {
      colour c = 0;
      switch (bpp) {
        // The leftmost pixel sits in the highest bit: x = 0 shifts by 7, x = 7 by 0.
        case 1: c = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: c = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: c = palette[src[x]]; break;
        case 24: c = rgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]); break;
        default: {
          uint32_t a = 255;
          uint32_t word = 0;
          if (bpp == 16) {
            word = u16(src + x * 2);
          } else {
            word = u32(src + x * 4);
            if (!masked) {
              // Read lowest byte first, the stored blue, green, red and fourth byte already form a
              // 0xAARRGGBB word.
              c = word;
              any_alpha = any_alpha || (word >> 24) != 0;
              break;
            }
          }
          if (bpp == 32) {
            // With no alpha mask this gives 0 for each pixel, so any_alpha stays false and the
            // pass after the loop makes the picture opaque.
            a = alpha.get(word, 0);
            any_alpha = any_alpha || a != 0;
          }
          c = a << 24 | red.get(word, 0) << 16 | green.get(word, 0) << 8 | blue.get(word, 0);
          break;
        }
      }
      dst[x] = c;
    }
  }
  if (bpp == 32 && !any_alpha) {
    colour* p = picture.pixels();
    for (size_t i = 0, n = static_cast<size_t>(width * height); i < n; ++i) p[i] |= 0xff000000u;
  }
  out = std::move(picture);
  return true;
}

bool read_bmp_file(const std::string& path, canvas& out, std::string& error) {
  // Opening at the end makes tellg return the file's length, which is checked before any buffer is
  // allocated.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) {
    error = "BMP: cannot open " + path;
    return false;
  }
  const std::streamoff length = file.tellg();
  // Headers and a palette beyond the largest picture the reader takes.
  if (length < 0 || static_cast<uint64_t>(length) > kBmpMaxBytes + (1u << 20)) {
    error = "BMP: " + path + " is too large";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), length)) {
    error = "BMP: cannot read " + path;
    return false;
  }
  if (!read_bmp(bytes.data(), bytes.size(), out, error)) {
    error += " (" + path + ")";
    return false;
  }
  return true;
}

}  // namespace ui
