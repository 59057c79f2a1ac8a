#include "gui/file_prompt.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "core/file_types.h"
#include "core/module_database.h"
#include "gui/dialog_host.h"

namespace {

// The folder each type's dialog opens in next, by lower-case extension. The registry's records
// are shared by every instance and never written, so the dialogs keep their own.
std::mutex last_folders_lock;
std::map<std::string, std::string> last_folders;

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

file_type_record type_of(const std::string& extension) {
  const module_database* registry = module_database::instance();
  if (registry) return registry->find_file_type(extension);
  return {extension, extension, "/", "/"};
}

std::string last_folder_of(const file_type_record& type, const std::string& extension) {
  const std::lock_guard<std::mutex> hold(last_folders_lock);
  const auto found = last_folders.find(lower(extension));
  return found != last_folders.end() ? found->second : type.last_folder;
}

}  // namespace

ui::file_dialog::request file_prompt_request(bool open, const std::string& extension, const std::string& path) {
  const file_type_record type = type_of(extension);
  ui::file_dialog::request asked;
  asked.open = open;
  asked.extension = extension;
  asked.description = type.description;
  std::size_t cut = path.size();
  while (cut > 0 && !is_separator(path[cut - 1])) --cut;
  asked.name = path.substr(cut);
  const std::string folder = native_path(path.substr(0, cut));
  if (folder.empty()) asked.folder = last_folder_of(type, extension);
  else if (folder[0] == '/') asked.folder = folder;
  else asked.folder = native_path(type.default_folder) + folder;
  return asked;
}

std::string file_prompt_answer(const std::string& extension, const std::string& chosen) {
  const file_type_record type = type_of(extension);
  std::size_t cut = chosen.size();
  while (cut > 0 && !is_separator(chosen[cut - 1])) --cut;
  {
    const std::lock_guard<std::mutex> hold(last_folders_lock);
    last_folders[lower(extension)] = chosen.substr(0, cut);
  }
  // Only a folder that ends in a separator is cut off: the rest then completes to the same file.
  // A default folder without one ("...prefabs") would leave a name that completes elsewhere.
  const std::string prefix = native_path(type.default_folder);
  if (!prefix.empty() && is_separator(prefix.back()) && chosen.size() > prefix.size() &&
      equal_ignoring_case(std::string_view(chosen).substr(0, prefix.size()), prefix))
    return chosen.substr(prefix.size());
  return chosen;
}

bool PromptFileName(CVisualOb& asker, bool open, const std::string& extension, const std::string& path,
                    FileChosen on_chosen) {
  ui::frame_window* frame = OpenDialogFrame(asker, open ? "Open" : "Save As", ui::file_dialog::kClientSize);
  if (!frame) return false;
  auto dialog = std::make_unique<ui::file_dialog>(
      *frame, file_prompt_request(open, extension, path),
      [extension, chosen = std::move(on_chosen)](bool confirmed, const std::string& file) {
        if (confirmed && chosen) chosen(file_prompt_answer(extension, file));
      });
  frame->set_client_handler(std::move(dialog));
  return true;
}
