// The panel view of a hosted plug-in that has an editor of its own: a native window in the panel
// that the plug-in's editor is opened in when it is shown and closed from before the window goes.
// Its scroll frame owns it; the plug-in's document owns the wrapper, and the client forgets it when
// the document tells its watchers it goes. GUI thread only.
#pragma once

#include "core/notifier.h"
#include "gui/control_client.h"
#include "hosting/vst_wrapper.h"

class CControlClient_vst2 : public CControlClient {
 public:
  // The document is the wrapper's owner, watched for its going away.
  CControlClient_vst2(VST_Wrapper* wrapper, Notifier* document);
  ~CControlClient_vst2() override;

  // The plug-in's editor draws itself: nothing of the document is shown here.
  void OnNotify(Notifier* source, int code, intptr_t data) override {}
  void Show() override { AttachEditor(); }
  void Hide() override;
  visual_size GetMinSize() override { return MeasureEditor(); }

  // Makes the window and opens the plug-in's editor in it; nothing is opened off screen, where
  // a toolkit editor may end the process for want of a display.
  void AttachEditor();
  // The editor's size. The plug-in is asked only where its editor can open (on screen), and
  // once; until then the size of an empty rectangle.
  visual_size MeasureEditor();
  bool IsEditorOpen() const { return editor_open_; }

 private:
  void CloseEditor();

  // The document's going away, heard apart from the visual's own notifications (which it ignores).
  class owner_watch : public Notifiable {
   public:
    explicit owner_watch(CControlClient_vst2& client) : client_(client) {}
    void OnNotify(Notifier* source, int code, intptr_t data) override;

   private:
    CControlClient_vst2& client_;
  };

  VST_Wrapper* wrapper_;
  Notifier* document_;
  owner_watch watch_{*this};
  visual_size size_{20, 20};
  bool measured_ = false;
  bool editor_open_ = false;
};
