// The patch that travels inside the plug-in file: an ELF section read as plain data, never loaded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

// The section that holds the embedded patch (resource type "RV1", id 165).
inline constexpr const char* kEmbeddedPatchSection = ".RV1.165";

// Bytes of the named section of a 64-bit little-endian ELF file; none when the file cannot be read,
// is not such an ELF file, is malformed, or has no section of that name with file contents.
std::optional<std::vector<uint8_t>> read_elf_section(const std::string& file, const std::string& section);

inline std::optional<std::vector<uint8_t>> find_embedded_patch(const std::string& library) {
  return read_elf_section(library, kEmbeddedPatchSection);
}

// Writes a copy of a 64-bit little-endian ELF file with the named section holding bytes (added, or
// replaced, of whatever type, as a section with file contents when the file has it already). The
// section is not loaded, so the copy runs as before.
// False with a reason when the input is not such a file, its section names are damaged or more
// than one section (the name table among them) has the name, or the output cannot be written.
bool write_elf_with_section(const std::string& input, const std::string& output, const std::string& section,
                            const std::vector<uint8_t>& bytes, std::string& why);

// "<folder>/<name>.dat" for a library "<folder>/<name>.<ext>"; the extension is cut only within the
// last path component, and a name without one gets ".dat" appended.
std::string data_file_name_for(const std::string& library);

// A whole file's bytes; none when it cannot be opened or read.
std::optional<std::vector<uint8_t>> read_file_bytes(const std::string& path);

}  // namespace os
