/*
 * Loads a plug-in library, calls its entry point and stands as the host on the other side of the
 * effect's callback. Calls to the effect go through dispatch, and calls from it arrive in the
 * static host_callback, which finds the host through g_host, has answer work out the reply and
 * logs the call with record. The time information, the logs and their counters are guarded by
 * lock_, since callbacks can come on other threads. set_position has to be kept in step with
 * rendering, because both the reported time and the samples of received MIDI derive from it.
 */
#include "tools/vsthost/host_plugin.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>

namespace vsthost {
namespace {

// Both logs reserve their full capacity up front and count what comes after it, so adding an entry
// never reallocates, even on the audio thread.
constexpr size_t kCallbackCapacity = 1 << 17;
constexpr size_t kMidiCapacity = 1 << 16;
constexpr int32_t kMidiEventMinByteSize = 24;
constexpr size_t kTextBytes = 256;

// The callback carries no host pointer, and plug-ins call it before their record exists.
std::atomic<host_plugin*> g_host{nullptr};

constexpr const char* kVendor = "Ravelcord";
constexpr const char* kProduct = "Ravelcord vsthost";
constexpr intptr_t kVendorVersion = 1000;

// strncpy writes no terminator when the text fills the space, so the last byte is set by hand. The
// capacity must be at least 1.
void copy_text(char* out, size_t capacity, const char* text) {
  std::strncpy(out, text, capacity - 1);
  out[capacity - 1] = '\0';
}

}  // namespace

host_plugin::host_plugin(const host_settings& settings) : settings_(settings) {
  callbacks_.reserve(kCallbackCapacity);
  midi_.reserve(kMidiCapacity);
  // Fills time_ before the entry point runs, so a plug-in that asks for the time early gets a
  // valid record.
  set_position(0);
}

host_plugin::~host_plugin() {
  // Closes while g_host still points here, so that callbacks made during effClose are answered.
  // The exchange then clears the pointer only if it is still this host's, as a host loaded later
  // may have replaced it.
  close();
  host_plugin* self = this;
  g_host.compare_exchange_strong(self, nullptr);
}

bool host_plugin::load(const std::string& path) {
  if (!library_.open(path)) {
    error_ = library_.error();
    return false;
  }
  auto entry = reinterpret_cast<VstPluginMainProc>(library_.symbol("VSTPluginMain"));
  if (entry == nullptr) entry = reinterpret_cast<VstPluginMainProc>(library_.symbol("main"));
  if (entry == nullptr) {
    error_ = "neither VSTPluginMain nor main found: " + library_.error();
    return false;
  }
  g_host.store(this);
  effect_ = entry(&host_plugin::host_callback);
  // True means that the entry point was found and called. The effect it returned may still be
  // null, which the caller has to check.
  return true;
}

// Answers 0 when there is no effect or it has no dispatcher, so calls before load or after close
// do nothing.
intptr_t host_plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  if (effect_ == nullptr || effect_->dispatcher == nullptr) return 0;
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string host_plugin::text(int32_t opcode, int32_t index) {
  char buffer[kTextBytes] = {};
  dispatch(opcode, index, 0, buffer);
  // The last byte is forced to zero in case the plug-in filled the whole buffer without a
  // terminator.
  buffer[kTextBytes - 1] = '\0';
  return buffer;
}

void host_plugin::close() {
  if (effect_ == nullptr) return;
  AEffect* effect = effect_;
  // Cleared before effClose is sent, so a second close, or a dispatch made from within this one,
  // finds no effect and returns.
  effect_ = nullptr;
  if (effect->dispatcher != nullptr) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
}

void host_plugin::set_position(int64_t sample) {
  std::lock_guard guard(lock_);
  position_ = sample;
  const double rate = settings_.sample_rate;
  constexpr double kTempo = 120;
  const double ppq = static_cast<double>(sample) / rate * kTempo / 60;
  time_ = VstTimeInfo{};
  time_.samplePos = static_cast<double>(sample);
  time_.sampleRate = rate;
  time_.ppqPos = ppq;
  time_.tempo = kTempo;
  // Rounds down to a whole bar of four quarters. At 44100 Hz, sample 110250 is 2.5 seconds, which
  // at tempo 120 is ppq 5, so the bar starts at 4.
  time_.barStartPos = std::floor(ppq / 4) * 4;
  time_.timeSigNumerator = 4;
  time_.timeSigDenominator = 4;
  time_.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
}

std::vector<callback_record> host_plugin::callbacks() const {
  // Returns a copy made under the lock, so the caller can read it while further callbacks are
  // logged.
  std::lock_guard guard(lock_);
  return callbacks_;
}

size_t host_plugin::callbacks_dropped() const {
  std::lock_guard guard(lock_);
  return callbacks_dropped_;
}

std::vector<midi_record> host_plugin::midi_sent() const {
  std::lock_guard guard(lock_);
  return midi_;
}

size_t host_plugin::midi_dropped() const {
  std::lock_guard guard(lock_);
  return midi_dropped_;
}

size_t host_plugin::midi_short() const {
  std::lock_guard guard(lock_);
  return midi_short_;
}

void host_plugin::record(const callback_record& entry) {
  std::lock_guard guard(lock_);
  if (callbacks_.size() < kCallbackCapacity) callbacks_.push_back(entry);
  else ++callbacks_dropped_;
}

// May run on the audio thread, inside any dispatcher call and on the plug-in's own threads.
intptr_t host_plugin::host_callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt) {
  // An exception must not travel out into the plug-in's code, so any failure here becomes the
  // answer 0.
  try {
    host_plugin* host = g_host.load();
    if (host == nullptr) return 0;
    callback_record entry;
    entry.opcode = opcode;
    entry.index = index;
    entry.value = value;
    entry.opt = opt;
    // Called without lock_ held, since answer and record each take it themselves.
    entry.answer = host->answer(opcode, index, value, ptr, opt, entry);
    host->record(entry);
    return entry.answer;
  } catch (...) {
    return 0;
  }
}

