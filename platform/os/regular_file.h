// A regular file opened for reading without blocking: a FIFO or a device under the name would
// block a plain open or its first read, so it is refused. Reads are positioned and whole.
#pragma once

#include <cstdint>
#include <string>

namespace os {

// What a file looks like from outside: equal states mean no write or replacement happened between
// the two looks, as far as the file system's times can tell.
struct file_state {
  bool exists = false;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified_ns = 0, changed_ns = 0;
  bool operator==(const file_state&) const = default;
};
// The state of the file under the name (a missing or unreadable one: exists is false).
file_state file_state_of(const std::string& path);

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
