/*
 * Copies a file whole into memory, carries it through the patch's archive as name, length and
 * bytes, and writes it to disk on request. length_ and bytes_ are replaced together, after the
 * bytes have arrived.
 */
#include "core/imbedded_file.h"

#include <system_error>

#include "engine/utilities.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "platform/os/message_service.h"

RV_IMPLEMENT_SERIAL(imbedded_file, 1)

imbedded_file::imbedded_file(const std::string& file_name) : file_name_(file_name) {
  if (file_name.empty()) return;
  CDiskFile file;
  // The archive record holds the length in 32 bits, so a longer file is refused rather than cut.
  if (!file.Open(file_name, CDiskFile::OpenMode::read) || file.GetLength() > UINT32_MAX) {
    os::show_message("Can't save file: " + file_name);
    return;
  }
  const auto length = static_cast<uint32_t>(file.GetLength());
  auto bytes = os::resident_array<uint8_t>::to_be_written(length);
  if (file.Read(bytes.get(), length) != length) {
    os::show_message("Can't save file: " + file_name);
    return;
  }
  length_ = length;
  bytes_ = std::move(bytes);
}

void imbedded_file::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(file_name_);
    ar.WriteUInt32(length_);
    ar.Write(bytes_.get(), bytes_.size());
    return;
  }
  file_name_ = ar.ReadString();
  const uint32_t length = ar.ReadUInt32();
  // Checked against the bytes left before anything is allocated.
  ar.RequireBytesLeft(length);
  // Read into a local array first: should the read throw, the earlier bytes and length still
  // match.
  auto bytes = os::resident_array<uint8_t>::to_be_written(length);
  ar.Read(bytes.get(), length);
  bytes_ = std::move(bytes);
  length_ = length;
}

bool imbedded_file::IsLibrary() const {
  const std::string extension = get_extension(file_name_);
  return extension == "dll" || extension == "rvp";
}

std::string embedded_bare_name(const std::string& stored_name) {
  // Either separator cuts, so "C:\sounds/kick.wav" gives "kick.wav"; a name ending in a separator
  // leaves nothing and is refused.
  const auto cut = stored_name.find_last_of("/\\");
  std::string bare = cut == std::string::npos ? stored_name : stored_name.substr(cut + 1);
  if (bare.empty() || bare == "." || bare == "..") return {};
  return bare;
}

std::string imbedded_file::extract(const std::string& folder,
                                   std::filesystem::file_time_type reference_time) const {
  const std::string bare = embedded_bare_name(file_name_);
  if (bare.empty()) return {};
  std::string place = folder;
  while (place.size() > 1 && (place.back() == '/' || place.back() == '\\')) place.pop_back();
  // The copy may be a library that is loaded next: a link for the folder or in the copy's place
  // would send it (or the load) outside the folder.
  std::error_code error;
  const auto folder_status = std::filesystem::symlink_status(place, error);
  if (error || !std::filesystem::is_directory(folder_status)) return {};
  const std::string path = (place == "/" ? place : place + '/') + bare;

  const auto existing = std::filesystem::symlink_status(path, error);
  // A missing file is the ordinary case. After another error it's unknown what stands there, so
  // nothing is written.
  if (error && error != std::errc::no_such_file_or_directory) return {};
  if (std::filesystem::exists(existing)) {
    if (!std::filesystem::is_regular_file(existing)) return {};
    const auto existing_time = std::filesystem::last_write_time(path, error);
    // If the time can't be read, the file counts as old and is written again.
    if (!error && existing_time >= reference_time) return path;
  }

  CDiskFile file;
  // The open refuses a link as well, since one could appear after the check above.
  if (!file.Open(path, CDiskFile::OpenMode::write, CDiskFile::FinalLink::refuse)) return {};
  if (bytes_.size() != 0 && !file.Write(bytes_.get(), bytes_.size())) return {};
  // Buffered data may fail to reach the disk as late as this, so the path is given out only after
  // a successful close.
  if (!file.Close()) return {};
  return path;
}
