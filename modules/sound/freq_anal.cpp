/*
 * Gathers input samples into a frame, turns a full frame into two decibel curves and passes them
 * to the panel through an atomic flag. The process routine alternates between collect, which fills
 * the frame and calls analyse, and wait_for_panel, which ignores input until the flag is clear.
 * Inside analyse one buffer holds in turn the windowed samples, the transform and the bin
 * magnitudes, so its steps must keep their order. The linear curve is blended with the values left
 * in the hand-over arrays by the frame before.
 */
#include "modules/sound/freq_anal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// The complex transform of nn values held as (real, imaginary) pairs, in place: the bit-reversal
// permutation, then radix-2 butterflies with the twiddle factor advanced by recurrence.
void complex_fft(float* data, int32_t nn) {
  const int32_t n = nn << 1;
  int32_t j = 0;
  for (int32_t i = 0; i < n; i += 2) {
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    // Adds one to j with the carry running down from the top bit, which requires nn to be a power
    // of two. For nn = 8, j takes the values 0, 8, 4, 12, that is pairs 0, 4, 2, 6.
    int32_t m = nn;
    while (m >= 2 && j >= m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  // mmax counts floats, so a stage joins transforms of mmax / 2 pairs. At mmax = 4 theta is a
  // quarter turn and the recurrence gives the twiddles 1 and i.
  for (int32_t mmax = 2; n > mmax; mmax <<= 1) {
    const int32_t istep = mmax << 1;
    const double theta = 2.0 * std::numbers::pi / mmax;
    double wtemp = std::sin(0.5 * theta);
    const double wpr = -2.0 * wtemp * wtemp;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    for (int32_t m = 0; m < mmax; m += 2) {
      for (int32_t i = m; i < n; i += istep) {
        const int32_t k = i + mmax;
        const float tempr = static_cast<float>(wr * data[k] - wi * data[k + 1]);
        const float tempi = static_cast<float>(wr * data[k + 1] + wi * data[k]);
        data[k] = data[i] - tempr;
        data[k + 1] = data[i + 1] - tempi;
        data[i] += tempr;
        data[i + 1] += tempi;
      }
      wtemp = wr;
      wr = wr * wpr - wi * wpi + wr;
      wi = wi * wpr + wtemp * wpi + wi;
    }
  }
}

// The magnitude at a bin position, read as a straight line between whole bins.
float magnitude_at(const float* m, double b, int32_t last) {
  // Also keeps the read of m[k + 1] below from passing m[last].
  if (b >= last) return m[last];
  const int32_t k = static_cast<int32_t>(b);
  const double t = b - k;
  return static_cast<float>(m[k] + t * (m[k + 1] - m[k]));
}

}  // namespace

bool spectrum_frame::take(float* linear_out, float* log_out) {
  if (!ready_.load(std::memory_order_acquire)) return false;
  std::copy(linear_.begin(), linear_.end(), linear_out);
  std::copy(log_.begin(), log_.end(), log_out);
  // Cleared after both copies, because render may overwrite the arrays as soon as it sees the flag
  // down.
  ready_.store(false, std::memory_order_release);
  return true;
}

ug_freq_anal::ug_freq_anal() {
  set_process_routine(&ug_freq_anal::collect);
  for (int32_t i = 0; i < kFrameSize; ++i) {
    // A sine-squared window: 0 at sample 0 and 1 at sample 512, which fades the frame's ends to
    // limit leakage between bins.
    const double s = std::sin(std::numbers::pi * i / kFrameSize);
    window_[i] = static_cast<float>(s * s);
  }
}

void ug_freq_anal::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(
      plug_row(PN_SIGNAL_IN, "Signal in").in().audio(&signal_in_).value("0").flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_FREQUENCY_SCALE, "Frequency Scale")
                     .parameter()
                     .choice(&frequency_scale)
                     .value("1")
                     .list("Linear, Log")
                     .help("Changes Frequency scaling"));
}

void ug_freq_anal::open() {
  sample_rate_ = get_sample_rate();
  feed_unwired_audio_inputs();
  ug_base::open();
  frame_fill = 0;
  set_process_routine(&ug_freq_anal::collect);
  run_at(GetClock() + kFrameSize, &ug_freq_anal::analyse);
}

// Render. Samples past a full frame in the same stretch are dropped.
void ug_freq_anal::collect(int32_t offset, int32_t count) {
  // With 1000 samples held and a stretch of 96, n is 24 and the other 72 are passed over.
  const int32_t n = std::min(count, kFrameSize - frame_fill);
  std::copy(signal_in_ + offset, signal_in_ + offset + n, frame_.begin() + frame_fill);
  frame_fill += n;
  if (frame_fill < kFrameSize) return;
  analyse();
  set_process_routine(&ug_freq_anal::wait_for_panel);
}

// Render: the next frame starts with the stretch after the panel has taken the last one.
void ug_freq_anal::wait_for_panel(int32_t offset, int32_t count) {
  if (display_.writable()) set_process_routine(&ug_freq_anal::collect);
}

