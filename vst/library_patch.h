// The patch that the plug-in library carries (its embedded section, or the data file beside it),
// read once per process and shared by every instance opened from that library.
//
// An instance opens on the bytes read before when neither file changed since: both still have the
// device, inode, size, modification time and status-change time they had when the bytes were
// read. Bytes read within two seconds of a file's last status change are not trusted again (file
// system times can be that coarse, and a write in the same tick would go unseen): the next open
// reads them again, until the files have been left alone that long. So a data file that changes
// while the host runs is what the next instance opened plays; the instances already open keep the
// patch they loaded, and nothing is ever written back.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/regular_file.h"

class library_patch {
 public:
  // The library's patch bytes, or null when neither file holds one. Safe to call from several
  // threads at once: they wait for one read. now_ns is the time of day (CLOCK_REALTIME).
  std::shared_ptr<const std::vector<uint8_t>> get(const std::string& library, int64_t now_ns);
  std::shared_ptr<const std::vector<uint8_t>> get(const std::string& library);

  // The one cache of the process.
  static library_patch& shared();

  // How long after a file's last change its bytes are read again at each open.
  static constexpr int64_t kSettleNs = 2'000'000'000;

 private:
  std::mutex lock_;
  std::string library_;
  os::file_state library_state_, data_state_;
  bool settled_ = false;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};
