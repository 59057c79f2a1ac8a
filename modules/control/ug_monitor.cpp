/*
 * Copies an audio signal unchanged to its output while counting denormal samples and printing what
 * it observes. open schedules two timed callbacks, each of which schedules its own next run:
 * periodic_print reports the voltage or the denormal count, and periodic_check tells the GUI when
 * the input state has changed. on_plug_state_change prints and records new states, which
 * periodic_check compares with the last one announced. format_message separately turns a MIDI
 * message into a line of text.
 */
#include "modules/control/ug_monitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/utilities.h"

ug_monitor::ug_monitor() : ug_module(0) {
  // format_message looks controller names up in this table, so it is filled before messages can
  // arrive.
  fill_controller_names();
  set_process_routine(&ug_monitor::pass_through);
}

void ug_monitor::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_MIDI_IN, "MIDI In").in().midi(&midi_in).help("MIDI Input Plug"));
  rows.push_back(plug_row(PN_CHANNEL, "Channel")
                     .in()
                     .choice(&channel)
                     .value("0")
                     .list(kMidiChannelList)
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE)
                     .help("MIDI Channel"));
  rows.push_back(plug_row(PN_SIGNAL_IN, "Signal in")
                     .in()
                     .audio(&signal_in_)
                     .value("0")
                     .flags(IO_NEVER_POLYPHONIC)
                     .help("Signal to Monitor, passed direct through to Output"));
  rows.push_back(plug_row(PN_SIGNAL_OUT, "Signal Out").out().audio(&signal_out_));
  rows.push_back(plug_row(PN_PRINT_TIME, "Print Time")
                     .parameter()
                     .real(&print_time_)
                     .value("0")
                     .help("Time in seconds between debug window printouts. (0 for none"));
  rows.push_back(plug_row(PN_PRINT_STATE_CHANGES, "Print Input Stat Changes")
                     .parameter()
                     .boolean(&print_state_changes_)
                     .value("0")
                     .help("Print changes in input status to debug window"));
  rows.push_back(plug_row(PN_PRINT_TICK, "Print 'tick' processing")
                     .parameter()
                     .boolean(&print_tick_)
                     .value("0")
                     .help("Prints debug info for every processed sample (passthru routine)"));
  rows.push_back(plug_row(PN_DISP_MODE, "Disp Mode")
                     .in()
                     .choice(&disp_mode_)
                     .value("0")
                     .list("Func List, Func Changes, In Voltage, Denormal Count"));
  rows.push_back(plug_row(PN_USE_TRACE_WINDOW, "Use Trace Window")
                     .parameter()
                     .boolean(&use_trace_window_)
                     .value("0")
                     .help("Prints debug info to C++ trace window"));
}

void ug_monitor::open() {
  feed_unwired_audio_inputs();
  ug_base::open();
  set_process_routine(&ug_monitor::pass_through);
  const double rate = get_sample_rate();
  // A tenth of a second in samples, 4800 at 48000 Hz. An interval of 0 is not scheduled below,
  // since a callback that adds 0 to the clock would keep asking for the same sample.
  check_interval_ = static_cast<int32_t>(rate * 0.1);
  // A negative or huge time prints nothing rather than wrapping the schedule.
  const double interval = rate * print_time_;
  // A print time of 0.5 at 44100 Hz gives 22050 samples. The upper bound keeps the conversion
  // within int32_t.
  print_interval_ = interval >= 1.0 && interval < 2147483647.0 ? static_cast<int32_t>(interval) : 0;
  if (print_interval_ > 0)
    run_at(GetClock() + static_cast<uint32_t>(print_interval_), &ug_monitor::periodic_print);
  if (check_interval_ > 0)
    run_at(GetClock() + static_cast<uint32_t>(check_interval_), &ug_monitor::periodic_check);
  print_line(*this, "Open");
}

bool ug_monitor::format_message(uint32_t message, char* text, size_t size) const {
  // Channel -1 accepts every channel; a message for another one returns false and leaves the text
  // untouched.
  if (channel != -1 && static_cast<int32_t>(message & 0x0F) != channel) return false;
  uint32_t status = message & 0xF0;
  const uint32_t d1 = message >> 8 & 0xFF;
  const uint32_t d2 = message >> 16 & 0xFF;
  // A note-on with velocity 0 means note-off in MIDI and is shown as one.
  if (status == 0x90 && d2 == 0) status = 0x80;
  switch (status) {
    case 0x00: std::snprintf(text, size, "Zeros bytes!\n"); break;
    case 0x80: std::snprintf(text, size, "Note Off (%3u,%3u)\n", d1, d2); break;
    case 0x90: std::snprintf(text, size, "Note On  (%3u,%3u)\n", d1, d2); break;
    case 0xA0: std::snprintf(text, size, "Patern (%u)\n", d1); break;
    case 0xB0:
      // The mask keeps the table index within 0 to 127, as d1 holds 8 bits here; long names are
      // cut to 20 characters.
      std::snprintf(text, size, "Control (%.20s 0x%02x )\n", controller_names()[d1 & 0x7F].c_str(), d2);
      break;
    case 0xC0: std::snprintf(text, size, "Prg change (%3u)\n", d1); break;
    case 0xD0: std::snprintf(text, size, "Channel Pressure (%3u)\n", d1); break;
    case 0xE0: std::snprintf(text, size, "Bender (%3u)\n", d1); break;
    default: std::snprintf(text, size, "Byte = %02x %02x %02x\n", status, d1, d2); break;
  }
  return true;
}

