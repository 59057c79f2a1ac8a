/*
 * Reads one named section out of an ELF file, and writes a copy of such a file with that section
 * added or replaced. The reader goes from the file header to the section table, then to the name
 * table, and takes the first section whose name matches. The writer works on the whole file in
 * memory: it appends the payload, the name table and the section table, then points the file
 * header at the new table. Both use load, and the writer store, in the host's byte order, so the
 * host must be little-endian like the files.
 */
#include "platform/os/embedded_patch.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/os/regular_file.h"

namespace os {

namespace {

// Sizes and offsets of the 64-bit ELF file and section headers.
constexpr size_t kFileHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;
constexpr uint32_t kSectionProgramData = 1;
constexpr uint32_t kSectionNoBits = 8;
constexpr uint16_t kExtendedIndex = 0xFFFF;

// Copies instead of casting the pointer, since a field may lie at an address not aligned for T.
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
  return {load<uint32_t>(raw), load<uint32_t>(raw + 4), load<uint64_t>(raw + 24), load<uint64_t>(raw + 32),
          load<uint32_t>(raw + 40)};
}

}  // namespace

std::optional<std::vector<uint8_t>> read_elf_section(const std::string& file, const std::string& section) {
  regular_file in(file);
  if (!in.ok()) return std::nullopt;
  uint8_t header[kFileHeaderSize];
  if (!in.read(0, header, sizeof header)) return std::nullopt;
  if (std::memcmp(header,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      header[4] != 2 /* 64-bit */ || header[5] != 1 /* LSB */)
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
  // Also turns away a count of zero, as no index is below it.
  if (names_index >= count) return std::nullopt;
  // Divides rather than multiplies, so a huge count cannot overflow. With 1000 bytes, the table at
  // 800 and entries of 64, 200 / 64 allows 3 sections; a table past the end allows none.
  if (count > (in.size() - std::min(in.size(), table_offset)) / entry_size) return std::nullopt;

  // Steps by entry_size, which may be larger than 64, but reads just the first 64 bytes of an
  // entry. Each call overwrites raw, so the decoded copy is what callers keep.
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
    // strnlen stops at the table's end, so an unterminated last name is not read past. Comparing
    // lengths first keeps a name that merely begins alike from matching.
    if (strnlen(name, room) != section.size() || section.compare(0, section.size(), name, section.size()) != 0)
      continue;
    // The first match decides: when it has no usable contents the search ends with none, and a
    // later section of the same name is not tried.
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
  // A dot in a folder name doesn't count: "a.b/plug" has its dot at 1 and its separator at 3, so
  // it becomes "a.b/plug.dat".
  const bool dot_in_name = dot != std::string::npos && (folder_end == std::string::npos || dot > folder_end);
  return (dot_in_name ? library.substr(0, dot) : library) + ".dat";
}

std::optional<std::vector<uint8_t>> read_file_bytes(const std::string& path) {
  regular_file in(path);
  if (!in.ok()) return std::nullopt;
  if (in.size() > std::numeric_limits<size_t>::max() / 2) return std::nullopt;
  std::vector<uint8_t> bytes(in.size());
  if (!in.read(0, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace os

namespace os {

namespace {

template <class T>
void store(std::vector<uint8_t>& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

void pad_to(std::vector<uint8_t>& bytes, size_t alignment) {
  while (bytes.size() % alignment != 0) bytes.push_back(0);
}

}  // namespace

bool write_elf_with_section(const std::string& input, const std::string& output, const std::string& section,
                            const std::vector<uint8_t>& payload, std::string& why) {
  auto image = read_file_bytes(input);
  if (!image) {
    why = "cannot read " + input;
    return false;
  }
  std::vector<uint8_t>& file = *image;
  // Subtracts instead of adding offset and count, whose sum could wrap round and pass.
  auto fits = [&](uint64_t offset, uint64_t count) {
    return offset <= file.size() && count <= file.size() - offset;
  };
  if (file.size() < kFileHeaderSize ||
      std::memcmp(file.data(),
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      file[4] != 2 || file[5] != 1) {
    why = input + " is not a 64-bit little-endian ELF file";
    return false;
  }
  const uint64_t table_offset = load<uint64_t>(file.data() + 40);
  const uint16_t entry_size = load<uint16_t>(file.data() + 58);
  const uint16_t count = load<uint16_t>(file.data() + 60);
  const uint16_t names_index = load<uint16_t>(file.data() + 62);
  // Files that need the extended section numbering are not made by this project's build.
  if (entry_size != kSectionHeaderSize || count == 0 || count >= 0xFF00 || names_index >= count ||
      !fits(table_offset, uint64_t{count} * kSectionHeaderSize)) {
    why = input + " has a section table this tool does not handle";
    return false;
  }
  std::vector<uint8_t> table(
      file.begin() + static_cast<std::ptrdiff_t>(table_offset),
      file.begin() + static_cast<std::ptrdiff_t>(table_offset + uint64_t{count} * kSectionHeaderSize));
  const section_header names = decode_section(table.data() + names_index * kSectionHeaderSize);
  if (!fits(names.offset, names.size)) {
    why = input + " has a damaged section name table";
    return false;
  }
  std::vector<uint8_t> name_table(file.begin() + static_cast<std::ptrdiff_t>(names.offset),
                                  file.begin() + static_cast<std::ptrdiff_t>(names.offset + names.size));
  // Every name ends within the table only when its last byte ends one.
  if (!name_table.empty() && name_table.back() != 0) {
    why = input + " has a damaged section name table";
    return false;
  }

  // Find the section, if the file has it already. The reader takes the first of that name: a
  // file with two could be written and its patch still not found.
  int existing = -1;
  // i can't wrap, as count is below 0xFF00. Comparing as a C string needs the ending zero byte
  // checked above.
  for (uint16_t i = 0; i < count; ++i) {
    const section_header header = decode_section(table.data() + i * kSectionHeaderSize);
    if (header.name >= name_table.size()) continue;
    if (reinterpret_cast<const char*>(name_table.data()) + header.name != section) continue;
    if (existing >= 0) {
      why = input + " has more than one section named " + section;
      return false;
    }
    existing = i;
  }
  // Putting the payload in this section would take the names away from the other sections.
  if (existing == names_index) {
    why = input + " has its section name table named " + section;
    return false;
  }

  // The old tables stay where they are as unused bytes; the new ones follow the payload.
  uint32_t name_offset = 0;
  if (existing < 0) {
    // The new name starts where the old table ended: with 50 bytes of names, an 8-character name
    // sits at 50 and the table grows to 59. Names already there keep their offsets.
    name_offset = static_cast<uint32_t>(name_table.size());
    name_table.insert(name_table.end(), section.begin(), section.end());
    name_table.push_back(0);
  }
  pad_to(file, 16);
  const uint64_t payload_offset = file.size();
  file.insert(file.end(), payload.begin(), payload.end());
  const uint64_t names_offset = file.size();
  file.insert(file.end(), name_table.begin(), name_table.end());
  pad_to(file, 8);

  // The name table is written anew in both cases, so its header must point at the new place; 24
  // and 32 are the offset and size fields that decode_section reads.
  store<uint64_t>(table, names_index * kSectionHeaderSize + 24, names_offset);
  store<uint64_t>(table, names_index * kSectionHeaderSize + 32, name_table.size());
  uint16_t new_count = count;
  size_t at;
  if (existing >= 0) {
    // Written whole, whatever it was: a section of another type (one taking no room in the file,
    // say) would not be read.
    at = static_cast<size_t>(existing) * kSectionHeaderSize;
    // Taken before the header is zeroed, which would otherwise lose where the section's name lies.
    name_offset = decode_section(table.data() + at).name;
    std::fill_n(table.begin() + static_cast<std::ptrdiff_t>(at), kSectionHeaderSize, 0);
  } else {
    // Appending keeps the index of each section already there, so names_index and links between
    // sections stay right.
    at = table.size();
    table.resize(table.size() + kSectionHeaderSize, 0);
    ++new_count;
  }
  // Program data without flags, never mapped into memory.
  store<uint32_t>(table, at, name_offset);
  store<uint32_t>(table, at + 4, kSectionProgramData);
  store<uint64_t>(table, at + 24, payload_offset);
  store<uint64_t>(table, at + 32, payload.size());
  store<uint64_t>(table, at + 48, 1);  // alignment

  const uint64_t new_table_offset = file.size();
  file.insert(file.end(), table.begin(), table.end());
  // Done once the table's place is known. Apart from these two fields nothing before the old end
  // of the file changes, so offsets held in other headers still hold.
  store<uint64_t>(file, 40, new_table_offset);
  store<uint16_t>(file, 60, new_count);

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Closing flushes what is still buffered, so a full disk shows in the test below.
  out.close();
  if (!out) {
    why = "cannot write " + output;
    return false;
  }
  return true;
}

}  // namespace os
