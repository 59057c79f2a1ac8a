#include "modules/control/ug_system_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/uplug.h"
#include "modules/control/logic_level.h"
#include "modules/control/ug_text_entry.h"
#include "platform/os/child_process.h"
#include "platform/os/module_path.h"

namespace {

// How often the command thread looks for children that have ended while no command comes.
constexpr auto kReapInterval = std::chrono::milliseconds(50);
// The part of a command a failure text quotes.
constexpr std::size_t kQuotedCommand = 120;

}  // namespace

command_runner::command_runner(std::string folder) : folder_(std::move(folder)), thread_([this] { run(); }) {}

command_runner::~command_runner() {
  stop_.store(true, std::memory_order_release);
  wake_.release();
  thread_.join();
}

// Render.
bool command_runner::request(std::string_view command) {
  if (command.size() > kCommandCapacity) return false;
  const bool queued = requests_.Push([command](request_slot& slot) {
    std::copy(command.begin(), command.end(), slot.text.begin());
    slot.length = command.size();
  });
  if (!queued) return false;
  ++asked_;
  wake_.release();
  return true;
}

// Render.
bool command_runner::take_failure(std::array<char, kFailureCapacity>& out, std::size_t& length) {
  const failure_slot* slot = failures_.Front();
  if (!slot) return false;
  out = slot->text;
  length = slot->length;
  failures_.PopFront();
  return true;
}

void command_runner::run() {
  while (!stop_.load(std::memory_order_acquire)) {
    wake_.try_acquire_for(kReapInterval);
    start_requested();
    reap();
  }
  // A command asked for just before the engine stopped still runs.
  start_requested();
  reap();
  for (const running_child& child : children_) os::abandon_child(child.pid);
}

void command_runner::start_requested() {
  while (const request_slot* slot = requests_.Front()) {
    const std::string command(slot->text.data(), slot->length);
    requests_.PopFront();
    start(command);
  }
}

void command_runner::start(const std::string& command) {
  const os::spawn_result started = os::spawn_shell_command(command, folder_);
  if (started.error != 0) {
    fail(command, os::error_text(started.error));
    ended_.fetch_add(1, std::memory_order_release);
    return;
  }
  children_.push_back({started.pid, command});
}

void command_runner::reap() {
  std::erase_if(children_, [this](const running_child& child) {
    const std::optional<int> status = os::poll_child(child.pid);
    if (!status) return false;
    // The command processor's answers for a command it could not find or could not execute.
    if (*status == 127) fail(child.command, "not found");
    if (*status == 126) fail(child.command, "not executable");
    ended_.fetch_add(1, std::memory_order_release);
    return true;
  });
}

void command_runner::fail(const std::string& command, const std::string& reason) {
  const std::string text =
      "The command \"" + command.substr(0, kQuotedCommand) + "\" could not be started: " + reason;
  // A full queue of unread failures drops the newest.
  failures_.Push([&text](failure_slot& slot) {
    slot.length = std::min(text.size(), kFailureCapacity);
    std::copy_n(text.begin(), slot.length, slot.text.begin());
  });
}

ug_system_command::ug_system_command() {
  set_process_routine(&ug_system_command::process_span);
  // A text from a "Text Entry" fits, so taking it on render allocates nothing.
  command_.reserve(control_program_values::kTextCapacity);
}

ug_system_command::~ug_system_command() = default;

void ug_system_command::list_interface(std::vector<InterfaceObject>& rows) {
  rows.push_back(plug_row(PN_TRIGGER, "Trigger in")
                     .in()
                     .audio(&trigger_)
                     .value("0")
                     .flags(IO_POLYPHONIC_INPUT)
                     .help("Whenever this input exceeds 3.33 Volts, the DOS command is executed."));
  rows.push_back(plug_row(PN_COMMAND, "Command").in().text(&command_).help("The DOS command to execute."));
}

void ug_system_command::open() {
  if (!runner_) runner_ = std::make_shared<command_runner>(os::folder_of(os::own_library_path()));
  collect_patch_commands();
  set_process_routine(&ug_system_command::process_span);
  feed_unwired_audio_inputs();
  ug_base::open();
}

