// The font categories of a skin folder's "global.txt": lines of words, the first word naming what
// the line sets.
//
//   FONT_CATEGORY control_label      ; starts a category (lower-cased)
//   font-family "Not Here", Arial    ; the first installed face of the list
//   font-size 10                     ; character height in pixels
//   font-color #0000FF               ; "#" hexadecimal or decimal, red in the lowest byte
//
// Words are split at spaces and commas; a word that starts with a quote runs to the same quote
// (so it may hold spaces and commas); a word starting with ";" ends the line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/skin_font_info.h"

namespace skin {

// The most a file gives: longer files, lines and lists are cut there.
constexpr size_t kGlobalTxtMaxBytes = 1 << 20;
constexpr size_t kGlobalTxtMaxCategories = 256;

// A decimal or hexadecimal number as the C library reads it: leading white space skipped, then
// leading digits, 0 when there are none, wrapping like the 32-bit value it is stored in.
int32_t read_c_number(std::string_view s, int base);

// The words of one line, quotes taken off, as the file's grammar splits them.
std::vector<std::string> split_global_txt_line(std::string_view line);

// The face names a "font-family" line may choose from, compared case-insensitively and spelled as
// listed. The whole list may begin with faces known without asking the system: the rest of it is
// then asked for only when a line names a face that is none of those.
class face_choices {
 public:
  using whole_list = const std::vector<std::string>& (*)();
  face_choices(std::vector<std::string> faces) : first_(std::move(faces)) {}  // NOLINT: a plain list converts
  face_choices(std::vector<std::string> first, whole_list whole) : first_(std::move(first)), whole_(whole) {}
  // The first face of the list equal to the word, or null.
  const std::string* find(std::string_view word) const;

 private:
  std::vector<std::string> first_;
  whole_list whole_ = nullptr;  // begins with first_
};

// The categories the text defines, in file order, each "font-family" line choosing its first
// listed word that is one of the faces.
std::vector<std::unique_ptr<SkinFontInfo>> parse_global_txt(std::string_view text, const face_choices& faces);

}  // namespace skin
