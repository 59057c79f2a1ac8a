// One engine block of audio floats, owned by an audio output plug and read in place by every
// input connected to it. 1.0 stands for 10 volts.
#pragma once

#include <cstdint>
#include <memory>

// The engine renders in blocks of this many samples, whatever the host's buffer size.
inline constexpr int32_t kEngineBlockSize = 96;

class USampBlock {
 public:
  USampBlock();
  virtual ~USampBlock();
  USampBlock(const USampBlock&) = delete;
  USampBlock& operator=(const USampBlock&) = delete;

  float* GetBlock() { return samples_.get(); }
  const float* GetBlock() const { return samples_.get(); }
  // Render, as is SetValue.
  float GetValue(int32_t index) const { return samples_[index]; }
  void SetValue(int32_t index, float value) { samples_[index] = value; }
  // Render.
  void Fill(float value);
  // Render.
  void FillRange(int32_t start, int32_t count, float value);

 private:
  std::unique_ptr<float[]> samples_;
};
