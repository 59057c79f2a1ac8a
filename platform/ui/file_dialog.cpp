/*
 * Runs an open or save dialog inside a frame window: a list of a folder's entries, a name field, a
 * file type list and two buttons. The list, the field and the buttons all lead to browse(), which
 * moves to another folder, or to confirm(), which turns the typed name into a path. Both
 * confirming and cancelling end in finish(), which closes the frame and then hands over the
 * answer. The entries, the selected row and the first row shown are shared by the dialog and its
 * nested list view, and relist() resets them together whenever the folder or the type changes.
 */
#include "platform/ui/file_dialog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace ui {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFileMargin = 8;
constexpr int32_t kFileRight = file_dialog::kClientSize.width - kFileMargin;
constexpr rect kFileFolderLine{kFileMargin, 4, kFileRight, 20};
// Six whole rows plus one pixel of frame above and below, which is why row_rect() starts at 1 and
// rows() takes 2 off the height.
constexpr rect kFileList{kFileMargin, 22, kFileRight, 22 + 6 * file_dialog::kRowHeight + 2};
constexpr rect kFileNameField{84, 126, kFileRight, 146};
constexpr rect kFileTypeList{84, 152, 212, 170};
constexpr rect kFileOk{kFileRight - 112, 151, kFileRight - 58, 171};
constexpr rect kFileCancel{kFileRight - 54, 151, kFileRight, 171};
constexpr rect kFileStatusLine{kFileMargin, 176, kFileRight, 194};
constexpr colour kFileListFrame = rgb(112, 112, 112);
constexpr colour kFileErrorText = rgb(170, 0, 0);

bool less_ignoring_case(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The casts matter: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

bool ends_with_extension(const std::string& name, const std::string& extension) {
  // The extension comes without its dot, and something must stand before the dot: for "txt",
  // "a.txt" matches, while ".txt" (4 <= 3 + 1) does not.
  if (name.size() <= extension.size() + 1 || name[name.size() - extension.size() - 1] != '.') return false;
  return std::equal(extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                    [](char x, char y) {
                      return std::tolower(static_cast<unsigned char>(x)) ==
                             std::tolower(static_cast<unsigned char>(y));
                    });
}

// Uses the overload that reports through an error code, so a path that is missing or can't be
// examined counts as no folder instead of throwing.
bool is_folder(const fs::path& p) {
  std::error_code error;
  return fs::is_directory(p, error);
}

// The folder itself when it stands, else the nearest folder above it that does; "/" at worst.
std::string standing_folder(const std::string& wanted) {
  // For example, if only "/data" exists, "/data/a/b" climbs through "/data/a" and ends at "/data".
  // The climb stops at the root, which has no relative path left.
  fs::path p = fs::path(wanted.empty() ? "/" : wanted).lexically_normal();
  if (p.is_relative()) p = fs::path("/") / p;
  while (!is_folder(p) && p.has_relative_path()) p = p.parent_path();
  std::string text = p.string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? "/" : text;
}

}  // namespace

// The list of the folder's entries: a press selects, a second one on the row opens it; the keys
// move the selection, Return opens, BackSpace goes up, typing goes to the name field.
class file_dialog::list_view : public window_handler {
 public:
  explicit list_view(file_dialog& dialog) : dialog_(dialog) {}

  void on_paint(canvas& dc) override {
    const rect all = dialog_.list_window_->client_rect();
    dc.fill_rect(all, flat::kField);
    dc.frame_rect(all, kFileListFrame);
    const bool focused = dialog_.list_window_->tree().focus() == dialog_.list_window_;
    const text_selection text(dc, popup_font(), flat::kText, align_left | align_top);
    const int last = std::min(static_cast<int>(dialog_.entries_.size()), dialog_.first_shown_ + rows());
    for (int i = dialog_.first_shown_; i < last; ++i) {
      const rect r = dialog_.row_rect(i);
      const entry& e = dialog_.entries_[static_cast<std::size_t>(i)];
      const bool lit = i == dialog_.selected_;
      if (lit) dc.fill_rect(r, focused ? flat::kSelection : flat::kPressedFace);
      // White text is used only on the focused selection; without the focus the row is light grey
      // and keeps dark text.
      dc.set_text_colour(lit && focused ? flat::kSelectionText : flat::kText);
      const std::string shown = e.folder ? "[" + e.name + "]" : e.name;
      dc.text_out(r.left + 3, r.top + (r.height() - dc.text_extent(shown).height) / 2, shown);
    }
  }

