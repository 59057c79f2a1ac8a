/*
 * Converts between canvas pixels and RGBA PNG data on disk through libpng, which is loaded at run
 * time. Writing unpacks the pixel words into a byte buffer with a row pointer table, then hands
 * both to the low-level writer, whose errors come back by a jump. Reading uses libpng's simplified
 * png_image calls, which report errors by return value. Both public functions open the library
 * first, because the forwards at the end abort the process when it cannot be loaded.
 */
#include "platform/ui/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/system_library.h"

namespace ui {

namespace {

struct file_closer {
  void operator()(FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp, so the code it runs under holds plain C data only.
struct png_failure {
  // Lives in write_png's frame, outside the code that is jumped out of, so the text survives the
  // jump. Longer messages are cut to 159 characters and a terminator.
  char message[160];
};

// Copies the message before jumping, since libpng may have built it in storage that does not
// outlast the call. It must not return: libpng requires an error handler to leave by a jump.
void on_png_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<png_failure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "PNG error");
  png_longjmp(png, 1);
}

// Warnings are dropped and the write goes on; without a handler libpng would print them to
// standard error.
void on_png_warning(png_structp, png_const_charp) {}

// Writes the rows; false with the reason in failure.
bool write_rows(FILE* file, png_uint_32 width, png_uint_32 height, png_bytepp rows, png_failure* failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error, on_png_warning);
  if (!png) {
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 at first, and 1 when on_png_error jumps back, so an error in any call below
  // lands in this cleanup. The png_jmpbuf macro calls png_set_longjmp_fn, which is why that
  // function has a forward below.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const std::string& path, const canvas& image, std::string& error) {
  if (image.width() <= 0 || image.height() <= 0) {
    error = "empty image";
    return false;
  }
  // Comes before fopen, so a missing library does not truncate a picture already at the path.
  if (!open_system_library(system_library::png, error)) return false;
  std::unique_ptr<FILE, file_closer> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  const size_t width = static_cast<size_t>(image.width());
  // The product is taken in size_t, so it is not limited to the range of the canvas's 32-bit
  // sides.
  std::vector<png_byte> bytes(width * 4 * static_cast<size_t>(image.height()));
  std::vector<png_bytep> rows(static_cast<size_t>(image.height()));
  for (size_t y = 0; y < rows.size(); ++y) {
    rows[y] = bytes.data() + y * width * 4;
    for (size_t x = 0; x < width; ++x) {
      // The shifts split the 0xAARRGGBB word, and each cast keeps the low byte: 0x80FF2010 is
      // stored as FF 20 10 80, the R, G, B, A order that PNG_COLOR_TYPE_RGBA expects.
      const colour c = image.pixels()[y * width + x];
      png_bytep out = rows[y] + x * 4;
      out[0] = static_cast<png_byte>(c >> 16);
      out[1] = static_cast<png_byte>(c >> 8);
      out[2] = static_cast<png_byte>(c);
      out[3] = static_cast<png_byte>(c >> 24);
    }
  }
  png_failure failure{};
  if (!write_rows(file.get(), static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()),
                  rows.data(), &failure)) {
    error = failure.message;
    return false;
  }
  // Output may still sit in the stdio buffer, so a full disk can first show here. The deleter that
  // closes the file has no way to report it.
  if (std::fflush(file.get()) != 0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool read_png(const std::string& path, canvas& image, std::string& error) {
  if (std::string missing; !open_system_library(system_library::png, missing)) {
    error = path + ": " + missing;
    return false;
  }
  // libpng requires the structure zeroed and its version set before the first call.
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&read, path.c_str())) {
    error = path + ": " + read.message;
    return false;
  }
  // Checked before the canvas is allocated: at the limit, 16384 x 16384 pixels of 4 bytes already
  // take 1 GiB. The limit also keeps both sides within int32_t for the casts below.
  if (read.width == 0 || read.height == 0 || read.width > kMaxReadSide || read.height > kMaxReadSide) {
    // A successful begin leaves libpng holding read state, which an exit before the finishing call
    // has to release.
    png_image_free(&read);
    error = path + ": the picture's size is out of range";
    return false;
  }
  // One little-endian 0xAARRGGBB word per pixel, the canvas's own form.
  read.format = PNG_FORMAT_BGRA;
  // Decoding goes into a local canvas, so the caller's image stays unchanged when the data turns
  // out damaged.
  canvas result(static_cast<int32_t>(read.width), static_cast<int32_t>(read.height));
  // A stride of 0 means tightly packed rows. No background is needed because the format keeps
  // alpha, and no colour map because the pixels are direct colour.
  if (!png_image_finish_read(&read, nullptr, result.pixels(), 0, nullptr)) {
    error = path + ": " + read.message;
    png_image_free(&read);
    return false;
  }
  image = std::move(result);
  return true;
}

}  // namespace ui

// The picture library, opened at the first picture read or written (system_library.h).
extern "C" void png_longjmp(png_const_structrp png_ptr, int val) {
  // Looked up at the first error only; later calls reuse the pointer.
  static const auto library_function =
      reinterpret_cast<decltype(&::png_longjmp)>(ui::system_function(ui::system_library::png, "png_longjmp"));
  library_function(png_ptr, val);
  std::abort();  // the library's own never returns
}
// Each entry defines the libpng function under its own name, so the calls above bind to these
// forwards. A libpng function newly used in this file needs an entry too.
RV_SYSTEM_FUNCTION(png, png_infop, png_create_info_struct, (png_const_structrp png_ptr), (png_ptr))
RV_SYSTEM_FUNCTION(png, png_structp, png_create_write_struct,
                   (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn,
                    png_error_ptr warn_fn),
                   (user_png_ver, error_ptr, error_fn, warn_fn))
RV_SYSTEM_FUNCTION(png, void, png_destroy_write_struct, (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr),
                   (png_ptr_ptr, info_ptr_ptr))
RV_SYSTEM_FUNCTION(png, png_voidp, png_get_error_ptr, (png_const_structrp png_ptr), (png_ptr))
RV_SYSTEM_FUNCTION(png, int, png_image_begin_read_from_file, (png_imagep image, const char* file_name),
                   (image, file_name))
RV_SYSTEM_FUNCTION(png, int, png_image_finish_read,
                   (png_imagep image, png_const_colorp background, void* buffer, png_int_32 row_stride,
                    void* colormap),
                   (image, background, buffer, row_stride, colormap))
RV_SYSTEM_FUNCTION(png, void, png_image_free, (png_imagep image), (image))
RV_SYSTEM_FUNCTION(png, void, png_init_io, (png_structrp png_ptr, png_FILE_p fp), (png_ptr, fp))
RV_SYSTEM_FUNCTION(png, void, png_set_IHDR,
                   (png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width, png_uint_32 height,
                    int bit_depth, int color_type, int interlace_method, int compression_method,
                    int filter_method),
                   (png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method, compression_method,
                    filter_method))
RV_SYSTEM_FUNCTION(png, jmp_buf*, png_set_longjmp_fn,
                   (png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size),
                   (png_ptr, longjmp_fn, jmp_buf_size))
RV_SYSTEM_FUNCTION(png, void, png_write_end, (png_structrp png_ptr, png_inforp info_ptr), (png_ptr, info_ptr))
RV_SYSTEM_FUNCTION(png, void, png_write_image, (png_structrp png_ptr, png_bytepp image), (png_ptr, image))
RV_SYSTEM_FUNCTION(png, void, png_write_info, (png_structrp png_ptr, png_const_inforp info_ptr),
                   (png_ptr, info_ptr))
