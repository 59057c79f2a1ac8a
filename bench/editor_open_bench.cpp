// The editor on the display named by $DISPLAY (each benchmark skipped without one), in a host
// window the benchmark makes there, as a host shows it:
// - what a host waits for when it hands effEditOpen a parent that is no window: the first call
//   asks the server (counter first_call_ms), the calls after it (the timed loop) are answered from
//   what the first one learnt;
// - what an open editor with nothing to show costs while the host calls effEditIdle every 20 ms,
//   ours and the compared plug-in's (--compare=PATH, amsynth by default): the CPU of this process
//   in the idle calls and of the X server, per second (counters editor_ms_per_s, server_ms_per_s,
//   total_ms_per_s),
//   beside the host's loop alone (BM_IdleHostAlone), whose part of those figures is the host's;
// - what one repaint costs, this process's CPU and the server's in microseconds (editor_us,
//   server_us, total_us), after a drag moved one slider of the demo's panel and after the whole
//   panel was invalidated; change_us is what making the change cost this process besides; beside
//   them what sending one such small rectangle costs by itself (BM_RepaintSendAlone);
// The server's CPU is read from /proc for the X server process that serves the display (Xvfb or
// Xorg on this machine); without it the server counters are left out.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_host.h"
#include "gui/visual_ob.h"
#include "platform/os/module_path.h"
#include "platform/ui/system_library.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"
#include "vst/rv_vst_editor.h"

namespace {

using bench_host::quiet_host;

constexpr auto kIdleStep = std::chrono::milliseconds(20);

// The X server process serving $DISPLAY: one whose arguments hold the display's ":N"; 0 when none
// is found.
pid_t x_server_pid() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) return 0;
  std::string name = display;
  const size_t colon = name.find(':');
  if (colon == std::string::npos) return 0;
  name = name.substr(colon);
  if (const size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  pid_t found = 0;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream file("/proc/" + std::string(entry->d_name) + "/cmdline");
    std::string cmdline((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string program = cmdline.substr(0, cmdline.find('\0'));
    const bool is_server = program.ends_with("Xvfb") || program.ends_with("Xorg") || program.ends_with("X");
    if (is_server && cmdline.find(std::string("\0", 1) + name + std::string("\0", 1)) != std::string::npos) {
      found = pid;
      break;
    }
  }
  closedir(proc);
  return found;
}

// The nanoseconds of CPU the process's threads have run, from the scheduler's figures.
double process_cpu_ns(pid_t pid) {
  double total = 0;
  const std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(folder.c_str());
  if (tasks == nullptr) return 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(folder + "/" + entry->d_name + "/schedstat");
    double run = 0;
    if (stat >> run) total += run;
  }
  closedir(tasks);
  return total;
}

double own_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// CPU of this process and of the server, read together.
struct cpu_reading {
  double own = 0;
  double server = 0;
};
cpu_reading read_cpu(pid_t server) { return {own_cpu_ns(), server != 0 ? process_cpu_ns(server) : 0.0}; }

// The counters editor_UNIT (this process), server_UNIT and total_UNIT (with_server): the CPU
// nanoseconds between the readings, divided by per.
void set_cpu_counters(benchmark::State& state, const cpu_reading& before, const cpu_reading& after,
                      bool with_server, double per, const std::string& unit) {
  const double own = (after.own - before.own) / per;
  state.counters["editor_" + unit] = own;
  if (!with_server) return;
  const double served = (after.server - before.server) / per;
  state.counters["server_" + unit] = served;
  state.counters["total_" + unit] = own + served;
}

