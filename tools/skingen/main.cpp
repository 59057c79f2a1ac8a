// Draws the skin "default": flat shapes in a few quiet colours, anti-aliased through greyscale
// masks. Writes each bitmap (with its mask and settings file) and the font categories into a
// skin folder, and the same files as byte arrays into a source file the library compiles.
//
//   rvskingen <skin folder> <source file>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct rgb_t {
  double r, g, b;
};

// A picture with a coverage per pixel: 1 opaque, 0 clear.
struct image {
  int width = 0, height = 0;
  std::vector<rgb_t> colour;
  std::vector<double> cover;
  image(int w, int h)
      : width(w), height(h), colour(static_cast<size_t>(w) * h, rgb_t{0, 0, 0}), cover(colour.size(), 0) {}
  // Paints a shape given as "inside" at sample points, 4 x 4 samples per pixel, over what is there.
  void paint(int x0, int y0, int x1, int y1, rgb_t c, const std::function<bool(double, double)>& inside) {
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
        if (hits == 0) continue;
        const double a = hits / 16.0;
        const size_t i = static_cast<size_t>(y) * width + x;
        // Colour kept unpremultiplied: blend weighted by the coverage each layer brings.
        const double under = cover[i] * (1 - a);
        const double total = a + under;
        colour[i] = {(c.r * a + colour[i].r * under) / total, (c.g * a + colour[i].g * under) / total,
                     (c.b * a + colour[i].b * under) / total};
        cover[i] = total;
      }
  }
};

rgb_t hex(uint32_t v) { return {double(v >> 16 & 255), double(v >> 8 & 255), double(v & 255)}; }

constexpr uint32_t kFace = 0x4a505a, kRim = 0x1c1f24, kMark = 0xe4e8ee, kAccent = 0x4fa3e0, kGroove = 0x15171b,
                   kHandle = 0x9aa2ad, kLine = 0x7c8591;

std::vector<uint8_t> bmp(int width, int height, const std::function<rgb_t(int, int)>& pixel) {
  const int row = (width * 3 + 3) & ~3;
  const uint32_t data = static_cast<uint32_t>(row) * height;
  std::vector<uint8_t> out;
  auto u16 = [&](uint32_t v) {
    out.push_back(v & 255);
    out.push_back(v >> 8 & 255);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  out.push_back('B');
  out.push_back('M');
  u32(54 + data), u32(0), u32(54), u32(40), u32(width), u32(height), u16(1), u16(24), u32(0), u32(data);
  u32(2835), u32(2835), u32(0), u32(0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const rgb_t c = pixel(x, y);
      auto byte = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
      out.push_back(byte(c.b));
      out.push_back(byte(c.g));
      out.push_back(byte(c.r));
    }
    for (int pad = width * 3; pad < row; ++pad) out.push_back(0);
  }
  return out;
}

struct skin_file {
  std::string name;
  std::vector<uint8_t> bytes;
};
std::vector<skin_file> files;

void text_file(const std::string& name, const std::string& text) {
  files.push_back({name, {text.begin(), text.end()}});
}

// The picture with a mask, or (opaque) without one.
void picture(const std::string& name, const image& im, const std::string& settings, bool masked = true) {
  files.push_back({name + ".bmp", bmp(im.width, im.height, [&](int x, int y) {
                     return im.colour[static_cast<size_t>(y) * im.width + x];
                   })});
  if (masked)
    files.push_back({name + "_mask.bmp", bmp(im.width, im.height, [&](int x, int y) {
                       const double m = 255 * (1 - im.cover[static_cast<size_t>(y) * im.width + x]);
                       return rgb_t{m, m, m};
                     })});
  if (!settings.empty()) text_file(name + ".txt", settings);
}

