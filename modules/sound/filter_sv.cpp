#include "modules/sound/filter_sv.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "engine/sample_lanes.h"
#include "modules/sound/filter_common.h"

namespace {

// Entry i is the coefficient of the pitch i / 512 (10 i / 512 volts), held below half the rate;
// entries 512 and 513 keep the interpolation at 10 V inside the table.
void fill_cutoff(ULookup& table, float sample_rate) {
  const double sr = sample_rate;
  for (int32_t i = 0; i < table.GetSize(); ++i) {
    const double hz = std::min(440.0 * std::exp2(i * 0.01953125 - 5.0), sr / 2);
    table.SetValue(i, static_cast<float>(2 * static_cast<double>(std::numbers::pi_v<float>) * hz / sr));
  }
}

// The largest stable coefficient by resonance: 0.78 at none, about 1.89 at the most.
void fill_resonance_limit(ULookup& table, float) {
  for (int32_t i = 0; i < table.GetSize(); ++i)
    table.SetValue(i, static_cast<float>(0.1 * (i * (i * 0.000025 + 0.009) + 7.8)));
}

// The coefficient of a pitch (1.0 = 10 V) between 0 and 1 (10 V), read from the table.
inline float table_coefficient(const float* table, float pitch) {
  const float x = 512.0f * pitch;
  const int32_t i = static_cast<int32_t>(x);
  const float t = x - static_cast<float>(i);
  return (1.0f - t) * table[i] + t * table[i + 1];
}

// 2^y within 1.3 units in the last place: 2^r for the fraction r in [-1/2, 1/2] by polynomial,
// scaled by 2^n for the nearest whole number n through the exponent bits. Below 2^-126 it gives
// 0, from 2^128 on infinity, and a NaN stays one. It runs on lanes, and a single value takes the
// same operations in lane 0, so that every routine gives a pitch the same coefficient and no
// library call (whose result may differ by processor) sets the recurrence's registers aside.
template <class F, class U>
RV_LANE_CODE void exp2_lanes(const F& y, F& result) {
  // The bounds come first, so that a NaN passes both.
  const F low = F{} - 127.0f, high = F{} + 128.0f;
  const F above = low > y ? low : y;
  const F c = high < above ? high : above;
  constexpr float kRound = 12582912.0f;  // 1.5 x 2^23: adding it rounds to a whole number
  const F shifted = c + kRound;
  const F r = c - (shifted - kRound);
  F poly = 1.535336188319500e-4f * r + 1.339887440266574e-3f;
  poly = poly * r + 9.618437357674640e-3f;
  poly = poly * r + 5.550332471162809e-2f;
  poly = poly * r + 2.402264791363012e-1f;
  poly = poly * r + 6.931472028550421e-1f;
  // The exponent field of 2^n is n + 127, from 0 (the value 0) to 255 (infinity).
  // (A cast between lane types of one size keeps the bits.)
  const U whole = (U)shifted - std::bit_cast<uint32_t>(kRound);
  result = (1.0f + r * poly) * (F)((whole + 127u) << 23);
}

// 2 pi 440 2^(10 p - 5) / sr: the cutoff of any pitch, outside the table's 0 to 10 V.
template <class F, class U>
RV_LANE_CODE void exponential_coefficient(const F& pitch, float rate, F& omega) {
  F e;
  exp2_lanes<F, U>(10.0f * pitch - 5.0f, e);
  omega = 2.0f * std::numbers::pi_v<float> * 440.0f * e / rate;
}

inline float exponential_coefficient(float pitch, float rate) {
  const lanes_f32 p = {pitch, pitch, pitch, pitch};
  lanes_f32 omega;
  exponential_coefficient<lanes_f32, lanes_u32>(p, rate, omega);
  return omega[0];
}

// The cutoff coefficients of lanes of pitches, in 1 volt per octave with pitches above 10 V held
// there, below the limit top: the table where all lanes lie on it, the exponential where none
// does, else both and each lane its own.
template <class Lanes, class F = typename Lanes::f32, class I = typename Lanes::i32, class U = typename Lanes::u32>
RV_LANE_CODE void octave_cutoff_lanes(const float* table, const F& p, const F& top, float rate, F& omega) {
  const I on_table = p >= 0.0f;  // a NaN is not
  if (!Lanes::every(~on_table)) {
    // Lanes off the table read entry 0 (and a NaN entry 512) before they take the exponential.
    const F one = F{} + 1.0f, zero = F{};
    const F below_top = p < one ? p : one;
    const F x = 512.0f * (below_top > zero ? below_top : zero);
    const I i = __builtin_convertvector(x, I);
    const F t = x - __builtin_convertvector(i, F);
    F at, next;
    const U index = (U)i;
    Lanes::load_close_neighbours(table, kFilterTableEntries, index, at, next);
    omega = (1.0f - t) * at + t * next;
    if (!Lanes::every(on_table)) {
      F e;
      exponential_coefficient<F, U>(p, rate, e);
      omega = on_table ? omega : e;
    }
  } else {
    exponential_coefficient<F, U>(p, rate, omega);
  }
  omega = omega < top ? omega : top;
}

// The cutoffs of pitch[k] into out[k], a lane count at a time while one remains in n; gives the
// count written.
template <class Lanes>
RV_LANE_CODE int32_t fill_octave_cutoffs(const float* table, float limit, float rate, const float* pitch,
                                         float* out, int32_t n) {
  using F = typename Lanes::f32;
  const F top = F{} + limit;
  int32_t k = 0;
  for (; k + Lanes::kCount <= n; k += Lanes::kCount) {
    F p, omega;
    Lanes::load(pitch + k, p);
    octave_cutoff_lanes<Lanes>(table, p, top, rate, omega);
    Lanes::store(out + k, omega);
  }
  return k;
}

#if RV_HAS_WIDE_LANES
RV_WIDE_LANES int32_t fill_octave_cutoffs_wide(const float* table, float limit, float rate, const float* pitch,
                                               float* out, int32_t n) {
  return fill_octave_cutoffs<eight_lanes>(table, limit, rate, pitch, out, n);
}
#endif

inline float khz_coefficient(float pitch, float rate) {
  // A negative frequency would make the recurrence grow without bound: the filter closes instead.
  return pitch > 0.0f ? 2.0f * std::numbers::pi_v<float> * 10000.0f * pitch / rate : 0.0f;
}

// One sample of the recurrence
//   low' = low + f band,  high = in - q band - low',  band' = band + f high,
// with high substituted into band': band' = (1 - f (q + f)) band + (f in - f low). What depends on
// f, q and in alone (the sample's coefficients) is computed apart from the states, so that each
// new state waits for one multiplication and at most two additions instead of the five steps of
// the plain order.
struct sv_sample {
  float f, keep, drive;
};

inline sv_sample sv_coefficients(float in, float f, float q) { return {f, 1.0f - f * (q + f), f * in}; }

inline void sv_advance(const sv_sample& s, float& low, float& band) {
  const float lo = low, bd = band;
  low = lo + s.f * bd;
  band = flush_tiny(s.keep * bd + (s.drive - s.f * lo));
}

// The second sample of a pair, a then b, taken straight from the states before a: the states
// then advance two samples per multiplication and two additions.
inline void sv_second_of_pair(const sv_sample& a, const sv_sample& b, float low_before, float band_before,
                              float& low, float& band) {
  const float lo = low_before, bd = band_before;
  low = (1.0f - b.f * a.f) * lo + ((a.f + b.f * a.keep) * bd + b.f * a.drive);
  band =
      flush_tiny((b.keep * a.keep - b.f * a.f) * bd + ((b.drive + b.keep * a.drive) - (b.keep * a.f + b.f) * lo));
}

inline bool same_bits(float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); }

