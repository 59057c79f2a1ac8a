// The X keysyms of the keys that the panel's windows and controls answer: the one list of them.
#pragma once

#include <cstdint>

namespace ui::keys {

constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kBackSpace = 0xff08;
constexpr uint32_t kTab = 0xff09;
constexpr uint32_t kReturn = 0xff0d;
constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kHome = 0xff50;
constexpr uint32_t kLeft = 0xff51;
constexpr uint32_t kUp = 0xff52;
constexpr uint32_t kRight = 0xff53;
constexpr uint32_t kDown = 0xff54;
constexpr uint32_t kPageUp = 0xff55;
constexpr uint32_t kPageDown = 0xff56;
constexpr uint32_t kEnd = 0xff57;
constexpr uint32_t kBackTab = 0xfe20;  // Shift+Tab, as X gives it
constexpr uint32_t kDelete = 0xffff;

}  // namespace ui::keys
