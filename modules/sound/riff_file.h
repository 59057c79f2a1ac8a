// CRiffFile: reads the wanted chunks of a RIFF file (SoundFont banks, WAV files) in one pass over a
// file object that its owner keeps open. The owner lists the chunks it wants by enclosing list type
// and chunk id; every other chunk is skipped. Engine start or GUI: it reads the file.
//
// The file is hostile: every chunk must lie inside the chunk that encloses it, nesting is bounded,
// and a chunk that cannot be read whole fails the walk. A file cut short is read as far as it goes:
// the chunks the end cuts keep the bytes the file holds of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/resident_memory.h"

class CFile;

// A four-character code packed first character in the low byte.
constexpr uint32_t riff_fourcc(const char* code) {
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// The little-endian 16- and 32-bit values at p, as RIFF data stores them.
inline uint16_t riff_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t riff_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// One wanted chunk. Outputs left null are not written; an output no chunk matched keeps its value.
struct riff_match {
  std::string label;       // a name for messages only, e.g. "Preset Headers"
  uint32_t list_type = 0;  // the type of the LIST (or the RIFF form) that directly encloses it
  uint32_t chunk_id = 0;
  std::vector<uint8_t>* data_out = nullptr;  // receives the whole chunk data
  int32_t* count_out = nullptr;              // receives chunk size / element_size
  int32_t element_size = 1;
  int32_t* offset_out = nullptr;  // receives the position of the chunk data in the file
  // Receives the chunk data instead in memory made present in one call: sample data of some megabytes that
  // render reads.
  os::resident_array<uint8_t>* resident_out = nullptr;
};

class CRiffFile {
 public:
  // A file whose LISTs nest deeper than this is refused.
  static constexpr int32_t kMaxDepth = 29;

  CRiffFile() = default;
  CRiffFile(const CRiffFile&) = delete;
  CRiffFile& operator=(const CRiffFile&) = delete;

  // 0 when file starts with a "RIFF" chunk; its form type goes to form_type (0 on failure).
  // The reader never closes the file.
  int32_t OpenFile(CFile& file, uint32_t& form_type);
  void AddMatch(const riff_match& row) { matches_.push_back(row); }
  // Walks the file once and fills the outputs of the matching rows (the last-added row of
  // several that match wins). 0 when the walk reached the end of the RIFF chunk or of the file; nonzero when the
  // framing is damaged, a matched chunk could not be read whole, or the nesting is too deep
  // (the outputs filled before the fault keep their values).
  int32_t ReadMatches();
  // Why the open or walk failed; empty after success.
  const std::string& GetError() const { return error_; }

 private:
  struct chunk_record {
    uint32_t id = 0;
    uint32_t type = 0;        // the list or form type
    uint64_t data_start = 0;  // position of the data (after a list's type)
    uint64_t data_end = 0;    // end of the data, without the pad byte
  };
  int32_t fail(std::string message);
  const riff_match* find_match(uint32_t list_type, uint32_t chunk_id) const;
  bool read_chunk_data(const riff_match& row, const chunk_record& chunk);

  CFile* file_ = nullptr;
  uint64_t file_length_ = 0;
  std::vector<riff_match> matches_;
  chunk_record riff_;
  std::string error_;
};
