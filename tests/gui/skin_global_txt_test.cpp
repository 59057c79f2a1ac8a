// The font categories of a skin folder's "global.txt": its word grammar, keywords, numbers,
// comments, and files that are damaged or hostile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/skin_info.h"
#include "gui/skin_global_txt.h"

namespace skin_global_txt_test {

namespace {

using Words = std::vector<std::string>;

TEST(GlobalTxtWords, SplitAsTheFileGrammarSays) {
  struct Case {
    const char* line;
    Words words;
  } cases[] = {
      {"font-size 10", {"font-size", "10"}},
      {"  font-family  Arial,Verdana", {"font-family", "Arial", "Verdana"}},
      {"a,,b , c", {"a", "b", "c"}},  // empty words between separators are dropped
      {"font-family \"Times New Roman\", 'Comic, Sans'", {"font-family", "Times New Roman", "Comic, Sans"}},
      {"x \"unclosed quote, to the end", {"x", "unclosed quote, to the end"}},
      {"x \"ab\"cd e", {"x", "ab\"cd", "e"}},  // after the quote, on to the next separator
      {"font-size 10 ;12", {"font-size", "10"}},
      {"; a whole comment", {}},
      {"a\tb", {"a\tb"}},  // a tab does not separate
      {"\"\"", {""}},      // a word is kept before its quotes come off
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(skin::split_global_txt_line(c.line), c.words) << c.line;
}

struct Category {
  std::string name, face;
  int32_t size;
  int32_t colour;
  bool operator==(const Category&) const = default;
};

std::vector<Category> parse(const std::string& text) {
  std::vector<Category> out;
  for (const auto& c :
       skin::parse_global_txt(text, std::vector<std::string>{"Arial", "DejaVu Sans", "Courier New"}))
    out.push_back({c->GetCategory(), c->GetFace(), c->GetSize(), c->GetColour()});
  return out;
}

TEST(GlobalTxt, KeywordsSetTheCurrentCategory) {
  struct Case {
    const char* text;
    std::vector<Category> categories;
  } cases[] = {
      {"FONT_CATEGORY Control_Label\n", {{"control_label", "Arial", 12, 0x7070FF}}},
      {"FONT_CATEGORY a\nfont-family \"Not Installed\", 'dejavu sans'\n", {{"a", "DejaVu Sans", 12, 0x7070FF}}},
      {"FONT_CATEGORY a\nfont-family Nothing, Here\n", {{"a", "Arial", 12, 0x7070FF}}},
      {"FONT_CATEGORY a\nfont-color #0000FF\n", {{"a", "Arial", 12, 0x0000FF}}},
      {"FONT_CATEGORY a\nfont-color 255\n", {{"a", "Arial", 12, 255}}},
      {"FONT_CATEGORY a\nfont-color #ff8000\n", {{"a", "Arial", 12, 0xFF8000}}},
      {"FONT_CATEGORY a\nfont-size 10 ; was 12\n", {{"a", "Arial", 10, 0x7070FF}}},
      {"FONT_CATEGORY a\r\nfont-size 9\r\n", {{"a", "Arial", 9, 0x7070FF}}},
      {"FONT_CATEGORY a\n;font-size 10\nfont-size\nFont-Size 30\nweight bold\n", {{"a", "Arial", 12, 0x7070FF}}},
      {"FONT_CATEGORY a\nfont-size ten\n", {{"a", "Arial", 0, 0x7070FF}}},
      // Lines before the first category change a category that is thrown away.
      {"font-size 40\nFONT_CATEGORY a\n", {{"a", "Arial", 12, 0x7070FF}}},
      {"FONT_CATEGORY\nFONT_CATEGORY a b\nfont-size 8\nFONT_CATEGORY a\n",
       {{"a", "Arial", 8, 0x7070FF}, {"a", "Arial", 12, 0x7070FF}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.categories) << c.text;
}

// The system's font list is slow to read: a skin whose lines choose a standard face first never
// asks for it, and one that names another face first chooses as the whole list would.
int whole_list_asked = 0;
const std::vector<std::string>& whole_list() {
  static const std::vector<std::string> faces{"Arial", "Courier New", "DejaVu Sans"};
  ++whole_list_asked;
  return faces;
}

TEST(GlobalTxt, TheWholeFaceListIsAskedForOnlyWhenALineNamesAFaceBeyondTheFirst) {
  struct Case {
    const char* family;
    const char* face;
    bool asks;
  } cases[] = {
      {"Arial, sans-serif", "Arial", false},
      {"'courier new'", "Courier New", false},
      {"\"DejaVu Sans\", Arial", "DejaVu Sans", true},
      {"Nothing, arial", "Arial", true},
      {"Nothing, Here", "Arial", true},  // no face chosen: the category's own stays
  };
  for (const Case& c : cases) {
    whole_list_asked = 0;
    const std::string text = std::string("FONT_CATEGORY a\nfont-family ") + c.family + "\n";
    const auto categories =
        skin::parse_global_txt(text, skin::face_choices({"Arial", "Courier New"}, &whole_list));
    ASSERT_EQ(categories.size(), 1u) << c.family;
    EXPECT_EQ(categories[0]->GetFace(), c.face) << c.family;
    EXPECT_EQ(whole_list_asked > 0, c.asks) << c.family;
  }
}

TEST(GlobalTxt, LookupsAreExactAndFallBackToTheBuiltInCategory) {
  SkinInfo skin;
  for (auto& c : skin::parse_global_txt("FONT_CATEGORY Control_Label\nfont-size 9\n", std::vector<std::string>{}))
    skin.AddFontInfo(std::move(c));
  EXPECT_EQ(skin.FindFontInfo("control_label")->GetSize(), 9);
  const SkinFontInfo* missing = skin.FindFontInfo("Control_Label");
  EXPECT_EQ(missing, SkinInfo::BuiltInFontInfo());
  EXPECT_EQ(missing->GetFace(), "System");
  EXPECT_EQ(missing->GetSize(), 12);
  EXPECT_EQ(missing->GetColour(), 0xFFFFFF);
}

TEST(GlobalTxt, DamagedAndHostileTextIsReadSafely) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131) & 255));
  EXPECT_NO_THROW(parse(binary));
  static const char with_nul[] = "FONT_CATEGORY a\0b\nfont-size 7";
  EXPECT_EQ(parse(std::string(with_nul, sizeof with_nul - 1)),
            (std::vector<Category>{{std::string("a\0b", 3), "Arial", 7, 0x7070FF}}));
  EXPECT_EQ(parse("FONT_CATEGORY a\nfont-size 99999999999999999999\n").size(), 1u);  // wraps, no fault
  EXPECT_EQ(parse("FONT_CATEGORY a\nfont-color #\n")[0].colour, 0);
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "FONT_CATEGORY c" + std::to_string(i) + "\n";
  EXPECT_EQ(parse(many).size(), skin::kGlobalTxtMaxCategories);
  EXPECT_TRUE(parse(std::string(skin::kGlobalTxtMaxBytes, '"') + "\nFONT_CATEGORY late\n").empty());
}

}  // namespace

}  // namespace skin_global_txt_test
