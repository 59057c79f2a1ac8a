#include "modules/sound/riff_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

#include "platform/classlib/file.h"

namespace {

constexpr uint32_t kRiff = riff_fourcc("RIFF");
constexpr uint32_t kList = riff_fourcc("LIST");

std::string fourcc_text(uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

}  // namespace

int32_t CRiffFile::fail(std::string message) {
  error_ = std::move(message);
  return 1;
}

int32_t CRiffFile::OpenFile(CFile& file, uint32_t& form_type) {
  form_type = 0;
  file_ = nullptr;
  error_.clear();
  file_length_ = file.GetLength();
  uint8_t header[12];
  if (!file.Seek(0, CFile::SeekFrom::begin) || file.Read(header, sizeof header) != sizeof header)
    return fail("the file is too short to be a RIFF file");
  if (riff_le32(header) != kRiff) return fail("the file is not a RIFF file");
  const uint64_t size = riff_le32(header + 4);
  if (size < 4) return fail("the RIFF chunk is too short to hold its form type");
  riff_.id = kRiff;
  riff_.type = riff_le32(header + 8);
  riff_.data_start = 12;
  // A RIFF chunk that claims more than the file holds is read as far as the file goes; the walk
  // still refuses any chunk inside it that runs past the end.
  riff_.data_end = std::min<uint64_t>(8 + size, file_length_);
  file_ = &file;
  form_type = riff_.type;
  return 0;
}

const riff_match* CRiffFile::find_match(uint32_t list_type, uint32_t chunk_id) const {
  for (auto it = matches_.rbegin(); it != matches_.rend(); ++it)
    if (it->list_type == list_type && it->chunk_id == chunk_id) return &*it;
  return nullptr;
}

bool CRiffFile::read_chunk_data(const riff_match& row, const chunk_record& chunk) {
  const uint64_t size = chunk.data_end - chunk.data_start;
  if (row.count_out != nullptr && row.element_size > 0)
    *row.count_out = static_cast<int32_t>(
        std::min<uint64_t>(size / static_cast<uint64_t>(row.element_size), std::numeric_limits<int32_t>::max()));
  if (row.offset_out != nullptr)
    *row.offset_out =
        static_cast<int32_t>(std::min<uint64_t>(chunk.data_start, std::numeric_limits<int32_t>::max()));
  if (row.data_out == nullptr && row.resident_out == nullptr) return true;
  std::vector<uint8_t> data;
  os::resident_array<uint8_t> resident;
  try {
    if (row.resident_out != nullptr)
      resident = os::resident_array<uint8_t>::to_be_written(static_cast<size_t>(size));
    else data.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    error_ = "no memory for the chunk \"" + row.label + "\"";
    return false;
  }
  uint8_t* const into = row.resident_out != nullptr ? resident.get() : data.data();
  if (!file_->Seek(static_cast<int64_t>(chunk.data_start), CFile::SeekFrom::begin) ||
      file_->Read(into, static_cast<size_t>(size)) != size) {
    error_ = "the chunk \"" + row.label + "\" could not be read whole";
    return false;
  }
  if (row.resident_out != nullptr) *row.resident_out = std::move(resident);
  else *row.data_out = std::move(data);
  return true;
}

int32_t CRiffFile::ReadMatches() {
  if (file_ == nullptr) return fail("no RIFF file is open");
  std::array<chunk_record, kMaxDepth + 1> stack;
  stack[0] = riff_;
  int32_t depth = 0;
  uint64_t next = riff_.data_start;  // where the next chunk header inside stack[depth] starts
  int32_t result = 0;
  for (;;) {
    const chunk_record& parent = stack[static_cast<size_t>(depth)];
    if (next + 8 > parent.data_end) {
      // Trailing bytes too few for a header end the list, as the end of the data does.
      if (depth == 0) break;
      next = parent.data_end + (parent.data_end & 1);
      --depth;
      continue;
    }
    uint8_t header[12];
    if (!file_->Seek(static_cast<int64_t>(next), CFile::SeekFrom::begin) || file_->Read(header, 8) != 8) {
      result = fail("the file ends inside a chunk header");
      break;
    }
    chunk_record chunk;
    chunk.id = riff_le32(header);
    const uint64_t size = riff_le32(header + 4);
    chunk.data_start = next + 8;
    chunk.data_end = chunk.data_start + size;
    // A file cut short (a recording that was never finished, a copy broken off) ends inside its
    // last chunk and every chunk that holds it: each of them keeps what the file holds of it.
    if (chunk.data_end > parent.data_end && parent.data_end == file_length_) chunk.data_end = file_length_;
    if (chunk.data_end > parent.data_end) {
      result = fail("the chunk \"" + fourcc_text(chunk.id) + "\" runs past the data that holds it");
      break;
    }
    if (chunk.id == kList) {
      if (size < 4 || file_->Read(header + 8, 4) != 4) {
        result = fail("a LIST chunk is too short to hold its type");
        break;
      }
      if (depth == kMaxDepth) {
        result = fail("the LIST chunks nest too deep");
        break;
      }
      chunk.type = riff_le32(header + 8);
      chunk.data_start += 4;
      stack[static_cast<size_t>(++depth)] = chunk;
      next = chunk.data_start;
      continue;
    }
    if (const riff_match* row = find_match(parent.type, chunk.id);
        row != nullptr && !read_chunk_data(*row, chunk)) {
      result = 1;
      break;
    }
    // The pad byte may be missing at the very end of a list.
    next = chunk.data_end + ((chunk.data_end - chunk.data_start) & 1);
  }
  file_ = nullptr;
  return result;
}
