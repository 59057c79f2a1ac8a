#include "vst/library_patch.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "platform/os/embedded_patch.h"

library_patch::file_state library_patch::file_state::of(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return {};
  const auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  return {true,
          static_cast<uint64_t>(s.st_dev),
          static_cast<uint64_t>(s.st_ino),
          static_cast<uint64_t>(s.st_size),
          ns(s.st_mtim),
          ns(s.st_ctim)};
}

std::shared_ptr<const std::vector<uint8_t>> library_patch::get(const std::string& library, int64_t now_ns) {
  const std::string data_file = os::data_file_name_for(library);
  // Taken before the read: a change during it shows at the next open.
  const file_state library_state = file_state::of(library);
  const file_state data_state = file_state::of(data_file);
  std::lock_guard guard(lock_);
  if (settled_ && bytes_ && library == library_ && library_state == library_state_ && data_state == data_state_)
    return bytes_;
  std::optional<std::vector<uint8_t>> read = os::find_embedded_patch(library);
  if (!read) read = os::read_file_bytes(data_file);
  library_ = library;
  library_state_ = library_state;
  data_state_ = data_state;
  const int64_t last_change = std::max(library_state.changed_ns, data_state.changed_ns);
  settled_ = now_ns - last_change > kSettleNs;
  bytes_ = read ? std::make_shared<const std::vector<uint8_t>>(std::move(*read)) : nullptr;
  return bytes_;
}

std::shared_ptr<const std::vector<uint8_t>> library_patch::get(const std::string& library) {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return get(library, 0);  // never settled
  return get(library, static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
}

library_patch& library_patch::shared() {
  static library_patch cache;
  return cache;
}
