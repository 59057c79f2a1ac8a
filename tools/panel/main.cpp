// rvpanel: the off-screen panel renderer. Loads the patch embedded in a plug-in file (or its data
// file beside it) as the plug-in does, opens its panel on a window tree with no display, feeds it
// the scripted input in the order given and writes what the panel shows to PNG files.
//   rvpanel --plugin PATH.so [STEP...] --png OUT.png
// Steps: --click X,Y  --right-click X,Y  --press X,Y  --move X,Y  --release X,Y  (left button,
// panel coordinates), --hover X,Y (a move with no button held), --wheel X,Y,DELTA (120 a notch,
// positive forward), --key KEY (pressed and released; an X key name such as End, a character, or
// a keysym in decimal or 0x hex), --type TEXT
// (characters), --wait MS (timers run), --shot FILE.png (a picture now); --shift and --control
// before a mouse, wheel, key or type step hold that key for it. The final picture goes to the
// --png file. --structure opens the patch's own structure view over the panel first, as its
// "Structure..." command would, so that the steps reach it; --save-patch FILE writes the patch as
// the steps left it, as a patch file the plug-in reads (its data file), with the files the
// plug-in's patch carried and with --id and --name its plug-in identifier and its name. The
// folders of the files a patch names are those beside the plug-in file, as in the plug-in.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/container.h"
#include "core/document.h"
#include "core/imbedded_file.h"
#include "core/module_database.h"
#include "gui/my_view.h"
#include "gui/visual_ob.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "platform/os/embedded_patch.h"
#include "platform/os/module_path.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/png_file.h"
#include "platform/ui/window_tree.h"
#include "registry/startup.h"
#include "tools/embedder/patch_naming.h"
#include "vst/app_vst.h"
#include "vst/rv_panel.h"

namespace {

enum class action { click, right_click, press, move, hover, release, wheel, key, type, wait, shot };

struct step {
  action what;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t keys = 0;   // the modifier keys held
  int64_t number = 0;  // the keysym, the wheel's delta or the milliseconds
  std::string text;
};

struct options {
  std::string plugin;
  std::string png;
  std::string patch;
  std::optional<std::string> plugin_id;  // the saved patch's, when given
  std::optional<std::string> name;
  bool structure = false;
  bool help = false;
  std::vector<step> steps;
};

// The longest wait one step may ask for: ten minutes of panel time.
constexpr int64_t kMaxWaitMs = 600000;

void usage(std::FILE* to) {
  std::fputs(
      "usage: rvpanel --plugin PATH.so [--structure] [STEP...] --png OUT.png [--save-patch FILE]\n"
      "Paints the panel of the patch a plug-in file carries (or its .dat file beside it), off screen,\n"
      "after the steps, in the order given; the last picture goes to OUT.png. A picture shows the\n"
      "panel at its top-left and every open menu, list, tip and dialog whole, each a window of its\n"
      "own on a screen of 1280 x 1024 (or the panel's size, where larger): it is larger than the\n"
      "panel where one of them reaches past the panel's right or bottom edge.\n"
      "steps: --click X,Y  --right-click X,Y  --press X,Y  --move X,Y  --release X,Y\n"
      "         (left button unless named, panel coordinates)\n"
      "       --hover X,Y (a move with no button held)  --wheel X,Y,DELTA (120 a notch)\n"
      "       --shift, --control (held for the next mouse, wheel, key or type step)\n"
      "       --key KEY (a name: Return, Escape, Tab, BackSpace, Delete, Home, End, Left, Right,\n"
      "         Up, Down, Page_Up, Page_Down, space, one character; or a keysym, decimal or 0x hex)\n"
      "       --type TEXT  --wait MS (the timers run)\n"
      "       --shot FILE.png (a picture at that point)\n"
      "  --structure         open the patch's structure view over the panel first\n"
      "  --save-patch FILE   write the patch as the steps left it, as a .dat file the plug-in reads,\n"
      "                      with the files the plug-in's patch carries\n"
      "  --id ABCD           the saved patch's plug-in identifier (four printable characters)\n"
      "  --name TEXT         the saved patch's name (its main container's title, which hosts show)\n"
      "  --help              print this and exit\n"
      "exit status: 0 done, 1 a failed step or load, 2 usage\n",
      to);
}

bool parse_int(std::string_view text, int64_t& value) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  const char* end = text.data() + text.size();
  auto [last, failure] = std::from_chars(text.data(), end, value, base);
  return failure == std::errc() && last == end && !text.empty();
}

