// The window-backed client of a view that another program's toolkit draws into (a hosted
// plug-in's own editor): a window of the tree and, while it is shown on screen, a native child
// window of the backend at the same place. A subclass attaches what draws in it when shown. Its
// parent owns it. GUI thread only.
#pragma once

#include <cstdint>

#include "gui/wnd_ob.h"

class CControlClient : public CWndOb {
 public:
  ~CControlClient() override;

  // Abstract: what is attached to the window when shown is the subclass's.
  void Show() override = 0;
  void Hide() override;
  void SetRect(ui::rect& r) override;
  void OffsetWindows(int dx, int dy) override;

  // The native child, 0 when there is none (off screen, or the backend made none).
  uintptr_t GetNativeWindow() const { return native_; }

 protected:
  // The backend's native windows of the tree this client's window is on; null off screen.
  ui::native_host* FindNativeHost() const;
  // Makes the tree window and the native child at its place; the child's id, 0 when none.
  uintptr_t CreateNativeWindow();
  void DestroyNativeWindow();

 private:
  // The window's place in the tree's coordinates.
  ui::rect TreeRect() const;
  void FollowWindow();

  uintptr_t native_ = 0;
  ui::native_host* native_host_ = nullptr;
};
