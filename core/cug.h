// The document object of one module of a patch: it owns the module's plugs and extra parameters,
// its title, mute flag and structure box. Its container owns it; its DSP twin belongs to the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/doc_ob.h"
#include "core/generic_parameter.h"
#include "core/notifier.h"
#include "engine/document_module.h"
#include "engine/interface_object.h"

class ug_base;
class UPlug;

// Command ids of a module's context menu.
enum : int {
  kCommandConnect = 34913,
  kCommandProperties = 34916,
  kCommandMute = 34918,
  kCommandStructure = 34915,
  kCommandPanelEdit = 34917,
  kCommandPaste = 34919,
  kCommandCut = 57635,
  kCommandCopy = 57634,
  kCommandDelete = 32794,
  kCommandFirstProgram = 34927,
  kCommandLastProgram = 35126,
};

class CUG : public CDocOb, public DocumentModule {
  RV_DECLARE_SERIAL(CUG)

 public:
  using PlugList = std::vector<std::unique_ptr<CPlug2>>;

  CUG() : CUG(nullptr) {}
  // With a type: its display name as title and one plug per descriptor row, then "Title".
  explicit CUG(const Module_Info* type);
  ~CUG() override;

  // The document-side creator of the plain module types.
  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  void Serialize(CArchive& ar) override;
  void OnCommand(int view_type, int command_id) override;
  void Delete() override;
  ContainerServices* GetContainerServices() override { return container_; }
  void SetContainer(ContainerServices* container) override { container_ = container; }
  doc_rect GetRect(int view_type) override { return structure_rect_; }
  void SetRect(int view_type, const doc_rect& rect) override;
  std::string GetTitle() override { return title_; }
  void SetTitle(const std::string& title) override;
  void UpgradeFromVersion(int32_t file_version) override;
  std::unique_ptr<ParameterIterator> NewParameterIterator() override;
  // None for a view type the module type does not allow (type flags 0x80 panel, 0x100 structure).
  CVisualOb* CreateVisual(int view_type) override;
  // A separator when the menu has items, "Connect...", "Mute", "Help...", then the base's items.
  void BuildContextMenu(ui::menu& menu, int x, int y, int view_type) override;

  // The module's own visuals for the frame's view, added to the frame as its children: the title
  // strip first (on the panel a blank in its place when "Show Title On Panel" is "0"), then, in
  // the structure view, the plug labels.
  virtual void BuildVisuals(CVisualOb& frame);
  virtual std::string GetPlugListSpec(CPlug2* plug, const std::string& list_text) { return list_text; }
  virtual ug_base* CreateDspUnit();
  std::vector<int16_t> GetListOutputValues(std::size_t max_items) const override;
  virtual void RemovePlug(CPlug2* plug);
  virtual void OnPlugsChanged(CPlug2* plug);
  virtual void OnPlugValueChanged(CPlug2* plug);
  virtual void OnPlugMessage(CPlug2* output, CPlug2* origin, int code) {}
  virtual void OnLineConnected(CLine2* wire) {}
  virtual void DropSparePlug(CPlug2* plug);
  virtual void OnProgramChange(int program) {}
  virtual void ClearDspUnit() { dsp_unit_ = nullptr; }
  virtual void UpdateStatusTitle() {}

  CPlug2* AddPlug(int32_t index, const InterfaceObject* row);
  CPlug2* InsertPlug(std::unique_ptr<CPlug2> plug);
  CPlug2* FindPlug(std::string_view name) const;
  CPlug2* FindPlugByKind(int direction, int datatype, int n) const;
  UPlug* FindDspPlug(const CPlug2* plug) const;
  void PostToDspClones(int32_t code, int32_t value);
  bool HighlightWiresTo(CUG* module);
  void ToggleMute();
  void ResortPlugs();
  void TakeOverPlugs(CUG* other);
  CPlug2* LastBoundaryPlug() const;
  // Audio plugs of the direction, spares that carry no wire not counted.
  int32_t CountAudioPlugs(int direction) const;
  // The first MIDI plug of the direction that is not an unused spare; null when none.
  CPlug2* FindMidiInPlug() const { return FindMidiPlug(DR_IN); }
  CPlug2* FindMidiOutPlug() const { return FindMidiPlug(DR_OUT); }

  const PlugList& GetPlugs() const { return plugs_; }
  bool IsMuted() const { return muted_; }
  void SetMuted(bool muted) { muted_ = muted; }
  ug_base* GetDspUnit() const override { return dsp_unit_; }
  // The document module that made the twin, or null (every DocumentModule is a CUG).
  static CUG* OfTwin(const ug_base* twin);
  // A twin made outside the engine build (a test rig's) takes the place of the built one.
  void BindDspUnit(ug_base* twin) { dsp_unit_ = twin; }
  // The type's descriptor row at index, or null; a module may answer for rows its type lacks.
  virtual const InterfaceObject* GetPlugRow(int32_t index) const;
  // Whether the plug list is one that the type's rows make: in row order, one plug for each row
  // and more only for auto-duplicating rows, any number for a template row that does not
  // duplicate itself (its module counts them out), boundary plugs exactly on boundary rows. A read
  // record may say anything, and the DSP twin finds its plugs by position.
  bool PlugsMatchRows() const;

 protected:
  // Takes a plug out of the list; null when the list does not hold it.
  std::unique_ptr<CPlug2> TakePlug(CPlug2* plug);
  void NotifyContainer(int code, intptr_t data);
  // The module's own parameters, walked before its plugs: subclasses add theirs at the tail or,
  // to be listed before the module's "Title", at the head. The module owns them.
  generic_parameter* AppendParameter(std::unique_ptr<generic_parameter> parameter);
  generic_parameter* PrependParameter(std::unique_ptr<generic_parameter> parameter);
  // Upgrading old modules: a new one of the named type in the same container takes over this
  // module's plugs and wires; the new module, or null when it could not be made. The caller then
  // deletes this module.
  CUG* ReplaceBy(const std::string& type_name);

 private:
  CPlug2* FindMidiPlug(int direction) const;
  // In the structure view: a label for each plug drawn there, in list order, at the frame's back.
  void BuildPlugLabels(CVisualOb& frame);
  void DropPlugsWhileReading(bool (*drop)(const CPlug2&));
  void UpgradeSwitch(const char* new_type, int rewired_direction);

  std::vector<std::unique_ptr<generic_parameter>> parameters_;
  generic_parameter* title_parameter_ = nullptr;  // in parameters_
  ug_base* dsp_unit_ = nullptr;
  PlugList plugs_;
  std::string title_;
  bool muted_ = false;
  ContainerServices* container_ = nullptr;
  doc_rect structure_rect_{0, 0, 20, 20};
};
