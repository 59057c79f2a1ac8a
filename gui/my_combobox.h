// The drop-down list widget: one item per entry of its parameter's list, the item of the
// parameter's value selected; choosing an item writes its value. Its parent owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/my_wnd_widget.h"

class CMyCombobox : public CMyWndWidget {
 public:
  CMyCombobox();
  ~CMyCombobox() override;

  void SetParameter(generic_parameter* parameter) override;
  void OnValueChanged() override;
  // Keeps the value selected across the refill.
  void OnListChanged() override;
  visual_size GetMinSize() override;

  // The width in characters.
  void SetOption(int width_chars) { width_chars_ = width_chars; }
  int GetWidthChars() const { return width_chars_; }
  // A property page's list grows to its widest item; a panel's keeps the width its patch lays
  // out, in characters.
  void SetFitsItems(bool fits) { fits_items_ = fits; }
  // The item whose value it is, or the first when none is.
  void SelectValue(int32_t value);
  const std::vector<int32_t>& ItemValues() const { return values_; }
  ui::drop_down_list& List() { return *list_; }

  static constexpr int32_t kEdgeHeight = 2;  // the 3-D edge the height allows for, four times
  // A list spec's range may run over billions of values; the list offers the first of them.
  static constexpr std::size_t kMaxItems = 4096;

 protected:
  void OnShown() override { OnListChanged(); }

 private:
  void Fill();

  ui::drop_down_list* list_;
  std::vector<int32_t> values_;
  int width_chars_ = 3;
  bool fits_items_ = false;
};
