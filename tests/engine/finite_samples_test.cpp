#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/finite_samples.h"

namespace finite_samples_test {

namespace {

// The scan takes several samples a step and the rest one by one: a non-finite sample is found
// wherever it lies, in either part, and the largest and the tiniest finite values pass. The copying
// scan gives the same verdict and copies the stretch, no more.
TEST(FiniteSamples, TheScanFindsANonFiniteSampleAnywhereInTheStretch) {
  auto copy_agrees = [](const std::vector<float>& x, int32_t n, bool finite) {
    std::vector<float> to(x.size(), 7.0f);
    EXPECT_EQ(copy_all_finite(x.data(), n, to.data()), finite);
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(std::bit_cast<uint32_t>(to[i]), std::bit_cast<uint32_t>(x[i]));
    return to[n] == 7.0f;
  };
  const float bad[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
  for (int32_t n = 0; n <= 19; ++n) {
    std::vector<float> x(static_cast<size_t>(n) + 1, 1.0f);
    for (int32_t i = 0; i < n; ++i)
      x[i] = i % 3 == 0 ? std::numeric_limits<float>::max() : (i % 3 == 1 ? -1e-42f : -0.0f);
    x[n] = bad[n % 4];  // just past the stretch: never read
    ASSERT_TRUE(all_finite(x.data(), n)) << "length " << n;
    ASSERT_TRUE(copy_agrees(x, n, true)) << "length " << n;
    for (int32_t at = 0; at < n; ++at) {
      for (float v : bad) {
        std::vector<float> y = x;
        y[at] = v;
        ASSERT_FALSE(all_finite(y.data(), n)) << "length " << n << ", " << v << " at " << at;
        ASSERT_TRUE(copy_agrees(y, n, false)) << "length " << n << ", " << v << " at " << at;
      }
    }
  }
}

}  // namespace

}  // namespace finite_samples_test
