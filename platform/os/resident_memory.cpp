#include "platform/os/resident_memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace os {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr uintptr_t kPage = 4096;
constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, Linux 5.14

// A write of 0 to a byte of each page that holds one of [from, from + bytes), the block's own
// bytes (zero, or about to be zeroed), makes each of those pages present.
void make_present(void* from, size_t bytes) {
  auto* bytes_of = static_cast<volatile unsigned char*>(from);
  const auto start = reinterpret_cast<uintptr_t>(from);
  for (uintptr_t page = start & ~(kPage - 1); page < start + bytes; page += kPage)
    bytes_of[page < start ? 0 : page - start] = 0;
}

// Makes each page that holds one of [from, from + bytes) present in one call; where the call is
// not to be had (a kernel that predates it, a sandbox whose system call filter refuses it), a
// write to each page does. False when the kernel says there is no memory for them (ENOMEM, or
// EFAULT where a page cannot be had): no block, rather than a process killed at its first write.
// The call writes nothing, so pages the block shares with its neighbours on the heap keep their
// bytes.
bool populate(void* from, size_t bytes) {
  const auto start = reinterpret_cast<uintptr_t>(from) & ~(kPage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(from) + bytes + kPage - 1) & ~(kPage - 1);
  if (madvise(reinterpret_cast<void*>(start), end - start, kPopulateWrite) == 0) return true;
  if (errno == ENOMEM || errno == EFAULT || errno == EHWPOISON) return false;
  make_present(from, bytes);
  return true;
}

// What a block of that many bytes maps: whole huge pages.
size_t mapped_length(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// A block of a megabyte or more, laid on huge pages where the system gives them, which makes it
// present in a few faults rather than one a 4 KiB page; its pages made present (unless the
// caller's first write is to do it) before it is handed out.
void* map_resident(size_t bytes, bool present) {
  // No such block fits the address space; the sums below would wrap.
  if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
  const size_t length = mapped_length(bytes);
  void* reserved = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(reserved);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(reserved, aligned - start);
  if (const uintptr_t end = start + length + kHugePage; end > aligned + length)
    munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  void* pages = reinterpret_cast<void*>(aligned);
  madvise(pages, length, MADV_HUGEPAGE);
  if (present && !populate(pages, length)) {
    munmap(pages, length);
    return nullptr;
  }
  return pages;
}

}  // namespace

resident_block::resident_block(size_t bytes) : resident_block(bytes, true) {}

resident_block::resident_block(size_t bytes, bool present) : size_(bytes), mapped_(bytes >= kMappedFrom) {
  if (bytes == 0) return;
  if (mapped_) {
    data_ = map_resident(bytes, present);
  } else if (!present) {
    data_ = std::calloc(1, bytes);
  } else if ((data_ = std::calloc(1, bytes)) != nullptr && !populate(data_, bytes)) {
    // calloc zeroes the memory the heap used before (its pages mostly present already) and
    // leaves what comes fresh from the system, zero already, untouched: those pages are made
    // present here in one call, rather than by a fault a page at render's first write.
    std::free(data_);
    data_ = nullptr;
  }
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
  mapped_ = other.mapped_;
  other.data_ = nullptr;
  other.size_ = 0;
  return *this;
}

void resident_block::release() noexcept {
  if (!data_) return;
  if (mapped_) munmap(data_, mapped_length(size_));
  else std::free(data_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

}  // namespace os
