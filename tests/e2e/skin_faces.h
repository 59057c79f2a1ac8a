// Pictures of controls' skinned faces as the panel paints them: a patch whose skin is one
// background colour (the controls take the default skin's bitmaps), a bitmap's frame or a slider
// with its handle over that colour, where such a face lies in a picture, and the picture rvpanel
// paints of a plug-in's panel.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/anim_bitmap.h"
#include "core/skin_info.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_folder.h"
#include "gui/skin_font.h"
#include "platform/ui/canvas.h"
#include "platform/ui/png_file.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"

namespace skin_faces {

constexpr ui::colour kBackground = 0xff203040u;

// Skin bitmap words are 0xBBGGRR00; the picture's pixels come back as 0xffRRGGBB.
inline uint32_t word_of(ui::colour c) { return (c & 0xffu) << 24 | (c & 0xff00u) << 8 | (c >> 8 & 0xff00u); }

// The patch's main container shows the skin "Plain", of one background colour and no control bitmaps.
inline void use_plain_skin(fixture::PatchWriter& patch) {
  auto skins = std::make_shared<std::vector<std::unique_ptr<SkinInfo>>>();
  skins->push_back(std::make_unique<SkinInfo>(nullptr, "Plain", 0));
  auto background = std::make_unique<CAnimBitmap>("background");
  background->SetPicture(1, 1, {word_of(kBackground)}, false);
  skins->front()->AddBitmap(std::move(background));
  patch.header.skins_included = 1;
  patch.header.skin_list = [skins](CArchive& ar) { fixture::write_skin_list(ar, *skins); };
  patch.main().SetSkin("Plain");
}

// A frame of the bitmap over the background (or the ground given), as a face shows it.
inline ui::canvas frame(const CAnimBitmap& b, int index, ui::colour ground = kBackground) {
  ui::canvas face(b.GetFrameWidth(), b.GetFrameHeight(), ground);
  skin::draw(b, face, 0, 0, b.GetFrameWidth(), b.GetFrameHeight(), 0, index * b.GetFrameHeight());
  return face;
}

// A vertical slider's groove with its handle at the position, over the background.
inline ui::canvas slider_at(const CAnimBitmap& b, int position) {
  ui::canvas face = frame(b, 0);
  const doc_rect& h = b.GetHandleRect();
  skin::draw(b, face, h.left, position, h.right - h.left, h.bottom - h.top, h.left, h.top);
  return face;
}

// Where the face lies exactly, pixel for pixel, within the area; none: (-1, -1).
inline ui::point find(const ui::canvas& picture, const ui::canvas& face, ui::rect area) {
  for (int y = area.top; y + face.height() <= area.bottom; ++y)
    for (int x = area.left; x + face.width() <= area.right; ++x) {
      bool same = true;
      for (int fy = 0; same && fy < face.height(); ++fy)
        for (int fx = 0; same && fx < face.width(); ++fx)
          same = picture.pixel(x + fx, y + fy) == face.pixel(fx, fy);
      if (same) return {x, y};
    }
  return {-1, -1};
}

// Text in a font category of the default skin, in the category's colour, over the background (or
// the ground given), as a label draws it.
inline ui::canvas text(const std::string& category, const std::string& line, ui::colour ground = kBackground) {
  SkinInfo skin(nullptr, "default", 0);
  skin::read_file_categories(skin);
  const ui::size extent = ui::measure_text(skin::get_font_cache(*skin.FindFontInfo(category))->font, line);
  ui::canvas face(extent.width, extent.height, ground);
  skin::font_selector selector(&skin, face, category, ui::align_left | ui::align_top);
  face.text_out(0, 0, line);
  selector.restore();
  return face;
}

// How far a module's widgets lie below its frame's top: the height of its title strip, a line of
// the default skin's control label font (the frame's one-pixel border not counted).
inline int title_height() { return text("control_label", "Title").height(); }

// How many pixels of the area differ in colour between two pictures.
inline int differing(const ui::canvas& a, const ui::canvas& b, ui::rect r) {
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) count += (a.pixel(x, y) & 0xffffffu) != (b.pixel(x, y) & 0xffffffu);
  return count;
}

// A picture that a run wrote.
inline ui::canvas read_picture(const std::string& path) {
  ui::canvas picture;
  std::string error;
  EXPECT_TRUE(ui::read_png(path, picture, error)) << error;
  return picture;
}

// The panel as the off-screen renderer paints it, through png.
inline ui::canvas rvpanel_picture(const std::string& plugin, const host_runner::temp_folder& folder,
                                  const std::string& png) {
  const host_runner::run_result run = host_runner::run(RV_PANEL_PATH, {"--plugin", plugin, "--png", png}, folder);
  EXPECT_EQ(run.status, 0) << run.err;
  return read_picture(png);
}

// The host window with the editor open, after the extra arguments (rendering, host calls, input)
// and then exactly one idle call, through png; the run is kept in last.
inline ui::canvas editor_picture(const std::string& plugin, const std::vector<std::string>& extra,
                                 const host_runner::temp_folder& folder, const std::string& png,
                                 host_runner::run_result& last) {
  std::vector<std::string> args = {"--plugin",     plugin, "--editor",           "--idle", "300",
                                   "--screenshot", png,    "--idle-before-shot", "1"};
  args.insert(args.end(), extra.begin(), extra.end());
  last = host_runner::run_host(args, folder);
  EXPECT_EQ(last.status, 0) << last.out << last.err;
  return read_picture(png);
}

#ifdef RV_PANEL_PATH
// The panel of the plug-in's patch after the steps (rvpanel's), painted to folder/png and read
// back; the run is kept in last.
inline ui::canvas panel_picture(const std::string& plugin, const std::vector<std::string>& steps,
                                const host_runner::temp_folder& folder, const std::string& png,
                                host_runner::run_result& last) {
  std::vector<std::string> args = {"--plugin", plugin};
  args.insert(args.end(), steps.begin(), steps.end());
  args.insert(args.end(), {"--png", folder.file(png)});
  last = host_runner::run(RV_PANEL_PATH, args, folder);
  EXPECT_EQ(last.status, 0) << last.err;
  return read_picture(folder.file(png));
}
inline ui::canvas panel_picture(const std::string& plugin, const std::vector<std::string>& steps,
                                const host_runner::temp_folder& folder, const std::string& png) {
  host_runner::run_result last;
  return panel_picture(plugin, steps, folder, png, last);
}
#endif

}  // namespace skin_faces
