// Text of the class library: the system's text is std::string in Windows-1252; 16-bit text met in
// archives (UTF-16LE) is converted to it, and the writer's 16-bit form is converted from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace classlib {

// UTF-16 code units to Windows-1252. A character Windows-1252 cannot hold becomes '?' (no best-fit
// guesses); a surrogate pair is one character, so it gives one '?'; a lone surrogate gives '?'.
std::string utf16_to_win1252(std::u16string_view text);

// Windows-1252 to UTF-16 (one code unit per byte). The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code points of the same value, as Windows does.
std::u16string win1252_to_utf16(std::string_view text);

// The code point of one Windows-1252 byte.
char16_t win1252_to_code_point(uint8_t byte);

}  // namespace classlib
