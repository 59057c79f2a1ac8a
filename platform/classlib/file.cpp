/*
 * Implements the two byte streams an archive runs over: one in memory, one on stdio. Both keep a
 * single position that reads, writes and seeks share, and both report failure by return value. The
 * memory stream picks its storage by m_writable, either the caller's view or its own growing
 * buffer. The disk stream does nothing useful until Open has accepted a regular file, and Close
 * returns it to that state.
 */
#include "platform/classlib/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>

CMemFile::CMemFile(std::span<const uint8_t> bytes) : m_writable(false), m_view(bytes) {}

uint64_t CMemFile::GetLength() const { return GetData().size(); }

bool CMemFile::Write(const void* buffer, size_t n) {
  if (!m_writable) return false;
  if (n == 0) return true;
  if (m_pos > std::numeric_limits<size_t>::max() - n) return false;
  size_t end = static_cast<size_t>(m_pos) + n;
  try {
    // Growth only happens past the current end, so a write inside the data overwrites in place.
    // After a seek beyond the end the gap is zero-filled: with 4 bytes held and position 6,
    // writing 2 makes the size 8 and bytes 4 and 5 zero. If the allocation fails, data and
    // position stay as they were.
    if (end > m_buffer.size()) m_buffer.resize(end);
  } catch (const std::exception&) {
    return false;
  }
  std::memcpy(m_buffer.data() + m_pos, buffer, n);
  m_pos = end;
  return true;
}

bool CMemFile::Seek(int64_t offset, SeekFrom from) {
  int64_t base = 0;
  if (from == SeekFrom::current) base = static_cast<int64_t>(m_pos);
  if (from == SeekFrom::end) base = static_cast<int64_t>(GetLength());
  // The base is never negative, so only a positive offset can overflow the sum.
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset)) return false;
  int64_t pos = base + offset;
  if (pos < 0) return false;
  if (!m_writable && static_cast<uint64_t>(pos) > GetLength()) return false;
  m_pos = static_cast<uint64_t>(pos);
  return true;
}

std::vector<uint8_t> CMemFile::TakeData() {
  if (!m_writable) return {};
  std::vector<uint8_t> out = std::move(m_buffer);
  // A moved-from vector has no guaranteed content, hence the explicit clear; the next write starts
  // again at 0.
  m_buffer.clear();
  m_pos = 0;
  return out;
}

CDiskFile::~CDiskFile() { Close(); }

bool CDiskFile::Open(const std::string& path, OpenMode mode, FinalLink link) {
  Close();
  const bool reading = mode == OpenMode::read;
  // Without O_NONBLOCK the open of a FIFO waits for its other end. O_TRUNC waits for the check.
  // Without O_NOCTTY a terminal opened by a host that leads its session becomes its own.
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (reading ? O_RDONLY : O_WRONLY | O_CREAT);
  if (link == FinalLink::refuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat st {};
  const int status = fcntl(fd, F_GETFL);
  // The order matters: truncation comes last, so a file refused by an earlier test keeps its
  // contents.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
      (!reading && ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return false;
  }
  // Once fdopen succeeds the stream owns the descriptor and fclose releases it; until then each
  // failure path must close it by hand.
  std::FILE* f = fdopen(fd, reading ? "rb" : "wb");
  if (!f) {
    ::close(fd);
    return false;
  }
  m_file = f;
  m_path = path;
  m_mode = mode;
  return true;
}

bool CDiskFile::Close() {
  if (!m_file) return true;
  bool ok = std::fclose(m_file) == 0;
  // fclose ends the stream even when it reports an error, so the pointer is dropped either way.
  m_file = nullptr;
  m_path.clear();
  return ok;
}

size_t CDiskFile::Read(void* buffer, size_t n) {
  if (!m_file || m_mode != OpenMode::read || n == 0) return 0;
  return std::fread(buffer, 1, n, m_file);
}

bool CDiskFile::Write(const void* buffer, size_t n) {
  if (!m_file || m_mode != OpenMode::write) return false;
  if (n == 0) return true;
  return std::fwrite(buffer, 1, n, m_file) == n;
}

bool CDiskFile::Seek(int64_t offset, SeekFrom from) {
  if (!m_file) return false;
  int whence = from == SeekFrom::begin ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
  return fseeko(m_file, static_cast<off_t>(offset), whence) == 0;
}

uint64_t CDiskFile::GetPosition() const {
  if (!m_file) return 0;
  off_t pos = ftello(m_file);
  return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

uint64_t CDiskFile::GetLength() const {
  if (!m_file) return 0;
  // fstat sees only what has reached the system, so stdio's buffer is flushed first.
  if (m_mode == OpenMode::write) std::fflush(m_file);
  struct stat st {};
  if (fstat(fileno(m_file), &st) != 0) return 0;
  uint64_t len = static_cast<uint64_t>(st.st_size);
  // Bytes written past the end but still buffered count too.
  uint64_t pos = GetPosition();
  return pos > len ? pos : len;
}
