// The steady response of a filter to a sine: its gain and phase, fitted over whole cycles.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

constexpr double kProbePi = 3.141592653589793;

inline std::function<float(uint32_t)> sine_wave(double hz, double rate, float amplitude = 0.25f) {
  return [=](uint32_t t) { return amplitude * static_cast<float>(std::sin(2 * kProbePi * hz * t / rate)); };
}

// The complex gain of out against amplitude x sin(2 pi hz t / rate) over the last n samples (which
// should hold whole cycles), t counting from sample 0 of out.
inline std::complex<double> fitted_response(const std::vector<float>& out, double hz, double rate, size_t n,
                                            double amplitude = 0.25) {
  double in_phase = 0, quadrature = 0;
  for (size_t t = out.size() - n; t < out.size(); ++t) {
    const double angle = 2 * kProbePi * hz * static_cast<double>(t) / rate;
    in_phase += out[t] * std::sin(angle);
    quadrature += out[t] * std::cos(angle);
  }
  return std::complex<double>(in_phase, quadrature) * (2.0 / (static_cast<double>(n) * amplitude));
}
