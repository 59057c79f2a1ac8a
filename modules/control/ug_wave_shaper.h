// "WaveShaper" and "WaveShaper2": maps every sample of "Signal In" through a transfer curve that
// the panel control draws as points or writes as a formula, reading a 514-entry table with linear
// interpolation. The curves of every program come from the document side; the curve follows
// program changes. Its container owns it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/ug_control.h"

// The transfer curve of every program as the document side computed it, and the one being
// played. Entry k (0 … 512) is the output (1.0 = 10 V) for the input k / 512 - 0.5; entry 513 is a
// guard read with weight 0. The document side writes a program's curve on the GUI thread (or at
// engine start); render copies it into the played curve behind a sequence lock, never waiting. The
// twin and its voice copies share one.
class wave_shaper_curves {
 public:
  static constexpr int32_t kEntries = 514;
  static constexpr int32_t kSlots = control_program_values::kSlots;
  using curve = std::array<float, kEntries>;

  // Engine start: the slots, and the straight line (output equals input) as the played curve.
  wave_shaper_curves();

  // GUI or engine start: one program's curve; programs outside the slots are ignored.
  void set(int32_t program, const curve& values);
  // Render: the program's curve becomes the played one; false, leaving it as it was, when the
  // program has no curve yet or a writer kept its slot busy through every try.
  bool load(int32_t program);
  // Render.
  const float* played() const { return played_.data(); }

 private:
  struct slot {
    mutable std::atomic<uint32_t> sequence{0};  // odd while being written
    std::atomic<bool> held{false};
    std::array<std::atomic<float>, kEntries> values{};
  };

  std::unique_ptr<slot[]> slots_;
  std::mutex writer_;  // taken by writers only, never by render
  curve copy_{};       // render only: a read that may turn out torn
  curve played_{};     // render only
};

class ug_wave_shaper : public ug_module<ug_wave_shaper, ug_control> {
 public:
  enum : int32_t {  // plug numbers: none of the control base's MIDI plugs
    PN_SIGNAL_IN = 0,
    PN_SIGNAL_OUT = 1,
    PN_IGNORE_PROGRAM = 2,
  };

  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start. The module has no MIDI plugs, so it takes no controller automation.
  void open() override;
  void close() override;
  // Render: the routine follows "Signal In"; "Signal Out" takes the state that arrived.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Render: the program's curve (-1 the current one); a static input sends its reshaped value on.
  void load_from_program(int32_t program, bool glide) override;
  // Render: a wave shaper sends no controller messages.
  void send_midi_out() override {}
  // The copy plays the same curves.
  std::unique_ptr<ug_base> clone() override;

  // GUI or engine start: where the document side hands over its curves (made on first use).
  wave_shaper_curves& curves();
  // Render: one sample through a curve; below -5 V curve[0], at or above +5 V curve[512].
  static float transfer(const float* curve, float x);

  // Render.
  void process_streaming(int32_t offset, int32_t count);
  void process_settling(int32_t offset, int32_t count);

 private:
  // Render.
  void choose_routine();

  std::shared_ptr<wave_shaper_curves> curves_;
  float* in_ = nullptr;
  float* out_ = nullptr;
};