// The recurrence over count samples from buffer index offset, the first at the sample time clock.
// sample(i) gives the coefficients of index i; write(i, low, band before, band) takes its states.
// Samples go in pairs that start at even sample times: the first of a pair is a single step, the
// second comes from the states before the first (sv_second_of_pair). A pair cut by the end of a
// call is finished by the next call from what cut keeps, unless the states changed in between, so
// that where calls begin and end never changes the arithmetic of a sample; every routine runs
// here. A band after the first that the flush would change (or one that is no number) makes the
// second a single step as well.
template <class Sample, class Write>
inline void sv_run(int32_t offset, int32_t count, uint32_t clock, Sample sample, Write write, float& low,
                   float& band, ug_filter_sv::cut_pair& cut) {
  float lo = low, bd = band;
  const int32_t end = offset + count;
  int32_t i = offset;
  auto single = [&](int32_t k, const sv_sample& s) {
    const float before = bd;
    sv_advance(s, lo, bd);
    write(k, lo, before, bd);
  };
  if (i < end && (clock & 1u) != 0) {
    const sv_sample b = sample(i);
    if (cut.waiting && cut.second_time == clock && same_bits(lo, cut.low_after) && same_bits(bd, cut.band_after)) {
      const float before = bd;
      sv_second_of_pair({cut.f, cut.keep, cut.drive}, b, cut.low_before, cut.band_before, lo, bd);
      write(i, lo, before, bd);
    } else {
      single(i, b);
    }
    ++i;
  }
  cut.waiting = false;
  for (; i < end; i += 2) {
    const sv_sample a = sample(i);
    const float mid = a.keep * bd + (a.drive - a.f * lo);
    if (!(std::fabs(mid) > 0x1p-35f)) {
      single(i, a);
      if (i + 1 < end) single(i + 1, sample(i + 1));
      continue;
    }
    const float first_low = lo + a.f * bd;
    write(i, first_low, bd, mid);
    if (i + 1 == end) {
      cut = {true, clock + static_cast<uint32_t>(end - offset), lo, bd, first_low, mid, a.f, a.keep, a.drive};
      lo = first_low;
      bd = mid;
      break;
    }
    float next_low, next_band;
    sv_second_of_pair(a, sample(i + 1), lo, bd, next_low, next_band);
    write(i + 1, next_low, mid, next_band);
    lo = next_low;
    bd = next_band;
  }
  clear_if_not_finite(lo, bd);
  low = lo;
  band = bd;
}

