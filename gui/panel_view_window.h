// The panel view window: the root of the visual tree in the plug-in, the window the editor
// places in the host's editor window. It shows one document object (the patch's main container)
// through a single child, the root painted view that container builds, and turns the window's
// paint, mouse, key, menu and tool tip messages into calls on the tree. GUI thread only.
#pragma once

#include <cstdint>

#include "gui/wnd_ob.h"
#include "platform/ui/menu.h"
#include "platform/ui/popup_menu.h"

class CDocOb;
class EngineOwner;

// Sends the command to the target of the menu that window's tree last routed, at that menu's point
// (kept by the window that routed it) in the target's coordinates; nothing without a target.
void send_to_menu_target(CWndOb& window, int id);

class CRavelcordViewBase : public CWndOb {
 public:
  // Looks the default skin up at once, so that a missing one is reported now (to messages).
  explicit CRavelcordViewBase(EngineOwner* messages);
  ~CRavelcordViewBase() override;

  void SetDocOb(CDocOb* object) { object_ = object; }
  // The tree that stands for the host's window; the view's window is made on it when shown.
  void SetParentWindow(ui::window_tree* parent) { parent_ = parent; }
  CVisualOb* GetContent() const { return content_; }

  // Sends a command of the menu the last context menu filled to its target, at the point of
  // that menu; ids outside the view's ranges are not handled (false).
  bool RelayCommand(int id);
  static bool IsRelayedCommand(int id);

  ui::window* GetHostWnd() override { return GetCWnd(); }
  SkinInfo* GetSkin() override;
  std::unique_ptr<it_visual_ob> NewChildIterator() override {
    return std::make_unique<it_visual_ob_single>(content_);
  }
  int GetViewType() override { return view_type_; }
  CDocOb* GetDocOb() override { return object_; }
  // Makes the window on the parent tree at 0,0 with the view's size and shows the tree.
  void Show() override;
  void SetRect(ui::rect& r) override;
  visual_size GetMinSize() override;

  static constexpr int kStoredViewType = 256;

 private:
  CDocOb* object_ = nullptr;
  CVisualOb* content_ = nullptr;
  int view_type_ = kStoredViewType;
  ui::window_tree* parent_ = nullptr;
  EngineOwner* messages_;
};

// The view as the plug-in's editor shows it: always the panel, with no scroll frame.
class CRavelcordViewVST : public CRavelcordViewBase {
 public:
  explicit CRavelcordViewVST(EngineOwner* messages);
  ~CRavelcordViewVST() override;

  int GetViewType() override { return kViewPanelType; }
  // The menu of the last right click; empty when it was ignored.
  const ui::menu& GetContextMenu() const { return menu_; }
  // Tracks a menu that this window or a window inside it routed; the command chosen is relayed.
  void TrackContextMenu(const ui::menu& menu, ui::point at, CWndOb* router) override;
  // The context menu on screen; its chosen command goes to RelayCommand.
  const ui::popup_menu& GetPopupMenu() const { return popup_; }
  // Closes the context menu with the window.
  void Hide() override;

  // window_handler: the button release and moves only while this window holds the capture; a
  // right click fills the context menu and, when it has items, opens it at the point.
  void on_mouse(ui::mouse_event event, uint32_t key_flags, ui::point p) override;

  static constexpr int kViewPanelType = 128;

 private:
  ui::menu menu_;
  ui::popup_menu popup_;
};