  void on_mouse(mouse_event event, uint32_t, point p) override {
    if (event != mouse_event::left_down) return;
    window_tree& tree = dialog_.list_window_->tree();
    tree.set_focus(dialog_.list_window_);
    const int index = row_at(p);
    if (index < 0) return;
    // Two presses pair up only on the same row and less than kDoubleClickMs apart. Resetting the
    // row to -1 after a pair makes a third quick press start a new one.
    const bool second = index == last_press_row_ && tree.now() - last_press_ms_ < kDoubleClickMs;
    last_press_row_ = second ? -1 : index;
    last_press_ms_ = tree.now();
    dialog_.select(index);
    // Must stay the last step: opening a file can reach finish(), where the owner may destroy the
    // dialog and this view with it.
    if (second) dialog_.open_row(index);
  }

  void on_key(uint32_t key, bool down) override {
    // The frame sees the key first, releases included; the list acts only on presses the frame did
    // not take.
    if (dialog_.frame_.frame_key(key, down) || !down) return;
    const int count = static_cast<int>(dialog_.entries_.size());
    switch (key) {
      case keys::kUp: dialog_.select(std::max(dialog_.selected_ - 1, 0)); return;
      // With nothing selected (-1) this picks row 0. In an empty list it asks for row -1, which
      // select() ignores.
      case keys::kDown: dialog_.select(std::min(dialog_.selected_ + 1, count - 1)); return;
      case keys::kPageUp: dialog_.select(std::max(dialog_.selected_ - rows(), 0)); return;
      case keys::kPageDown: dialog_.select(std::min(dialog_.selected_ + rows(), count - 1)); return;
      case keys::kHome: dialog_.select(0); return;
      case keys::kEnd: dialog_.select(count - 1); return;
      case keys::kReturn:
        if (dialog_.selected_ >= 0) dialog_.open_row(dialog_.selected_);
        return;
      case keys::kBackSpace: dialog_.browse(fs::path(dialog_.folder_).parent_path().string()); return;
      default: return;
    }
  }

  void on_char(uint32_t character) override {
    // Return and BackSpace type characters too; only printable ones start a name.
    if (character < 0x20 || character == 0x7f) return;
    window* field = dialog_.name_.get_window();
    // The focus moves before the character is passed on: gaining it selects the field's whole
    // text, so the typed character replaces the old name instead of joining it.
    field->tree().set_focus(field);
    dialog_.name_.character(character);
  }

  bool on_wheel(int32_t delta, uint32_t, point) override {
    // A delta of 120 moves three rows towards the top, a negative one towards the end; scroll_to()
    // keeps the result in range.
    scroll_to(dialog_.first_shown_ - delta / 40);
    return true;
  }

  void on_focus(bool) override { dialog_.list_window_->tree().invalidate(dialog_.list_window_); }

  int rows() const { return std::max((dialog_.list_window_->client_rect().height() - 2) / kRowHeight, 1); }

  void scroll_to(int first) {
    const int count = static_cast<int>(dialog_.entries_.size());
    // The last page stays full: with 10 entries and 6 rows the first row shown is at most 4. The
    // inner max keeps the upper bound from falling below 0 for short lists, as std::clamp
    // requires.
    dialog_.first_shown_ = std::clamp(first, 0, std::max(count - rows(), 0));
    dialog_.list_window_->tree().invalidate(dialog_.list_window_);
  }

  void forget_press() { last_press_row_ = -1; }

 private:
  int row_at(point p) const {
    if (p.y < 1) return -1;
    const int index = dialog_.first_shown_ + (p.y - 1) / kRowHeight;
    // Checking against rows() too keeps the bottom frame, or a strip lower than a full row, from
    // choosing an entry that isn't wholly shown.
    return index < static_cast<int>(dialog_.entries_.size()) && (p.y - 1) / kRowHeight < rows() ? index : -1;
  }

  file_dialog& dialog_;
  int last_press_row_ = -1;
  int64_t last_press_ms_ = 0;
};

