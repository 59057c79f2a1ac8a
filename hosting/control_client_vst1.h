// The generic panel of a hosted plug-in without an editor of its own: a table of the plug-in's
// parameters, each with its name, its editor (which shows the plug-in's display text and follows
// the plug-in's own changes) and its label. Its scroll frame owns it; it owns its widgets and name
// fields. GUI thread only.
#pragma once

#include "gui/group.h"

class Ctl_VST_Plugin;

class CControlClient_vst1 : public CGroup {
 public:
  explicit CControlClient_vst1(Ctl_VST_Plugin& plugin);
  ~CControlClient_vst1() override;
};
