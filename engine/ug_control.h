// DSP base of every module whose value is set from the panel (sliders, list entries, text
// entries, envelope editors): its MIDI channel, controller automation in ("MIDI In" and the
// container's controller routing) and out ("MIDI Out" and the container's automator output), the
// 14-bit controller value and the reaction to program changes. The value itself, its program
// memory and its rendering are the concrete module's. Its container owns it.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/midi_queue.h"
#include "engine/ug_base.h"

class ug_container;

// A 14-bit MIDI number (a controller pair's value, a parameter number) with one 7-bit half
// replaced; from "none" (-1) the high half clears the rest.
inline int16_t with_low_bits(int16_t word, int32_t bits) {
  return static_cast<int16_t>((word & ~0x7F) | (bits & 0x7F));
}
inline int16_t with_high_bits(int16_t word, int32_t bits) {
  return static_cast<int16_t>((word & 0x7F) | (bits & 0x7F) << 7);
}

// The registered (RPN) and non-registered (NRPN) parameter numbers that controllers 101/100 and
// 99/98 select, high and low 7 bits; choosing one kind clears the other to -1.
struct parameter_numbers {
  int16_t rpn;
  int16_t nrpn;
  // True when the controller was one of the four selecting ones.
  bool take(int32_t controller, int32_t value);
};

// A panel control's value in every program, the twin's own copy: the document side writes a slot
// whenever it stores one (on the GUI thread, or at engine start), the render side reads them. Each
// slot is an atomic, so a host's setChunk or setProgram never races the value being rendered, and
// the render side never reads the document. The twin and its voice copies share one.
class control_program_values {
 public:
  static constexpr int32_t kSlots = 128;
  // The longest text a text control hands over; a longer one reaches the twin cut to it.
  static constexpr std::size_t kTextCapacity = 1024;

  // GUI: one program's value; programs outside the slots are ignored.
  void set(int32_t program, double value) {
    if (program >= 0 && program < kSlots) slots_[program].store(value, std::memory_order_release);
  }
  // GUI: how many programs have values of their own (1 for a control that ignores programs: the
  // current program then reads the first slot).
  void set_used(int32_t used) {
    used_.store(std::clamp(used, 1, kSlots), std::memory_order_release);
    held_.store(true, std::memory_order_release);
  }
  // False until a document side has handed its values over: a twin without one keeps its value.
  bool held() const { return held_.load(std::memory_order_acquire); }
  // Render: the value of the program; -1 the current one.
  double get(int32_t program) const {
    program = resolve(program);
    return program < kSlots ? slots_[program].load(std::memory_order_acquire) : 0.0;
  }
  // Engine start, before render reads them: a text control's text slots.
  void make_text_slots();
  // GUI (or engine start): one program's text; programs outside the slots are ignored.
  void set_text(int32_t program, std::string_view text);
  // Render: copies the program's text (-1 the current one) into out, which holds kTextCapacity
  // bytes already so that nothing is allocated; false, with out unchanged, when there are no text
  // slots or a writer kept the slot busy through every try.
  bool get_text(int32_t program, std::string& out) const;
  // The program the twin plays: set at engine start, then by the program changes it receives.
  void set_current(int32_t program) {
    if (program >= 0 && program < kSlots) current_.store(program, std::memory_order_release);
  }
  int32_t current() const { return current_.load(std::memory_order_acquire); }
  // The program a request reads: -1 is the current one, or the first slot for a control that
  // ignores programs.
  int32_t resolve(int32_t program) const {
    if (program >= 0) return program;
    return used_.load(std::memory_order_acquire) > 1 ? current_.load(std::memory_order_acquire) : 0;
  }

 private:
  // A sequence lock per text: the writer makes the sequence odd, writes, makes it even again; a
  // reader's copy counts only when the sequence was even and unchanged around it.
  struct text_slot {
    mutable std::atomic<uint32_t> sequence{0};  // readers add 0 to it (see get_text)
    std::atomic<uint32_t> length{0};
    std::array<std::atomic<char>, kTextCapacity> bytes{};
  };

  std::array<std::atomic<double>, kSlots> slots_{};
  std::unique_ptr<text_slot[]> texts_;
  std::mutex text_writer_;  // taken by writers only, never by render
  std::atomic<int32_t> used_{kSlots};
  std::atomic<int32_t> current_{0};
  std::atomic<bool> held_{false};
};