// The high-pass value of a sample from its states: in - q band before - low.
inline float sv_high(float in, float q, float low, float band_before) { return in - q * band_before - low; }

// The stretch of samples whose cutoffs come before their recurrence (see process_low_pass_modulated).
constexpr int32_t kStretch = 64;

// The most voices a side-by-side render takes: two sets of the widest lanes.
constexpr int32_t kMostSideBySide = 16;

// Each lane's cut pair (see ug_filter_sv::cut_pair).
template <class F, class I>
struct lanes_cut {
  I waiting;
  I second_time;
  F low_before, band_before, low_after, band_after, f, keep, drive;
};

template <class Lanes>
RV_LANE_CODE bool every_lane(const typename Lanes::i32& m) {
  return Lanes::every(m);
}

// The lanes whose value flush_tiny gives back untouched.
template <class Lanes, class F = typename Lanes::f32, class I = typename Lanes::i32, class U = typename Lanes::u32>
RV_LANE_CODE void above_flush_bound(const F& x, I& above) {
  above = (F)((U)x & 0x7fffffffu) > 0x1p-35f;  // a NaN is not
}

// flush_tiny on each lane.
template <class Lanes, class F = typename Lanes::f32>
RV_LANE_CODE void flush_tiny_lanes(const F& x, F& out) {
  typename Lanes::i32 keep;
  above_flush_bound<Lanes>(x, keep);
  if (every_lane<Lanes>(keep)) {
    out = x;
    return;
  }
  const F flushed = (x + 1e-18f) - 1e-18f;
  out = keep ? x : flushed;
}

template <class F>
struct lanes_sample {
  F f, keep, drive;
};

// Where the lanes' frequency coefficients come from: one row per sample while the cutoffs stream,
// one coefficient per lane (and the keep it gives) while they are static.
template <class F, int32_t kRow>
struct lanes_coefficients {
  const float (*rows)[kRow];
  F f, keep;
};

// The coefficients of sample j of the lanes of set h, as sv_coefficients gives them.
template <class Lanes, bool kStaticCutoff, int32_t kRow, class F = typename Lanes::f32>
RV_LANE_CODE void load_lanes_sample(const lanes_coefficients<F, kRow>& f, const float (*in)[kRow], int32_t j,
                                    int32_t h, const F& q, lanes_sample<F>& s) {
  F inj;
  Lanes::load(in[j] + h * Lanes::kCount, inj);
  if constexpr (kStaticCutoff) {
    s.f = f.f;
    s.keep = f.keep;
  } else {
    Lanes::load(f.rows[j] + h * Lanes::kCount, s.f);
    s.keep = 1.0f - s.f * (q + s.f);
  }
  s.drive = s.f * inj;
}

// sv_run on G sets of lanes of voices side by side, one lane each, over n samples of a stretch
// whose first is at the sample time clock: f[h] gives the coefficients of set h and in[j] the
// inputs of sample j, out[j] takes the low-pass values. Every lane takes the very operations
// sv_run gives its voice (the second of a pair from the states before the first, or two single
// steps where the band after the first is tiny), choosing per lane where sv_run would branch.
template <class Lanes, bool kStaticCutoff, int32_t G, class F = typename Lanes::f32, class I = typename Lanes::i32,
          class U = typename Lanes::u32, int32_t kRow = G* Lanes::kCount>
