#include "engine/sample_block.h"

#include <algorithm>

namespace {
// Spare room past the end keeps routines that read a few samples ahead inside the allocation.
constexpr int32_t kSpareFloats = 32 / sizeof(float);
}  // namespace

USampBlock::USampBlock() : samples_(new float[kEngineBlockSize + kSpareFloats]()) {}

USampBlock::~USampBlock() = default;

// Render.
void USampBlock::Fill(float value) { std::fill_n(samples_.get(), kEngineBlockSize, value); }

// Render.
void USampBlock::FillRange(int32_t start, int32_t count, float value) {
  if (count > 0) std::fill_n(samples_.get() + start, count, value);
}
