/*
 * Runs the sample helpers twice over the same inputs and compares the results bit by bit: eight
 * lanes against four, and several streams added in one pass against one pass per stream. Both
 * tests go through run, which sets the width, fills the buffers the same way on each call and
 * returns the whole output block, so that samples outside the stretch can be compared too.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/sample_block.h"
#include "engine/sample_lanes.h"

namespace sample_lanes_test {

namespace {

// The sample helpers take eight lanes where the processor has them; over any stretch they must
// give the bits of four lanes and touch nothing outside it.
struct stretch {
  // Covers offset up to, but not including, offset + count: {3, 13} is samples 3 to 15.
  int32_t offset, count;
};

using helper = std::function<void(float* out, const float* a, const float* b, int32_t offset, int32_t count)>;

std::vector<float> run(const helper& h, stretch s, bool wide) {
  set_wide_lanes(wide);
  std::vector<float> a(kEngineBlockSize), b(kEngineBlockSize), out(kEngineBlockSize, -7.0f);
  for (int32_t i = 0; i < kEngineBlockSize; ++i) {
    a[i] = 0.37f * static_cast<float>(i) - 11.0f;
    // Every fifth value is negative zero, which equals 0.0f and differs from it in the sign bit
    // alone.
    b[i] = i % 5 == 0 ? -0.0f : 1.0f / static_cast<float>(i + 3);
    if (i % 7 == 0) out[i] = 0.125f * static_cast<float>(i);  // what accumulating adds to
  }
  h(out.data(), a.data(), b.data(), s.offset, s.count);
  set_wide_lanes(true);
  return out;
}

TEST(SampleHelpers, EightLanesGiveTheBitsOfFourInsideTheStretchOnly) {
  // On such a processor both runs would take four lanes and the comparison would prove nothing.
  if (!wide_lanes_supported()) GTEST_SKIP() << "this processor runs four lanes only";
  const helper helpers[] = {
      [](float* o, const float* a, const float*, int32_t k, int32_t n) { add_to_samples(o, a, 0.3f, k, n); },
      [](float* o, const float* a, const float* b, int32_t k, int32_t n) { sum_samples(o, a, b, k, n); },
      [](float* o, const float* a, const float* b, int32_t k, int32_t n) { sum_samples(o, a, -2.5f, b, k, n); },
      [](float* o, const float* a, const float*, int32_t k, int32_t n) { accumulate_samples(o, a, k, n); },
      [](float* o, const float* a, const float*, int32_t k, int32_t n) { scale_samples(o, a, 0.7f, k, n); },
      [](float* o, const float* a, const float* b, int32_t k, int32_t n) {
        const float* streams[] = {a, b, a, b, a};
        accumulate_samples(o, streams, 5, k, n);
      },
  };
  // The counts leave different remainders after groups of eight: 13 is 8 + 5, 79 is 9 * 8 + 7 and
  // runs to the end of a 96-sample block, 7 has no full group, and 0 must write nothing.
  const stretch stretches[] = {{0, 96}, {3, 13}, {5, 8}, {1, 7}, {17, 79}, {40, 0}};
  for (size_t h = 0; h < std::size(helpers); ++h)
    for (const stretch& s : stretches) {
      const std::vector<float> four = run(helpers[h], s, false), eight = run(helpers[h], s, true);
      // A helper that does nothing returns the starting values of the output, against which writes
      // outside the stretch show up.
      const std::vector<float> untouched =
          run([](float*, const float*, const float*, int32_t, int32_t) {}, s, true);
      for (int32_t i = 0; i < kEngineBlockSize; ++i) {
        // Bits are compared because == would take 0.0f and -0.0f for equal.
        ASSERT_EQ(std::bit_cast<uint32_t>(eight[i]), std::bit_cast<uint32_t>(four[i]))
            << "helper " << h << " stretch " << s.offset << "+" << s.count << " sample " << i;
        if (i < s.offset || i >= s.offset + s.count) {
          ASSERT_EQ(std::bit_cast<uint32_t>(eight[i]), std::bit_cast<uint32_t>(untouched[i]))
              << "helper " << h << " wrote sample " << i << " outside " << s.offset << "+" << s.count;
        }
      }
    }
}

// A summer of many inputs adds them in one pass: each sample must still take the sums in the
// order of one pass per input, on either width.
TEST(SampleHelpers, AccumulatingManyStreamsInOnePassAddsThemInTheirOrder) {
  const helper one_pass = [](float* o, const float* a, const float* b, int32_t k, int32_t n) {
    // Float addition rounds after each sum, so another order of these seven could change the last
    // bits.
    const float* streams[] = {a, b, b, a, b, a, a};
    accumulate_samples(o, streams, 7, k, n);
  };
  const helper pass_by_pass = [](float* o, const float* a, const float* b, int32_t k, int32_t n) {
    for (const float* stream : {a, b, b, a, b, a, a}) accumulate_samples(o, stream, k, n);
  };
  const stretch stretches[] = {{0, 96}, {3, 45}, {1, 7}, {50, 33}};
  for (bool wide : {false, true}) {
    // Four lanes are still checked where eight are missing.
    if (wide && !wide_lanes_supported()) continue;
    for (const stretch& s : stretches) {
      const std::vector<float> fused = run(one_pass, s, wide), expected = run(pass_by_pass, s, wide);
      for (int32_t i = 0; i < kEngineBlockSize; ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(fused[i]), std::bit_cast<uint32_t>(expected[i]))
            << (wide ? "eight" : "four") << " lanes, stretch " << s.offset << "+" << s.count << " sample " << i;
    }
  }
}

}  // namespace

}  // namespace sample_lanes_test
