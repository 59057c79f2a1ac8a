// The effect loads the patch that lies beside this program when it is created. Under CTest each
// test runs from a folder of its own (tests/support/run_in_own_folder.sh), so no other run sees
// its patch; a program started by hand shares its folder, so each write and the creation that
// reads it still hold one lock beside the program.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/container.h"
#include "platform/os/embedded_patch.h"
#include "platform/os/module_path.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace effect_loader {

inline AEffect* create_with_patch(const std::vector<uint8_t>& bytes, audioMasterCallback host) {
  const std::string path = os::data_file_name_for(os::own_library_path());
  const int lock = ::open((path + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  fixture::write_file(path, bytes);
  AEffect* effect = create_effect(host);
  if (lock >= 0) ::close(lock);  // releases the lock
  return effect;
}

// The first module of the type in the container, or null.
inline CUG* module_of_type(CContainer* container, const std::string& type_name) {
  for (const auto& child : container->GetChildren())
    if (auto* module = dynamic_cast<CUG*>(child.get());
        module && module->GetModuleType() && module->GetModuleType()->GetName() == type_name)
      return module;
  return nullptr;
}

}  // namespace effect_loader
