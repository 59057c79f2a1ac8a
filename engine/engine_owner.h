// What the engine needs of the application that owns it: the instance's sample rate, the I/O
// manager, the host's time, the texts to show and the GUI's update list. CRavelcordAppBase
// implements it; the engine asks for its own refresh through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/gui_update_list.h"

class CFile;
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

  // Engine start: a module's file name completed by the module registry for its file type (the
  // extension when it has none, the type's folder when it is relative), as a path of this system;
  // empty when there is no registry or the name names no file here.
  virtual std::string CompleteFileName(const std::string& name, const std::string& file_type) const = 0;
  // Engine start: the folder of the file type as a path of this system; empty without a registry.
  virtual std::string FileTypeFolder(const std::string& file_type) const = 0;
  // Engine start: the completed name opened for reading through the registry, from disk or else
  // the loaded patch's embedded copy (a read-only memory file over the registry's bytes, which
  // outlive every engine); null when neither exists.
  virtual std::unique_ptr<CFile> OpenModuleFile(const std::string& name, const std::string& file_type) const = 0;

 protected:
  ~EngineOwner() override = default;
};
