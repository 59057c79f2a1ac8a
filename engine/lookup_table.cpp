/*
 * Finds or creates shared tables, reads them with interpolation, and computes the sinc kernel. The
 * store's Find only hands out a slot under the lock; the fill runs later in Get, under the slot's
 * once-flag, so a slow fill holds up only callers of the same key. The registry's Find searches
 * the tables already held, before the store is asked.
 */
#include "engine/lookup_table.h"

#include <bit>
#include <cmath>

#include "engine/utilities.h"

shared_table_store& shared_table_store::process() {
  static shared_table_store store;
  return store;
}

std::shared_ptr<shared_table_store::slot> shared_table_store::Find(const std::string& name, int32_t size,
                                                                   const std::type_info& kind,
                                                                   std::unique_ptr<LookupTable> (*make)()) {
  const std::lock_guard<std::mutex> hold(lock_);
  std::weak_ptr<slot>& entry = slots_[key{name, std::type_index(kind), size}];
  if (std::shared_ptr<slot> s = entry.lock()) return s;
  // Keys whose tables went with their last user are dropped here, where the lock is held anyway.
  std::erase_if(slots_, [](const auto& e) { return e.second.expired(); });
  auto s = std::make_shared<slot>();
  s->table = make();
  // Looked up again because the erase above also drops the expired entry for this key, which
  // leaves the reference taken earlier dangling.
  slots_[key{name, std::type_index(kind), size}] = s;
  return s;
}

LookupTable* LookupTableRegistry::Find(const std::string& name, int32_t size, const std::type_info& kind) const {
  for (const held_table& held : held_) {
    const LookupTable& table = *held.table;
    // Compares the exact dynamic type, which is what makes the static_cast in Get valid.
    if (held.name == name && held.size == size && typeid(table) == kind) return held.table.get();
  }
  return nullptr;
}

int32_t table_size_for_rate(float sample_rate) {
  // A positive rate has a clear sign bit and non-zero bits, so it cannot collide with 0; 44100
  // gives 0x472C4400.
  return sample_rate > 0.0f && std::isfinite(sample_rate) ? std::bit_cast<int32_t>(sample_rate) : 0;
}

void ULookup::SetSize(int32_t n) {
  entries_.reset();
  size_ = n > 0 ? n : 0;
  if (size_ > 0) entries_ = std::make_unique<float[]>(static_cast<size_t>(size_));
}

float ULookup::GetValueInterpolated(float x) const {
  if (x < 0.0f) x = 0.0f;
  const int32_t i = static_cast<int32_t>(std::floor(x));
  const float f = x - static_cast<float>(i);
  return (1.0f - f) * entries_[i] + f * entries_[i + 1];
}

void ULookup_Integer::SetSize(int32_t n) {
  entries_.reset();
  size_ = n > 0 ? n : 0;
  if (size_ > 0) entries_ = std::make_unique<int32_t[]>(static_cast<size_t>(size_));
}

int32_t ULookup_Integer::GetValueFast(float x) const {
  const int32_t a = static_cast<int32_t>(std::lrint(x * 8388608.0f));  // x * 2^23
  // The top bits pick one of 512 steps and the low 14 are the fraction: x = 0.5 gives a = 4194304,
  // i = 256, f = 0.
  const int32_t i = a >> 14;
  const int64_t f = a & 0x3FFF;
  // 64 bits, since the difference of two entries can overflow 32 bits even before the multiply.
  return entries_[i] + static_cast<int32_t>((f * (static_cast<int64_t>(entries_[i + 1]) - entries_[i])) >> 14);
}

void compute_sinc_interpolation(float* entry) {
  const long double pi = 3.1415927f;
  for (int r = 0; r < 32; ++r) {
    for (int j = 0; j < kSincTaps; ++j) {
      // Distance from tap j in 32nds of a sample, zero at row 0, tap 3. Row 16 gives 16 for tap 3
      // and -16 for tap 4, so both weigh the same.
      const long double v = r + 96 - 32 * j;
      const long double x = v / 32;
      const long double window = std::cos(pi * v / 256);
      const long double value = x == 0 ? 1.0L : window * window * std::sin(pi * x) / (pi * x);
      entry[8 * r + j] = static_cast<float>(value);
    }
  }
  entry[3] = 1.0f;  // the centre of row 0, where the formula divides 0 by 0
  // A fraction of exactly 1 is row 0 shifted by one tap.
  entry[256] = 0.0f;
  for (int j = 1; j < kSincTaps; ++j) entry[256 + j] = entry[j - 1];
  entry[264] = entry[7];
  for (int r = 0; r < kSincRows; ++r) {
    // Scales each row to a sum of 1, so that a constant signal keeps its level at every fraction.
    float sum = 0.0f;
    for (int j = 0; j < kSincTaps; ++j) sum += entry[8 * r + j];
    for (int j = 0; j < kSincTaps; ++j) {
      const float tap = entry[8 * r + j] / sum;
      entry[8 * r + j] = is_denormal(tap) ? 0.0f : tap;
    }
  }
}
