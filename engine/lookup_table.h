// Tables that modules share by name through the application's registry: the first module that
// needs one fills it, later ones reuse it, and a request with another size marks it for refilling.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class LookupTable {
 public:
  virtual ~LookupTable() = default;
  int32_t GetSize() const { return size_; }
  bool IsFilled() const { return filled_; }
  void SetFilled(bool filled) { filled_ = filled; }

 protected:
  int32_t size_ = 0;
  bool filled_ = false;
};

class ULookup : public LookupTable {
 public:
  // Drops the entries and makes n new ones, undefined until filled.
  void SetSize(int32_t n);
  // Stores 0 for tiny non-zero values, which keeps denormal numbers out of the audio path.
  void SetValue(int32_t index, float value) {
    entries_[index] = (value != 0.0f && value < 1e-20f && value > -1e-20f) ? 0.0f : value;
  }
  float GetValue(int32_t index) const { return entries_[index]; }
  // Linear interpolation at x (below 0 reads as 0); the caller keeps x below size - 1.
  float GetValueInterpolated(float x) const;
  float* GetEntries() { return entries_.get(); }
  const float* GetEntries() const { return entries_.get(); }

 private:
  std::unique_ptr<float[]> entries_;
};

class ULookup_Integer : public LookupTable {
 public:
  void SetSize(int32_t n);
  void SetValue(int32_t index, int32_t value) { entries_[index] = value; }
  int32_t GetValue(int32_t index) const { return entries_[index]; }
  // Fixed-point interpolation for x in [0, 1) over entries 0..512: one multiply and shifts.
  int32_t GetValueFast(float x) const;
  int32_t* GetEntries() { return entries_.get(); }

 private:
  std::unique_ptr<int32_t[]> entries_;
};

// A band-limited wave table of an oscillator's set, with the values that choose it by pitch.
class Uwavetable : public ULookup {
 public:
  uint32_t selector[3] = {0, 0, 0};
  int32_t index = -1;
};

// A named table of a registry; the entry owns its table.
struct lookup_table_entry {
  std::unique_ptr<LookupTable> table;
  int32_t size;  // the number of entries last asked for
  std::string name;
};

// The named tables that an application keeps for the engines it runs, one engine at a time (an
// engine run without an application keeps its own). Modules ask for their tables at open, where
// the engine is started, never in steady state; the tables then live as long as the registry, so
// a restart finds them filled.
class LookupTableRegistry {
 public:
  // The table of that name (exact, case-sensitive) and kind, created empty on the first request.
  // A request with another size marks it not filled and records the size, so that its next user
  // refills it. A name asked for as two kinds names two tables.
  template <class T>
  T* Get(const std::string& name, int32_t size) {
    if (LookupTable* t = Find(name, size, typeid(T))) return static_cast<T*>(t);
    entries_.push_back(std::make_unique<lookup_table_entry>(lookup_table_entry{std::make_unique<T>(), size, name}));
    return static_cast<T*>(entries_.back()->table.get());
  }

 private:
  LookupTable* Find(const std::string& name, int32_t size, const std::type_info& kind);

  std::vector<std::unique_ptr<lookup_table_entry>> entries_;
};

// The size a table that depends on the sample rate is requested with: the rate with its fraction
// dropped (0 for none), so that a change of rate makes its next user refill it.
int32_t table_size_for_rate(float sample_rate);

// Name of the shared 8-tap windowed-sinc interpolation kernel (33 rows of 8 taps).
inline constexpr const char* kSincTableName = "Sine-C Interpolation";
inline constexpr int32_t kSincRows = 33;
inline constexpr int32_t kSincTaps = 8;

// Fills the kernel table (sizes it to 320 entries, of which 33 x 8 are used) and marks it filled.
void fill_sinc_interpolation(ULookup& table);
