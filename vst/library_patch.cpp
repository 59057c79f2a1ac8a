/*
 * Keeps the patch bytes of the library asked for last and hands them out again while the name and
 * both file states match; otherwise it reads under the lock and replaces them. The shorter get()
 * supplies the current time.
 */
#include "vst/library_patch.h"

#include <algorithm>
#include <chrono>

#include "platform/os/embedded_patch.h"
#include "platform/os/regular_file.h"

std::shared_ptr<const std::vector<uint8_t>> library_patch::get(const std::string& library, int64_t now_ns) {
  const std::string data_file = os::data_file_name_for(library);
  // Taken before the read: a change during it shows at the next open.
  const os::file_state library_state = os::file_state_of(library);
  const os::file_state data_state = os::file_state_of(data_file);
  std::lock_guard guard(lock_);
  // A read that found nothing leaves bytes_ null, so the next call tries again.
  if (settled_ && bytes_ && library == library_ && library_state == library_state_ && data_state == data_state_)
    return bytes_;
  std::optional<std::vector<uint8_t>> read = os::find_embedded_patch(library);
  if (!read) read = os::read_file_bytes(data_file);
  library_ = library;
  library_state_ = library_state;
  data_state_ = data_state;
  const int64_t last_change = std::max(library_state.changed_ns, data_state.changed_ns);
  // With a change 1.5 seconds before now_ns this is false, and the next call reads again.
  settled_ = now_ns - last_change > kSettleNs;
  // Callers holding the earlier vector keep it alive through their own pointers.
  bytes_ = read ? std::make_shared<const std::vector<uint8_t>>(std::move(*read)) : nullptr;
  return bytes_;
}

std::shared_ptr<const std::vector<uint8_t>> library_patch::get(const std::string& library) {
  // The time of day, the clock the file system stamps its changes with.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return get(library, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

library_patch& library_patch::shared() {
  static library_patch cache;
  return cache;
}
