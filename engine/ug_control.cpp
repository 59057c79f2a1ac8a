/*
 * Carries a panel control's value between its program memory, incoming MIDI controllers and
 * outgoing ones. Controller data reaches take_controller_value either through handle_midi or as an
 * automation event; it updates one 7-bit half of value_, and apply_midi_value passes the result to
 * the concrete module. Program changes and panel edits go the other way: load_from_program reads
 * program_values_, then send_midi_out turns the normalised value into messages. Both directions
 * depend on the controller pair set by refresh_controller_mapping, which therefore runs before the
 * control is filed with its container. The text slots at the end let render copy a text without
 * taking a lock.
 */
#include "engine/ug_control.h"

#include <algorithm>

#include "engine/ug_container.h"
#include "engine/utilities.h"

namespace {

bool is_parameter_number_controller(int32_t controller) { return controller == 99 || controller == 101; }

}  // namespace

// Each controller replaces only its own half, so the halves may come in either order: 99 with 2
// and 98 with 5 give 2 * 128 + 5 = 261. A low half taken while the number is -1 leaves it negative
// until the high half arrives.
bool parameter_numbers::take(int32_t controller, int32_t value) {
  switch (controller) {
    case 98:
      nrpn = with_low_bits(nrpn, value);
      rpn = -1;
      return true;
    case 99:
      nrpn = with_high_bits(nrpn, value);
      rpn = -1;
      return true;
    case 100:
      rpn = with_low_bits(rpn, value);
      nrpn = -1;
      return true;
    case 101:
      rpn = with_high_bits(rpn, value);
      nrpn = -1;
      return true;
    default: return false;
  }
}

ug_control::ug_control() {
  midi_in_.Attach(&midi_output::shared_empty());
  set_process_routine(&ug_control::process_sleep);
}

ug_control::~ug_control() = default;

std::unique_ptr<ug_base> ug_control::clone() {
  std::unique_ptr<ug_base> copy = ug_base::clone();
  auto* control = static_cast<ug_control*>(copy.get());
  // Replaces the block the copy made for itself, so a value stored later reaches the primary and
  // its copies alike.
  control->program_values_ = program_values_;
  control->sending_enabled_ = sending_enabled_;
  return copy;
}

void ug_control::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_CHANNEL, "Channel")
                     .in()
                     .choice(&channel_)
                     .value("0")
                     .list(kMidiChannelList)
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE | IO_CONTROL_STANDARD)
                     .help("MIDI Channel"));
  rows.push_back(plug_row(PN_MIDI_IN, "MIDI In")
                     .in()
                     .midi(&midi_in_)
                     .value("0")
                     .flags(IO_CONTROL_STANDARD)
                     .help("Use this to automate the control from a MIDI sequence"));
  rows.push_back(plug_row(PN_MIDI_OUT, "MIDI Out")
                     .out()
                     .midi(&midi_out_)
                     .flags(IO_CONTROL_STANDARD)
                     .help("Sends MIDI controller messages when control is changed"));
  rows.push_back(plug_row(PN_CONTROLLER_ID, "MIDI Controller ID")
                     .parameter()
                     .choice(&controller_number_)
                     .value("11")
                     .list(kMidiControllerList)
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Sets which MIDI controller this sends/responds to"));
  rows.push_back(plug_row(PN_IGNORE_PROGRAM_CHANGE, "Ignore Program Change")
                     .parameter()
                     .boolean(&ignore_program_change_)
                     .value("0")
                     .help("Prevents this control responding to patch changes from 'Patch Select' module"));
  rows.push_back(plug_row(PN_NRPN, "MIDI NRPN")
                     .parameter()
                     .choice(&nrpn_)
                     .value("0")
                     .list("range 0,16383")
                     .help("Used with Controller 99 and 101 to provide user definable controllers"));
}

// May return null, so callers test the result before using it.
ug_container* ug_control::automation_container() const {
  return owning_container ? owning_container : parent_container;
}

