// Files of the class library: the byte streams an archive reads and writes. A CMemFile stands for
// the system's memory files (embedded patch, undo snapshots, clipboard), a CDiskFile for disk files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

// Abstract byte stream with a position. Failures are results (short counts, false), never exceptions.
class CFile {
 public:
  enum class SeekFrom { begin, current, end };

  virtual ~CFile() = default;

  // Reads up to n bytes at the position; returns the number read (fewer only at the end or on error).
  virtual size_t Read(void* buffer, size_t n) = 0;
  // Writes n bytes at the position; false when the file is not writable or the write failed.
  virtual bool Write(const void* buffer, size_t n) = 0;
  // Moves the position; false (position unchanged) when the result would be negative or invalid.
  virtual bool Seek(int64_t offset, SeekFrom from) = 0;
  virtual uint64_t GetPosition() const = 0;
  virtual uint64_t GetLength() const = 0;
  // The path of a disk file, empty for memory files (LoadArchive looks at its extension).
  virtual std::string GetFilePath() const { return {}; }
};

// A memory file, in one of two forms:
//  - reading over caller's bytes (no copy, no growth; the caller keeps them alive and unchanged);
//  - writing into a buffer of its own that grows; GetData() / TakeData() give the bytes written.
class CMemFile final : public CFile {
 public:
  CMemFile() = default;                               // empty, growable, writable
  explicit CMemFile(std::span<const uint8_t> bytes);  // read-only view of caller's bytes

  // Here, so that an archive reading a memory file calls it directly: a patch is read a few bytes
  // at a time.
  size_t Read(void* buffer, size_t n) override {
    const std::span<const uint8_t> data = GetData();
    if (m_pos >= data.size() || n == 0) return 0;
    const size_t count = std::min<size_t>(n, data.size() - static_cast<size_t>(m_pos));
    std::memcpy(buffer, data.data() + m_pos, count);
    m_pos += count;
    return count;
  }
  // Reads n bytes when as many are left; false, reading none, when fewer are.
  bool ReadAll(void* buffer, size_t n) {
    const std::span<const uint8_t> data = GetData();
    if (m_pos > data.size() || n > data.size() - static_cast<size_t>(m_pos)) return false;
    std::memcpy(buffer, data.data() + m_pos, n);
    m_pos += n;
    return true;
  }
  bool Write(const void* buffer, size_t n) override;  // false on a read-only view
  bool Seek(int64_t offset, SeekFrom from) override;  // beyond the end is allowed when writable
  uint64_t GetPosition() const override { return m_pos; }
  uint64_t GetLength() const override;

  bool IsWritable() const { return m_writable; }
  // The file's bytes (the view, or the bytes written so far).
  std::span<const uint8_t> GetData() const {
    if (m_writable) return {m_buffer.data(), m_buffer.size()};
    return m_view;
  }
  // Moves the written bytes out and leaves the file empty; an empty vector for a read-only view.
  std::vector<uint8_t> TakeData();

 private:
  bool m_writable = true;
  std::span<const uint8_t> m_view;
  std::vector<uint8_t> m_buffer;
  uint64_t m_pos = 0;
};

// A disk file (stdio underneath). Open for reading shares the file with other readers and writers;
// open for writing creates the file or truncates it. Only regular files open: a name that a patch
// gives may stand for a FIFO or a device, whose open or first read would block the caller for ever.
class CDiskFile final : public CFile {
 public:
  enum class OpenMode { read, write };
  // Whether the last component of the path may be a symbolic link.
  enum class FinalLink { follow, refuse };

  CDiskFile() = default;
  ~CDiskFile() override;
  CDiskFile(const CDiskFile&) = delete;
  CDiskFile& operator=(const CDiskFile&) = delete;

  // False when the file cannot be opened or is no regular file (a folder, a FIFO, a device), and
  // with FinalLink::refuse when the path names a link; never blocks. A file already open is closed
  // first. A write truncates only a file that was accepted.
  bool Open(const std::string& path, OpenMode mode, FinalLink link = FinalLink::follow);
  // Flushes and closes; false when buffered bytes could not be written.
  bool Close();
  bool IsOpen() const { return m_file != nullptr; }

  size_t Read(void* buffer, size_t n) override;
  bool Write(const void* buffer, size_t n) override;
  bool Seek(int64_t offset, SeekFrom from) override;
  uint64_t GetPosition() const override;
  uint64_t GetLength() const override;
  std::string GetFilePath() const override { return m_path; }

 private:
  std::FILE* m_file = nullptr;
  std::string m_path;
  OpenMode m_mode = OpenMode::read;
};