// The value methods of a panel control's twin: what a control type overrides to play the value
// its document control hands over and to give the value back. The document control writes the
// values into program_values(); the twin plays them in load_from_program, MIDI and the host set
// it through set_from_midi_value, and the document takes it back with value_as_number (or
// value_as_text for a text control) when the twin asks for a GUI update.
class control_value {
 public:
  virtual ~control_value() = default;
  // Render: sets the value from the program values (-1 the current program).
  virtual void load_from_program(int32_t program, bool glide) {}
  // Render: normalised 0..1; true when the value changed.
  virtual bool set_from_midi_value(float normalised) { return false; }
  // Render: the value normalised to 0..1, as "MIDI Out" sends it.
  virtual float get_normalised_value() { return 0.0f; }
  // GUI: the value as the document control stores it, as a number (a text would round it);
  // by default the value text read as a number.
  virtual double value_as_number();
  // GUI: the value as text (a text control's value).
  virtual std::string value_as_text() { return {}; }
};

class ug_control : public ug_base, public control_value {
 public:
  enum : int32_t {
    PN_CHANNEL = 0,
    PN_MIDI_IN = 1,
    PN_MIDI_OUT = 2,
    PN_CONTROLLER_ID = 3,
    PN_IGNORE_PROGRAM_CHANGE = 4,
    PN_NRPN = 5,
  };
  // The largest 14-bit value a controller pair carries as full scale (127 << 7).
  static constexpr int32_t kFullScale = 16256;

  ug_control();
  ~ug_control() override;
  // The six rows every control lists first.
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: refreshes the controller mapping and files the control
  // with its container's automation.
  void open() override;
  void close() override;
  // Render: "MIDI In" records of the channel become events, then the piece is processed.
  void process_block(int32_t count) override;
  // Render.
  void HandleEvent(ug_event* e) override;
  // Render: code 1 the panel changed the value, code 2 the twin was just made.
  void OnUiNotify(int32_t code, int32_t value) override;
  // Render: a new "MIDI Controller ID" refreshes the mapping. Concrete modules call it from
  // their own override.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;
  // Render.
  void on_program_change(uint32_t time, int32_t program) override;

  // The controller the container files the control under: 6 (data entry) for NRPN and RPN
  // controls, else the "MIDI Controller ID" setting.
  virtual int32_t get_controller_id() { return msb_controller_; }
  virtual int32_t get_nrpn() { return nrpn_; }
  // The values the document side hands over; shared with the voice copies.
  control_program_values& program_values() { return *program_values_; }
  std::unique_ptr<ug_base> clone() override;
  // Render: the value as controller messages (an NRPN or RPN control names its parameter
  // number first).
  virtual void send_midi_out();
  // Render: the 14-bit value (clamped to full scale) reaches the module and the panel.
  virtual void apply_midi_value();
  // Render: a channel message from "MIDI In"; the base takes control changes.
  virtual void handle_midi(uint32_t time, uint32_t message);

  // Render: one controller (and its LSB partner) with a 14-bit value, on "MIDI Out" when
  // wired and to the container's automator output.
  void send_controller(int32_t controller, int32_t value);

  // An NRPN or RPN control ("MIDI Controller ID" 99 or 101): it follows data entry.
  bool uses_parameter_number() const { return controller_number_ == 99 || controller_number_ == 101; }
  int32_t midi_value() const { return value_; }
  int16_t msb_controller() const { return msb_controller_; }
  int16_t lsb_controller() const { return lsb_controller_; }
  midi_output& midi_out() { return midi_out_; }
  // The document side's build turns it off for the control that sets the automator's channel.
  void set_sending_enabled(bool on) { sending_enabled_ = on; }
  bool sending_enabled() const { return sending_enabled_; }

  // The container's automation list this control is filed in (-1 none) and its neighbours there;
  // the container keeps them.
  int16_t automation_list = -1;
  ug_control* automation_prev = nullptr;
  ug_control* automation_next = nullptr;

 protected:
  // The container that routes the control's automation.
  ug_container* automation_container() const;
  // Render.
  void refresh_controller_mapping();
  // Render: a 7-bit half of the 14-bit value from its controller; other controllers are
  // ignored.
  void take_controller_value(int32_t controller, int32_t data);

  std::shared_ptr<control_program_values> program_values_ = std::make_shared<control_program_values>();
  bool sending_enabled_ = true;
  int16_t channel_ = 0;
  int16_t controller_number_ = 0;
  int16_t nrpn_ = 0;
  midi_input midi_in_;
  midi_output midi_out_{1};  // made its full size at open when "MIDI Out" is wired
  bool ignore_program_change_ = false;
  parameter_numbers received_{0, 0};
  int32_t value_ = 0;
  int16_t lsb_controller_ = -1;
  int16_t msb_controller_ = 0;
};
