// The patch's panel on a window tree of its own: the panel view window over the document's main
// container, at the size the document asks. The editor shows it in its X11 window; the off-screen
// renderer (rvpanel) paints it into a canvas. Every open builds the tree afresh from the
// document. GUI thread only; nothing here touches the engine.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/canvas.h"
#include "platform/ui/window_tree.h"

class CRavelcordAppVST;
class CRavelcordViewVST;

class RvPanel {
 public:
  // The size of a patch whose header gives none.
  static constexpr int32_t kDefaultWidth = 449;
  static constexpr int32_t kDefaultHeight = 218;
  // A side longer than this is cut to it: a damaged header must not ask for a giant window.
  static constexpr int32_t kMaxSide = 4096;
  // What shows where the panel has no background bitmap.
  static constexpr ui::colour kBackground = 0xffd4d0c8u;

  explicit RvPanel(CRavelcordAppVST& app);
  ~RvPanel();
  RvPanel(const RvPanel&) = delete;
  RvPanel& operator=(const RvPanel&) = delete;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  // Builds the main container's panel into the view and shows it, the keyboard focus on the view.
  void open();
  // Hides the view, which deletes what open built.
  void close();
  bool is_open() const;
  // True when any shown window waits for a paint.
  bool needs_paint() const;
  // Paints the whole tree into target, which the tree also takes as its screen for immediate
  // repaints until close.
  void paint_all(ui::canvas& target);

  ui::window_tree& tree() { return tree_; }
  CRavelcordViewVST* view() const { return view_.get(); }

 private:
  ui::window_tree tree_;
  std::unique_ptr<CRavelcordViewVST> view_;
  int32_t width_ = kDefaultWidth;
  int32_t height_ = kDefaultHeight;
};