// Render.
void ug_monitor::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  // With the option off a change is neither printed nor recorded here, and changes on the other
  // plugs are ignored.
  if (!print_state_changes_ || c->to != get_plug(PN_SIGNAL_IN)) return;
  const float rate = get_sample_rate();
  const auto whole_rate = static_cast<uint32_t>(rate);
  const uint32_t now = GetClock();
  char line[96];
  // A rate below 1 would make the modulo below divide by 0. At 44100 Hz, clock 66150 leaves 22050
  // within the second and prints as 1.500 sec.
  if (whole_rate > 0) {
    const uint32_t within = now % whole_rate;
    std::snprintf(line, sizeof line, "%3u.%03u sec (%05u samps) ", now / whole_rate,
                  static_cast<uint32_t>(static_cast<double>(within) * 1000.0 / rate), within);
    print_line(*this, line);
  }
  // Numbers in the "C" form whatever the host's locale, formatted without allocating.
  int used = std::snprintf(line, sizeof line, "Inp Status %s.   ", state_name(state));
  // snprintf returns the length it wanted, or a negative number on error, so the result is limited
  // before it serves as an offset into the line.
  used = std::clamp(used, 0, static_cast<int>(sizeof line) - 1);
  // Three bytes are held back for the " V" and its terminating null. Signal units become volts by
  // the factor 10.
  char* end = write_fixed(line + used, line + sizeof line - 3,
                          static_cast<double>(get_plug(PN_SIGNAL_IN)->GetSample() * 10.0f), 2);
  std::memcpy(end, " V", 3);
  print_line(*this, line);
  input_state_ = state;
  request_gui_update();
}

// Render.
void ug_monitor::pass_through(int32_t offset, int32_t count) {
  const float* in = signal_in_ + offset;
  float* out = signal_out_ + offset;
  for (int32_t i = 0; i < count; ++i) {
    const float v = in[i];
    // A denormal is counted but still passed on as it is.
    if (is_denormal(v)) ++denormal_count_;
    out[i] = v;
  }
}

// Render.
void ug_monitor::periodic_print() {
  char line[64];
  if (disp_mode_ == MODE_IN_VOLTAGE) {
    const float v = get_plug(PN_SIGNAL_IN)->GetSample();
    // The flag makes the first voltage print even if it equals the initial value of
    // last_printed_voltage_; afterwards a steady input prints nothing more. A sample of 0.5 prints
    // as 5.000 Volts.
    if (!voltage_printed_ || v != last_printed_voltage_) {
      voltage_printed_ = true;
      last_printed_voltage_ = v;
      char* end = write_fixed(line, line + sizeof line - 8, static_cast<double>(v * 10.0f), 3);
      // The 8 bytes are the seven characters of the suffix and its terminating null, the room held
      // back above.
      std::memcpy(end, " Volts\n", 8);
      print_line(*this, line);
    }
  } else if (disp_mode_ == MODE_DENORMAL_COUNT && denormal_count_ != last_printed_count_) {
    // The count is a running total that is not reset here, so a line appears only when new
    // denormals have come in.
    last_printed_count_ = denormal_count_;
    std::snprintf(line, sizeof line, "%d Denormals\n", denormal_count_);
    print_line(*this, line);
  }
  // Scheduled again whatever the display mode, so a change of mode takes effect at the next
  // interval.
  run_at(GetClock() + static_cast<uint32_t>(print_interval_), &ug_monitor::periodic_print);
}

// Render.
void ug_monitor::periodic_check() {
  if (input_state_ != announced_state_) {
    request_gui_update();
    announced_state_ = input_state_;
    // A one-off change is over once announced, so the state falls back to stopped. The next check,
    // a tenth of a second later, finds that difference and updates the GUI a second time, after
    // which both states agree.
    if (input_state_ == ST_ONE_OFF) input_state_ = ST_STOP;
  }
  run_at(GetClock() + static_cast<uint32_t>(check_interval_), &ug_monitor::periodic_check);
}
