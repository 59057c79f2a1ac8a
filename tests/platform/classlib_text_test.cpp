#include <gtest/gtest.h>

#include "platform/classlib/text.h"

namespace classlib_text_test {

using classlib::utf16_to_win1252;
using classlib::win1252_to_utf16;

namespace {

struct Case {
  std::u16string utf16;
  std::string win1252;
};

TEST(ClassLibText, Utf16ConvertsToWindows1252) {
  const Case cases[] = {
      {u"", ""},
      {u"Kick.wav", "Kick.wav"},
      {u"\u00E9", "\xE9"},                      // é
      {u"\u20AC", "\x80"},                      // €
      {u"\u2122\u0178\u017E", "\x99\x9F\x9E"},  // ™ Ÿ ž
      {u"\u00A0\u00FF", "\xA0\xFF"},
      {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},  // the undefined bytes
      {u"\u6F22", "?"},                                             // CJK
      {u"a\u0100b", "a?b"},                                         // no best-fit guess (Ā is not 'A')
      {u"\u0080", "?"},                                             // the C1 code point; 0x80 is €
      {u"x\U0001F3B9y", "x?y"},                                     // a surrogate pair is one '?'
      {u"\xD800z", "?z"},                                           // lone high surrogate
      {u"z\xDC00", "z?"},                                           // lone low surrogate
      {u"\xD800\xD800\xDC00", "??"},                                // a lone high, then a pair
  };
  for (const Case& c : cases) EXPECT_EQ(utf16_to_win1252(c.utf16), c.win1252);
}

TEST(ClassLibText, Windows1252ConvertsToUtf16AndBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::u16string wide = win1252_to_utf16(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0x41], u'A');
  EXPECT_EQ(wide[0x80], u'\u20AC');
  EXPECT_EQ(wide[0x8A], u'\u0160');
  EXPECT_EQ(wide[0x81], u'\u0081');
  EXPECT_EQ(wide[0xE9], u'\u00E9');
  EXPECT_EQ(utf16_to_win1252(wide), all);
}

}  // namespace

}  // namespace classlib_text_test
