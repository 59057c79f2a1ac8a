// The insert menus: the module types and listed files a container's context menu offers, in
// submenus by group. GUI thread.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/application.h"
#include "core/container.h"
#include "core/file_types.h"
#include "core/module_database.h"
#include "platform/os/message_service.h"
#include "platform/ui/menu.h"

namespace {

struct insert_entry {
  std::string name;
  std::string group;  // submenu names separated by backslashes
  int32_t id;
};

// How many entries the last menu left out, so that a count is told once, not at every menu.
std::atomic<std::size_t> told_left_out{0};

// Whether a sorts after b without regard to case.
bool greater_case_free(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = lower_ascii(a[i]);
    const char y = lower_ascii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) > static_cast<unsigned char>(y);
  }
  return a.size() > b.size();
}

bool ends_with_case_free(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         equal_ignoring_case(std::string_view(text).substr(text.size() - tail.size()), tail);
}

// The popup of that exact name among the menu's items, else a new one before the first popup
// that sorts after it.
ui::menu& popup_named(ui::menu& menu, const std::string& name) {
  const std::vector<ui::menu_item>& items = menu.items();
  std::size_t at = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_popup()) continue;
    if (items[i].text == name) return *menu.popup_at(i);
    if (at == items.size() && greater_case_free(items[i].text, name)) at = i;
  }
  return menu.insert_popup(at, name);
}

void insert_sorted(ui::menu& top, const insert_entry& entry, int32_t base_command) {
  ui::menu* menu = &top;
  for (std::size_t from = 0; from <= entry.group.size();) {
    std::size_t end = entry.group.find('\\', from);
    if (end == std::string::npos) end = entry.group.size();
    // A doubled or leading backslash names no submenu.
    if (end > from) menu = &popup_named(*menu, entry.group.substr(from, end - from));
    from = end + 1;
  }
  const std::vector<ui::menu_item>& items = menu->items();
  std::size_t at = 0;
  while (at < items.size() && !items[at].is_popup() && !greater_case_free(items[at].text, entry.name)) ++at;
  menu->insert(at, base_command + entry.id, entry.name);
}

}  // namespace

void CRavelcordAppBase::BuildInsertMenu(ui::menu& menu, int32_t base_command, int32_t view_filter) {
  const module_database* registry = module_database::instance();
  if (!registry) return;
  std::vector<insert_entry> entries;
  const int32_t types = registry->type_count();
  for (int32_t index = 0; index < types; ++index) {
    const Module_Info* type = registry->at_index(index);
    if (!type || (type->GetFlags() & kTypeObsolete) || !(type->GetFlags() & view_filter)) continue;
    std::string group = type->GetCategory();
    if (group == "Debug") continue;
    entries.push_back({type->GetName(), std::move(group), type->GetModuleId()});
  }
  // The listed files follow the types, one id apart from the last (as the container decodes them).
  int32_t id = types + 1;
  for (std::string text : registry->path_list()) {
    const int32_t entry_id = id++;
    for (char& c : text)
      if (c == '_') c = ' ';
    const std::size_t cut = text.rfind('\\');
    std::string group = cut == std::string::npos ? std::string() : text.substr(0, cut);
    const std::string file = cut == std::string::npos ? text : text.substr(cut + 1);
    const std::string name = file.substr(0, file.size() > 4 ? file.size() - 4 : 0);
    if (group.empty() && ends_with_case_free(file, "dll")) group = "VST Plugins";
    if (group == "Controls" || (view_filter & kTypeStructureView))
      entries.push_back({name, std::move(group), entry_id});
  }
  if (view_filter & kTypeStructureView)
    menu.append(base_command == CContainer::kDefaultPlaceInsertBase ? CContainer::kCommandInsertPrefab
                                                                    : CContainer::kCommandInsertPrefabHere,
                "Prefab...");
  // Commands past the insert range belong to other menus: an entry there cannot be offered.
  std::size_t left_out = 0;
  const insert_entry* first_left_out = nullptr;
  for (const insert_entry& entry : entries) {
    if (entry.id >= 0 && entry.id < CContainer::kInsertIndexCount) {
      insert_sorted(menu, entry, base_command);
    } else if (left_out++ == 0) {
      first_left_out = &entry;
    }
  }
  if (told_left_out.exchange(left_out) == left_out || !first_left_out) return;
  os::show_message("The insert menu has room for " + std::to_string(CContainer::kInsertIndexCount) + " entries: " +
                   std::to_string(left_out) + (left_out == 1 ? " listed file is" : " listed files are") +
                   " left out, the first of them " + first_left_out->name + ".");
}
