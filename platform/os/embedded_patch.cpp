#include "platform/os/embedded_patch.h"

#include <cstring>
#include <fstream>
#include <limits>

namespace os {

namespace {

// Sizes and offsets of the 64-bit ELF file and section headers.
constexpr size_t kFileHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;
constexpr uint32_t kSectionNoBits = 8;
constexpr uint16_t kExtendedIndex = 0xFFFF;

class bounded_file {
 public:
  explicit bounded_file(const std::string& path) : in_(path, std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      const auto end = in_.tellg();
      size_ = end < 0 ? 0 : static_cast<uint64_t>(end);
    }
  }
  bool ok() const { return static_cast<bool>(in_); }
  uint64_t size() const { return size_; }

  bool holds(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }

  bool read(uint64_t offset, void* out, uint64_t count) {
    if (!holds(offset, count)) return false;
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<uint64_t>(in_.gcount()) == count;
  }

 private:
  std::ifstream in_;
  uint64_t size_ = 0;
};

template <class T>
T load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

struct section_header {
  uint32_t name;
  uint32_t type;
  uint64_t offset;
  uint64_t size;
  uint32_t link;
};

section_header decode_section(const uint8_t* raw) {
  return {load<uint32_t>(raw), load<uint32_t>(raw + 4), load<uint64_t>(raw + 24),
          load<uint64_t>(raw + 32), load<uint32_t>(raw + 40)};
}

}  // namespace

std::optional<std::vector<uint8_t>> read_elf_section(const std::string& file, const std::string& section) {
  bounded_file in(file);
  if (!in.ok()) return std::nullopt;
  uint8_t header[kFileHeaderSize];
  if (!in.read(0, header, sizeof header)) return std::nullopt;
  if (std::memcmp(header, "\x7f" "ELF", 4) != 0 || header[4] != 2 /* 64-bit */ || header[5] != 1 /* LSB */)
    return std::nullopt;
  const uint64_t table_offset = load<uint64_t>(header + 40);
  const uint16_t entry_size = load<uint16_t>(header + 58);
  uint64_t count = load<uint16_t>(header + 60);
  uint32_t names_index = load<uint16_t>(header + 62);
  if (table_offset == 0 || entry_size < kSectionHeaderSize) return std::nullopt;

  uint8_t raw[kSectionHeaderSize];
  // Files with very many sections keep the real count and name-table index in section 0.
  if (count == 0 || names_index == kExtendedIndex) {
    if (!in.read(table_offset, raw, sizeof raw)) return std::nullopt;
    const section_header first = decode_section(raw);
    if (count == 0) count = first.size;
    if (names_index == kExtendedIndex) names_index = first.link;
  }
  if (names_index >= count) return std::nullopt;
  if (count > (in.size() - std::min(in.size(), table_offset)) / entry_size) return std::nullopt;

  auto section_at = [&](uint64_t index) -> std::optional<section_header> {
    if (!in.read(table_offset + index * entry_size, raw, sizeof raw)) return std::nullopt;
    return decode_section(raw);
  };
  const auto names = section_at(names_index);
  if (!names || names->type == kSectionNoBits || !in.holds(names->offset, names->size)) return std::nullopt;
  std::vector<char> name_table(names->size);
  if (!in.read(names->offset, name_table.data(), names->size)) return std::nullopt;

  for (uint64_t i = 0; i < count; ++i) {
    const auto candidate = section_at(i);
    if (!candidate) return std::nullopt;
    if (candidate->name >= name_table.size()) continue;
    const char* name = name_table.data() + candidate->name;
    const size_t room = name_table.size() - candidate->name;
    if (strnlen(name, room) != section.size() || section.compare(0, section.size(), name, section.size()) != 0)
      continue;
    if (candidate->type == kSectionNoBits || !in.holds(candidate->offset, candidate->size)) return std::nullopt;
    std::vector<uint8_t> bytes(candidate->size);
    if (!in.read(candidate->offset, bytes.data(), candidate->size)) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

std::string data_file_name_for(const std::string& library) {
  const auto folder_end = library.find_last_of("/\\");
  const auto dot = library.rfind('.');
  const bool dot_in_name = dot != std::string::npos && (folder_end == std::string::npos || dot > folder_end);
  return (dot_in_name ? library.substr(0, dot) : library) + ".dat";
}

std::optional<std::vector<uint8_t>> read_file_bytes(const std::string& path) {
  bounded_file in(path);
  if (!in.ok()) return std::nullopt;
  if (in.size() > std::numeric_limits<size_t>::max() / 2) return std::nullopt;
  std::vector<uint8_t> bytes(in.size());
  if (!in.read(0, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace os
