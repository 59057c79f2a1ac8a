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

// The categories the text defines, in file order. installed_faces are the face names a
// "font-family" line may choose from (compared case-insensitively, spelled as listed).
std::vector<std::unique_ptr<SkinFontInfo>> parse_global_txt(std::string_view text,
                                                            const std::vector<std::string>& installed_faces);

}  // namespace skin
