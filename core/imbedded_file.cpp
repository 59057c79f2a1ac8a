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
  if (!file.Open(file_name, CDiskFile::OpenMode::read) || file.GetLength() > UINT32_MAX) {
    os::show_message("Can't save file: " + file_name);
    return;
  }
  const auto length = static_cast<uint32_t>(file.GetLength());
  std::vector<uint8_t> bytes(length);
  if (file.Read(bytes.data(), length) != length) {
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
    ar.Write(bytes_.data(), bytes_.size());
    return;
  }
  file_name_ = ar.ReadString();
  const uint32_t length = ar.ReadUInt32();
  // Checked against the bytes left before anything is allocated.
  bytes_ = ar.ReadBytes(length);
  length_ = length;
}

std::string embedded_bare_name(const std::string& stored_name) {
  const auto cut = stored_name.find_last_of("/\\");
  std::string bare = cut == std::string::npos ? stored_name : stored_name.substr(cut + 1);
  if (bare.empty() || bare == "." || bare == "..") return {};
  return bare;
}

std::string imbedded_file::extract(const std::string& folder,
                                   std::filesystem::file_time_type reference_time) const {
  const std::string bare = embedded_bare_name(file_name_);
  if (bare.empty()) return {};
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += bare;

  std::error_code error;
  auto existing_time = std::filesystem::file_time_type::min();
  if (std::filesystem::exists(path, error)) existing_time = std::filesystem::last_write_time(path, error);
  if (error) existing_time = std::filesystem::file_time_type::min();
  if (existing_time >= reference_time) return path;

  CDiskFile file;
  if (!file.Open(path, CDiskFile::OpenMode::write)) return {};
  if (!bytes_.empty() && !file.Write(bytes_.data(), bytes_.size())) return {};
  if (!file.Close()) return {};
  return path;
}