RV_LANE_CODE void sv_run_lanes(int32_t n, uint32_t clock, const lanes_coefficients<F, kRow> (&f)[G],
                               const float (*in)[kRow], float (*out)[kRow], const F (&q)[G], F (&low)[G],
                               F (&band)[G], lanes_cut<F, I> (&cut)[G]) {
  constexpr int32_t W = Lanes::kCount;
  F lo[G], bd[G];
#pragma GCC unroll 4
  for (int32_t h = 0; h < G; ++h) {
    lo[h] = low[h];
    bd[h] = band[h];
  }
  int32_t j = 0;
  if (n > 0 && (clock & 1u) != 0) {
#pragma GCC unroll 4
    for (int32_t h = 0; h < G; ++h) {
      const lanes_cut<F, I>& c = cut[h];
      lanes_sample<F> b;
      load_lanes_sample<Lanes, kStaticCutoff>(f[h], in, 0, h, q[h], b);
      const F single_low = lo[h] + b.f * bd[h];
      F single_band;
      flush_tiny_lanes<Lanes>(b.keep * bd[h] + (b.drive - b.f * lo[h]), single_band);
      const I finish = c.waiting & (c.second_time == (I{} + static_cast<int32_t>(clock))) &
                       ((U)lo[h] == (U)c.low_after) & ((U)bd[h] == (U)c.band_after);
      if (every_lane<Lanes>(~finish)) {
        lo[h] = single_low;
        bd[h] = single_band;
      } else {
        const F pair_low =
            (1.0f - b.f * c.f) * c.low_before + ((c.f + b.f * c.keep) * c.band_before + b.f * c.drive);
        F pair_band;
        flush_tiny_lanes<Lanes>((b.keep * c.keep - b.f * c.f) * c.band_before +
                                    ((b.drive + b.keep * c.drive) - (b.keep * c.f + b.f) * c.low_before),
                                pair_band);
        lo[h] = finish ? pair_low : single_low;
        bd[h] = finish ? pair_band : single_band;
      }
      Lanes::store(out[0] + h * W, lo[h]);
    }
    j = 1;
  }
#pragma GCC unroll 4
  for (int32_t h = 0; h < G; ++h) cut[h].waiting = I{};
  for (; j < n; j += 2) {
    // A pair cut by the end of the stretch leaves its first sample to the next.
    const bool cut_here = j + 1 == n;
#pragma GCC unroll 4
    for (int32_t h = 0; h < G; ++h) {
      lanes_sample<F> a, b;
      load_lanes_sample<Lanes, kStaticCutoff>(f[h], in, j, h, q[h], a);
      const F mid = a.keep * bd[h] + (a.drive - a.f * lo[h]);
      const F first_low = lo[h] + a.f * bd[h];
      Lanes::store(out[j] + h * W, first_low);
      I paired;
      above_flush_bound<Lanes>(mid, paired);
      if (cut_here) {
        cut[h] = {paired,    I{} + static_cast<int32_t>(clock + static_cast<uint32_t>(n)),
                  lo[h],     bd[h],
                  first_low, mid,
                  a.f,       a.keep,
                  a.drive};
        lo[h] = first_low;
        flush_tiny_lanes<Lanes>(mid, bd[h]);
        continue;
      }
      load_lanes_sample<Lanes, kStaticCutoff>(f[h], in, j + 1, h, q[h], b);
      const F pair_low = (1.0f - b.f * a.f) * lo[h] + ((a.f + b.f * a.keep) * bd[h] + b.f * a.drive);
      F pair_band;
      flush_tiny_lanes<Lanes>(
          (b.keep * a.keep - b.f * a.f) * bd[h] + ((b.drive + b.keep * a.drive) - (b.keep * a.f + b.f) * lo[h]),
          pair_band);
      if (every_lane<Lanes>(paired)) {
        lo[h] = pair_low;
        bd[h] = pair_band;
      } else {
        F first_band, single_band;
        flush_tiny_lanes<Lanes>(mid, first_band);
        const F single_low = first_low + b.f * first_band;
        flush_tiny_lanes<Lanes>(b.keep * first_band + (b.drive - b.f * first_low), single_band);
        lo[h] = paired ? pair_low : single_low;
        bd[h] = paired ? pair_band : single_band;
      }
      Lanes::store(out[j + 1] + h * W, lo[h]);
    }
  }
  const U exponent = U{} + 0x7f800000u;
#pragma GCC unroll 4
  for (int32_t h = 0; h < G; ++h) {
    const I finite = (((U)lo[h] & exponent) != exponent) & (((U)bd[h] & exponent) != exponent);
    low[h] = finite ? lo[h] : F{};
    band[h] = finite ? bd[h] : F{};
  }
}

// n samples of each of g voices into rows of one sample of every lane (kRow lanes, a whole number
// of the width's), by blocks of the width turned about; lanes without a voice repeat the first, so
// that they branch as it does.
template <class Lanes, int32_t kRow, class F = typename Lanes::f32>
RV_LANE_CODE void voice_rows_to_sample_rows(const float* const* voices, int32_t g, int32_t n,
                                            float (*rows)[kRow]) {
  constexpr int32_t W = Lanes::kCount;
  int32_t j = 0;
  for (; j + W <= n; j += W) {
#pragma GCC unroll 2
    for (int32_t h = 0; h < kRow; h += W) {
      F block[W];
#pragma GCC unroll 8
      for (int32_t v = 0; v < W; ++v) Lanes::load(voices[h + v < g ? h + v : 0] + j, block[v]);
      Lanes::transpose(block);
#pragma GCC unroll 8
      for (int32_t s = 0; s < W; ++s) Lanes::store(rows[j + s] + h, block[s]);
    }
  }
  for (; j < n; ++j)
    for (int32_t v = 0; v < kRow; ++v) rows[j][v] = voices[v < g ? v : 0][j];
}

