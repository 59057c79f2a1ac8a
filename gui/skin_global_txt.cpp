/*
 * Parses the text of a skin's "global.txt" into font categories. The text is taken line by line,
 * each line is split into words, and the first word decides whether a category is opened or the
 * current one is changed. Unknown keys and lines of fewer than two words are passed over, so there
 * is no failure result. A face name is accepted only when the given choices know it.
 */
#include "gui/skin_global_txt.h"

#include <cctype>
#include <cstdint>

#include "core/file_types.h"

namespace skin {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower_case(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Reads as far as the digits go: "12px" gives 12, "-5" gives -5, and text without a leading digit
// gives 0. In base 16 a "0x" prefix is not skipped, so "0x1F" stops at the x and gives 0.
int32_t read_c_number(std::string_view s, int base) {
  s = trim(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Unsigned, so that too many digits wrap modulo 2^32 instead of overflowing a signed value.
  uint32_t value = 0;
  for (char c : s) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}

std::vector<std::string> split_global_txt_line(std::string_view rest) {
  std::vector<std::string> words;
  while (!rest.empty()) {
    size_t end = 0;
    const char first = rest.front();
    if (first == '"' || first == '\'') {
      const size_t close = rest.find(first, 1);
      // The search for a separator starts after the closing quote, so the spaces inside "Times New
      // Roman" do not split it.
      end = close == std::string_view::npos ? rest.size() : rest.find_first_of(" ,", close + 1);
    } else {
      end = rest.find_first_of(" ,");
    }
    if (end == std::string_view::npos) end = rest.size();
    std::string_view word = trim(rest.substr(0, end));
    // Tested before the quotes come off, so a quoted word may start with ";" without ending the
    // line.
    if (!word.empty() && word.front() == ';') break;
    rest.remove_prefix(end < rest.size() ? end + 1 : rest.size());
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    if (word.empty()) continue;
    if (word.front() == '"' || word.front() == '\'') {
      word.remove_prefix(1);
      if (!word.empty() && (word.back() == '"' || word.back() == '\'')) word.remove_suffix(1);
    }
    words.emplace_back(word);
  }
  return words;
}

const std::string* face_choices::find(std::string_view word) const {
  const auto in = [&](const std::vector<std::string>& faces) -> const std::string* {
    for (const std::string& face : faces)
      if (equal_ignoring_case(face, word)) return &face;
    return nullptr;
  };
  if (const std::string* face = in(first_)) return face;
  // The second list is asked for only after a miss in the first, and may be absent, which leaves
  // the word unknown.
  return whole_ ? in(whole_()) : nullptr;
}

std::vector<std::unique_ptr<SkinFontInfo>> parse_global_txt(std::string_view text, const face_choices& faces) {
  std::vector<std::unique_ptr<SkinFontInfo>> categories;
  if (text.size() > kGlobalTxtMaxBytes) text = text.substr(0, kGlobalTxtMaxBytes);
  // Property lines before the first category change this one, which is dropped.
  SkinFontInfo scratch;
  // Points at scratch or at an object held by a unique_ptr, so it stays valid when the vector
  // grows.
  SkinFontInfo* current = &scratch;
  auto set = [&](const std::string& face, int32_t size, int32_t colour) {
    *current = SkinFontInfo(current->GetCategory(), face, size, colour);
  };
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::vector<std::string> words = split_global_txt_line(line);
    if (words.size() < 2) continue;
    const std::string& key = words[0];
    if (key == "FONT_CATEGORY") {
      if (categories.size() >= kGlobalTxtMaxCategories) continue;
      categories.push_back(std::make_unique<SkinFontInfo>(lower_case(words[1]), "Arial", 12, 0x7070FF));
      current = categories.back().get();
    } else if (key == "font-family") {
      // The first word that names a known face wins; when none does, the face stays as it was.
      for (size_t i = 1; i < words.size(); ++i) {
        if (const std::string* face = faces.find(words[i])) {
          set(*face, current->GetSize(), current->GetColour());
          break;
        }
      }
    } else if (key == "font-size") {
      set(current->GetFace(), read_c_number(words[1], 10), current->GetColour());
    } else if (key == "font-color") {
      const std::string_view value = words[1];
      // "#7070FF" and "7368959" give the same value.
      const int32_t colour = value.front() == '#' ? read_c_number(value.substr(1), 16) : read_c_number(value, 10);
      set(current->GetFace(), current->GetSize(), colour);
    }
  }
  return categories;
}

}  // namespace skin