void ug_control::open() {
  // Only a wired "MIDI Out" is written: an unwired one keeps its one record.
  if (PN_MIDI_OUT < plug_count() && get_plug(PN_MIDI_OUT)->IsConnected())
    midi_out_.SetCapacity(midi_output::kDefaultCapacity);
  ug_base::open();
  // Sets msb_controller_, which the container files the control under, so it has to come before
  // the registration.
  refresh_controller_mapping();
  if (ug_container* c = automation_container()) c->register_automation_control(this);
}

void ug_control::close() {
  // A closed control takes no controllers; opening files it again.
  if (ug_container* c = automation_container()) c->unregister_automation_control(this);
  ug_base::close();
}

// Render.
void ug_control::process_block(int32_t count) {
  queue_midi_events(midi_in_, channel_);
  ug_base::process_block(count);
}

// Render.
void ug_control::HandleEvent(ug_event* e) {
  switch (e->type) {
    case UET_MIDI: handle_midi(e->time, static_cast<uint32_t>(e->param)); break;
    case UET_PROG_CHANGE: on_program_change(static_cast<uint32_t>(-1), e->param); break;
    // Goes straight to the value, past received_ and the parameter number check that handle_midi
    // makes.
    case UET_CONTROLLER_AUTOMATION: take_controller_value(e->param, e->value); break;
    default: ug_base::HandleEvent(e); break;
  }
}

// Render.
void ug_control::OnUiNotify(int32_t code, int32_t value) {
  // Both codes read the value from program_values_, not from the argument. Only a panel change
  // glides and is sent out as MIDI; a newly made twin just takes its value.
  wake();
  switch (code) {
    case 1:
      load_from_program(-1, true);
      send_midi_out();
      break;
    case 2: load_from_program(-1, false); break;
    default: ug_base::OnUiNotify(code, value); break;
  }
}

// Render.
void ug_control::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  if (c->to == get_plug(PN_CONTROLLER_ID)) refresh_controller_mapping();
}

// Render.
void ug_control::on_program_change(uint32_t time, int32_t program) {
  if (ignore_program_change_) return;
  // Comes before the load so that later reads with -1 resolve to this program too.
  program_values_->set_current(program);
  load_from_program(program, false);
  send_midi_out();
}

// Render.
void ug_control::refresh_controller_mapping() {
  lsb_controller_ = -1;
  value_ = 0;
  msb_controller_ = uses_parameter_number() ? 6 : controller_number_;
  if (msb_controller_ >= 0 && msb_controller_ < 32) lsb_controller_ = static_cast<int16_t>(msb_controller_ + 32);
  if (ug_container* c = automation_container()) c->reregister_automation_control(this);
}

// Render.
void ug_control::send_controller(int32_t controller, int32_t value) {
  if (controller < 0 || controller > 127) return;
  // A negative channel setting can't be put in a status byte, so it sends on channel 0.
  const uint32_t status = 0xB0u | static_cast<uint32_t>(channel_ < 0 ? 0 : channel_ & 0x0F);
  int32_t partner = -1;
  if (controller < 32) partner = controller + 32;
  else if (is_parameter_number_controller(controller)) partner = controller - 1;

  UPlug* out = get_plug(PN_MIDI_OUT);
  ug_container* container = automation_container();
  const auto send = [&](int32_t number, int32_t data) {
    const uint32_t message =
        status | static_cast<uint32_t>(number) << 8 | static_cast<uint32_t>(data & 0x7F) << 16;
    if (out->IsConnected()) midi_out_.Push({clock_, 0, message});
    if (container) container->forward_controller_out(clock_, message);
  };
  // High half first, then the low one, which send masks to 7 bits. For controller 7 and value 8128
  // this gives 63 on 7 and 64 on 39, as messages 0x3F07B0 and 0x4027B0. A controller without a
  // partner loses the low 7 bits.
  send(controller, value >> 7);
  if (partner >= 0) send(partner, value);
  set_output_state(clock_, out, ST_ONE_OFF);
  out->WakeConnectedModules();
}

// Render.
void ug_control::send_midi_out() {
  if (!sending_enabled_) return;
  // The parameter number goes out before the data entry pair, since a receiver applies data entry
  // to the number selected last.
  if (uses_parameter_number()) send_controller(controller_number_, nrpn_);
  // Full scale is 16256, so 1.0 sends 127 and 0, and 0.5 sends 63 and 64.
  send_controller(msb_controller_, static_cast<int32_t>(get_normalised_value() * kFullScale));
}