// A key by its X name, as one character or as a keysym number.
bool parse_key(std::string_view text, int64_t& keysym) {
  static constexpr std::pair<std::string_view, uint32_t> kNames[] = {{"space", ui::keys::kSpace},
                                                                     {"BackSpace", ui::keys::kBackSpace},
                                                                     {"Tab", 0xff09},
                                                                     {"Return", ui::keys::kReturn},
                                                                     {"Escape", ui::keys::kEscape},
                                                                     {"Home", ui::keys::kHome},
                                                                     {"Left", ui::keys::kLeft},
                                                                     {"Up", ui::keys::kUp},
                                                                     {"Right", ui::keys::kRight},
                                                                     {"Down", ui::keys::kDown},
                                                                     {"Page_Up", ui::keys::kPageUp},
                                                                     {"Prior", ui::keys::kPageUp},
                                                                     {"Page_Down", ui::keys::kPageDown},
                                                                     {"Next", ui::keys::kPageDown},
                                                                     {"End", ui::keys::kEnd},
                                                                     {"Delete", ui::keys::kDelete}};
  for (const auto& [name, value] : kNames)
    if (text == name) {
      keysym = value;
      return true;
    }
  // A printable character other than a digit is its own keysym (Latin-1); digits are numbers.
  if (text.size() == 1 && text[0] > ' ' && text[0] < 0x7f && (text[0] < '0' || text[0] > '9')) {
    keysym = static_cast<unsigned char>(text[0]);
    return true;
  }
  return parse_int(text, keysym) && keysym >= 0 && keysym <= 0xffffffffll;
}

// X,Y, or X,Y,DELTA for the wheel; each within a million or so either way.
bool parse_point(std::string_view text, step& s, bool with_delta) {
  int64_t parts[3] = {};
  const size_t count = with_delta ? 3 : 2;
  for (size_t i = 0; i < count; ++i) {
    const size_t comma = i + 1 < count ? text.find(',') : text.size();
    constexpr int64_t kLimit = 1 << 20;
    if (comma == std::string_view::npos || !parse_int(text.substr(0, comma), parts[i]) || parts[i] < -kLimit ||
        parts[i] > kLimit)
      return false;
    text.remove_prefix(std::min(comma + 1, text.size()));
  }
  s.x = static_cast<int32_t>(parts[0]);
  s.y = static_cast<int32_t>(parts[1]);
  s.number = parts[2];
  return true;
}

