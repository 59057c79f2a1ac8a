// The painted root of one container's view: the panel, which shows the container's controls on
// its skin's background, or the structure view of its modules. The container fills it with its
// children's visuals and keeps it told of children added, removed or changed and of skin
// changes; the view answers the nodes' questions (edit mode, grid, skin), paints the
// background, selects with a box dragged on empty space and carries out the view's commands.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/paint_object.h"

class CAnimBitmap;
class CContainer;
class CPlug2;
class CPlugWnd;

class CMyView : public CPaintObject {
 public:
  explicit CMyView(int view_type);
  ~CMyView() override;

  // Fills the view with the visuals of the container's children, in child order, and watches it.
  void SetContainer(CContainer* container);
  CContainer* GetContainer() const { return container_; }
  // Every child whose top-left and bottom-right corners both lie inside r (right and bottom
  // edges excluded) is selected, every other one deselected.
  void SelectInRect(const ui::rect& r);
  // A plug label pressed in edit mode: the view holds the mouse and draws a rubber-band wire from
  // the label's connection point until the release, which joins the plug to the plug released on.
  void BeginConnection(CPlugWnd* label);
  bool IsWiring() const { return wiring_; }
  // The document's about text under the title line "Ravelcord V0.93", in the panel's message box,
  // which never blocks the host; nothing when the text is empty.
  virtual void ShowAboutBox();
  static constexpr const char* kProductTitle = "Ravelcord";
  // The visual showing the object, or null.
  CVisualOb* FindVisualOf(const CDocOb* object);
  const CAnimBitmap* GetBackground() const { return background_; }

  void OnNotify(Notifier* source, int code, intptr_t data) override;
  bool IsEditMode() override;
  int GetGridSize() override;
  int GetViewType() override { return view_type_; }
  SkinInfo* GetSkin() override;
  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }
  // "About..." when the document carries an info text.
  void FillContextMenu(ui::menu& menu, int x, int y) override;
  void OnCommand(int id, int x, int y) override;
  void Show() override;
  visual_size GetMinSize() override { return {3000, 3000}; }
  void Draw(ui::canvas& dc) override;
  void Paint(ui::canvas& dc) override;
  void HandleLButtonDown(uint32_t key_flags, int x, int y) override;
  void HandleMouseMove(uint32_t key_flags, int x, int y) override;
  void HandleLButtonUp(uint32_t key_flags, int x, int y) override;

  // Commands the view carries out itself.
  static constexpr int kCommandStructure = 34915;
  static constexpr int kCommandPanelEdit = 34917;
  static constexpr int kCommandAbout = 34923;
  static constexpr int kFirstSkinCommand = 35128;
  static constexpr int kLastSkinCommand = 35177;
  // Presses closer together than this outside edit mode open the about box.
  static constexpr uint32_t kDoubleClickMs = 200;
  // A selection box must be wider and higher than this.
  static constexpr int kMinBoxSide = 4;

 private:
  // At the back, where the document places it: a pasted or inserted child keeps the corner its
  // container gave it, past the view's edges too (only a drop is pulled inside).
  void AddVisualOf(CDocOb* object);
  void WatchContainer(bool on);
  void LoadBackground();
  // The open dialog of patch files; the file chosen is merged in at the point (x < 0: the
  // view's default place).
  void PromptPrefab(int x, int y);
  // In the panel view inside a scroll frame: every child moves by minus the scroll position, and
  // the document keeps the frame's size as the panel's.
  void FixPanelOrigin();
  ui::rect DragBox() const;
  void FinishConnection(int x, int y);

  ui::point start_;  // of a box or wire drag, in view coordinates
  ui::point last_;
  bool boxing_ = false;
  bool wiring_ = false;
  CPlug2* start_plug_ = nullptr;
  std::vector<CVisualOb*> children_;
  CContainer* container_ = nullptr;
  bool watching_ = false;
  CAnimBitmap* background_ = nullptr;
  uint32_t last_click_ms_;
  int view_type_;
};
