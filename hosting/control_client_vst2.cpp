/*
 * Opens a plug-in's editor in a native window and closes it again when the view is hidden or
 * destroyed, or when the document announces its end. The wrapper and document pointers are dropped
 * on that notice, so later calls find null.
 */
#include "hosting/control_client_vst2.h"

#include <algorithm>

CControlClient_vst2::CControlClient_vst2(VST_Wrapper* wrapper, Notifier* document)
    : wrapper_(wrapper), document_(document) {
  SetFlags(kVisualOwned, true);
  if (document_) document_->AddWatcher(&watch_);
}

CControlClient_vst2::~CControlClient_vst2() {
  CloseEditor();
  DestroyNativeWindow();
  if (document_) document_->RemoveWatcher(&watch_);
}

void CControlClient_vst2::owner_watch::OnNotify(Notifier* source, int code, intptr_t data) {
  if (code != kNotifyGoingAway) return;
  // The plug-in closes its editor as it unloads; the window stays until the page goes.
  client_.CloseEditor();
  // Cleared only after CloseEditor, which needs the wrapper to call EditClose. Clearing the
  // document below keeps the destructor from reaching it again.
  client_.wrapper_ = nullptr;
  source->RemoveWatcher(this);
  client_.document_ = nullptr;
}

visual_size CControlClient_vst2::MeasureEditor() {
  // Until the conditions hold, the default size is returned and the next call tries again.
  if (!measured_ && wrapper_ && wrapper_->IsLoaded() && FindNativeHost()) {
    const vst_rect r = wrapper_->EditGetRect();
    size_ = {std::max(r.right - r.left, 1), std::max(r.bottom - r.top, 1)};
    measured_ = true;
  }
  return size_;
}

void CControlClient_vst2::AttachEditor() {
  if (HasFlags(kVisualShown)) return;
  // The size first, so that the native window is made as large as the editor.
  const visual_size size = MeasureEditor();
  ui::rect r = GetRect();
  // The view only grows: 100 wide becomes 300 for a 300-wide editor, while 400 stays.
  r.right = r.left + std::max(r.width(), size.cx);
  r.bottom = r.top + std::max(r.height(), size.cy);
  CWndOb::SetRect(r);
  CreateWindowOn(nullptr);
  if (!GetCWnd()) return;
  CWndOb::Show();
  const uintptr_t native = CreateNativeWindow();
  // An editor already open is left alone, and editor_open_ stays false, so this view will not
  // close it.
  if (native && wrapper_ && wrapper_->IsLoaded() && !wrapper_->IsEditorOpen()) {
    wrapper_->EditOpen(reinterpret_cast<void*>(native));
    editor_open_ = true;
  }
}

void CControlClient_vst2::Hide() {
  CloseEditor();
  CControlClient::Hide();
}

void CControlClient_vst2::CloseEditor() {
  if (!editor_open_) return;
  editor_open_ = false;
  if (wrapper_ && wrapper_->IsLoaded()) wrapper_->EditClose();
}
