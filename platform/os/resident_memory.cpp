#include "platform/os/resident_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace os {

namespace {

// MAP_POPULATE makes every page present and zeroed before mmap returns. Where the kernel cannot
// populate, the pages still come zeroed, only on first touch.
void* map_resident(size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

}  // namespace

resident_block::resident_block(size_t bytes) : size_(bytes) {
  if (bytes == 0) return;
  data_ = bytes >= kMappedFrom ? map_resident(bytes) : std::calloc(1, bytes);
  if (!data_) {
    size_ = 0;
    throw std::bad_alloc();
  }
}

resident_block& resident_block::operator=(resident_block&& other) noexcept {
  if (this == &other) return *this;
  release();
  data_ = other.data_;
  size_ = other.size_;
  other.data_ = nullptr;
  other.size_ = 0;
  return *this;
}

void resident_block::release() noexcept {
  if (!data_) return;
  if (size_ >= kMappedFrom) munmap(data_, size_);
  else std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace os
