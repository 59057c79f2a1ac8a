// The logic levels every logic module reads and writes, and the level detector with hysteresis
// that reads a logic input.
#pragma once

// Output levels: 5 V high, 0 V low.
inline constexpr float kLogicHigh = 0.5f;
inline constexpr float kLogicLow = 0.0f;
// An input turns on strictly above 3.33 V and off strictly below 1.67 V; between the two, at
// either, or not a number, it keeps its level.
inline constexpr float kLogicOnAbove = 1.0f / 3.0f;
inline constexpr float kLogicOffBelow = 1.0f / 6.0f;

// Render: whether the sample would change the level.
inline bool logic_level_changes(float sample, bool level) {
  return level ? sample < kLogicOffBelow : sample > kLogicOnAbove;
}

// Render: moves the level on by one sample; true exactly when it changed.
inline bool logic_level_with_hysteresis(float sample, bool& level) {
  if (!logic_level_changes(sample, level)) return false;
  level = !level;
  return true;
}
