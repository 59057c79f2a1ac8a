// A popup menu as data: the entries a context menu offers, and the submenus they open. The backend
// draws it and hands the chosen command back to the window that opened it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class menu;

struct menu_item {
  menu_item() = default;
  menu_item(int32_t command_id, std::string item_text, bool is_checked = false)
      : command(command_id), text(std::move(item_text)), checked(is_checked) {}
  // A copy carries a copy of the submenu: a menu kept by a window never shares its popups.
  menu_item(const menu_item& other);
  menu_item& operator=(const menu_item& other);
  menu_item(menu_item&&) noexcept = default;
  menu_item& operator=(menu_item&&) noexcept = default;
  ~menu_item();

  bool is_separator() const { return command == 0 && !popup; }
  bool is_popup() const { return popup != nullptr; }

  int32_t command = 0;  // 0 for a separator and for a popup
  std::string text;
  bool checked = false;
  std::unique_ptr<menu> popup;  // the submenu a popup item opens
};

class menu {
 public:
  void append(int32_t command, const std::string& text, bool checked = false) {
    items_.emplace_back(command, text, checked);
  }
  void append_separator() { items_.emplace_back(); }
  // An item before the one at index (at the end past the last).
  void insert(std::size_t index, int32_t command, const std::string& text) {
    items_.emplace(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), command, text);
  }
  // A new empty submenu under a popup item before the one at index (at the end past the last).
  menu& insert_popup(std::size_t index, const std::string& text) {
    menu_item item(0, text);
    item.popup = std::make_unique<menu>();
    menu& inner = *item.popup;
    items_.emplace(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), std::move(item));
    return inner;
  }
  menu& append_popup(const std::string& text) { return insert_popup(items_.size(), text); }
  const std::vector<menu_item>& items() const { return items_; }
  // The submenu of the item at index, null when it is no popup.
  menu* popup_at(std::size_t index) { return index < items_.size() ? items_[index].popup.get() : nullptr; }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<menu_item> items_;
};

inline menu_item::menu_item(const menu_item& other)
    : command(other.command),
      text(other.text),
      checked(other.checked),
      popup(other.popup ? std::make_unique<menu>(*other.popup) : nullptr) {}

inline menu_item& menu_item::operator=(const menu_item& other) {
  if (this != &other) *this = menu_item(other);
  return *this;
}

inline menu_item::~menu_item() = default;

}  // namespace ui