bool in_circle(double x, double y, double cx, double cy, double r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool in_rounded(double x, double y, double x0, double y0, double x1, double y1, double r) {
  if (x < x0 || x > x1 || y < y0 || y > y1) return false;
  const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
  return in_circle(x, y, cx, cy, r);
}

// Distance from a point to the segment a-b.
double to_segment(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// A strip of knob frames turning from -135 to +135 degrees.
void knob(const std::string& name, int size, int frames) {
  image im(size, size * frames);
  const double c = size / 2.0, r = size / 2.0 - 1;
  for (int f = 0; f < frames; ++f) {
    const double top = f * size;
    const double angle = (-135 + 270.0 * f / (frames - 1)) * M_PI / 180;
    im.paint(0, f * size, size, (f + 1) * size, hex(kRim),
             [&](double x, double y) { return in_circle(x, y, c, top + c, r); });
    im.paint(0, f * size, size, (f + 1) * size, hex(kFace),
             [&](double x, double y) { return in_circle(x, y, c, top + c, r - std::max(1.0, size / 16.0)); });
    const double ex = c + std::sin(angle) * (r - size / 8.0), ey = top + c - std::cos(angle) * (r - size / 8.0);
    const double ix = c + std::sin(angle) * r * 0.3, iy = top + c - std::cos(angle) * r * 0.3;
    im.paint(0, f * size, size, (f + 1) * size, hex(kMark),
             [&](double x, double y) { return to_segment(x, y, ix, iy, ex, ey) <= size / 16.0 + 0.4; });
  }
  picture(
      name, im,
      "type knob\nframe_size " + std::to_string(size) + ", " + std::to_string(size) + "\nmouse_response rotary\n");
}

// Two frames: off, then on.
void button(const std::string& name, int size, uint32_t off, uint32_t on) {
  image im(size, size * 2);
  for (int f = 0; f < 2; ++f) {
    const double top = f * size;
    im.paint(0, f * size, size, (f + 1) * size, hex(kRim),
             [&](double x, double y) { return in_rounded(x, y, 1, top + 1, size - 1, top + size - 1, 3); });
    im.paint(0, f * size, size, (f + 1) * size, hex(f ? on : off), [&](double x, double y) {
      return in_rounded(x, y, 2.5, top + 2.5, size - 2.5, top + size - 2.5, 2);
    });
  }
  picture(
      name, im,
      "type knob\nframe_size " + std::to_string(size) + ", " + std::to_string(size) + "\nmouse_response click\n");
}

void led() {
  const int size = 18;
  image im(size, size * 2);
  for (int f = 0; f < 2; ++f) {
    const double top = f * size;
    im.paint(0, f * size, size, (f + 1) * size, hex(kRim),
             [&](double x, double y) { return in_circle(x, y, 9, top + 9, 6.5); });
    im.paint(0, f * size, size, (f + 1) * size, hex(f ? 0xff5a3c : 0x5a2622),
             [&](double x, double y) { return in_circle(x, y, 9, top + 9, 5); });
  }
  picture("led", im, "type knob\nframe_size 18, 18\n");
}

// A bar of ten segments, 12 x 62, opaque: the lit frame above the unlit one. Each segment is 5
// rows with a gap above it, over a bottom rim of 1, so that k lit segments are the bottom 6k + 1
// rows: the control's first offset 2 and pitch 6 light whole segments.
void bar_graph() {
  const int fw = 12, fh = 62, segments = 10, pitch = 6;
  image im(fw, fh * 2);
  for (int f = 0; f < 2; ++f) {
    const double top = f * fh;
    im.paint(0, f * fh, fw, (f + 1) * fh, hex(kRim), [](double, double) { return true; });
    for (int k = 1; k <= segments; ++k) {
      const uint32_t lit = k > 8 ? 0xff5a3c : k > 6 ? 0xf0c040 : 0x58d068;
      const uint32_t unlit = k > 8 ? 0x4a2420 : k > 6 ? 0x48401c : 0x1e4026;
      const double bottom = top + fh - 1 - (k - 1) * pitch;
      im.paint(0, f * fh, fw, (f + 1) * fh, hex(f ? unlit : lit), [&](double x, double y) {
        return x >= 2 && x <= fw - 2 && y <= bottom && y >= bottom - (pitch - 1);
      });
    }
  }
  picture("bar_graph1", im, "type bargraph\nframe_size 12, 62\nsegment_count 9\nhandle_range 2, 6\n", false);
}

// A rotary switch: a knob whose frames make one whole turn, frame k pointing 360 k / 36 degrees
// clockwise from the right, as the list control's sweep counts angles.
void switch_rotary() {
  const int size = 32, frames = 36;
  image im(size, size * frames);
  const double c = size / 2.0, r = size / 2.0 - 1;
  for (int f = 0; f < frames; ++f) {
    const double top = f * size;
    const double angle = 2 * M_PI * f / frames;
    im.paint(0, f * size, size, (f + 1) * size, hex(kRim),
             [&](double x, double y) { return in_circle(x, y, c, top + c, r); });
    im.paint(0, f * size, size, (f + 1) * size, hex(kFace),
             [&](double x, double y) { return in_circle(x, y, c, top + c, r - 2); });
    const double ex = c + std::cos(angle) * (r - 3), ey = top + c + std::sin(angle) * (r - 3);
    im.paint(0, f * size, size, (f + 1) * size, hex(kMark),
             [&](double x, double y) { return to_segment(x, y, c, top + c, ex, ey) <= 1.4; });
  }
  picture("switch_rotary", im, "type knob\nframe_size 32, 32\nmouse_response rotary\n");
}

void sliders() {
  // Horizontal: a groove in a 51 x 25 frame, the handle at 53, 1 .. 68, 25.
  image h(68, 25);
  h.paint(0, 0, 51, 25, hex(kGroove), [](double x, double y) { return in_rounded(x, y, 6, 10.5, 45, 14.5, 2); });
  h.paint(53, 1, 68, 25, hex(kRim), [](double x, double y) { return in_rounded(x, y, 53, 1, 68, 25, 3); });
  h.paint(53, 1, 68, 25, hex(kHandle),
          [](double x, double y) { return in_rounded(x, y, 54.5, 2.5, 66.5, 23.5, 2); });
  h.paint(53, 1, 68, 25, hex(kRim), [](double x, double y) { return x >= 60 && x <= 61 && y > 5 && y < 20; });
  picture(
      "hslider_med", h,
      "type slider\norientation horizontal\nframe_size 51, 25\nhandle_rect 53, 1, 68, 25\nhandle_range 8, 33\n");
  // Vertical: a groove in a 28 x 40 frame, the handle at 4, 41 .. 28, 55.
  image v(28, 55);
  v.paint(0, 0, 28, 40, hex(kGroove), [](double x, double y) { return in_rounded(x, y, 12, 3, 16, 37, 2); });
  v.paint(4, 41, 28, 55, hex(kRim), [](double x, double y) { return in_rounded(x, y, 4, 41, 28, 55, 3); });
  v.paint(4, 41, 28, 55, hex(kHandle),
          [](double x, double y) { return in_rounded(x, y, 5.5, 42.5, 26.5, 53.5, 2); });
  v.paint(4, 41, 28, 55, hex(kRim), [](double x, double y) { return y >= 47.5 && y <= 48.5 && x > 8 && x < 24; });
  picture("vslider_med", v,
          "type slider\norientation top\nframe_size 28, 40\nhandle_rect 4, 41, 28, 55\nhandle_range 1, 26\n");
}

// Opaque 22 x 22 buttons with a triangle, as drawn on the program selector.
void arrows() {
  auto triangle = [](double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
    auto side = [&](double px, double py, double qx, double qy) {
      return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    const double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
  };
  auto make = [&](const std::string& name, int frames, int direction) {
    image im(22, 22 * frames);
    for (int f = 0; f < frames; ++f) {
      const double top = f * 22;
      im.paint(0, f * 22, 22, (f + 1) * 22, hex(kRim), [](double, double) { return true; });
      im.paint(0, f * 22, 22, (f + 1) * 22, hex(f ? 0x5c636e : kFace),
               [&](double x, double y) { return in_rounded(x, y, 1, top + 1, 21, top + 21, 2); });
      im.paint(0, f * 22, 22, (f + 1) * 22, hex(kMark), [&](double x, double y) {
        if (direction < 0) return triangle(x, y, 7, top + 11, 14, top + 6, 14, top + 16);
        if (direction > 0) return triangle(x, y, 15, top + 11, 8, top + 6, 8, top + 16);
        return triangle(x, y, 6, top + 8, 16, top + 8, 11, top + 14);
      });
    }
    // Each is a button: a press shows the second frame where there is one, and the release is
    // the click the program strip acts on.
    const std::string frame = frames > 1 ? "frame_size 22, 22\n" : "";
    picture(name, im, "type knob\n" + frame + "mouse_response click\n", false);
  };
  make("arrow_left", 2, -1);
  make("arrow_right", 2, 1);
  make("drop_down", 1, 0);
}

// The group box's lines: a 17 x 17 frame with rounded corners, a 2-pixel vertical sample to its
// right and a horizontal one below it, line ends 4 long.
void lines() {
  const int fw = 17, t = 2;
  image im(fw + t, fw + t);
  auto ring = [&](double x, double y) {
    return in_rounded(x, y, 0, 0, fw, fw, 5) && !in_rounded(x, y, t, t, fw - t, fw - t, 3);
  };
  im.paint(0, 0, fw, fw, hex(kLine), ring);
  im.paint(fw, 0, fw + t, fw, hex(kLine), [](double, double) { return true; });
  im.paint(0, fw, fw, fw + t, hex(kLine), [](double, double) { return true; });
  picture("lines", im, "frame_size 17, 17\nline_end_length 4\n");
}

// A quiet 64 x 64 tile: the panel colour with a faint diagonal weave.
void background() {
  image im(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool weave = ((x + y) % 8 == 0) || ((x - y + 64) % 16 == 0);
      const double lift = weave ? 4 : 0;
      im.colour[static_cast<size_t>(y) * 64 + x] = {44 + lift, 48 + lift, 55 + lift};
      im.cover[static_cast<size_t>(y) * 64 + x] = 1;
    }
  picture("background", im, "", false);
}

// Colours are written the way the files read them: "#" then blue, green, red.
void global_txt() {
  struct category {
    const char* name;
    const char* face;
    int size;
    const char* colour;
  };
  const category categories[] = {
      {"module_title", "Arial", 13, "#F0ECE8"},  {"panel_group", "Arial", 12, "#C8C0B8"},
      {"control_label", "Arial", 11, "#E0DCD8"}, {"control_edit", "Arial", 11, "#FFFFFF"},
      {"switch_label", "Arial", 11, "#E0DCD8"},  {"selector_text", "Arial", 12, "#FFFFFF"},
      {"tty", "\"Courier New\"", 11, "#D0F0D0"}, {"plug", "Arial", 10, "#C8C0B8"},
  };
  std::string text = "; The default skin's text: face, height in pixels and colour of each kind of text.\n";
  for (const category& c : categories)
    text += std::string("FONT_CATEGORY ") + c.name + "\nfont-family " + c.face + ", sans-serif\nfont-size " +
            std::to_string(c.size) + "\nfont-color " + c.colour + "\n\n";
  text_file("global.txt", text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rvskingen <skin folder> <source file>\n");
    return 2;
  }
  background();
  lines();
  knob("knob_sm", 16, 16);
  knob("knob_med", 32, 25);
  button("button_sm", 20, kFace, kAccent);
  button("button", 18, kFace, kAccent);
  led();
  bar_graph();
  switch_rotary();
  sliders();
  arrows();
  global_txt();

  const std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder);
  for (const skin_file& f : files) {
    std::ofstream out(folder / f.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    if (!out) return 1;
  }
  // The folder's files are what this run drew and nothing else: a file an earlier run wrote and
  // this one no longer does would be read before the compiled-in copy of the skin.
  std::error_code error;
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory(error) &&
        std::none_of(files.begin(), files.end(), [&](const skin_file& f) { return f.name == name; }))
      stale.push_back(entry.path());
  }
  if (error) return 1;
  for (const std::filesystem::path& path : stale) {
    std::filesystem::remove(path, error);
    if (error) {
      std::fprintf(stderr, "rvskingen: cannot remove %s: %s\n", path.c_str(), error.message().c_str());
      return 1;
    }
  }
  std::ofstream src(argv[2]);
  src << "// Written by rvskingen: the files of the skin \"default\".\n#include \"gui/skin_default.h\"\n\n"
         "namespace skin {\nnamespace {\n";
  for (size_t i = 0; i < files.size(); ++i) {
    src << "const unsigned char file" << i << "[] = {";
    for (size_t b = 0; b < files[i].bytes.size(); ++b)
      src << (b ? "," : "") << (b % 24 ? "" : "\n") << int(files[i].bytes[b]);
    src << "};\n";
  }
  src << "const embedded_file files[] = {\n";
  for (size_t i = 0; i < files.size(); ++i)
    src << "    {\"" << files[i].name << "\", file" << i << ", sizeof file" << i << "},\n";
  src << "};\n}  // namespace\n\nstd::span<const embedded_file> default_skin_files() { return files; }\n\n}  // "
         "namespace skin\n";
  return src ? 0 : 1;
}
