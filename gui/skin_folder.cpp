#include "gui/skin_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "core/file_types.h"
#include "core/imbedded_file.h"
#include "core/skin_info.h"
#include "core/skin_list.h"
#include "engine/engine_owner.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_default.h"
#include "gui/skin_global_txt.h"
#include "platform/os/message_service.h"
#include "platform/os/module_path.h"
#include "platform/ui/canvas.h"

namespace skin {
namespace {

// No file of a skin is larger: the largest picture the BMP reader takes is far beyond any skin.
constexpr uintmax_t kMaxSkinFileBytes = 64u << 20;

std::mutex root_lock;
std::string root_override;
bool root_set = false;

std::string file_path(const std::string& folder, const std::string& file) {
  return skins_root() + (folder.empty() ? std::string() : folder + "/") + file;
}

bool read_disk_file(const std::string& path, std::string& bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxSkinFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return true;
}

void show(EngineOwner* messages, const std::string& text) {
  if (messages == nullptr || !messages->QueueMessage(text)) os::show_message(text, os::message_icon::exclamation);
}

// A skin or file name from a patch names an entry of the skins folder, never a path beyond it.
bool is_bare_name(const std::string& name) { return embedded_bare_name(name) == name; }

bool folder_exists(const std::string& name) {
  if (name.empty() || !is_bare_name(name)) return false;
  std::error_code error;
  return std::filesystem::is_directory(skins_root() + name, error);
}

// The path of a picture's mask: up to its last "." then "_mask.bmp"; of its settings: without
// its last three characters, then "txt".
std::string mask_name(const std::string& picture) {
  const size_t dot = picture.rfind('.');
  return (dot == std::string::npos ? picture : picture.substr(0, dot)) + "_mask.bmp";
}
std::string settings_name(const std::string& picture) {
  return picture.substr(0, picture.size() >= 3 ? picture.size() - 3 : 0) + "txt";
}

// The system's usual face names, which the panel maps to installed fonts.
const std::vector<std::string>& standard_faces() {
  static const std::vector<std::string> faces{"Arial", "Times New Roman", "Courier New", "System"};
  return faces;
}

// Face names a "global.txt" may choose: the standard ones, then the installed font families.
const std::vector<std::string>& installed_faces() {
  static const std::vector<std::string> faces = [] {
    std::vector<std::string> list = standard_faces();
    for (std::string& name : ui::installed_font_families())
      if (std::none_of(list.begin(), list.end(),
                       [&](const std::string& f) { return equal_ignoring_case(f, name); }))
        list.push_back(std::move(name));
    return list;
  }();
  return faces;
}

}  // namespace

std::string skins_root() {
  std::lock_guard guard(root_lock);
  if (root_set) return root_override;
  return os::folder_of(os::own_library_path()) + "skins/";
}

void set_skins_root(std::string root) {
  std::lock_guard guard(root_lock);
  if (!root.empty() && root.back() != '/') root += '/';
  root_override = std::move(root);
  root_set = true;
}

bool read_skin_file(const std::string& folder, const std::string& file, std::string& bytes, std::string& path) {
  path = file_path(folder, file);
  if ((!folder.empty() && !is_bare_name(folder)) || !is_bare_name(file)) return false;
  if (read_disk_file(path, bytes)) return true;
  if (folder != kDefaultSkinName) return false;
  for (const embedded_file& entry : default_skin_files()) {
    if (file != entry.name) continue;
    bytes.assign(reinterpret_cast<const char*>(entry.data), entry.size);
    return true;
  }
  return false;
}

void read_file_categories(SkinInfo& skin) {
  std::string text, path;
  if (!read_skin_file(skin.GetName(), "global.txt", text, path) &&
      !read_skin_file(kDefaultSkinName, "global.txt", text, path))
    return;
  // Listing the installed fonts takes a while, and every patch load reads its skins: only a line
  // that names a face beyond the standard ones needs the list.
  for (auto& category : parse_global_txt(text, face_choices(standard_faces(), &installed_faces)))
    skin.AddFontInfo(std::move(category));
}

void install_file_category_reader() { SkinInfo::SetFileCategoryReader(&read_file_categories); }

SkinInfo* find_skin(const std::string& name, EngineOwner* messages) {
  // Only a list the application holds; a use taken here alone would delete it again at once.
  if (SkinList::UseCount() == 0) return nullptr;
  SkinList* list = SkinList::AddRef();
  SkinInfo* skin = SkinList::FindInstalled(name);
  if (!skin && folder_exists(name) && !equal_ignoring_case(name, kDefaultSkinName))
    skin = SkinList::Install(std::make_unique<SkinInfo>(list, name, 0));
  if (!skin) {
    // The fallback: the patches' "default", else the compiled-in one.
    if (!SkinList::FindInstalled(kDefaultSkinName))
      SkinList::Install(std::make_unique<SkinInfo>(list, kDefaultSkinName, 0));
    std::string message;
    skin = SkinList::FindSkin(name.empty() ? kDefaultSkinName : name, message);
    if (!message.empty()) show(messages, message);
  }
  SkinList::Release();
  return skin;
}

CAnimBitmap* get_bitmap(SkinInfo& skin, const std::string& name, EngineOwner* messages) {
  if (CAnimBitmap* bitmap = skin.FindBitmap(name)) return bitmap;
  // Read and decoded outside the skin's lock; when another instance's panel added the picture
  // meanwhile, AddBitmap hands back that one and this copy goes.
  const std::string picture_file = name + ".bmp";
  std::string folder = skin.GetName();
  for (;;) {
    std::string picture, mask, settings, path, unused;
    if (read_skin_file(folder, picture_file, picture, path)) {
      read_skin_file(folder, mask_name(picture_file), mask, unused);
      read_skin_file(folder, settings_name(picture_file), settings, unused);
      auto bitmap = std::make_unique<CAnimBitmap>(name);
      std::string error;
      if (load_bitmap(*bitmap, picture, mask, settings, error)) return skin.AddBitmap(std::move(bitmap));
    }
    if (folder == kDefaultSkinName) {
      show(messages, "Error Loading Standard Skin.  You may need to check this file exists: " + path);
      return nullptr;
    }
    folder = kDefaultSkinName;
  }
}

}  // namespace skin
