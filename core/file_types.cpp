/*
 * Turns the file names a patch holds into paths that open here. complete_file_path adds a missing
 * extension and folder from the records made for the library; its result may still have
 * backslashes or a drive letter. native_path then converts it, or returns an empty string, which
 * open_for_reading_ignoring_case takes as failure.
 */
#include "core/file_types.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/utilities.h"
#include "platform/classlib/file.h"
#include "platform/os/module_path.h"

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::vector<file_type_record> make_file_type_records(const std::string& library_path) {
  const std::string folder = os::folder_of(library_path) + strip_extension(strip_folder(library_path)) + "/";
  // The "default" entry must stay first: find_file_type_in falls back on the front record for an
  // extension it does not know.
  static constexpr struct {
    const char* extension;
    const char* description;
  } kTypes[] = {
      {"", "default"},       {"wav", "Wave Files"},      {"rv1", "Ravelcord Files"},
      {"mid", "MIDI Files"}, {"sf2", "SoundFont Files"}, {"dll", "Plugin"},
      {"fxb", "VST Bank"},   {"fxp", "VST Inst"},        {"*", "Embeddable Files"},
  };
  std::vector<file_type_record> records;
  for (const auto& type : kTypes) records.push_back({type.extension, type.description, folder, {}});
  // Kept without a separator after it, as the system always has: a bare name completes right onto it.
  for (file_type_record& record : records)
    if (record.extension == "rv1") record.default_folder += "prefabs";
  // Runs after the "rv1" folder is extended, so last_folder starts out with the same addition.
  for (file_type_record& record : records) record.last_folder = record.default_folder;
  return records;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

const file_type_record& find_file_type_in(const std::vector<file_type_record>& records,
                                          std::string_view extension) {
  for (const file_type_record& record : records)
    if (equal_ignoring_case(record.extension, extension)) return record;
  return records.front();
}

bool is_absolute_patch_path(std::string_view path) {
  if (!path.empty() && is_separator(path[0])) return true;
  return path.size() >= 2 && path[1] == ':' && lower_ascii(path[0]) >= 'a' && lower_ascii(path[0]) <= 'z';
}

// An extension in the name wins over the argument: with "wav", "kick" becomes "kick.wav" in the
// wav folder, but "kick.mid" stays as it is and goes to the mid folder.
std::string complete_file_path(const std::vector<file_type_record>& records, const std::string& name,
                               const std::string& extension) {
  std::string path = name;
  std::string type = extension;
  if (const auto dot = name.rfind('.'); dot == std::string::npos) path += "." + extension;
  else type = name.substr(dot + 1);
  if (!is_absolute_patch_path(path)) path = find_file_type_in(records, type).default_folder + path;
  return path;
}

std::string native_path(std::string_view patch_path) {
  // A path that is absolute without a leading separator has a drive letter, which has no
  // equivalent here.
  if (is_absolute_patch_path(patch_path) && !is_separator(patch_path[0])) return {};
  std::string path(patch_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool open_for_reading_ignoring_case(CDiskFile& file, const std::string& patch_path) {
  const std::string path = native_path(patch_path);
  if (path.empty()) return false;
  if (file.Open(path, CDiskFile::OpenMode::read)) return true;
  const std::string folder = os::folder_of(path);
  const std::string name = strip_folder(path);
  if (folder.empty() || name.empty()) return false;

  std::error_code error;
  std::string best;
  // Only the last part of the path is matched without regard to case; the folder must exist as
  // spelled. The error_code forms make an unreadable folder end the search instead of throwing.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string candidate = it->path().filename().string();
    std::error_code kind_error;
    if (!equal_ignoring_case(candidate, name) || !it->is_regular_file(kind_error)) continue;
    // Directory order is unspecified, so the smallest name in byte order wins: "KICK.WAV" before
    // "Kick.wav".
    if (best.empty() || candidate < best) best = candidate;
  }
  return !best.empty() && file.Open(folder + best, CDiskFile::OpenMode::read);
}