// A host's window on the display for the editor of the effect, of the size the editor asks.
class host_window {
 public:
  explicit host_window(AEffect* effect) : effect_(effect) {
    std::string error;
    if (!ui::open_system_library(ui::system_library::x11, error)) return;
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    ERect* rect = nullptr;
    effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f);
    const unsigned width = rect != nullptr && rect->right > rect->left ? rect->right - rect->left : 400;
    const unsigned height = rect != nullptr && rect->bottom > rect->top ? rect->bottom - rect->top : 300;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
    opened_ = effect->dispatcher(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(window_), 0.0f) != 0;
  }
  ~host_window() {
    if (opened_) effect_->dispatcher(effect_, effEditClose, 0, 0, nullptr, 0.0f);
    if (display_ == nullptr) return;
    if (window_ != 0) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  host_window(const host_window&) = delete;
  host_window& operator=(const host_window&) = delete;

  bool opened() const { return opened_; }
  // One of the host's idle calls, its own events read as a host's loop reads them.
  void idle() {
    effect_->dispatcher(effect_, effEditIdle, 0, 0, nullptr, 0.0f);
    effect_->dispatcher(effect_, effIdle, 0, 0, nullptr, 0.0f);
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

 private:
  AEffect* effect_;
  Display* display_ = nullptr;
  Window window_ = 0;
  bool opened_ = false;
};

// Our effect on the demo's patch; null when it does not load.
AEffect* demo_effect() {
  fixture::PatchWriter patch;
  fixture::build_demo_synth(patch, true);
  fixture::add_demo_panel(patch);
  patch.write_data_file_for(os::own_library_path());
  return create_effect(quiet_host);
}

bool have_display(benchmark::State& state) {
  if (std::getenv("DISPLAY") != nullptr) return true;
  state.SkipWithError("no DISPLAY");
  return false;
}

void BM_EditOpenWithAParentThatIsNoWindow(benchmark::State& state) {
  if (!have_display(state)) return;
  fixture::PatchWriter patch;
  patch.write_data_file_for(os::own_library_path());
  AEffect* effect = create_effect(quiet_host);
  if (effect == nullptr) {
    state.SkipWithError("the patch did not load");
    return;
  }
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  void* parent = reinterpret_cast<void*>(uintptr_t{4242});
  const auto start = std::chrono::steady_clock::now();
  const intptr_t first = effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f);
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (first != 0) state.SkipWithError("the parent was taken for a window");
  for (auto _ : state) benchmark::DoNotOptimize(effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f));
  state.counters["first_call_ms"] = took.count();
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(BM_EditOpenWithAParentThatIsNoWindow)->Unit(benchmark::kMicrosecond);

// A second of idle calls first (the first paint, and whatever an editor does once), then one an
// iteration, each 20 ms after the last: the CPU per second of this process and the server. This
// process's CPU is read around the idle calls alone: the sleeps between them are the benchmark's,
// and what waking from them costs varies far more from run to run than an idle call does.
template <class Idle>
void idle_every_step(benchmark::State& state, Idle idle) {
  auto due = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) {
    idle();
    std::this_thread::sleep_until(due += kIdleStep);
  }
  const pid_t server = x_server_pid();
  const cpu_reading before = read_cpu(server);
  const auto start = std::chrono::steady_clock::now();
  due = start;
  double idle_ns = 0;
  for (auto _ : state) {
    const double called = own_cpu_ns();
    idle();
    idle_ns += own_cpu_ns() - called;
    std::this_thread::sleep_until(due += kIdleStep);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cpu_reading after = read_cpu(server);
  after.own = before.own + idle_ns;
  set_cpu_counters(state, before, after, server != 0, 1e6 * seconds, "ms_per_s");
}

// Each iteration is one idle call and the wait to the next, 20 ms after the last.
void BM_IdleOpenEditor(benchmark::State& state, bool ours) {
  if (!have_display(state)) return;
  AEffect* effect = ours ? demo_effect() : bench_host::compared_effect(state);
  if (effect == nullptr) {
    if (!state.error_occurred()) state.SkipWithError("the patch did not load");
    return;
  }
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  {
    host_window host(effect);
    if (!host.opened()) {
      state.SkipWithError("the editor did not open");
    } else {
      idle_every_step(state, [&host] { host.idle(); });
    }
  }
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK_CAPTURE(BM_IdleOpenEditor, ours, true)->Iterations(250)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleOpenEditor, compared, false)
    ->Iterations(250)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A window of the demo panel's size on a connection of its own, made by plain Xlib calls.
