// What the first word of a patch, its file version, says before anything else is read: a patch
// this reader takes, one of a later version, or bytes that are no patch at all (a text, random
// bytes, an empty file). The document reader and the embedder refuse alike on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace classlib {

// The newest file version that is read; later ones are refused with their number.
inline constexpr int32_t kNewestPatchVersion = 93;
// Versions count up by one a release: a first word past this (the four letters of a text read as
// a number) is no version of a patch.
inline constexpr int32_t kLatestPlausiblePatchVersion = 9999;

enum class patch_verdict { readable, newer, not_a_patch };

patch_verdict judge_patch_version(int32_t version);
// The verdict on a whole patch's bytes; fewer than the four of a version are no patch.
patch_verdict judge_patch_bytes(std::span<const uint8_t> bytes, int32_t& version);

// The message the reader shows for a refused version (empty for a readable one). A later version's
// number is shown as V<version / 100> with two decimals and a point whatever the locale.
std::string patch_refusal_text(patch_verdict verdict, int32_t version);

}  // namespace classlib
