// Zeroed memory for a buffer that engine start sets up and render writes: a delay line, a loaded
// sample, a MIDI queue. Each page of a block is present when the block is made (or, for a block
// that its caller fills whole at once, when that fill is done), so that render meets no
// first-touch page fault, and in one call, which costs less than one fault a page (a fault costs
// several microseconds on a virtual machine). A block under a megabyte comes from the heap, whose
// memory a freed block leaves for the next rather than unmapping it (on a virtual machine an
// unmapped page costs about as much as a fault). A block of a megabyte or more is laid on whole
// 2 MiB huge pages where the system gives them: a few faults for all of it, and render's reads
// across it miss the address cache less.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace os {

class resident_block {
 public:
  resident_block() = default;
  // Zeroed bytes; throws std::bad_alloc when there is no memory for them.
  explicit resident_block(size_t bytes);
  // Zeroed bytes that the caller writes whole before anything reads them (a file read into
  // them): that write makes each page present, so the block skips doing it first. A caller that
  // cannot write them all drops the block. Throws std::bad_alloc as above.
  static resident_block to_be_written(size_t bytes) { return resident_block(bytes, false); }
  ~resident_block() { release(); }
  resident_block(resident_block&& other) noexcept { *this = static_cast<resident_block&&>(other); }
  resident_block& operator=(resident_block&& other) noexcept;
  resident_block(const resident_block&) = delete;
  resident_block& operator=(const resident_block&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }

  // Blocks from this size on are mapped on huge pages of their own; smaller ones come from the
  // heap.
  static constexpr size_t kMappedFrom = size_t{1024} * 1024;

 private:
  resident_block(size_t bytes, bool present);
  void release() noexcept;

  void* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;  // laid on pages of its own, given back as it was taken
};

// An array of zeroed trivial values in a resident_block.
template <class T>
class resident_array {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  resident_array() = default;
  // Throws std::bad_alloc when there is no memory for count values, or their bytes overflow.
  explicit resident_array(size_t count) : block_(bytes_of(count)) {}
  // count values that the caller writes whole before anything reads them, as
  // resident_block::to_be_written.
  static resident_array to_be_written(size_t count) {
    resident_array values;
    values.block_ = resident_block::to_be_written(bytes_of(count));
    return values;
  }

  T* get() const { return static_cast<T*>(block_.data()); }
  size_t size() const { return block_.size() / sizeof(T); }
  T& operator[](size_t i) const { return get()[i]; }

 private:
  static size_t bytes_of(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return count * sizeof(T);
  }
  resident_block block_;
};

}  // namespace os
