// "OS Command": each time "Trigger in" rises through the logic threshold, the "Command" text runs
// through the system's command processor with the program folder as the child's working folder.
// Only a text that the patch itself holds for the module runs (the plug's value, or a program
// text of the "Text Entry" feeding it, as read): a host's chunk may change the texts a control
// sends, and a text from there is refused. Render only hands the command to a thread of the
// module's own, made at engine start, which starts it, reaps it and reports a command that could
// not be started. Its container owns it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/ug_base.h"
#include "modules/control/spsc_ring.h"

// The thread that runs one module's commands (and its voice copies'). Render queues commands and
// collects the failure texts; the thread starts each command, waits for none, and reaps them.
class command_runner {
 public:
  static constexpr int32_t kQueueLength = 8;
  static constexpr std::size_t kCommandCapacity = 1024;
  static constexpr std::size_t kFailureCapacity = 256;

  // Engine start: folder is where the commands run.
  explicit command_runner(std::string folder);
  // Engine stop: the thread ends at once; commands still running are reaped later by the process.
  ~command_runner();

  // Render: false, running nothing, when the text is longer than kCommandCapacity or the queue
  // is full.
  bool request(std::string_view command);
  // Render: the next failure text into out; false when there is none.
  bool take_failure(std::array<char, kFailureCapacity>& out, std::size_t& length);
  // Render: commands asked for that have not ended yet.
  bool busy() const { return asked_ != ended_.load(std::memory_order_acquire); }

 private:
  struct request_slot {
    std::array<char, kCommandCapacity> text{};
    std::size_t length = 0;
  };
  struct failure_slot {
    std::array<char, kFailureCapacity> text{};
    std::size_t length = 0;
  };
  struct running_child {
    int pid;
    std::string command;
  };

  void run();
  void start_requested();
  void start(const std::string& command);
  void reap();
  void fail(const std::string& command, const std::string& reason);

  const std::string folder_;
  // Render hands requests to the thread; the thread hands failure texts back.
  spsc_ring<request_slot, kQueueLength> requests_;
  spsc_ring<failure_slot, kQueueLength> failures_;
  uint32_t asked_ = 0;                   // render's own: requests queued
  std::atomic<uint32_t> ended_{0};       // requests started and reaped, or that failed to start
  std::vector<running_child> children_;  // the thread's own
  std::counting_semaphore<> wake_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class ug_system_command : public ug_module<ug_system_command> {
 public:
  enum : int32_t {  // plug numbers
    PN_TRIGGER = 0,
    PN_COMMAND = 1,
  };

  ug_system_command();
  ~ug_system_command() override;
  void list_interface(std::vector<InterfaceObject>& rows) override;
  // Engine start: the command thread (shared with the voice copies) and the commands the patch
  // holds for the module.
  void open() override;
  // Engine stop.
  void close() override;
  std::unique_ptr<ug_base> clone() override;
  // Render: a streaming trigger is scanned; a static one (or a new command text) is read once.
  void on_plug_state_change(uint32_t time, connector* c, int32_t state) override;

  // Render.
  void process_span(int32_t offset, int32_t count);

 private:
  // Render: a trigger sample; a rise through the threshold runs the command.
  void check_trigger(float sample);
  // Render.
  void report_failures();
  // Engine start: the texts the sources of "Command" give as the patch holds them.
  void collect_patch_commands();
  // Render: no allocation.
  bool is_patch_command(std::string_view command) const;

  std::shared_ptr<command_runner> runner_;
  float* trigger_ = nullptr;
  bool trigger_level_ = false;
  int32_t trigger_state_ = ST_STOP;
  std::string command_;
  std::vector<std::string> patch_commands_;  // sorted; read-only once open
};