double control_value::value_as_number() { return string_to_float(value_as_text()); }

// Render.
void ug_control::apply_midi_value() {
  // Two halves of 127 make 16383, which would normalise to more than 1; the clamp holds the result
  // at about 1.0.
  value_ = std::min(value_, kFullScale);
  // A control without a number (a text) keeps its value: a refresh would read it back empty.
  if (set_from_midi_value(static_cast<float>(value_) * 0.00006151575f)) request_gui_update();
}

// Render.
void ug_control::handle_midi(uint32_t time, uint32_t message) {
  if ((message & 0xF0) != 0xB0) return;
  const int32_t d1 = static_cast<int32_t>(message >> 8 & 0x7F);
  const int32_t d2 = static_cast<int32_t>(message >> 16 & 0x7F);
  // Runs for every control change, before the check below, because the selecting controllers
  // themselves must be recorded for the data entry that follows.
  received_.take(d1, d2);
  if (uses_parameter_number() && static_cast<uint16_t>(received_.nrpn) != static_cast<uint16_t>(nrpn_)) return;
  take_controller_value(d1, d2);
}

// Render.
void ug_control::take_controller_value(int32_t controller, int32_t data) {
  // The other half is kept: with value_ at 8128, an MSB of 100 gives 12800 + 64 = 12864, about
  // 0.79 normalised. Each half is applied as it arrives, so a full pair sets the value twice.
  if (controller == msb_controller_) value_ = (value_ & 0x7F) | (data & 0x7F) << 7;
  else if (controller == lsb_controller_) value_ = (value_ & ~0x7F) | (data & 0x7F);
  else return;
  apply_midi_value();
}

void control_program_values::make_text_slots() {
  // A repeated call keeps the slots and the texts already in them.
  if (!texts_) texts_ = std::make_unique<text_slot[]>(kSlots);
}

void control_program_values::set_text(int32_t program, std::string_view text) {
  if (!texts_ || program < 0 || program >= kSlots) return;
  // Two writers at once could bring the sequence back to even while bytes were still changing, so
  // writers take turns.
  std::lock_guard<std::mutex> writer(text_writer_);
  text_slot& slot = texts_[program];
  const std::size_t length = std::min(text.size(), kTextCapacity);
  // Odd: being written. The acquire half keeps the byte stores below from moving above it.
  slot.sequence.fetch_add(1, std::memory_order_acq_rel);
  for (std::size_t i = 0; i < length; ++i) slot.bytes[i].store(text[i], std::memory_order_relaxed);
  slot.length.store(static_cast<uint32_t>(length), std::memory_order_relaxed);
  slot.sequence.fetch_add(1, std::memory_order_release);  // even: whole again
}

bool control_program_values::get_text(int32_t program, std::string& out) const {
  program = resolve(program);
  if (!texts_ || program >= kSlots) return false;
  const text_slot& slot = texts_[program];
  std::array<char, kTextCapacity> copy;
  // The tries are bounded so that render never waits for a writer; an odd sequence uses one up as
  // well. If the sequence reads 4 before the copy and 5 or 6 after it, the bytes may be mixed and
  // are dropped. Copying into a local array first keeps such bytes out of the caller's string.
  for (int tries = 0; tries < 4; ++tries) {
    const uint32_t before = slot.sequence.load(std::memory_order_acquire);
    if (before & 1) continue;
    const std::size_t length = std::min<std::size_t>(slot.length.load(std::memory_order_relaxed), kTextCapacity);
    for (std::size_t i = 0; i < length; ++i) copy[i] = slot.bytes[i].load(std::memory_order_relaxed);
    // A read-only add: its release half keeps the byte loads above from moving below it.
    if (slot.sequence.fetch_add(0, std::memory_order_acq_rel) != before) continue;
    out.assign(copy.data(), length);  // within the capacity reserved at engine start
    return true;
  }
  return false;
}