// The plug's own value comes from the parameter plug that feeds an unwired input; a "Text Entry"
// gives its texts as read. Any other source gives nothing the module will run.
void ug_system_command::collect_patch_commands() {
  patch_commands_.clear();
  for (const connector* c : get_plug(PN_COMMAND)->connections) {
    const UPlug* source = c->from;
    if (const auto* entry = dynamic_cast<const ug_text_entry*>(source->module))
      patch_commands_.insert(patch_commands_.end(), entry->patch_texts().begin(), entry->patch_texts().end());
    else if (dynamic_cast<const UParameter*>(source) && source->datatype == DT_TEXT && source->variable)
      patch_commands_.push_back(*static_cast<const std::string*>(source->variable));
  }
  std::sort(patch_commands_.begin(), patch_commands_.end());
  patch_commands_.erase(std::unique(patch_commands_.begin(), patch_commands_.end()), patch_commands_.end());
  for (const std::string& command : patch_commands_) command_.reserve(command.size());
}

// Render.
bool ug_system_command::is_patch_command(std::string_view command) const {
  return std::binary_search(patch_commands_.begin(), patch_commands_.end(), command, std::less<>());
}

void ug_system_command::close() {
  ug_base::close();
  runner_.reset();
}

std::unique_ptr<ug_base> ug_system_command::clone() {
  if (!runner_) runner_ = std::make_shared<command_runner>(os::folder_of(os::own_library_path()));
  std::unique_ptr<ug_base> copy = ug_base::clone();
  static_cast<ug_system_command*>(copy.get())->runner_ = runner_;
  return copy;
}

// Render.
void ug_system_command::on_plug_state_change(uint32_t time, connector* c, int32_t state) {
  wake();
  // Only the trigger's own state decides whether it is scanned: a new command text while the
  // trigger streams must not let the module sleep.
  if (c->to == get_plug(PN_TRIGGER)) trigger_state_ = state;
  if (trigger_state_ == ST_RUN) {
    set_process_routine(&ug_system_command::process_span);
    reset_sleep_countdown();
    return;
  }
  check_trigger(get_plug(PN_TRIGGER)->GetSample());
}

// Render.
void ug_system_command::check_trigger(float sample) {
  if (!logic_level_with_hysteresis(sample, trigger_level_)) return;
  if (trigger_level_ && runner_) {
    if (!is_patch_command(command_)) {
      char text[command_runner::kFailureCapacity];
      const int n =
          std::snprintf(text, sizeof text, "The command \"%.*s\" was not run: the patch does not hold it",
                        static_cast<int>(std::min(command_.size(), kQuotedCommand)), command_.data());
      if (n > 0) report_error(std::string_view(text, std::min<std::size_t>(n, sizeof text - 1)));
    } else if (!runner_->request(command_)) {
      report_error(command_.size() > command_runner::kCommandCapacity
                       ? "The command is too long to run"
                       : "The command was not run: too many commands are starting");
    }
  }
  set_process_routine(&ug_system_command::process_span);
  reset_sleep_countdown();
}

// Render.
void ug_system_command::report_failures() {
  if (!runner_) return;
  std::array<char, command_runner::kFailureCapacity> text;
  std::size_t length = 0;
  while (runner_->take_failure(text, length)) report_error(std::string_view(text.data(), length));
}

// Render.
void ug_system_command::process_span(int32_t offset, int32_t count) {
  const float* const trigger = trigger_;
  for (int32_t i = offset; i < offset + count; ++i) {
    const float v = trigger[i];
    if (logic_level_changes(v, trigger_level_)) check_trigger(v);
  }
  report_failures();
  if (trigger_state_ >= ST_RUN) return;
  samples_before_sleep -= count;
  // A command still running may yet report that it could not be started.
  if (samples_before_sleep <= 0 && !(runner_ && runner_->busy()))
    set_process_routine(&ug_system_command::process_sleep);
}
