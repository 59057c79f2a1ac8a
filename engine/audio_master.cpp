#include "engine/audio_master.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "engine/engine_owner.h"
#include "engine/io_manager.h"
#include "engine/midi_queue.h"
#include "engine/sample_block.h"
#include "engine/ug_base.h"
#include "engine/ug_container.h"
#include "engine/utilities.h"
#include "platform/os/clock.h"
#include "platform/os/module_path.h"

RvAudioMaster::RvAudioMaster(EngineOwner* app) : EventProcessor(nullptr), app_(app) { SetMaster(this); }

RvAudioMaster::~RvAudioMaster() {
  running_.store(false);
  // The pool is a member and goes before the base class: free the master's own events first.
  ClearEvents();
}

int32_t RvAudioMaster::GetBlockSize() const { return kEngineBlockSize; }

float RvAudioMaster::GetSampleRate() const { return app_ ? app_->GetSampleRate() : own_sample_rate_; }

LookupTableRegistry& RvAudioMaster::GetLookupTables() {
  if (app_) return app_->GetLookupTables();
  if (!own_tables_) own_tables_ = std::make_unique<LookupTableRegistry>();
  return *own_tables_;
}

namespace {

// Render: the first lines of a module's object, where process_block and the routines find their
// clock, events, routine and most of their own state.
inline void prefetch_module(const ug_base* m) {
  const char* const at = reinterpret_cast<const char*>(m);
  for (int32_t line = 0; line < 4; ++line) __builtin_prefetch(at + 64 * line);
}

// A name that a patch gives for writing is outside input: it must not leave the type's folder.
bool climbs_out(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;  // a drive path
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("/\\", start);
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// A link inside the folder may lead anywhere: the folders on the way, and the file when it exists,
// are resolved. A link in the file's own place that leads nowhere yet is refused when it is opened.
bool stays_inside(const std::string& path, const std::string& folder) {
  const std::string root = os::resolved_path(folder);
  // Without the folder nothing inside it exists, and the open fails.
  if (root.empty()) return true;
  for (const std::string& place : {os::folder_of(path), path}) {
    const std::string resolved = os::resolved_path(place);
    if (resolved.empty()) continue;
    if (resolved.compare(0, root.size(), root) != 0) return false;
    // "/a/bc" is not inside "/a/b"; "/" holds everything.
    if (resolved.size() != root.size() && root.back() != '/' && resolved[root.size()] != '/') return false;
  }
  return true;
}

// A writer of the type begins its file with the type's header, or with a placeholder of zeros
// that the header replaces at its close: a file that begins otherwise is none it wrote.
bool could_have_written(const std::string& path, const std::string& file_type) {
  CDiskFile existing;
  // Missing, it is made; a link or no plain file is refused by the open for writing.
  if (!existing.Open(path, CDiskFile::OpenMode::read, CDiskFile::FinalLink::refuse)) return true;
  std::array<char, 12> head{};
  const size_t length = existing.Read(head.data(), head.size());
  if (length == 0) return true;
  if (length == head.size() && std::all_of(head.begin(), head.end(), [](char c) { return c == 0; })) return true;
  const std::string_view start(head.data(), length);
  if (file_type == "wav")
    return length == head.size() && start.substr(0, 4) == "RIFF" && start.substr(8, 4) == "WAVE";
  if (file_type == "mid") return start.substr(0, 4) == "MThd";
  return false;
}

// Engine start: the records a patch may hold queued at once. Each wired input holds its first
// state change before the first sample and one at a time after; a change passed on while another
// waits, and a module's own timed callback, take a second. A MIDI input queues what its sender
// buffers for a piece. The floor serves what no wire accounts for.
std::size_t records_for_patch(ug_base* root) {
  constexpr std::size_t kPerWiredInput = 2;
  constexpr std::size_t kPerMidiInput = midi_output::kDefaultCapacity;
  std::vector<ug_base*> modules;
  if (auto* container = dynamic_cast<ug_container*>(root)) container->gather_modules(modules);
  if (root) modules.push_back(root);
  std::size_t records = EventPool::kFloor;
  for (const ug_base* m : modules) {
    for (int32_t p = 0; p < m->plug_count(); ++p) {
      const UPlug* plug = m->get_plug(p);
      if (plug->IsOutput() || !plug->IsConnected()) continue;
      records += plug->datatype == DT_MIDI ? kPerMidiInput : kPerWiredInput * plug->connections.size();
    }
  }
  return records;
}

}  // namespace

bool RvAudioMaster::LoadModuleFile(CDiskFile& file, const std::string& name, const std::string& file_type,
                                   CDiskFile::OpenMode mode) {
  if (!app_) return false;
  const std::string path = app_->CompleteFileName(name, file_type);
  if (mode == CDiskFile::OpenMode::write) {
    const std::string folder = app_->FileTypeFolder(file_type);
    if (climbs_out(name) || folder.empty() || path.compare(0, folder.size(), folder) != 0 ||
        !stays_inside(path, folder)) {
      ReportMessage("Will not write \"" + name + "\": a module writes its files only inside " + folder);
      return false;
    }
    // A patch (or a host project's chunk) names the file: it must not replace a patch, a library
    // or any other file of the folder.
    if (get_extension(path) != file_type) {
      ReportMessage("Will not write \"" + name + "\": a module writes only ." + file_type + " files");
      return false;
    }
    if (!could_have_written(path, file_type)) {
      ReportMessage("Will not write \"" + name + "\": " + path + " is no ." + file_type +
                    " file a module wrote, and is kept");
      return false;
    }
    return file.Open(path, mode, CDiskFile::FinalLink::refuse);
  }
  return !path.empty() && file.Open(path, mode);
}

std::string RvAudioMaster::ModuleFilePath(const std::string& name, const std::string& file_type) {
  return app_ ? app_->CompleteFileName(name, file_type) : name;
}

std::unique_ptr<CFile> RvAudioMaster::OpenModuleFile(const std::string& name, const std::string& file_type) {
  return app_ ? app_->OpenModuleFile(name, file_type) : nullptr;
}

UIoManager* RvAudioMaster::GetIoManager() const { return app_ ? app_->GetIoManager() : nullptr; }

int RvAudioMaster::Open(ug_base* root) {
  master_clock_.sample_clock = master_clock_.block_start = piece_end_ = span_start_ = 0;
  current_ = nullptr;
  run_head_ = nullptr;
  last_inserted_ = nullptr;
  work_pending_.store(false);
  ring_not_empty_.store(false);
  restart_requested_.store(false);
  stop_requested_.store(false);
  finished_.store(false);
  span_began_.store(false);
  direct_calls_closed_ = false;
  SetMaster(this);
  SetClock(0);
  running_.store(true);
  pool_.Reserve(records_for_patch(root));
  {
    // Every wired input queues its first state change now, before any module renders: should the
    // patch's count fall short, the pool grows rather than leave a module that never starts.
    struct growing {
      EventPool& pool;
      explicit growing(EventPool& p) : pool(p) { pool.AllowGrowth(true); }
      ~growing() { pool.AllowGrowth(false); }
    } grow_while_opening(pool_);
    if (root) {
      root->SetMaster(this);
      root->open();
    }
    if (UIoManager* io = GetIoManager()) {
      io->SetMaster(this);
      io->Start();
    }
  }
  return 0;
}

int RvAudioMaster::Run(ug_base* root) {
  Open(root);
  if (UIoManager* io = GetIoManager()) io->Stop();
  if (root) root->close();
  running_.store(false);
  finished_.store(true);
  // The GUI thread shows any queued messages and tears the stopped engine down.
  if (app_) RequestGuiUpdate(app_);
  return 0;
}

// Render.
bool RvAudioMaster::BeginSpan() {
  if (!direct_calls_closed_) {
    span_began_.store(true);
    if (gui_direct_call_.load()) return false;
    direct_calls_closed_ = true;
  }
  return true;
}

// Render: one host call, cut into pieces that never cross a block boundary.
bool RvAudioMaster::Process(int32_t count) {
  if (!BeginSpan()) return false;
  if (count < 0) count = 0;

  span_start_ = master_clock_.sample_clock;
  const int32_t block = kEngineBlockSize;
  uint32_t next_boundary = master_clock_.block_start + block;
  do {
    int32_t piece = static_cast<int32_t>(next_boundary - master_clock_.sample_clock);
    if (piece == 0) {
      master_clock_.block_start = next_boundary;
      next_boundary += block;
      piece = block;
    }
    if (count < piece) piece = count;
    piece_end_ = master_clock_.sample_clock + static_cast<uint32_t>(piece);

    // The successor is read after the call: a module may leave the list during its own call, and
    // one woken behind it joins this piece.
    for (ug_base* m = run_head_; m;) {
      current_ = m;
      // The next module's object is asked for now, so that its first reads need not wait for
      // memory: with many voices the run list no longer fits the nearest cache.
      if (const ug_base* next = m->run_next) prefetch_module(next);
      m->process_block(piece);
      m = m->run_next;
    }
    current_ = nullptr;
    master_clock_.sample_clock += static_cast<uint32_t>(piece);
    count -= piece;
  } while (count > 0);

  if (work_pending_.load()) Drain();
  return true;
}

// Render.
void RvAudioMaster::Drain() {
  work_pending_.store(false);

  if (deferred_count_ > 0) {
    const int32_t waiting = deferred_count_;
    deferred_count_ = 0;
    for (int32_t i = 0; i < waiting; ++i) PushOrDefer(deferred_[i]);
  }

  if (ring_not_empty_.exchange(false)) {
    UIoManager* io = GetIoManager();
    const bool live = io && io->RunsLive();
    const uint32_t rate = static_cast<uint32_t>(GetSampleRate());
    int32_t read = read_index_.load(std::memory_order_relaxed);
    while (read != write_index_.load(std::memory_order_acquire)) {
      read = (read + 1) % kRingSlots;
      const ring_slot slot = ring_[read];
      read_index_.store(read, std::memory_order_release);
      uint32_t time = master_clock_.sample_clock;
      if (live) {
        // Wraps with the sample clock, as the millisecond stamps wrap.
        const uint32_t at = static_cast<uint32_t>(os::ms_to_samples(slot.stamp_ms - io->GetStartMs(), rate));
        if (!sample_time_before(at, master_clock_.sample_clock)) time = at;
      }
      slot.module->add_event(NewEvent(time, UET_UI_NOTIFY, slot.code, slot.value, nullptr), true);
    }
  }

  if (parameters_changed_.exchange(false) && app_) app_->ApplyParameterChanges();
}

// GUI.
void RvAudioMaster::Post(ug_base* module, int32_t code, int32_t value) {
  // Before the first span nothing else touches the module: deliver at once.
  if (!span_began_.load()) {
    gui_direct_call_.store(true);
    if (!span_began_.load()) {
      module->OnUiNotify(code, value);
      gui_direct_call_.store(false);
      return;
    }
    gui_direct_call_.store(false);
  }
  if (restart_requested_.load()) return;

  const uint32_t stamp = os::milliseconds();
  const int32_t slot = (write_index_.load(std::memory_order_relaxed) + 1) % kRingSlots;
  // The GUI waits on its own side for the audio thread to read a slot, never the reverse.
  for (int32_t waits = 0; slot == read_index_.load(std::memory_order_acquire); ++waits) {
    if (waits == kPostWaits) return;
    os::sleep_ms(1);
  }
  ring_[slot] = {module, code, value, stamp};
  write_index_.store(slot, std::memory_order_release);
  ring_not_empty_.store(true);
  work_pending_.store(true);
}

// Render.
void RvAudioMaster::RequestRestart() {
  if (UIoManager* io = GetIoManager()) {
    LiveAudioOutput* out = io->GetLiveAudioOutput();
    if (out && out->GetOutputGain() != 0.0f) {
      // The output asks again once its fade has reached silence.
      out->FadeOut(2.0f);
      return;
    }
  }
  restart_requested_.store(true);
  work_pending_.store(true);
}

// Render.
const VstTimeInfo* RvAudioMaster::GetTimeInfo(int32_t flags) {
  const VstTimeInfo* host = app_ ? app_->GetHostTimeInfo(flags | kVstPpqPosValid | kVstBarsValid) : nullptr;
  if (!host) return nullptr;
  time_info_ = *host;
  // Negative while the current block began before the host's buffer.
  const int32_t offset = static_cast<int32_t>(master_clock_.block_start - span_start_);
  time_info_.samplePos += offset;
  const double rate = GetSampleRate();
  // A tempo of 0 (or no rate yet) gives no clock: the host's ppq position is left as it is.
  if ((flags & kVstPpqPosValid) && time_info_.tempo > 0.0 && rate > 0.0) {
    const double per_sample = time_info_.tempo * 24.0 / (rate * 60.0);
    const double clocks = time_info_.ppqPos * 24.0 + offset * per_sample;
    time_info_.ppqPos = clocks / 24.0;
    if (flags & kVstBarsValid) time_info_.barStartPos = std::floor(time_info_.ppqPos);
    time_info_.samplesToNextClock = static_cast<int32_t>((std::floor(clocks) - clocks) / per_sample);
    time_info_.flags |= kVstPpqPosValid;
  }
  return &time_info_;
}

// Render.
void RvAudioMaster::ReportMessage(std::string_view text) {
  if (!app_) return;
  app_->QueueMessage(text);
  RequestGuiUpdate(app_);
}

// Render.
void RvAudioMaster::RequestGuiUpdate(Refreshable* item) {
  if (!app_ || !item->MarkUpdatePending()) return;
  PushOrDefer(item);
}

// Render: never waits for the GUI thread; a busy list is tried again after the next span.
void RvAudioMaster::PushOrDefer(Refreshable* item) {
  if (app_->GetGuiUpdates().TryPush(item)) return;
  if (deferred_count_ < kDeferredUpdates) {
    deferred_[deferred_count_++] = item;
    work_pending_.store(true);
  } else {
    // Dropped: clearing the flag lets the next request queue it again.
    item->SetUpdatePending(false);
  }
}

// Render.
void RvAudioMaster::HandleEvent(ug_event* e) {
  if (e->type != UET_IO_FUNC) return;
  auto* callback = static_cast<event_callback*>(e->payload);
  if (callback) {
    callback->object->SetClock(master_clock_.sample_clock);
    callback->Call();
  }
  e->payload = nullptr;
}

// Render: equal sort orders keep their insertion order.
void RvAudioMaster::InsertModule(ug_base* m) {
  ug_base* before = nullptr;
  ug_base* at = run_head_;
  bool passed_current = false;
  // The list falls in order: when the last insert is the last module of m's order or higher,
  // m goes after it, and the walk (a pass over every module of equal order) is saved.
  ug_base* hint = last_inserted_;
  if (!current_ && hint && hint->sort_order >= m->sort_order &&
      (!hint->run_next || hint->run_next->sort_order < m->sort_order)) {
    before = hint;
    at = hint->run_next;
  }
  while (at && at->sort_order >= m->sort_order) {
    passed_current = passed_current || at == current_;
    before = at;
    at = at->run_next;
  }
  m->run_prev = before;
  m->run_next = at;
  if (at) at->run_prev = m;
  if (before) before->run_next = m;
  else run_head_ = m;
  last_inserted_ = m;
  // In front of the module being rendered it misses this piece and starts at its end.
  m->SetClock(current_ && !passed_current ? piece_end_ : master_clock_.sample_clock);
}

// Render: the module keeps its next pointer, so a walk that is on it can go on.
void RvAudioMaster::RemoveModule(ug_base* m) {
  if (m == last_inserted_) last_inserted_ = nullptr;
  if (m != run_head_ && !m->run_prev) return;
  if (m->run_prev) m->run_prev->run_next = m->run_next;
  else run_head_ = m->run_next;
  if (m->run_next) m->run_next->run_prev = m->run_prev;
  m->run_prev = nullptr;
}

// Render.
void RvAudioMaster::ActivateModule(ug_base* m) {
  if (!m->sleeping) InsertModule(m);
}

// Render.
void RvAudioMaster::WakeModule(ug_base* m) {
  if (m->sleeping) InsertModule(m);
}