file_dialog::file_dialog(frame_window& frame, request asked, answer on_done)
    : frame_(frame), asked_(std::move(asked)), on_done_(std::move(on_done)) {
  // The owner's handler is kept so that finish() or the destructor can put it back; until then
  // closing the frame counts as cancelling.
  owner_close_ = frame_.on_close;
  frame_.on_close = [this] { cancel(); };
  // Created before the window, which is given a pointer to it as its handler.
  list_ = std::make_unique<list_view>(*this);
  if (window* client = frame_.client()) list_window_ = client->tree().create(client, kFileList, list_.get());
  frame_.add_tab_stop(list_window_);
  frame_.add_control(name_, kFileNameField);
  frame_.add_control(type_, kFileTypeList);
  frame_.add_control(ok_, kFileOk);
  frame_.add_control(cancel_, kFileCancel);
  ok_.set_caption(asked_.open ? "Open" : "Save");
  cancel_.set_caption("Cancel");
  type_.add_item(asked_.description + " (*." + asked_.extension + ")");
  type_.add_item("All Files (*.*)");
  type_.select(0);
  name_.set_text(asked_.name);

  name_.on_enter = [this] { confirm(); };
  name_.on_change = [this] {
    replacing_.clear();
    set_status({});
  };
  name_.on_arrow = [this](int direction) {
    const int count = static_cast<int>(entries_.size());
    // Up arrives as +1 but rows count downwards, hence the minus. From no selection, either arrow
    // gives row 0.
    if (count > 0) select(std::clamp(selected_ - direction, 0, count - 1));
  };
  ok_.on_press = [this](bool down) {
    if (!down) confirm();
  };
  cancel_.on_press = [this](bool down) {
    if (!down) cancel();
  };
  type_.on_select = [this](int) { relist(); };

  folder_ = standing_folder(asked_.folder);
  relist();
  if (window* field = name_.get_window()) field->tree().set_focus(field);
}

file_dialog::~file_dialog() {
  // A frame that outlives its dialog must not call into it.
  if (!on_done_) return;
  frame_.on_close = owner_close_;
}

rect file_dialog::row_rect(int index) const {
  const int32_t width = list_window_ ? list_window_->client_rect().width() : 0;
  const int32_t top = 1 + (index - first_shown_) * kRowHeight;
  return {1, top, width - 1, top + kRowHeight};
}

void file_dialog::relist() {
  std::vector<entry> folders;
  std::vector<entry> files;
  std::error_code error;
  // Advancing with increment(error) avoids the exception ++ could throw. A failure part way ends
  // the loop and keeps the entries read so far.
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Hidden files stay hidden, as the system's dialog keeps them.
    if (name.empty() || name[0] == '.') continue;
    // A separate error code, so one entry whose kind can't be read doesn't end the listing; it is
    // treated as a file.
    std::error_code kind_error;
    if (it->is_directory(kind_error)) folders.push_back({name, true});
    else if (all_files() || ends_with_extension(name, asked_.extension)) files.push_back({name, false});
  }
  const auto by_name = [](const entry& a, const entry& b) { return less_ignoring_case(a.name, b.name); };
  std::sort(folders.begin(), folders.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  entries_.clear();
  // The way up comes first, ahead of the sorted folders and files, and is left out at the root.
  if (fs::path(folder_).has_relative_path()) entries_.push_back({"..", true});
  entries_.insert(entries_.end(), folders.begin(), folders.end());
  entries_.insert(entries_.end(), files.begin(), files.end());
  selected_ = -1;
  first_shown_ = 0;
  // Row numbers now mean other entries, so a press made before the change must not pair with one
  // made after it.
  if (list_) list_->forget_press();
  if (list_window_) list_window_->tree().invalidate(list_window_);
  if (window* client = frame_.client()) client->tree().invalidate(client, kFileFolderLine);
}

bool file_dialog::browse(const std::string& folder) {
  std::error_code error;
  // Opening the folder first means a failure leaves the current folder, list and selection as they
  // were.
  fs::directory_iterator probe(folder, error);
  if (error) {
    set_status("Cannot open the folder " + folder);
    return false;
  }
  std::string text = fs::path(folder).lexically_normal().string();
  // Normalising "/home/u/.." gives "/home/". If the slash stayed, parent_path() would yield
  // "/home" and BackSpace would appear to do nothing.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  folder_ = text.empty() ? "/" : text;
  replacing_.clear();
  set_status({});
  relist();
  return true;
}

