// A hosted library that a new build replaces: first a copy of an effect of two outputs, found on
// the plug-in path as "Changing.dll", then a synth of one output, written as a linker writes it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fixture {

class changing_library {
 public:
  static constexpr int32_t kSynthId = 0x444b7273;
  static constexpr const char* kEffect = "/usr/lib/vst/PingPongPan-vst.so";
  static constexpr const char* kSynth = "/usr/lib/vst/Kars-vst.so";

  // False, with nothing made, when the two libraries are not installed.
  bool install(const std::string& name) {
    if (!std::filesystem::exists(kEffect) || !std::filesystem::exists(kSynth)) return false;
    // A folder of this process's own: CTest runs tests side by side, and one's copy of the
    // library would otherwise change the file another has just loaded.
    folder = std::filesystem::temp_directory_path().string() + "/" + name + "-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    library = folder + "Changing.so";
    std::filesystem::remove(library);
    std::filesystem::copy_file(kEffect, library);
    setenv("VST_PATH", folder.c_str(), 1);
    return true;
  }
  void rebuild() const {
    std::filesystem::remove(library);
    std::filesystem::copy_file(kSynth, library);
    std::filesystem::last_write_time(library,
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  }
  ~changing_library() {
    if (folder.empty()) return;
    unsetenv("VST_PATH");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string folder;
  std::string library;
};

}  // namespace fixture
