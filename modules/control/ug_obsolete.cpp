/*
 * Gives obsolete modules an empty MIDI source to read from and reports at open that they are
 * disabled.
 */
#include "modules/control/ug_obsolete.h"

#include <string>

#include "engine/document_module.h"

ug_obsolete::ug_obsolete() { midi_in_.Attach(&midi_output::shared_empty()); }

void ug_obsolete::open() {
  ug_base::open();
  const std::string title = document_module ? document_module->GetTitle() : std::string();
  // Without a title or a master, the message goes out unnamed.
  if (title.empty() || !GetMaster()) {
    report_error(kDisabledMessage);
    return;
  }
  GetMaster()->ReportMessage(title + " : " + std::string(kDisabledMessage));
}
