// A SoundFont bank written by the test writer and loaded as a document loads it: with one
// reference of its own (the test's), channel 1 on bank 0, program 0.
#pragma once

#include <gtest/gtest.h>

#include "modules/sound/soundfont_bank.h"
#include "platform/classlib/file.h"
#include "tests/support/sf2_writer.h"

class HeldBank {
 public:
  explicit HeldBank(const sf2_writer::bank& b) : bytes_(sf2_writer::write(b)), bank_(new SoundFontBank) {
    bank_->AddRef();
    CMemFile file(bytes_);
    EXPECT_EQ(bank_->Load(file), 0) << bank_->GetError();
    bank_->SetChannelBank(0, 0);
    bank_->SetChannelProgram(0, 0);
  }
  ~HeldBank() { SoundFontBank::ReleaseAndDelete(bank_); }
  HeldBank(const HeldBank&) = delete;
  HeldBank& operator=(const HeldBank&) = delete;
  SoundFontBank* get() const { return bank_; }
  SoundFontBank* operator->() const { return bank_; }

 private:
  sf2_writer::bytes bytes_;
  SoundFontBank* bank_;
};

// Samples of a ramp, so that each output value tells the position it was read at.
inline std::vector<int16_t> ramp_samples(int n, int step = 16) {
  std::vector<int16_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<int16_t>(i * step));
  return v;
}

// One zone over every key playing the sample with the given sample modes.
inline sf2_writer::bank one_zone_bank(std::vector<int16_t> data, uint32_t loop_start, uint32_t loop_end,
                                      int16_t modes, sf2_writer::gens extra = {}) {
  sf2_writer::bank b;
  sf2_writer::sample s;
  s.data = std::move(data);
  s.loop_start = loop_start;
  s.loop_end = loop_end;
  b.samples.push_back(s);
  sf2_writer::gens zone = std::move(extra);
  zone.push_back({54, modes});
  zone.push_back({53, 0});
  b.instruments.push_back({"one", {zone}});
  b.presets.push_back({"One", 0, 0, {{{41, 0}}}});
  return b;
}
