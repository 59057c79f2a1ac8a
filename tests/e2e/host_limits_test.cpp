// The built plug-in in hosts that limit it: a sandbox whose system call filter refuses a call, an
// address space too small for the patch, a sample rate no engine runs at, and a session holding
// many differently named copies of the plug-in in one process. Each either plays or refuses with
// a message; none takes the host down, hangs it or goes silent without a word.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"
#include "tests/support/sanitizers.h"

namespace host_limits_test {

namespace {

using host_runner::peak;
using ::testing::HasSubstr;

constexpr int kCannotConfine = 125;  // rvconfine's status when it cannot set up the confinement

// A sounding oscillator through two delays: the delays' lines are the patch's large buffers,
// made when the engine starts.
void write_echo_patch(const std::string& plugin) {
  fixture::PatchWriter patch;
  CUG* oscillator = patch.add("Oscillator");
  CUG* first = patch.add("Delay");
  CUG* second = patch.add("Delay");
  fixture::plug_or_throw(first, "Delay Time (secs)")->SetValueText("0.001");
  fixture::plug_or_throw(second, "Delay Time (secs)")->SetValueText("0.002");
  patch.wire(oscillator, "Audio Out", first, "Signal In");
  patch.wire(first, "Signal Out", second, "Signal In");
  patch.expose(second, "Signal Out");
  patch.expose(second, "Signal Out");
  patch.write_data_file_for(plugin);
}

class LimitedHost : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin = host_runner::install_plugin(folder, "Echo.so");
    write_echo_patch(plugin);
  }

  // The host on the echo patch inside rvconfine with these confinements.
  host_runner::run_result run_confined(const std::vector<std::string>& confinement,
                                       const std::vector<std::string>& host_args = {}) {
    std::vector<std::string> args = confinement;
    args.insert(args.end(), {"--", RV_VSTHOST_PATH, "--plugin", plugin, "--wav", folder.file("out.wav")});
    args.insert(args.end(), host_args.begin(), host_args.end());
    return host_runner::run(RV_CONFINE_PATH, args, folder, 120);
  }

  // The peak of the first channel the last run wrote, or -1 when it wrote none.
  float played_peak() {
    host_runner::float_wav wav;
    std::string why;
    if (!host_runner::read_float_wav(folder.file("out.wav"), wav, why) || wav.channels.empty()) return -1.0f;
    return peak(wav.channels[0]);
  }

  host_runner::temp_folder folder;
  std::string plugin;
};

TEST_F(LimitedHost, ASandboxThatRefusesPopulatingPagesStillPlays) {
  for (int refusal : {EPERM, ENOSYS}) {
    SCOPED_TRACE(refusal);
    const host_runner::run_result run =
        run_confined({"--refuse-populate", std::to_string(refusal)}, {"--length", "8820"});
    if (run.status == kCannotConfine) GTEST_SKIP() << "no system call filter here: " << run.err;
    ASSERT_EQ(run.signal, 0) << run.err;
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_GT(played_peak(), 0.05f) << run.err;
  }
}

// A populate that fails for want of memory is no memory for the block: at the patch's load (every
// block refused) the plug-in declines to load, at the engine's start (only the delays' lines of
// 2 MiB refused) the engine does not start and the host hears silence; the user is told either way.
TEST_F(LimitedHost, NoMemoryToPopulateABlockRefusesTheLoadOrTheEngineStartWithAMessage) {
  const struct {
    int error;
    const char* from_bytes;
    const char* told;
  } cases[] = {
      {ENOMEM, "1", "not enough memory to load this patch"},
      {EFAULT, "1", "not enough memory to load this patch"},
      {ENOMEM, "2097152", "not enough memory to start the sound engine"},
      {EFAULT, "2097152", "not enough memory to start the sound engine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + " from " + c.from_bytes);
    const host_runner::run_result run =
        run_confined({"--refuse-populate", std::to_string(c.error), "--from", c.from_bytes}, {"--length", "4410"});
    if (run.status == kCannotConfine) GTEST_SKIP() << "no system call filter here: " << run.err;
    ASSERT_EQ(run.signal, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.told));
    EXPECT_LE(played_peak(), 0.0f);
  }
}