class bare_window {
 public:
  explicit bare_window(benchmark::State& state) {
    std::string error;
    if (!ui::open_system_library(ui::system_library::x11, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
      state.SkipWithError("the display did not open");
      return;
    }
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~bare_window() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  bare_window(const bare_window&) = delete;
  bare_window& operator=(const bare_window&) = delete;

  static constexpr unsigned kWidth = 400, kHeight = 160;
  bool opened() const { return display_ != nullptr; }
  Display* display() const { return display_; }
  Window window() const { return window_; }
  // Reads every event that came, flushing what was asked first.
  void drain() const {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
    }
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

// The same host's loop with a window of the panel's size and no plug-in in it: what the host's
// own calls, reads and sleeps cost, to be taken from the figures above.
void BM_IdleHostAlone(benchmark::State& state) {
  if (!have_display(state)) return;
  const bare_window host(state);
  if (host.opened()) idle_every_step(state, [&host] { host.drain(); });
}
BENCHMARK(BM_IdleHostAlone)->Iterations(250)->UseRealTime()->Unit(benchmark::kMillisecond);

// Each iteration makes the change and has the editor show it, as its next idle call does.
void BM_Repaint(benchmark::State& state, bool one_control) {
  if (!have_display(state)) return;
  AEffect* effect = demo_effect();
  if (effect == nullptr) {
    state.SkipWithError("the patch did not load");
    return;
  }
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  {
    host_window host(effect);
    auto* editor = static_cast<rv_vst_editor*>(static_cast<RvVst*>(effect->object)->getEditor());
    if (!host.opened() || editor == nullptr) {
      state.SkipWithError("the editor did not open");
    } else {
      host.idle();
      ui::window_tree& tree = editor->tree();
      // The Cutoff slider's handle: held, then moved up and down by a few pixels.
      const ui::point slider{55, 75};
      if (one_control) tree.mouse(ui::mouse_event::left_down, kKeyLeftButton, slider);
      // The change itself (the drag's handling, the parameter it sets) is not the repaint: this
      // process's CPU is read around the paint alone, and the change's cost told apart. The change
      // sends the server nothing, so all the server's CPU is the repaints'.
      const pid_t server = x_server_pid();
      const cpu_reading before = read_cpu(server);
      double repaint_ns = 0;
      int step = 0;
      for (auto _ : state) {
        if (one_control) {
          tree.mouse(ui::mouse_event::move, kKeyLeftButton, {slider.x, slider.y + (++step % 2 == 0 ? 0 : -6)});
        } else {
          for (ui::window* w : tree.top_level()) tree.invalidate(w);
        }
        const double start = own_cpu_ns();
        editor->pump_events();
        repaint_ns += own_cpu_ns() - start;
      }
      const cpu_reading after = read_cpu(server);
      const double per = 1e3 * static_cast<double>(state.iterations());
      state.counters["change_us"] = (after.own - before.own - repaint_ns) / per;
      state.counters["editor_us"] = repaint_ns / per;
      if (server != 0) {
        state.counters["server_us"] = (after.server - before.server) / per;
        state.counters["total_us"] = (repaint_ns + after.server - before.server) / per;
      }
      if (one_control) tree.mouse(ui::mouse_event::left_up, 0, slider);
    }
  }
  effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK_CAPTURE(BM_Repaint, one_control, true)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Repaint, whole_panel, false)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// What any repaint pays the X connection whatever it draws: one rectangle of the size a moved
// slider sends (37 x 53) put from an image and flushed by the read that follows, as the editor
// sends it, by plain Xlib calls; this process's CPU and the server's in microseconds.
void BM_RepaintSendAlone(benchmark::State& state) {
  if (!have_display(state)) return;
  const bare_window target(state);
  if (!target.opened()) return;
  std::vector<uint32_t> pixels(size_t{bare_window::kWidth} * bare_window::kHeight, 0x336699);
  Display* display = target.display();
  XImage* image = XCreateImage(display, DefaultVisual(display, DefaultScreen(display)),
                               DefaultDepth(display, DefaultScreen(display)), ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), bare_window::kWidth, bare_window::kHeight,
                               32, bare_window::kWidth * 4);
  if (image == nullptr) {
    state.SkipWithError("no image");
    return;
  }
  GC gc = XCreateGC(display, target.window(), 0, nullptr);
  target.drain();
  const pid_t server = x_server_pid();
  const cpu_reading before = read_cpu(server);
  double sending_ns = 0;
  for (auto _ : state) {
    const double start = own_cpu_ns();
    XPutImage(display, target.window(), gc, image, 40, 61, 40, 61, 37, 53);
    target.drain();
    sending_ns += own_cpu_ns() - start;
    // The editor's paint leaves the server this long between two sends, and the server goes to
    // sleep meanwhile; back to back, it would find the next request awake. The wait is not counted.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(30);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
  const cpu_reading after = read_cpu(server);
  const double per = 1e3 * static_cast<double>(state.iterations());
  state.counters["editor_us"] = sending_ns / per;
  if (server != 0) {
    state.counters["server_us"] = (after.server - before.server) / per;
    state.counters["total_us"] = (sending_ns + after.server - before.server) / per;
  }
  XFreeGC(display, gc);
  XFree(image);  // the pixels are the vector's
}
BENCHMARK(BM_RepaintSendAlone)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_host::run(argc, argv); }
