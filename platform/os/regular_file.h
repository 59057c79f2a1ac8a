// A regular file opened for reading without blocking: a FIFO or a device under the name would
// block a plain open or its first read, so it is refused. Reads are positioned and whole.
#pragma once

#include <cstdint>
#include <string>

namespace os {

class regular_file {
 public:
  explicit regular_file(const std::string& path);
  ~regular_file();
  regular_file(const regular_file&) = delete;
  regular_file& operator=(const regular_file&) = delete;

  // False when the name is missing, unreadable or not a regular file.
  bool ok() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  bool holds(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
  // The count bytes at offset; false when they do not lie inside the file or cannot be read.
  bool read(uint64_t offset, void* out, uint64_t count);

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace os