// Out of address space anywhere in the library's load, the patch's read or the engine's start:
// the host plays, or is told why it cannot, and is never taken down. From the least space in which
// the patch plays, the limits step down through the span in which each of those runs out in turn.
TEST_F(LimitedHost, AnAddressSpaceTooSmallAnywhereIsARefusalWithAMessage) {
#if defined(RV_ADDRESS_SANITIZER) || defined(RV_THREAD_SANITIZER)
  GTEST_SKIP() << "a sanitizer's runtime reserves more address space than any limit leaves";
#endif
  const auto run_in = [&](int kib) {
    return run_confined({"--address-space", std::to_string(kib)}, {"--length", "2205"});
  };
  const auto plays = [&](const host_runner::run_result& run) { return run.status == 0 && played_peak() > 0.05f; };
  int enough = 1 << 20;  // KiB
  ASSERT_TRUE(plays(run_in(enough))) << "the patch does not play in a gigabyte";
  for (int short_of = 4096; enough - short_of > 32;) {
    const int middle = short_of + (enough - short_of) / 2;
    (plays(run_in(middle)) ? enough : short_of) = middle;
  }
  // Down to where the library itself no longer loads: below that none of its code runs.
  int refused = 0;
  for (int kib = enough - 32; kib > 0; kib -= 32) {
    SCOPED_TRACE(kib);
    const host_runner::run_result run = run_in(kib);
    ASSERT_NE(run.status, kCannotConfine) << run.err;
    ASSERT_EQ(run.signal, 0) << run.err;
    ASSERT_FALSE(run.timed_out);
    if (run.err.find("vsthost: cannot load") != std::string::npos) break;
    if (plays(run)) continue;
    ++refused;
    EXPECT_THAT(run.err, HasSubstr("memory")) << run.out;
  }
  EXPECT_GT(refused, 0);
}

// Rates hosts give play as they are; a rate past any the engine runs at is refused with a
// message at once, rather than each delay's line sized from it.
TEST_F(LimitedHost, ASampleRateBeyondTheEnginesIsRefusedWithAMessageAndHostsRatesPlay) {
  for (const char* rate : {"8000", "192000", "768000"}) {
    SCOPED_TRACE(rate);
    const host_runner::run_result run = host_runner::run_host(
        {"--plugin", plugin, "--wav", folder.file("out.wav"), "--rate", rate, "--length", "4000"}, folder, 120);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(played_peak(), 0.05f);
  }
  for (const char* rate : {"768001", "1000000000", "2147483647"}) {
    SCOPED_TRACE(rate);
    const host_runner::run_result run = host_runner::run_host(
        {"--plugin", plugin, "--wav", folder.file("out.wav"), "--rate", rate, "--length", "4000"}, folder, 120);
    ASSERT_FALSE(run.timed_out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(played_peak(), 0.0f);
    EXPECT_THAT(run.err, HasSubstr("above the highest the sound engine runs at"));
  }
}

// One copy per patch, a dozen and more of them in a session: each differently named copy loads
// beside the others in one process and plays its own patch.
TEST_F(LimitedHost, SixtyFourDifferentlyNamedCopiesLoadAndPlayInOneProcess) {
  constexpr int kCopies = 64;
  std::vector<std::string> args = {"--plugin", plugin, "--length", "2205"};
  for (int i = 1; i < kCopies; ++i) {
    const std::string copy = host_runner::install_plugin(folder, "Echo" + std::to_string(i) + ".so");
    write_echo_patch(copy);
    args.insert(args.end(), {"--beside", copy});
  }
  const host_runner::run_result run = host_runner::run_host(args, folder, 300);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, ::testing::Not(HasSubstr("static TLS")));
  // The first copy's levels and each further copy's, one line a channel.
  std::vector<double> peaks;
  const std::regex line("channel 0: peak ([0-9.]+)");
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), line), end; it != end; ++it)
    peaks.push_back(std::stod((*it)[1].str()));
  ASSERT_EQ(peaks.size(), static_cast<size_t>(kCopies)) << run.out;
  for (int i = 0; i < kCopies; ++i) EXPECT_GT(peaks[i], 0.05) << "copy " << i;
}

}  // namespace

}  // namespace host_limits_test
