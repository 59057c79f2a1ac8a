/*
 * Judges a patch by its first four bytes and words the refusal. The bytes become a signed version,
 * the version a verdict, and the verdict with its number the message.
 */
#include "platform/classlib/patch_header.h"

#include <charconv>

namespace classlib {

patch_verdict judge_patch_version(int32_t version) {
  // 93 is readable, 94 to 9999 are newer, and -1 or 10000 is no patch.
  if (version < 0 || version > kLatestPlausiblePatchVersion) return patch_verdict::not_a_patch;
  return version > kNewestPatchVersion ? patch_verdict::newer : patch_verdict::readable;
}

patch_verdict judge_patch_bytes(std::span<const uint8_t> bytes, int32_t& version) {
  version = 0;
  if (bytes.size() < sizeof(int32_t)) return patch_verdict::not_a_patch;
  // The archive's words are little-endian.
  const uint32_t word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  // A word with its top bit set turns negative here and is therefore refused as no patch.
  version = static_cast<int32_t>(word);
  return judge_patch_version(version);
}

std::string patch_refusal_text(patch_verdict verdict, int32_t version) {
  switch (verdict) {
    case patch_verdict::readable: return {};
    case patch_verdict::not_a_patch:
      return "Load Cancelled.  The file is not a Ravelcord patch, or it is damaged.";
    case patch_verdict::newer: break;
  }
  char number[32];
  // Version 94 gives "0.94". Even the longest int32_t result, "-21474836.48", fits the buffer.
  char* end = std::to_chars(number, number + sizeof number, version * 0.01, std::chars_format::fixed, 2).ptr;
  return "Load Cancelled.  File created by a newer version of Ravelcord (V" + std::string(number, end) +
         "). See Ravelcord web site for latest version.";
}

}  // namespace classlib