void file_dialog::select(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  selected_ = index;
  if (list_) {
    // Scrolls just far enough to show the row: with 6 rows starting at 2, choosing row 9 makes row
    // 4 the first.
    if (index < first_shown_) list_->scroll_to(index);
    else if (index >= first_shown_ + list_->rows()) list_->scroll_to(index - list_->rows() + 1);
  }
  if (list_window_) list_window_->tree().invalidate(list_window_);
  const entry& e = entries_[static_cast<std::size_t>(index)];
  // A file chosen in the list is the name; a folder leaves the name alone.
  if (!e.folder) {
    name_.set_text(e.name);
    // on_change reports only the user's typing, so a name set from the list has to withdraw the
    // pending replacement here.
    replacing_.clear();
    set_status({});
  }
}

void file_dialog::open_row(int index) {
  const entry& e = entries_[static_cast<std::size_t>(index)];
  if (e.folder) {
    browse((fs::path(folder_) / e.name).string());
    return;
  }
  name_.set_text(e.name);
  confirm();
}

void file_dialog::confirm() {
  const std::string& typed = name_.text();
  if (typed.empty()) return;
  if (typed.size() > kMaxNameLength) {
    set_status("The file name is longer than " + std::to_string(kMaxNameLength) + " characters.");
    return;
  }
  // A typed name is taken from the folder shown: "sub/x" and "../x" resolve against it.
  const fs::path target = (fs::path(folder_) / typed).lexically_normal();
  // Naming a folder goes into it instead of finishing, and the field is emptied only if the move
  // worked.
  if (is_folder(target)) {
    if (browse(target.string())) name_.set_text({});
    return;
  }
  std::string path = target.string();
  if (!typed.empty() && (typed.back() == '/' || typed.back() == '\\')) {
    set_status("Cannot open the folder " + path);
    return;
  }
  // Only the last part of the path is examined: with "txt", "notes" becomes "notes.txt" while
  // "notes.old" stays as it is.
  if (target.filename().string().find('.') == std::string::npos && !asked_.extension.empty())
    path += "." + asked_.extension;
  std::error_code error;
  // The first save onto an existing file just records the path and warns; a second one with the
  // same path goes through. Editing the name, choosing a file or changing folder clears the
  // record, so the warning comes again.
  if (!asked_.open && fs::exists(path, error) && replacing_ != path) {
    replacing_ = path;
    set_status(fs::path(path).filename().string() + " already exists. Save again to replace it.");
    return;
  }
  finish(true, path);
}

void file_dialog::cancel() { finish(false, {}); }

void file_dialog::finish(bool confirmed, const std::string& path) {
  // The callback and path move into locals because the members may not outlive close(). Clearing
  // on_done_ also tells the destructor that the frame is no longer its concern.
  answer done = std::move(on_done_);
  on_done_ = nullptr;
  const std::string chosen = path;
  // Put back before close(), so a handler run during closing is the owner's and not cancel(),
  // which would enter finish() again.
  frame_.on_close = owner_close_;
  // The owner may destroy the frame, and with it this dialog, as it closes.
  frame_window& frame = frame_;
  frame.close();
  if (done) done(confirmed, chosen);
}

void file_dialog::set_status(std::string text) {
  if (status_ == text) return;
  status_ = std::move(text);
  if (window* client = frame_.client()) client->tree().invalidate(client, kFileStatusLine);
}

void file_dialog::on_paint(canvas& dc) {
  window* client = frame_.client();
  if (!client) return;
  dc.fill_rect(client->client_rect(), frame_window::kFaceColour);
  const text_selection text(dc, popup_font(), flat::kText, align_left | align_top);
  // The end of a long folder shows, as the part that tells where one is.
  std::string shown = folder_;
  // Each pass drops four characters and adds three dots, so the text shrinks by one: "/home/user"
  // becomes "...e/user", then ".../user". The size check ends the loop even if nothing fits.
  while (shown.size() > 4 && dc.text_extent(shown).width > kFileFolderLine.width())
    shown = "..." + shown.substr(std::min<std::size_t>(shown.size(), 4));
  dc.text_out(kFileFolderLine.left, kFileFolderLine.top + 1, shown);
  dc.text_out(kFileMargin, kFileNameField.top + 3, "File name:");
  dc.text_out(kFileMargin, kFileTypeList.top + 2, "Files of type:");
  if (!status_.empty()) {
    dc.set_text_colour(kFileErrorText);
    dc.text_out(kFileStatusLine.left, kFileStatusLine.top + 2, status_);
  }
}

}  // namespace ui
