// Drawing helpers shared by the curve and envelope editors' faces: their grid and curve colours
// and text in a skin font category of the panel that shows them. GUI thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "gui/skin_font.h"
#include "gui/visual_ob.h"
#include "platform/ui/canvas.h"

namespace editor_faces {

inline const ui::pen kGridPen{ui::rgb(0, 100, 0), 1};
inline const ui::pen kCurvePen{ui::rgb(0, 255, 0), 1};
inline const ui::pen kCurrentPen{ui::rgb(255, 255, 255), 1};

// The text at (x, y) aligned as asked, in the category's font and colour of the host's skin; the
// canvas keeps its own settings. Answers the font's height.
inline int32_t text(CVisualOb& host, ui::canvas& dc, int32_t x, int32_t y, std::string_view text, uint32_t align,
                    const char* category = "tty") {
  skin::font_selector font(host.GetSkin(), dc, category, align);
  const int32_t height = font.font().height;
  if (!text.empty()) dc.text_out(x, y, text);
  font.restore();
  return height;
}

// A module frame that the panel view offers to resize (the others are left as they are).
inline CVisualOb* resizable_on_panel(CVisualOb* frame, int view_type) {
  if (frame && view_type == kViewPanel) frame->SetFlags(kVisualResizable, true);
  return frame;
}

// A square outline of 6 by 6 pixels centred on p.
inline void point_square(ui::canvas& dc, ui::point p, const ui::pen& pen) {
  dc.frame_rect({p.x - 3, p.y - 3, p.x + 3, p.y + 3}, pen.c);
}

}  // namespace editor_faces