intptr_t host_plugin::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt,
                             callback_record& entry) {
  switch (opcode) {
    case audioMasterVersion: return settings_.host_version;
    case audioMasterGetSampleRate: return settings_.sample_rate;
    case audioMasterGetBlockSize: return settings_.max_block;
    case audioMasterGetTime: {
      std::lock_guard guard(lock_);
      return reinterpret_cast<intptr_t>(&time_);
    }
    case audioMasterProcessEvents: return receive_events(static_cast<const VstEvents*>(ptr));
    case audioMasterCanDo: {
      if (ptr == nullptr) return 0;
      const char* query = static_cast<const char*>(ptr);
      size_t length = 0;
      while (length < sizeof entry.text - 1 && query[length] != '\0') ++length;
      std::memcpy(entry.text, query, length);
      const std::string_view name(query, length);
      return name == "sendVstEvents" || name == "sendVstMidiEvent" || name == "receiveVstEvents" ||
                     name == "receiveVstMidiEvent" || name == "sendVstTimeInfo"
                 ? 1
                 : 0;
    }
    case audioMasterGetVendorString:
    case audioMasterGetProductString: {
      if (ptr == nullptr) return 0;
      const char* text = opcode == audioMasterGetVendorString ? kVendor : kProduct;
      copy_text(static_cast<char*>(ptr), kVstMaxVendorStrLen, text);
      copy_text(entry.text, sizeof entry.text, text);
      return 1;
    }
    case audioMasterGetVendorVersion: return kVendorVersion;
    default:
      // WantMidi, IOChanged, NeedIdle, Automate, Begin/EndEdit, GetCurrentProcessLevel,
      // UpdateDisplay and every call this host does not serve: recorded, answered with nothing.
      return 0;
  }
}

// Returns 1 for any list with events in it, even if all of them were skipped, and 0 for a null or
// empty one.
intptr_t host_plugin::receive_events(const VstEvents* events) {
  if (events == nullptr || events->numEvents <= 0) return 0;
  std::lock_guard guard(lock_);
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = vst_event_slots(events)[i];
    if (event == nullptr || event->type != kVstMidiType) continue;
    // The size after the type and size words (24) or the whole record (32): hosts meet both.
    if (event->byteSize < kMidiEventMinByteSize) {
      ++midi_short_;
      continue;
    }
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    if (midi_.size() >= kMidiCapacity) {
      ++midi_dropped_;
      continue;
    }
    midi_record out;
    // deltaFrames counts from the position last set: with position_ at 1024 and a delta of 10 the
    // event is logged at sample 1034.
    out.sample = position_ + midi->deltaFrames;
    std::memcpy(out.bytes, midi->midiData, 3);
    // All three data bytes as the plug-in filled them, so that a filler byte shows.
    out.size = 3;
    midi_.push_back(out);
  }
  return 1;
}

}  // namespace vsthost
