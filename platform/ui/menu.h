// A popup menu as data: the entries a context menu offers. The backend draws it and hands the
// chosen command back to the window that opened it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

struct menu_item {
  int32_t command = 0;  // 0 for a separator
  std::string text;
  bool checked = false;
};

class menu {
 public:
  void append(int32_t command, const std::string& text, bool checked = false) {
    items_.push_back({command, text, checked});
  }
  void append_separator() { items_.push_back({}); }
  const std::vector<menu_item>& items() const { return items_; }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<menu_item> items_;
};

}  // namespace ui