// False, with the reason printed, for a command line it cannot follow.
bool parse(int argc, char** argv, options& o) {
  struct named {
    const char* flag;
    action what;
  };
  static constexpr named kPointSteps[] = {{"--click", action::click}, {"--right-click", action::right_click},
                                          {"--press", action::press}, {"--move", action::move},
                                          {"--hover", action::hover}, {"--release", action::release},
                                          {"--wheel", action::wheel}};
  uint32_t held = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--shift" || flag == "--control") {
      held |= flag == "--shift" ? kKeyShift : kKeyControl;
      continue;
    }
    if (flag == "--structure") {
      o.structure = true;
      continue;
    }
    if (flag == "--help" || flag == "-h") {
      o.help = true;
      return true;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "rvpanel: %s needs a value\n", argv[i]);
      return false;
    }
    const std::string_view value = argv[++i];
    step s{action::click, 0, 0, held, 0, {}};
    bool point_step = false;
    for (const named& n : kPointSteps)
      if (flag == n.flag) {
        s.what = n.what;
        point_step = true;
      }
    const bool held_step = point_step || flag == "--key" || flag == "--type";
    if (held_step) held = 0;
    if (point_step) {
      const bool wheel = s.what == action::wheel;
      if (!parse_point(value, s, wheel)) {
        std::fprintf(stderr, "rvpanel: %s wants %s, not \"%s\"\n", argv[i - 1], wheel ? "X,Y,DELTA" : "X,Y",
                     argv[i]);
        return false;
      }
      o.steps.push_back(s);
    } else if (flag == "--key") {
      if (!parse_key(value, s.number)) {
        std::fprintf(stderr, "rvpanel: --key wants a key name (End, Return, ...) or a keysym, not \"%s\"\n",
                     argv[i]);
        return false;
      }
      s.what = action::key;
      o.steps.push_back(s);
    } else if (flag == "--wait") {
      int64_t n = 0;
      if (!parse_int(value, n) || n < 0 || n > kMaxWaitMs) {
        std::fprintf(stderr, "rvpanel: --wait wants a number from 0 to %lld, not \"%s\"\n",
                     static_cast<long long>(kMaxWaitMs), argv[i]);
        return false;
      }
      s.what = action::wait;
      s.number = n;
      o.steps.push_back(s);
    } else if (flag == "--type" || flag == "--shot") {
      s.what = flag == "--type" ? action::type : action::shot;
      s.text = value;
      o.steps.push_back(s);
    } else if (flag == "--plugin") {
      o.plugin = value;
    } else if (flag == "--png") {
      o.png = value;
    } else if (flag == "--save-patch") {
      o.patch = value;
    } else if (flag == "--id") {
      if (!patch_naming::is_plugin_id(value)) {
        std::fprintf(stderr, "rvpanel: --id wants four printable characters, not \"%s\"\n", argv[i]);
        return false;
      }
      o.plugin_id = value;
    } else if (flag == "--name") {
      o.name = value;
    } else {
      std::fprintf(stderr, "rvpanel: unknown option %s\n", argv[i - 1]);
      return false;
    }
  }
  if (o.plugin.empty() || o.png.empty()) {
    usage(stderr);
    return false;
  }
  if ((o.plugin_id || o.name) && o.patch.empty()) {
    std::fprintf(stderr, "rvpanel: --id and --name name the patch that --save-patch writes\n");
    return false;
  }
  return true;
}

// The characters of UTF-8 text; a malformed byte stands for itself.
std::vector<uint32_t> characters_of(const std::string& text) {
  std::vector<uint32_t> result;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const uint32_t c = ui::next_utf8_character(text, at);
    result.push_back(c != 0 ? c : static_cast<uint8_t>(text[start]));
  }
  return result;
}

bool write_picture(RvPanel& panel, const std::string& path) {
  // The panel at the top-left, and its menus and dialogs whole beside it, each a window of its own
  // on the off-screen panel's screen.
  const ui::rect area = panel.picture_area();
  ui::canvas picture(area.right, area.bottom);
  panel.paint_all(picture);
  // The tree keeps the canvas it last painted as its screen, for the repaints a drag makes at
  // once: this one goes with the function.
  panel.tree().set_screen(nullptr);
  std::string error;
  if (!ui::write_png(path, picture, error)) {
    std::fprintf(stderr, "rvpanel: %s\n", error.c_str());
    return false;
  }
  std::printf("wrote %s (%d x %d)\n", path.c_str(), picture.width(), picture.height());
  return true;
}

bool run_step(RvPanel& panel, const step& s) {
  ui::window_tree& tree = panel.tree();
  const ui::point at{s.x, s.y};
  switch (s.what) {
    case action::click:
      tree.mouse(ui::mouse_event::left_down, s.keys | kKeyLeftButton, at);
      tree.mouse(ui::mouse_event::left_up, s.keys, at);
      break;
    case action::right_click: tree.mouse(ui::mouse_event::right_down, s.keys, at); break;
    case action::press: tree.mouse(ui::mouse_event::left_down, s.keys | kKeyLeftButton, at); break;
    case action::move: tree.mouse(ui::mouse_event::move, s.keys | kKeyLeftButton, at); break;
    case action::hover: tree.mouse(ui::mouse_event::move, s.keys, at); break;
    case action::release: tree.mouse(ui::mouse_event::left_up, s.keys, at); break;
    case action::wheel: tree.wheel(static_cast<int32_t>(s.number), s.keys, at); break;
    case action::key:
      tree.key(static_cast<uint32_t>(s.number), true, s.keys);
      tree.key(static_cast<uint32_t>(s.number), false, s.keys);
      break;
    case action::type:
      for (uint32_t c : characters_of(s.text)) tree.character(c, s.keys);
      break;
    case action::wait: tree.advance(s.number); break;
    case action::shot: return write_picture(panel, s.text);
  }
  return true;
}