// Renders the low-pass of g voices (up to two sets of the width's lanes) side by side over count
// samples from buffer index offset, the first at the sample time clock, in the stretches of
// process_low_pass_modulated; with a static cutoff each voice keeps its coefficient f, as
// process_low_pass does. The recurrence steps both sets at once.
template <class Lanes, bool kStaticCutoff, class F = typename Lanes::f32, class I = typename Lanes::i32>
RV_LANE_CODE void low_pass_side_by_side(ug_filter_sv::voice_lane* voices, int32_t g, int32_t offset, int32_t count,
                                        uint32_t clock) {
  constexpr int32_t W = Lanes::kCount;
  constexpr int32_t G = 2;
  constexpr int32_t R = G * W;
  F q[G] = {}, low[G] = {}, band[G] = {};
  lanes_cut<F, I> cut[G] = {};
  lanes_coefficients<F, R> f[G] = {};
  for (int32_t v = 0; v < R; ++v) {
    const ug_filter_sv::voice_lane& voice = voices[v < g ? v : 0];
    const int32_t h = v / W, k = v % W;
    q[h][k] = voice.q;
    f[h].f[k] = voice.f;
    low[h][k] = voice.low;
    band[h][k] = voice.band;
    cut[h].waiting[k] = voice.cut.waiting ? -1 : 0;
    cut[h].second_time[k] = static_cast<int32_t>(voice.cut.second_time);
    cut[h].low_before[k] = voice.cut.low_before;
    cut[h].band_before[k] = voice.cut.band_before;
    cut[h].low_after[k] = voice.cut.low_after;
    cut[h].band_after[k] = voice.cut.band_after;
    cut[h].f[k] = voice.cut.f;
    cut[h].keep[k] = voice.cut.keep;
    cut[h].drive[k] = voice.cut.drive;
  }
  alignas(32) float coefficients[R][kStretch];
  const float* coefficient_rows[R];
  const float* input_rows[R];
  for (int32_t v = 0; v < R; ++v) coefficient_rows[v] = coefficients[v];
  alignas(32) float f_rows[kStretch][R];
  alignas(32) float in_rows[kStretch][R];
  alignas(32) float out_rows[kStretch][R];
  for (int32_t h = 0; h < G; ++h) {
    f[h].keep = 1.0f - f[h].f * (q[h] + f[h].f);
    f[h].rows = f_rows;
  }
  for (int32_t done = 0; done < count; done += kStretch) {
    const int32_t start = offset + done;
    const int32_t n = std::min(kStretch, count - done);
    for (int32_t v = 0; v < g; ++v) {
      input_rows[v] = voices[v].in + start;
      if constexpr (!kStaticCutoff) {
        // The lane code inline rather than through cutoff_reader::fill, so that its constants are
        // set up once for every voice (the same bits: each width gives those of one sample).
        const ug_filter_sv::cutoff_reader& cutoff = voices[v].cutoff;
        const float* const pitch = voices[v].pitch + start;
        int32_t k = cutoff.khz ? 0
                               : fill_octave_cutoffs<Lanes>(cutoff.table, cutoff.limit, cutoff.rate, pitch,
                                                            coefficients[v], n);
        for (; k < n; ++k) coefficients[v][k] = cutoff(pitch[k]);
      }
    }
    if constexpr (!kStaticCutoff) voice_rows_to_sample_rows<Lanes, R>(coefficient_rows, g, n, f_rows);
    voice_rows_to_sample_rows<Lanes, R>(input_rows, g, n, in_rows);
    sv_run_lanes<Lanes, kStaticCutoff, G>(n, clock, f, in_rows, out_rows, q, low, band, cut);
    int32_t j = 0;
    for (; j + W <= n; j += W) {
#pragma GCC unroll 2
      for (int32_t h = 0; h < R; h += W) {
        if (h >= g) break;
        F block[W];
#pragma GCC unroll 8
        for (int32_t s = 0; s < W; ++s) Lanes::load(out_rows[j + s] + h, block[s]);
        Lanes::transpose(block);
#pragma GCC unroll 8
        for (int32_t v = 0; v < W; ++v)
          if (h + v < g) Lanes::store(voices[h + v].out + start + j, block[v]);
      }
    }
    for (; j < n; ++j)
      for (int32_t v = 0; v < g; ++v) voices[v].out[start + j] = out_rows[j][v];
    clock += static_cast<uint32_t>(n);
  }
  for (int32_t v = 0; v < g; ++v) {
    ug_filter_sv::voice_lane& voice = voices[v];
    const int32_t h = v / W, k = v % W;
    const lanes_cut<F, I>& c = cut[h];
    voice.low = low[h][k];
    voice.band = band[h][k];
    voice.cut = {c.waiting[k] != 0,
                 static_cast<uint32_t>(c.second_time[k]),
                 c.low_before[k],
                 c.band_before[k],
                 c.low_after[k],
                 c.band_after[k],
                 c.f[k],
                 c.keep[k],
                 c.drive[k]};
  }
}

#if RV_HAS_WIDE_LANES
RV_WIDE_LANES void low_pass_side_by_side_wide(ug_filter_sv::voice_lane* voices, int32_t g, int32_t offset,
                                              int32_t count, uint32_t clock, bool static_cutoff) {
  if (static_cutoff) low_pass_side_by_side<eight_lanes, true>(voices, g, offset, count, clock);
  else low_pass_side_by_side<eight_lanes, false>(voices, g, offset, count, clock);
}
#endif

}  // namespace