// Render.
void ug_freq_anal::real_fft(float* data, int32_t n) {
  double theta = std::numbers::pi / static_cast<double>(n >> 1);
  const double c1 = 0.5;
  const double c2 = -0.5;
  // The n reals are transformed as n / 2 complex values, even samples as real parts and odd ones
  // as imaginary parts; the loop below separates the two halves and recombines them.
  complex_fft(data, n >> 1);
  double wtemp = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp * wtemp;
  const double wpi = std::sin(theta);
  double wr = 1.0 + wpr;
  double wi = wpi;
  // Works on bins from both ends at once: for n = 1024, i = 2 handles bins 1 and 511, and i = 256
  // handles 255 and 257. Bin 256 would pair with itself and come out unchanged.
  for (int32_t i = 2; i <= (n >> 2); ++i) {
    const int32_t i1 = 2 * i - 2, i2 = i1 + 1, i3 = n + 2 - 2 * i, i4 = i3 + 1;
    const double h1r = c1 * (data[i1] + data[i3]);
    const double h1i = c1 * (data[i2] - data[i4]);
    const double h2r = -c2 * (data[i2] + data[i4]);
    const double h2i = c2 * (data[i1] - data[i3]);
    data[i1] = static_cast<float>(h1r + wr * h2r - wi * h2i);
    data[i2] = static_cast<float>(h1i + wr * h2i + wi * h2r);
    data[i3] = static_cast<float>(h1r - wr * h2r + wi * h2i);
    data[i4] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
    wtemp = wr;
    wr = wr * wpr - wi * wpi + wr;
    wi = wi * wpr + wtemp * wpi + wi;
  }
  const float h1r = data[0];
  data[0] = h1r + data[1];
  data[1] = h1r - data[1];
}

// Render.
void ug_freq_anal::analyse() {
  // Reset before the test, so a skipped frame also leaves room for new samples.
  frame_fill = 0;
  if (!display_.writable()) return;
  float* const m = spectrum_.data();
  for (int32_t i = 0; i < kFrameSize; ++i) m[i] = frame_[i] * window_[i];
  real_fft(m, kFrameSize);

  constexpr int32_t kLastBin = kFrameSize / 2;
  // Saved first, because the loop overwrites m[1] with the magnitude of bin 1.
  const float nyquist = std::fabs(m[1]);
  m[0] = std::fabs(m[0]) * 0.5f;
  // Working upwards in place is sound since bin k writes m[k] and later bins read from m[2k + 2]
  // on. m[512] can be set only afterwards, as it holds the real part of bin 256.
  for (int32_t k = 1; k < kLastBin; ++k) m[k] = std::sqrt(m[2 * k] * m[2 * k] + m[2 * k + 1] * m[2 * k + 1]);
  m[kLastBin] = nyquist;

  float* const columns = display_.log();
  // A column spans 1/48 octave, centred on 10 Hz x 2^(i/48), so column 48 sits at 20 Hz.
  const double octaves = 11.0 / kColumnCount;
  const double bins_per_hz = kFrameSize / static_cast<double>(sample_rate_);
  for (int32_t i = 0; i < kColumnCount; ++i) {
    const double lo = 10.0 * std::exp2(i * octaves - octaves / 2) * bins_per_hz + 0.5;
    const double hi =
        std::min(10.0 * std::exp2(i * octaves + octaves / 2) * bins_per_hz + 0.5, static_cast<double>(kLastBin));
    double v = 0.0;
    // Columns that start above half the sample rate keep v = 0 and show the floor.
    if (lo <= kLastBin) {
      const int32_t first = static_cast<int32_t>(lo);
      const int32_t last = static_cast<int32_t>(hi);
      // Low columns are narrower than a bin: at 44.1 kHz column 0 runs from about 0.7305 to
      // 0.7339, so its area is one interpolated value times that width. Wider columns add two
      // partial bins to the whole ones between them.
      if (first == last) {
        v = magnitude_at(m, 0.5 * (lo + hi), kLastBin) * (hi - lo);
      } else {
        v = magnitude_at(m, lo, kLastBin) * (first + 1 - lo);
        for (int32_t j = first + 1; j < last; ++j) v += 0.5 * (m[j] + m[j + 1]);
        v += magnitude_at(m, hi, kLastBin) * (hi - last);
      }
    }
    // The lower bound avoids the logarithm of zero and puts the floor near -120 dB.
    columns[i] = static_cast<float>(10.0 * std::log10(std::max(v, 1e-11) * 0.1025390625));
  }

  float* const linear = display_.linear();
  for (int32_t k = 0; k < spectrum_frame::kLinearPoints; ++k) {
    const float db = 10.0f * std::log10(std::max(m[k], 1e-11f) * 0.008398438f);
    // Three parts old to one part new: from -100, a steady -20 dB gives -80, then -65.
    linear[k] = (3.0f * linear[k] + db) * 0.25f;
  }
  // Must follow the last write to either array, since the panel may read them from here on.
  display_.publish();
  request_gui_update();
}
