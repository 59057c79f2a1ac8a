// Tables that modules share by name, kind and size across every engine of the process: the first
// module that needs one fills it, and later ones, in any instance, reuse it.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/os/once.h"

class LookupTable {
 public:
  virtual ~LookupTable() = default;
  int32_t GetSize() const { return size_; }
  bool IsFilled() const { return filled_.load(std::memory_order_acquire); }
  void SetFilled(bool filled) { filled_.store(filled, std::memory_order_release); }

 protected:
  int32_t size_ = 0;
  std::atomic<bool> filled_{false};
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

// The tables that every engine of the process shares: one per name, kind and size (a table that
// depends on the sample rate is asked for with its rate's size), built once by its first user under
// the table's own once-flag, read-only after. The store keeps no table alive: each user holds a
// shared reference, and the table is freed when the last one lets go, so a process that closes its
// last instance keeps nothing. Engine start or GUI, never render: it locks and allocates.
class shared_table_store {
 public:
  static shared_table_store& process();

  // The filled table of that key: made and filled (fill, then marked filled) by the first caller,
  // while other callers of the same key wait for it; callers of other keys never wait for a fill.
  // A fill that throws leaves the table unfilled for the next caller.
  template <class T>
  std::shared_ptr<T> Get(const std::string& name, int32_t size, const std::function<void(T&)>& fill) {
    const std::shared_ptr<slot> s =
        Find(name, size, typeid(T), []() -> std::unique_ptr<LookupTable> { return std::make_unique<T>(); });
    T& table = static_cast<T&>(*s->table);
    s->filled.run([&] {
      fill(table);
      table.SetFilled(true);
    });
    return std::shared_ptr<T>(s, &table);
  }

 private:
  struct slot {
    os::once_flag filled;
    std::unique_ptr<LookupTable> table;
  };
  struct key {
    std::string name;
    std::type_index kind;
    int32_t size;
    auto operator<=>(const key&) const = default;
  };

  std::shared_ptr<slot> Find(const std::string& name, int32_t size, const std::type_info& kind,
                             std::unique_ptr<LookupTable> (*make)());

  std::mutex lock_;
  std::map<key, std::weak_ptr<slot>> slots_;
};

// The tables an application's engines use, held for as long as the application lives so that a
// restart finds them filled (an engine run without an application keeps its own registry). Modules
// ask at open, where the engine is started, never in steady state.
class LookupTableRegistry {
 public:
  // The filled table of that name (exact, case-sensitive), kind and size, from the process's store.
  // A request with another size (a restart at another sample rate) gets another table and leaves
  // the one asked for before as it is, so an engine that still reads it is never refilled under;
  // a name asked for as two kinds names two tables.
  template <class T>
  T* Get(const std::string& name, int32_t size, const std::function<void(T&)>& fill) {
    if (LookupTable* t = Find(name, size, typeid(T))) return static_cast<T*>(t);
    std::shared_ptr<T> table = shared_table_store::process().Get<T>(name, size, fill);
    T* held = table.get();
    held_.push_back(held_table{name, size, std::move(table)});
    return held;
  }

 private:
  struct held_table {
    std::string name;
    int32_t size;
    std::shared_ptr<LookupTable> table;
  };

  LookupTable* Find(const std::string& name, int32_t size, const std::type_info& kind) const;

  std::vector<held_table> held_;
};

// The size a table that depends on the sample rate is requested with: the bits of the rate, so
// that every rate (fractions too) has tables of its own; 0 for no usable rate.
int32_t table_size_for_rate(float sample_rate);

// Name of the shared 8-tap windowed-sinc interpolation kernel (33 rows of 8 taps).
inline constexpr const char* kSincTableName = "Sine-C Interpolation";
inline constexpr int32_t kSincRows = 33;
inline constexpr int32_t kSincTaps = 8;

inline constexpr int32_t kSincTableEntries = 320;  // of which kSincRows x kSincTaps are used

// The kernel's entries as its definition computes them, into kSincTableEntries zeros. The build
// runs it once (tools/wavetables) and compiles the result in.
void compute_sinc_interpolation(float* entry);
// Fills the kernel table from the entries compiled in (sizes it to kSincTableEntries) and marks it
// filled.
void fill_sinc_interpolation(ULookup& table);
// The entries compute_sinc_interpolation gave when the plug-in was built.
extern const float kStoredSincInterpolation[kSincTableEntries];