inline float ug_filter_sv::cutoff_reader::operator()(float pitch) const {
  float omega;
  if (khz) omega = khz_coefficient(pitch, rate);
  else if (pitch >= 0.0f) omega = table_coefficient(table, pitch < 1.0f ? pitch : 1.0f);
  else omega = exponential_coefficient(pitch, rate);  // a NaN comes here and ends at the limit
  return omega < limit ? omega : limit;
}

// Eight or four pitches at a time, with the very operations of one.
void ug_filter_sv::cutoff_reader::fill(const float* pitch, float* out, int32_t n) const {
  int32_t k = 0;
  if (!khz) {
#if RV_HAS_WIDE_LANES
    if (wide_lanes_enabled()) k = fill_octave_cutoffs_wide(table, limit, rate, pitch, out, n);
#endif
    k += fill_octave_cutoffs<four_lanes>(table, limit, rate, pitch + k, out + k, n - k);
  }
  for (; k < n; ++k) out[k] = (*this)(pitch[k]);
}

void ug_filter_sv::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_SIGNAL, "Signal").in().audio(&signal_).value("0").flags(IO_NEVER_POLYPHONIC));
  rows.push_back(plug_row(PN_PITCH, "Pitch")
                     .in()
                     .audio(&pitch_)
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Controls the Filter's 'Cutoff'. 1 Volt per Octave"));
  rows.push_back(plug_row(PN_RESONANCE, "Resonance")
                     .in()
                     .audio(&resonance_)
                     .value("5")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Emphasises the Cutoff frequency"));
  rows.push_back(plug_row(PN_LOW_PASS, "Low Pass").out().audio(&low_pass_).value("0"));
  rows.push_back(plug_row(PN_HI_PASS, "Hi Pass").out().audio(&hi_pass_).value("0"));
  rows.push_back(plug_row(PN_BAND_PASS, "Band Pass").out().audio(&band_pass_).value("0"));
  rows.push_back(plug_row(PN_BAND_REJECT, "Band Reject").out().audio(&band_reject_).value("0"));
  rows.push_back(plug_row(PN_FREQ_SCALE, "Freq Scale")
                     .parameter()
                     .choice(&freq_scale)
                     .value("0")
                     .list("1 Volt/Octave, 1 Volt/kHz ")
                     .help("Switches between 1 Volt per Octave or 1 Volt per kHz response."));
}

void ug_filter_sv::open() {
  sample_rate_ = get_sample_rate();
  cutoff_table_ =
      &shared_filter_table(*this, kCutoffTableName, table_size_for_rate(sample_rate_), sample_rate_, fill_cutoff);
  resonance_limit_table_ =
      &shared_filter_table(*this, kResonanceLimitTableName, -1, sample_rate_, fill_resonance_limit);
  cutoff_data_ = cutoff_table_->GetEntries();
  // The first Pitch change at open is handled before the first Resonance change, which then
  // lowers the coefficient to its limit: until then the filter holds the widest limit.
  q = damping_from_resonance(1.0f);
  freq_limit = frequency_limit(1.0f);
  feed_unwired_audio_inputs();
  ug_base::open();
  set_process_routine(&ug_filter_sv::process_all_outputs);
  const bool low_pass = get_plug(PN_LOW_PASS)->IsConnected();
  const bool hi_pass = get_plug(PN_HI_PASS)->IsConnected();
  const bool band_pass = get_plug(PN_BAND_PASS)->IsConnected();
  const bool band_reject = get_plug(PN_BAND_REJECT)->IsConnected();
  low_pass_only_ = !band_pass && !band_reject && !hi_pass;
  high_pass_only_ = !band_pass && !band_reject && !low_pass;
  check_settled();
}

float ug_filter_sv::clamp_resonance(float r) {
  if (!(r > 0.0f)) return 0.0f;
  return r < 0.9992f ? r : 0.9992f;
}

float ug_filter_sv::frequency_limit(float r) const {
  return resonance_limit_table_->GetValue(static_cast<int32_t>(512.0f * clamp_resonance(r)));
}

float ug_filter_sv::cutoff_coefficient(float pitch) const { return reader()(pitch); }

ug_filter_sv::cutoff_reader ug_filter_sv::reader() const {
  return {freq_scale != 0, cutoff_data_, freq_limit, sample_rate_};
}

// Render.
void ug_filter_sv::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  side_by_side_.ready = false;
  const int32_t plug = c->to->GetIndex();
  if (plug == PN_RESONANCE) {
    const float r = get_plug(PN_RESONANCE)->GetSample();
    q = damping_from_resonance(r);
    freq_limit = frequency_limit(r);
    if (freq_limit < f) f = freq_limit;
  }
  if (plug == PN_PITCH || plug == PN_FREQ_SCALE) f = cutoff_coefficient(get_plug(PN_PITCH)->GetSample());
  if (plug == PN_SIGNAL) {
    set_output_states(GetClock(), ST_RUN);
    restart_settle_check(*this, sample_rate_);
  }
  const bool pitch_streams = get_plug(PN_PITCH)->state == ST_RUN;
  if (low_pass_only_) {
    if (pitch_streams) set_process_routine(&ug_filter_sv::process_low_pass_modulated);
    else set_process_routine(&ug_filter_sv::process_low_pass);
  } else if (high_pass_only_ && !pitch_streams) {
    set_process_routine(&ug_filter_sv::process_high_pass);
  } else {
    set_process_routine(&ug_filter_sv::process_all_outputs);
  }
}

