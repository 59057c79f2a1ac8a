// Helpers for end-to-end tests that drive the built test host: run it in a temporary folder,
// read back what it printed and the WAV file it wrote, and put a fixture patch into a copy of
// the plug-in. The WAV reader here is independent of the host's own, so that a fault in one is
// not hidden by the same fault in the other.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/patch_writer.h"

extern char** environ;

namespace host_runner {

// A fresh folder under the system's temporary folder, removed with everything in it.
class temp_folder {
 public:
  temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rv-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~temp_folder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Whether a program of that name is on the path.
inline bool have_tool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// CI sets CI=true, and its test command installs the tools that tests check files with: there a
// missing tool fails the test instead of skipping what it checks.
inline bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Skips the test when the tool is missing, fails it instead in CI.
#define REQUIRE_TOOL(name)                                                                           \
  do {                                                                                               \
    if (!host_runner::have_tool(name)) {                                                             \
      if (host_runner::in_ci()) FAIL() << name << " is not installed: the test command installs it"; \
      GTEST_SKIP() << name << " is not installed";                                                   \
    }                                                                                                \
  } while (false)

inline std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// One line of vsthost --midi-out: the sample and the message bytes, status | data1 << 8 | data2 << 16.
struct midi_line {
  int64_t sample = 0;
  uint32_t bytes = 0;
  bool operator==(const midi_line&) const = default;
};
inline void PrintTo(const midi_line& m, std::ostream* out) {
  *out << m.sample << ":" << std::hex << m.bytes << std::dec;
}

inline std::vector<midi_line> read_midi_out(const std::string& path) {
  std::vector<midi_line> lines;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    midi_line m;
    words >> m.sample;
    std::string hex;
    for (int shift = 0; words >> hex; shift += 8)
      m.bytes |= static_cast<uint32_t>(std::stoul(hex, nullptr, 16)) << shift;
    lines.push_back(m);
  }
  return lines;
}

struct run_result {
  int status = -1;  // the exit status; -1 when the program did not exit (a signal) or not start
  int signal = 0;
  bool timed_out = false;  // killed after the time given to run
  std::string out;
  std::string err;
};

// Runs program with args; its standard output and error go to files in folder and are returned.
// With a timeout, a program still running after that many seconds is killed, so that a test of a
// hang fails instead of hanging.
inline run_result run(const std::string& program, const std::vector<std::string>& args, const temp_folder& folder,
                      int timeout_seconds = 0) {
  static std::atomic<int> serial{0};
  const std::string tag = std::to_string(++serial);
  const std::string out_path = folder.file("stdout-" + tag + ".txt");
  const std::string err_path = folder.file("stderr-" + tag + ".txt");

  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The program's home is the test's folder: hosted plug-ins such as amsynth read and write their
  // banks and settings under $HOME, and what a user or another program left there must not
  // change what a test hears.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "HOME=", 5) != 0) environment.emplace_back(*entry);
  environment.push_back("HOME=" + folder.path().string());
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  run_result result;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.err = "cannot start " + program + ": " + std::strerror(spawned);
    return result;
  }
  int wait_status = 0;
  for (int waited_ms = 0; timeout_seconds > 0; waited_ms += 10) {
    if (waitpid(pid, &wait_status, WNOHANG) == pid) break;
    if (waited_ms >= timeout_seconds * 1000) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    usleep(10000);
  }
  if (timeout_seconds <= 0 || result.timed_out)
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

#ifdef RV_PLUGIN_PATH
// The plug-in under another name in a folder of its own, as a user would install it.
inline std::string install_plugin(const temp_folder& folder, const std::string& name) {
  const std::string target = folder.file(name);
  std::filesystem::copy_file(RV_PLUGIN_PATH, target);
  return target;
}
#endif

#ifdef RV_PLUGIN_PATH
// The plug-in installed as folder/name with the patch as its data file beside it.
inline std::string install_patch(const temp_folder& folder, const std::string& name,
                                 const fixture::PatchWriter& patch) {
  const std::string plugin = install_plugin(folder, name);
  patch.write_data_file_for(plugin);
  return plugin;
}
#endif

#if defined(RV_PLUGIN_PATH) && defined(RV_EMBEDDER_PATH)
// The plug-in with the patch file's bytes embedded in it by the embedder, as folder/name. A failed
// embedding is a fatal failure: call under ASSERT_NO_FATAL_FAILURE.
inline void embed_patch(const temp_folder& folder, const std::vector<uint8_t>& patch, const std::string& name) {
  fixture::write_file(folder.file("patch.rv"), patch);
  const run_result embed =
      run(RV_EMBEDDER_PATH, {RV_PLUGIN_PATH, folder.file("patch.rv"), folder.file(name)}, folder);
  ASSERT_EQ(embed.status, 0) << embed.err;
}
#endif

#ifdef RV_VSTHOST_PATH
inline run_result run_host(const std::vector<std::string>& args, const temp_folder& folder,
                           int timeout_seconds = 0) {
  return run(RV_VSTHOST_PATH, args, folder, timeout_seconds);
}
#endif

// One parameter's line of a report the host printed (--print, --print-end, --print-stopped).
struct parameter_line {
  int index = -1;
  std::string name, display, label;
  std::string printed;  // the value as printed, six decimals
  double value = 0;
};

// Every parameter line in the host's output, report after report.
inline std::vector<parameter_line> parameter_lines(const std::string& out) {
  static const std::regex form(R"re(\s*(\d+) "([^"]*)" = "([^"]*)" "([^"]*)" value (\S+))re");
  std::vector<parameter_line> found;
  std::istringstream lines(out);
  std::smatch m;
  for (std::string line; std::getline(lines, line);)
    if (std::regex_match(line, m, form))
      found.push_back({std::stoi(m[1]), m[2], m[3], m[4], m[5], std::strtod(m[5].str().c_str(), nullptr)});
  return found;
}

// A bank chunk as a host stores it, holding only one control: one program per value, each
// value its text.
inline std::vector<uint8_t> bank_chunk(int32_t control_id, const std::vector<std::string>& values) {
  CMemFile file;
  {
    CArchive ar(file, CArchive::store);
    ar.WriteInt32(852154);
    ar.WriteInt32(1);
    ar.WriteInt32(control_id);
    ar.WriteInt32(static_cast<int32_t>(values.size()));
    for (size_t p = 0; p < values.size(); ++p) ar.WriteString("Program " + std::to_string(p));
    for (const std::string& value : values) ar.WriteString(value);
  }
  return file.TakeData();
}

// A 32-bit float WAV file as the host writes it, one vector per channel.
struct float_wav {
  uint16_t format = 0;
  uint16_t bits = 0;
  uint32_t sample_rate = 0;
  bool has_fact = false;
  uint32_t fact_frames = 0;
  std::vector<std::vector<float>> channels;

  size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

// Reads format tag 3, 32 bits only; false with a reason for anything else or any bad size.
inline bool read_float_wav(const std::string& path, float_wav& wav, std::string& why) {
  const std::string bytes = read_file(path);
  auto u16 = [&](size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    why = "not a RIFF WAVE file";
    return false;
  }
  if (u32(4) != bytes.size() - 8) {
    why = "RIFF size " + std::to_string(u32(4)) + " for a file of " + std::to_string(bytes.size());
    return false;
  }
  uint16_t channel_count = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4);
    if (size > bytes.size() - at - 8) {
      why = id + " chunk runs past the end";
      return false;
    }
    if (id == "fmt " && size >= 16) {
      wav.format = u16(at + 8);
      channel_count = u16(at + 10);
      wav.sample_rate = u32(at + 12);
      wav.bits = u16(at + 22);
    } else if (id == "fact" && size >= 4) {
      wav.has_fact = true;
      wav.fact_frames = u32(at + 8);
    } else if (id == "data") {
      if (wav.format != 3 || wav.bits != 32 || channel_count == 0) {
        why = "not a 32-bit float format before the data";
        return false;
      }
      const size_t frames = size / (4u * channel_count);
      wav.channels.assign(channel_count, std::vector<float>(frames));
      for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channel_count; ++c) {
          const uint32_t raw = u32(at + 8 + (f * channel_count + c) * 4);
          std::memcpy(&wav.channels[c][f], &raw, 4);
        }
      return true;
    }
    at += 8 + size + (size & 1);
  }
  why = "no data chunk";
  return false;
}

// What a run of the host gave, and the WAV file it wrote, read back.
struct played {
  run_result run;
  float_wav wav;
};

#ifdef RV_VSTHOST_PATH
// Runs the host on the plug-in with args, writing folder/wav_name, and reads the file back. A run
// that fails or a file that cannot be read is a fatal failure: call under ASSERT_NO_FATAL_FAILURE.
inline void play_to_wav(const std::string& plugin, std::vector<std::string> args, const temp_folder& folder,
                        played& out, const std::string& wav_name = "out.wav") {
  const std::string wav = folder.file(wav_name);
  args.insert(args.begin(), {"--plugin", plugin, "--wav", wav});
  out.run = run_host(args, folder);
  ASSERT_EQ(out.run.status, 0) << out.run.out << out.run.err;
  std::string why;
  ASSERT_TRUE(read_float_wav(wav, out.wav, why)) << why;
}
#endif

// Writes channels (equal lengths) as a 32-bit float WAV file.
inline void write_float_wav(const std::string& path, const std::vector<std::vector<float>>& channels,
                            uint32_t sample_rate = 44100) {
  const uint32_t count = static_cast<uint32_t>(channels.size());
  const uint32_t frames = count ? static_cast<uint32_t>(channels[0].size()) : 0;
  const uint32_t data = frames * count * 4;
  std::string bytes;
  auto u16 = [&](uint32_t v) {
    bytes += static_cast<char>(v & 0xFF);
    bytes += static_cast<char>(v >> 8 & 0xFF);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  bytes += "RIFF";
  u32(36 + data);
  bytes += "WAVEfmt ";
  u32(16);
  u16(3);
  u16(count);
  u32(sample_rate);
  u32(sample_rate * count * 4);
  u16(count * 4);
  u16(32);
  bytes += "data";
  u32(data);
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < count; ++c) {
      uint32_t raw = 0;
      std::memcpy(&raw, &channels[c][f], 4);
      u32(raw);
    }
  std::ofstream(path, std::ios::binary) << bytes;
}

// The largest magnitude of the samples in [from, to): all of them by default.
inline float peak(const std::vector<float>& samples, size_t from = 0, size_t to = SIZE_MAX) {
  float p = 0;
  for (size_t i = from; i < to && i < samples.size(); ++i) p = std::max(p, std::fabs(samples[i]));
  return p;
}

}  // namespace host_runner
