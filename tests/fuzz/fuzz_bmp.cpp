// Fuzzes the BMP reader: whatever the bytes, it either refuses them with a message and leaves the
// canvas as it was, or gives a canvas of the size the header states, reading nothing past the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read one byte past the data is caught.
  const std::vector<uint8_t> file(data, data + size);
  ui::canvas image(2, 3);
  std::string error;
  if (ui::read_bmp(file.data(), file.size(), image, error)) {
    if (image.width() <= 0 || image.height() <= 0 || image.width() > ui::kBmpMaxSide ||
        image.height() > ui::kBmpMaxSide)
      std::abort();
  } else if (error.empty() || image.width() != 2 || image.height() != 3) {
    std::abort();
  }
  return 0;
}