// Render.
void ug_filter_sv::set_output_states(uint32_t time, int32_t state) {
  for (int32_t p : {PN_LOW_PASS, PN_HI_PASS, PN_BAND_PASS, PN_BAND_REJECT})
    set_output_state(time, get_plug(p), state);
}

// Render.
void ug_filter_sv::check_settled() {
  if (!std::isfinite(low)) low = 0.0f;
  if (!std::isfinite(band)) band = 0.0f;
  if (settled) return;
  const UPlug* signal = get_plug(PN_SIGNAL);
  if (signal->state != ST_RUN) {
    const float v = signal->GetSample();
    if (std::fabs(low - v) + std::fabs(band) < 1.5e-6f) {
      low = v;
      band = 0.0f;
      settled = true;
      reset_sleep_countdown();
      set_process_routine(&ug_filter_sv::process_settled);
      return;
    }
  }
  run_at(one_second_after(GetClock(), sample_rate_), &ug_filter_sv::check_settled);
}

// Render. Pitch and Resonance are both followed sample by sample; a pitch above 10 V keeps
// rising on the exponential. The routines keep what they read in locals, which the stores to the
// outputs cannot touch, so that the recurrence's feedback path holds its own arithmetic alone.
void ug_filter_sv::process_all_outputs(int32_t offset, int32_t count) {
  const bool khz = freq_scale != 0;
  const float* const table = cutoff_data_;
  const float* const limits = resonance_limit_table_->GetEntries();
  const float rate = sample_rate_;
  const float* const in = signal_;
  const float* const pitch = pitch_;
  const float* const resonance = resonance_;
  float* const low_pass = low_pass_;
  float* const hi_pass = hi_pass_;
  float* const band_pass = band_pass_;
  float* const band_reject = band_reject_;
  auto sample = [&](int32_t i) {
    const float p = pitch[i];
    float omega;
    if (khz) omega = khz_coefficient(p, rate);
    else if (p >= 0.0f && p <= 1.0f) omega = table_coefficient(table, p);
    else omega = exponential_coefficient(p, rate);
    const float r = resonance[i];
    const float limit = limits[static_cast<int32_t>(512.0f * clamp_resonance(r))];
    return sv_coefficients(in[i], omega < limit ? omega : limit, damping_from_resonance(r));
  };
  auto write = [&](int32_t i, float lo, float before, float bd) {
    const float high = sv_high(in[i], damping_from_resonance(resonance[i]), lo, before);
    low_pass[i] = lo;
    hi_pass[i] = high;
    band_pass[i] = bd;
    band_reject[i] = high + lo;
  };
  sv_run(offset, count, GetClock(), sample, write, low, band, cut_pair_);
}

// Render: q and the limit stay those of the last Resonance change.
void ug_filter_sv::process_low_pass_modulated(int32_t offset, int32_t count) {
  if (take_side_by_side_result(count) || render_side_by_side(offset, count, false)) return;
  // The coefficients of a stretch come first, in a loop of their own: a pitch off the table calls
  // the exponential, which would otherwise set aside the whole recurrence's registers each time.
  const cutoff_reader cutoff = reader();
  const float damping = q;
  const float* const in = signal_;
  const float* const pitch = pitch_;
  float* const out = low_pass_;
  float coefficients[kStretch];
  uint32_t clock = GetClock();
  for (int32_t done = 0; done < count; done += kStretch) {
    const int32_t start = offset + done;
    const int32_t n = std::min(kStretch, count - done);
    cutoff.fill(pitch + start, coefficients, n);
    sv_run(
        start, n, clock, [&](int32_t i) { return sv_coefficients(in[i], coefficients[i - start], damping); },
        [=](int32_t i, float lo, float, float) { out[i] = lo; }, low, band, cut_pair_);
    clock += static_cast<uint32_t>(n);
  }
}

// Render: a side-by-side render by another voice's copy for exactly this call, which it handed over
// as the states after it (its outputs are already written); any other call drops it.
bool ug_filter_sv::take_side_by_side_result(int32_t count) {
  if (!side_by_side_.ready) return false;
  side_by_side_.ready = false;
  if (side_by_side_.clock != GetClock() || side_by_side_.count != count) return false;
  low = side_by_side_.low;
  band = side_by_side_.band;
  cut_pair_ = side_by_side_.cut;
  return true;
}

