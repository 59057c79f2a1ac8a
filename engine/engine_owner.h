// What the engine needs of the application that owns it: the instance's sample rate, the I/O
// manager, the host's time, the texts to show and the GUI's update list. CRavelcordAppBase
// implements it; the engine asks for its own refresh through it.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/gui_update_list.h"

class LookupTableRegistry;
class UIoManager;
struct VstTimeInfo;

class EngineOwner : public Refreshable {
 public:
  // This instance's rate; 0 before the first resume.
  virtual float GetSampleRate() const = 0;
  virtual UIoManager* GetIoManager() const = 0;
  // Render, after a span in which the host changed parameters.
  virtual void ApplyParameterChanges() = 0;
  // Render: the host's time information, null when the host gives none.
  virtual const VstTimeInfo* GetHostTimeInfo(int32_t flags) = 0;
  // Any thread, the audio thread included: never allocates, waits or blocks; false when the text
  // was dropped.
  virtual bool QueueMessage(std::string_view text) = 0;
  virtual GuiUpdateList& GetGuiUpdates() = 0;
  // The shared tables of the instance; engine start only (modules take theirs when they open).
  virtual LookupTableRegistry& GetLookupTables() = 0;

 protected:
  ~EngineOwner() override = default;
};
