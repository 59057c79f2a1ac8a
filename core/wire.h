// A wire joins an output plug to an input plug inside one container. The container owns its
// wires as children; both plugs list the wire too. CLine is the wire of old files, only read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/doc_ob.h"
#include "core/graphic_object.h"
#include "platform/classlib/object.h"

class CLine;

class CLine2 : public CDocOb {
  RV_DECLARE_SERIAL(CLine2)

 public:
  CLine2();
  explicit CLine2(const CLine& legacy);
  // Oriented from output to input; both plugs then attach the wire (which may link boundary plugs
  // and make spare plugs). The caller hands the wire to the container.
  CLine2(CPlug2* a, CPlug2* b);
  ~CLine2() override;

  void Serialize(CArchive& ar) override;
  ContainerServices* GetContainerServices() override;
  std::string GetTitle() override { return "Line"; }
  void UpgradeFromVersion(int32_t file_version) override;
  // Enters the wire in the lists of the plugs it names where a record left it out.
  void OnLoaded() override;
  // Puts the wire into the lists of the plugs it ends at, where it is missing.
  void ListAtEnds();
  bool IsSelected() override;

  void SetHighlight();
  int GetHighlight() const { return highlighted_; }
  CPlug2* GetFromPlug() const { return from_; }
  CPlug2* GetToPlug() const { return to_; }
  // The plug at the other end from plug; null when plug is at neither end.
  CPlug2* GetOtherPlug(const CPlug2* plug) const;
  // Clears whichever ends name the plug.
  void ForgetPlug(const CPlug2* plug);
  // Whether the editor could have joined the ends (a patch record may name any two plugs): plugs
  // of different directions and one datatype, any datatype where an end is an unlinked boundary
  // plug. A missing end, or an end of a module type without rows (which makes no DSP twin),
  // is not judged.
  bool JoinsCompatiblePlugs() const;

 private:
  CPlug2* from_ = nullptr;
  CPlug2* to_ = nullptr;
  int highlighted_ = 0;
};

// The window-based wire of old files: read, turned into a CLine2 by the container reader and
// deleted. Never written. Its record is the graphic-object record, then the two plug links.
class CLine : public CGraphicObject {
  RV_DECLARE_SERIAL(CLine)

 public:
  void Serialize(CArchive& ar) override;
  CPlug2* GetFirstPlug() const { return first_; }
  CPlug2* GetSecondPlug() const { return second_; }

 private:
  CPlug2* first_ = nullptr;
  CPlug2* second_ = nullptr;
};

// The wires of files before version 37 read on this thread, in reading order; the container's
// upgrade takes them into the plugs' wire lists and empties it. A wire leaves it when destroyed.
std::vector<CLine2*>& legacy_wire_list();

// Enters the document object classes of modules, plugs and wires in the class registry.
void register_document_object_classes();
