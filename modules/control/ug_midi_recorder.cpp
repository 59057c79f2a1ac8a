/*
 * Turns incoming MIDI messages into timed file events on the render thread and queues them for a
 * disk writer. Opening reserves room for the header and starts the writer; closing drains it,
 * appends the end-of-track event and rewrites the header with the real length. The time of the
 * last event links successive messages, since the file stores differences.
 */
#include "modules/control/ug_midi_recorder.h"

void ug_midi_recorder::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_FILE_NAME, "File Name")
                     .in()
                     .text(&file_name_)
                     .value("ravelco")
                     .list("mid")
                     .flags(IO_FILENAME)
                     .help("A MIDI (*.mid) file."));
  rows.push_back(plug_row(PN_MIDI_IN, "MIDI In").in().midi(&midi_in));
  rows.push_back(plug_row(PN_CHANNEL, "Channel")
                     .in()
                     .choice(&channel)
                     .value("-1")
                     .list(kMidiChannelList)
                     .flags(IO_POLYPHONIC_INPUT | IO_IGNORE_PROGRAM_CHANGE)
                     .help("MIDI Channel"));
}

void ug_midi_recorder::open() {
  ug_base::open();
  last_time_ms_ = 0;
  start_file();
}

void ug_midi_recorder::close() {
  finish_file();
  ug_base::close();
}

void ug_midi_recorder::start_file() {
  if (!GetMaster()->LoadModuleFile(file_, file_name_, "mid", CDiskFile::OpenMode::write)) {
    report_error("File open error : " + GetMaster()->ModuleFilePath(file_name_, "mid"));
    GetMaster()->RequestRestart();
    return;
  }
  // Zero bytes hold the place of the header, whose track length is known at the end; the events
  // follow them.
  const std::array<uint8_t, kHeaderBytes> placeholder{};
  if (!file_.Write(placeholder.data(), placeholder.size())) fail_writing();
  writer_.start(&file_);
}

void ug_midi_recorder::finish_file() {
  if (!file_.IsOpen()) return;
  // The writer must be done before this thread writes to the same file and reads the final byte
  // count.
  writer_.finish();
  static constexpr uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
  bool written = file_.Write(kEndOfTrack, sizeof kEndOfTrack);
  const std::array<uint8_t, kHeaderBytes> header =
      make_header(static_cast<uint32_t>(writer_.bytes_written()) + sizeof kEndOfTrack);
  written = written && file_.Seek(0, CFile::SeekFrom::begin) && file_.Write(header.data(), header.size());
  // Close comes first in the condition so that the file is closed even after a failed write.
  written = file_.Close() && written && !writer_.take_failure();
  if (!written) fail_writing();
  if (writer_.dropped() > 0)
    report_error("Some MIDI events were not recorded: the file could not be written fast enough");
}

void ug_midi_recorder::fail_writing() {
  report_error("Error writing file");
  GetMaster()->RequestRestart();
}

// Render.
int32_t ug_midi_recorder::encode(uint32_t delta_ms, uint32_t message, uint8_t* out) {
  uint8_t groups[5];
  int32_t n = 0;
  uint32_t v = delta_ms;
  // Seven bits a group, lowest first, then sent in reverse with the top bit set on all but the
  // last. A delta of 200 gives groups 0x48, 0x01 and bytes 0x81, 0x48; a delta of 0 still gives
  // one byte.
  do {
    groups[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  int32_t length = 0;
  while (n-- > 0) out[length++] = static_cast<uint8_t>(groups[n] | (n ? 0x80 : 0));
  const uint32_t status = message & 0xF0;
  out[length++] = static_cast<uint8_t>(message);
  out[length++] = static_cast<uint8_t>(message >> 8 & 0x7F);
  if (status != 0xC0 && status != 0xD0) out[length++] = static_cast<uint8_t>(message >> 16 & 0x7F);
  return length;
}

std::array<uint8_t, ug_midi_recorder::kHeaderBytes> ug_midi_recorder::make_header(uint32_t track_bytes) {
  // Numbers are big-endian: a track of 300 bytes ends the header with 0, 0, 1, 0x2C.
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
          // 25 frames a second of 40 ticks: one tick a millisecond.
          0xE7, 0x28, 'M', 'T', 'r', 'k', static_cast<uint8_t>(track_bytes >> 24),
          static_cast<uint8_t>(track_bytes >> 16), static_cast<uint8_t>(track_bytes >> 8),
          static_cast<uint8_t>(track_bytes)};
}

// Render.
void ug_midi_recorder::process_block(int32_t count) {
  if (writer_.take_failure()) fail_writing();
  ug_midi_device::process_block(count);
}

// Render.
void ug_midi_recorder::on_midi_message(uint32_t time, uint32_t message) {
  if (!file_.IsOpen()) return;
  uint32_t status = message & 0xFF;
  if (status >= 0xF0) return;
  if ((status & 0xF0) == 0x90 && (message >> 16 & 0x7F) == 0)
    message = (0x80 | (status & 0x0F)) | (message & 0xFF00);
  const double rate = get_sample_rate();
  // Milliseconds come from the absolute sample time, so rounding does not add up over the events:
  // at 44100 Hz, sample 441 is 10 ms.
  const uint32_t t = rate > 0 ? static_cast<uint32_t>(static_cast<double>(time) * 1000.0 / rate) : 0;
  uint8_t bytes[kEventBytes];
  writer_.push(bytes, encode(t - last_time_ms_, message, bytes));
  last_time_ms_ = t;
}
