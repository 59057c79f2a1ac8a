// The open and save dialog of one file type, filling a frame's client area: the folder shown with
// its sub-folders ("[..]" first) and its files of the type (or all files), a name field, the type
// choice, OK and Cancel. It returns at once; the answer comes through a callback when the user
// closes it. The frame owns it as its client handler. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/common_controls.h"
#include "platform/ui/frame_window.h"

namespace ui {

class file_dialog : public window_handler {
 public:
  struct request {
    bool open = true;
    std::string extension;    // without the dot; a name given without one gets it
    std::string description;  // of the type, shown as "description (*.extension)"
    // Where the list starts: an absolute folder; when it is gone, the nearest folder above it
    // that stands.
    std::string folder;
    std::string name;  // the name field's first text
  };
  // Called once, when the user closes the dialog: confirmed with the chosen file's full path, or
  // not (Cancel, Escape, the close box) with an empty one. The frame is closed first, so that the
  // answer may open another dialog. A dialog destroyed while open reports nothing.
  using answer = std::function<void(bool confirmed, const std::string& path)>;

  // The client size the dialog is laid out for.
  static constexpr size kClientSize{340, 196};

  file_dialog(frame_window& frame, request asked, answer on_done);
  ~file_dialog() override;

  struct entry {
    std::string name;
    bool folder = false;
  };
  const std::string& folder() const { return folder_; }
  // Folders first ("..", then by name ignoring case), then the files, by name ignoring case.
  const std::vector<entry>& entries() const { return entries_; }
  int selected() const { return selected_; }
  bool all_files() const { return type_.selected() == 1; }
  edit_box& name_field() { return name_; }
  push_button& ok_button() { return ok_; }
  push_button& cancel_button() { return cancel_; }
  drop_down_list& type_list() { return type_; }
  window* list_window() const { return list_window_; }
  // A row of the list in the list window's client coordinates (the first shown at the top).
  rect row_rect(int index) const;
  // The line under the controls: an error or the question before a file is replaced.
  const std::string& status() const { return status_; }
  static constexpr int32_t kRowHeight = 16;
  // The longest name the field takes; a longer one is refused with the dialog left open.
  static constexpr std::size_t kMaxNameLength = 500;
  // Two presses on one row within this long (the tree's clock) are a double click.
  static constexpr int64_t kDoubleClickMs = 500;

  // Enters the folder (absolute) and lists it; false, with the list unchanged, when it cannot be read.
  bool browse(const std::string& folder);
  // What OK does with the name field: a folder named there (relative to the folder shown, or
  // absolute) is entered; a file name confirms (a save asks first before an existing file is
  // replaced: OK again replaces).
  void confirm();
  void cancel();

  void on_paint(canvas& dc) override;

 private:
  class list_view;
  friend class list_view;
  void select(int index);
  // A press or Return on a row: a folder is entered, a file confirmed.
  void open_row(int index);
  void finish(bool confirmed, const std::string& path);
  void relist();
  void set_status(std::string text);

  frame_window& frame_;
  request asked_;
  answer on_done_;
  std::function<void()> owner_close_;
  std::string folder_;
  std::vector<entry> entries_;
  int selected_ = -1;
  int first_shown_ = 0;
  std::string status_;
  // The full path that a second OK replaces; empty when no question is asked.
  std::string replacing_;
  edit_box name_;
  push_button ok_;
  push_button cancel_;
  drop_down_list type_;
  std::unique_ptr<list_view> list_;
  window* list_window_ = nullptr;
};

}  // namespace ui
