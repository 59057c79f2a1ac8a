// The title strip of a module in its frame: a text label showing the module's title, which
// follows the module's renaming, muting and, in the structure view, its selection. The frame that
// shows the module owns it.
#pragma once

#include <cstdint>

#include "gui/my_text_label.h"

class CUG;

class CUGWndTitle : public CMyTextLabel {
 public:
  // Icon ids drawn at the strip's right end.
  static constexpr int kIconNone = 0;
  static constexpr int kIconContainer = 133;
  static constexpr int kIconMuted = 139;
  static constexpr int32_t kIconSize = 16;
  static constexpr int32_t kMinWidth = 6;
  // The system's caption colours (Windows colour values) that the structure view's strips take.
  static constexpr int32_t kActiveCaption = 0x6A240A;
  static constexpr int32_t kActiveCaptionText = 0xFFFFFF;
  static constexpr int32_t kInactiveCaption = 0x808080;
  static constexpr int32_t kInactiveCaptionText = 0xC8D0D4;

  // Shows the module's title; watches the module while shown.
  explicit CUGWndTitle(CUG* module);
  ~CUGWndTitle() override;

  void SetIcon(int icon_id);
  int GetIcon() const { return icon_id_; }
  CUG* GetModule() const { return module_; }

  void Show() override;
  void Hide() override;
  // 9: the caption colours of the selection (structure view only); 19: the mute mark; 8: the
  // module is gone.
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  visual_size GetMinSize() override;
  void Paint(ui::canvas& dc) override;

 private:
  void ShowSelected(bool selected);
  void WatchModule(bool on);

  int icon_id_ = kIconNone;
  CUG* module_;
  bool watching_ = false;
};

// Builds a module's title strip into its frame, in front: on the panel, a module whose "Show Title
// On Panel" is "0" gets a label of three blanks in its place.
CMyTextLabel* add_module_title(CUG& module, CVisualOb& frame, bool title_on_panel);