// The embedded files of the patch the plug-in file carries (or of its data file), as they are.
std::vector<std::unique_ptr<imbedded_file>> carried_files(const std::string& plugin) {
  if (auto embedded = os::find_embedded_patch(plugin)) {
    CMemFile file(*embedded);
    return CRavelcordDocBase::ReadCarriedFiles(file);
  }
  CDiskFile file;
  if (!file.Open(os::data_file_name_for(plugin), CDiskFile::OpenMode::read)) return {};
  return CRavelcordDocBase::ReadCarriedFiles(file);
}

// The document's own header fields with the files the read patch carried, then its tree, with
// the id and name given.
bool save_patch(CRavelcordDocBase& document, const options& o) {
  patch_naming::apply(document, o.plugin_id, o.name);
  const std::vector<std::unique_ptr<imbedded_file>> files = carried_files(o.plugin);
  std::vector<const imbedded_file*> carried;
  for (const auto& file : files) carried.push_back(file.get());
  std::vector<uint8_t> bytes;
  classlib::try_archive([&] { bytes = document.WritePatch(carried, true); });
  std::ofstream out(o.patch, std::ios::binary);
  if (bytes.empty() ||
      !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    std::fprintf(stderr, "rvpanel: %s: the patch could not be written\n", o.patch.c_str());
    return false;
  }
  std::printf("wrote %s (%zu bytes)\n", o.patch.c_str(), bytes.size());
  patch_naming::warn_if_demo_id(document.plugin_id_text, "rvpanel");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  if (!parse(argc, argv, o)) return 2;
  if (o.help) {
    usage(stdout);
    return 0;
  }
  register_serialisable_classes();
  // The registry is the plug-in file's, as in the plug-in: the files a patch names and the
  // libraries it carries live in the folder beside that file. It outlives the application.
  struct registry_use {
    explicit registry_use(const std::string& path) { module_database::acquire(path); }
    ~registry_use() { module_database::release(); }
    registry_use(const registry_use&) = delete;
    registry_use& operator=(const registry_use&) = delete;
  };
  const std::string resolved = os::resolved_path(o.plugin);
  const registry_use registry(resolved.empty() ? o.plugin : resolved);
  CRavelcordAppVST app;
  if (!app.CRavelcordAppBase::InitInstance() || !app.LoadDocument(o.plugin)) {
    std::fprintf(stderr, "rvpanel: %s: no patch could be read\n", o.plugin.c_str());
    return 1;
  }
  RvPanel panel(app);
  panel.tree().on_message_box = [](const std::string& text) { std::printf("message box: %s\n", text.c_str()); };
  panel.open();
  std::printf("panel %d x %d\n", panel.width(), panel.height());
  CContainer* main_container = app.GetDocument()->FindMainContainer();
  if (main_container == nullptr) {
    std::fprintf(stderr, "rvpanel: %s: the patch has no main container\n", o.plugin.c_str());
    return 1;
  }
  if (o.structure) {
    main_container->OnCommand(kViewPanel, CMyView::kCommandStructure);
    app.OnIdle();
    if (panel.open_frames().empty()) {
      std::fprintf(stderr, "rvpanel: the structure view did not open\n");
      return 1;
    }
  }
  bool ok = true;
  for (const step& s : o.steps) {
    ok = run_step(panel, s) && ok;
    // Queued texts are shown by the idle work, as in a host.
    app.OnIdle();
  }
  ok = write_picture(panel, o.png) && ok;
  if (!o.patch.empty()) ok = save_patch(*app.GetDocument(), o) && ok;
  panel.close();
  app.OnIdle();
  return ok ? 0 : 1;
}