// Render: whether this copy's call in the current piece will be (clock, end - clock) in the
// caller's low-pass routine: it has not rendered the piece yet, runs the same routine, and no
// event of it falls before end. Its inputs are then written, since whatever feeds it runs before
// every module of its order.
bool ug_filter_sv::joins_side_by_side(uint32_t clock, uint32_t end, int32_t order, process_routine routine) const {
  if (sleeping || HasFlag(UGF_SUSPENDED) || !HasFlag(UGF_OPEN) || side_by_side_.ready) return false;
  if (sort_order != order || GetClock() != clock) return false;
  if (get_process_routine() != routine) return false;
  const ug_event* e = FirstEvent();
  return e == nullptr || !sample_time_before(e->time, end);
}

// Field by field: a whole record built aside and copied in would read back its pieces in wider
// loads than they were stored with, which stalls each lane.
void ug_filter_sv::fill_side_by_side_lane(voice_lane& lane) const {
  lane.in = signal_;
  lane.pitch = pitch_;
  lane.out = low_pass_;
  lane.cutoff.khz = freq_scale != 0;
  lane.cutoff.table = cutoff_data_;
  lane.cutoff.limit = freq_limit;
  lane.cutoff.rate = sample_rate_;
  lane.f = f;
  lane.q = q;
  lane.low = low;
  lane.band = band;
  lane.cut = cut_pair_;
}

// Render: the first voice copy to render a piece's last call renders the copies of the other voices
// that will make the same call along with its own, side by side in lanes; their calls then
// take what it left them. False when no other voice joins.
bool ug_filter_sv::render_side_by_side(int32_t offset, int32_t count, bool static_cutoff) {
  if (!voice_lanes_enabled() || count <= 0) return false;
  const uint32_t clock = GetClock();
  const uint32_t end = clock + static_cast<uint32_t>(count);
  if (end != GetMaster()->GetPieceEnd()) return false;
  ug_filter_sv* first = static_cast<ug_filter_sv*>(primary_instance());
  if (first->next_clone == nullptr) return false;
#if RV_HAS_WIDE_LANES
  const bool wide = wide_lanes_enabled();
#else
  const bool wide = false;
#endif
  const int32_t width = 2 * (wide ? 8 : kLanes);
  const process_routine routine = static_cutoff
                                      ? static_cast<process_routine>(&ug_filter_sv::process_low_pass)
                                      : static_cast<process_routine>(&ug_filter_sv::process_low_pass_modulated);
  ug_filter_sv* members[kMostSideBySide] = {this};
  voice_lane lanes[kMostSideBySide];
  int32_t g = 1;
  for (ug_base* m = first; m != nullptr && g < width; m = m->next_clone) {
    auto* other = static_cast<ug_filter_sv*>(m);
    if (other != this && other->joins_side_by_side(clock, end, sort_order, routine)) members[g++] = other;
  }
  if (g < 2) return false;
  for (int32_t v = 0; v < g; ++v) members[v]->fill_side_by_side_lane(lanes[v]);
#if RV_HAS_WIDE_LANES
  if (wide) low_pass_side_by_side_wide(lanes, g, offset, count, clock, static_cutoff);
#endif
  if (!wide && static_cutoff) low_pass_side_by_side<four_lanes, true>(lanes, g, offset, count, clock);
  if (!wide && !static_cutoff) low_pass_side_by_side<four_lanes, false>(lanes, g, offset, count, clock);
  low = lanes[0].low;
  band = lanes[0].band;
  cut_pair_ = lanes[0].cut;
  for (int32_t v = 1; v < g; ++v)
    members[v]->side_by_side_ = {true, clock, count, lanes[v].low, lanes[v].band, lanes[v].cut};
  return true;
}

// Render.
void ug_filter_sv::process_low_pass(int32_t offset, int32_t count) {
  if (take_side_by_side_result(count) || render_side_by_side(offset, count, true)) return;
  const float coefficient = f, damping = q;
  const float* const in = signal_;
  float* const out = low_pass_;
  sv_run(
      offset, count, GetClock(), [=](int32_t i) { return sv_coefficients(in[i], coefficient, damping); },
      [=](int32_t i, float lo, float, float) { out[i] = lo; }, low, band, cut_pair_);
}

// Render.
void ug_filter_sv::process_high_pass(int32_t offset, int32_t count) {
  const float coefficient = f, damping = q;
  const float* const in = signal_;
  float* const out = hi_pass_;
  sv_run(
      offset, count, GetClock(), [=](int32_t i) { return sv_coefficients(in[i], coefficient, damping); },
      [=](int32_t i, float lo, float before, float) { out[i] = sv_high(in[i], damping, lo, before); }, low, band,
      cut_pair_);
}

// Render: the settled outputs for one block, then the filter sleeps.
void ug_filter_sv::process_settled(int32_t offset, int32_t count) {
  for (int32_t i = offset; i < offset + count; ++i) {
    low_pass_[i] = low;
    hi_pass_[i] = 0.0f;
    band_pass_[i] = 0.0f;
    band_reject_[i] = low;
  }
  if (settled_block_written(*this, count)) set_output_states(GetClock() + static_cast<uint32_t>(count), ST_STOP);
}
