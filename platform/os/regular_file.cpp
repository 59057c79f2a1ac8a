/*
 * Looks at files and reads them through POSIX calls: stat for a snapshot by name, and one
 * descriptor, held from constructor to destructor, for reads checked against the size taken at
 * opening.
 */
#include "platform/os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace os {

file_state file_state_of(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return {};
  const auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return {true,
          static_cast<uint64_t>(s.st_dev),
          static_cast<uint64_t>(s.st_ino),
          static_cast<uint64_t>(s.st_size),
          ns(s.st_mtim),
          ns(s.st_ctim)};
}

regular_file::regular_file(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {
  struct stat info {};
  if (fd_ < 0) return;
  // fstat asks about the descriptor already open, so a file swapped in under the name cannot pass
  // for the one checked.
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    size_ = static_cast<uint64_t>(info.st_size);
    return;
  }
  ::close(fd_);
  fd_ = -1;
}

regular_file::~regular_file() {
  if (fd_ >= 0) ::close(fd_);
}

bool regular_file::read(uint64_t offset, void* out, uint64_t count) {
  if (!ok() || !holds(offset, count)) return false;
  auto* to = static_cast<char*>(out);
  while (count > 0) {
    const ssize_t got = ::pread(fd_, to, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file has shrunk since it was opened; without this test the loop would spin
    // forever.
    if (got <= 0) return false;
    to += got;
    offset += static_cast<uint64_t>(got);
    count -= static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace os
