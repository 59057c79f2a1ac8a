// The module that holds a sub-patch: it owns its child document objects (modules, decorations,
// wires), the extents and scroll origins of its two views, its skin name and its program names.
// Its parent container owns it; the document owns the root container.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/cug.h"
#include "core/cug_with_patches.h"
#include "core/doc_ob.h"
#include "core/node_visitor.h"
#include "engine/engine_root.h"

class CFile;
class ug_container;

// Gives a new "VST Plugin" module its library by file name and the settings known plug-ins need.
// Plug-in hosting, a layer up, installs it at start-up; until then a library's insert entry makes
// no module.
using hosted_plugin_setup = void (*)(CUG& module, const std::string& file_name);
void install_hosted_plugin_setup(hosted_plugin_setup setup);

class CContainer : public CUG_with_patches, public ContainerServices, public EngineRoot {
  RV_DECLARE_SERIAL(CContainer)

 public:
  static constexpr int kProgramCount = 128;
  using ChildList = std::vector<std::unique_ptr<CDocOb>>;

  CContainer() : CContainer(nullptr) {}
  // With a type: names "Patch 1".."Patch 128" and the "default" skin; without, both stay empty
  // for the record to supply. Either way the "Skin", "Program" and "Program Name" parameters
  // follow the module's "Title".
  explicit CContainer(const Module_Info* type);
  // Children go tail first, so that wires are destroyed before the modules they join.
  ~CContainer() override;

  // The document-side creator of module type "Container": a container with its IO module.
  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // ContainerServices
  CContainer* AsContainer() override { return this; }
  CUG* AsModule() override { return this; }
  std::unique_ptr<CDocOb> RemoveChild(CDocOb* child) override;
  CLine2* AddLine(CPlug2* a, CPlug2* b) override;
  CUG* GetIOModule() override;
  CDocOb* AddChild(std::unique_ptr<CDocOb> child) override;

  // Links the child in without notifying: a wire at the tail, anything else at the head.
  CDocOb* InsertChild(std::unique_ptr<CDocOb> child);
  // Moves a module or decoration to the head; only while editing is enabled.
  void BringToFront(CDocOb* child);
  using CDocOb::BringToFront;
  bool HasPatchSelect() const;
  // The module's visuals, with the program box when the container holds a "Patch Select".
  void BuildVisuals(CVisualOb& frame) override;
  // The module's items, then "Panel Edit..." and "Structure...".
  void BuildContextMenu(ui::menu& menu, int x, int y, int view_type) override;
  // "Structure..." and "Panel Edit..." open this container's views; the rest are a module's.
  void OnCommand(int view_type, int command_id) override;
  // What every child's context menu starts with, while editing is enabled: the edit commands.
  void AppendEditMenu(ui::menu& menu, int view_type);
  // Asks the document to open the views recorded open (structure, then panel), then does the same
  // for the child containers, depth first.
  void ReopenViews();
  void OpenPanel() override;
  const ChildList& GetChildren() const { return children_; }

  // Editing (core/container_edit.cpp). The commands a container's menus send:
  // A prefab chosen in the open dialog, inserted at the default place or (the insert menu's
  // "Prefab...", which the view carries out) at the point of the menu.
  static constexpr int kCommandInsertPrefab = 32789;
  static constexpr int kCommandInsertPrefabHere = 32784;
  static constexpr int kCommandContainerize = 32795;
  static constexpr int kCommandPasteAtDefault = 57637;
  static constexpr int kCommandSelectAll = 57642;
  // Switches the document's editing on and off ("Lock Layout", checked while locked).
  static constexpr int kCommandLockLayout = 32797;
  // The insert menus' entries: the first command plus the insert index, for the indexes below
  // kInsertIndexCount (a module type's id, or past the types an entry of the path list).
  static constexpr int kFirstInsertIndexCommand = 32908;
  static constexpr int kInsertIndexCount = 1000;
  static constexpr int kLastInsertIndexCommand = kFirstInsertIndexCommand + kInsertIndexCount - 1;
  // The base of an insert menu whose commands lie just past that range: its "Prefab..." is
  // kCommandInsertPrefab, at the view's default place, where the others' is kCommandInsertPrefabHere.
  static constexpr int kDefaultPlaceInsertBase = kLastInsertIndexCommand + 1;
  // The middle of the view's visible extent, moved by -7..+8 on each axis so that repeated
  // inserts do not stack exactly.
  doc_point GetDefaultInsertPoint(int view_type);
  // An object of the registry's type at the index (a module or a panel decoration), or, past the
  // types, the path list's entry (a prefab file under the program's "prefabs" folder). x < 0: the
  // view's default point. The new object is the selection; null when none was made.
  CDocOb* InsertModule(int view_type, int insert_index, int x, int y);
  // The children of a patch file, pasted at the point (the internal clipboard then holds them).
  void InsertFile(int view_type, const std::string& path, int x, int y);
  // The same for a patch file that is open already.
  void InsertFile(int view_type, CFile& file, int x, int y);
  // Writes the selected children, and the wires between them, to the process's internal
  // clipboard; false (the clipboard unchanged) when an IO module is among them.
  bool CopySelection();
  // A copy of the clipboard's objects, their corners averaged onto the point of the view (x and
  // y -1: the default point), selected. The clipboard keeps its content.
  void Paste(int x, int y, int view_type);
  // Deletes the children whose own selected flag is set; only while editing is enabled.
  void DeleteSelection();
  // Moves the selected modules into a new child container, wires across its edge going through
  // new boundary plugs; the new container, or null when none could be made.
  CContainer* ContainerizeSelection();
  // The edit commands of a child's context menu (AppendEditMenu) act here, on the selection;
  // the child the menu was opened on joins the selection first for cut, copy and delete.
  static bool IsEditCommand(int command_id);
  void OnChildEditCommand(CDocOb* child, int view_type, int command_id);
  // Reading a record gives back the modules and decorations in the reverse of their stored
  // order; an undo state must come back as it was, so this turns them round again, in this
  // container and every one inside it.
  void RestoreStoredOrder();
  // The clipboard's source counts as unselected, so that its children count by their own flags.
  bool IsSelected() override;

  // Walks the module children in list order: a position is an index into the child list, -1
  // after the last module.
  int GetFirstModulePosition() const;
  CUG* GetNextModule(int& position) const;

  void Serialize(CArchive& ar) override;
  void Broadcast(int code) override;
  CRavelcordDocBase* GetDocument() override;
  void SetDocument(CRavelcordDocBase* document) { document_ = document; }
  void OnLoaded() override;
  // Whether the records read into this container and every one inside it fit together as the
  // editor makes them: each module's plugs match its type's rows, and each wire joins plugs that
  // the editor could join, of modules that are children of the container holding it. The engine
  // is built on these links without checking them again.
  bool HasConsistentLinks() const;
  doc_rect GetViewExtent(int view_type) override;
  void SetViewExtent(int view_type, const doc_rect& extent) override;
  doc_point GetScrollOrigin(int view_type) override;
  void SetScrollOrigin(int view_type, int32_t x, int32_t y);
  // The view types whose client views are open on this container.
  int32_t GetOpenViews() const { return open_views_; }
  // A client view of the type is built (by the panel layer: CMyView in a ScrollDecorator, in the
  // program strip on the panel of a container holding a "Patch Select").
  void OnViewBuilt(int view_type) { open_views_ |= view_type; }
  void OnViewClosed(int view_types) override { open_views_ &= ~view_types; }
  bool IsEditEnabled() override;
  void UpgradeFromVersion(int32_t file_version) override;
  void SelectAllChildren(bool select, CDocOb* except) override;
  // The visitor sees this container, then each direct child in child order.
  void Accept(NodeVisitor& visitor);
  // The container's DSP twin with its sub-patch built into it; none when muted. The caller owns it.
  ug_base* CreateDspUnit() override;
  // Builds the module children's twins into dsp (the twin of this container, or, for a nested
  // container that holds no voice source, the enclosing one), gives unconnected inputs their
  // values and makes the connections.
  void BuildDspChildren(ug_container* dsp);
  // On the root after CreateDspUnit: dissolves the boundaries and orders the graph; throws
  // RvException on a feedback path.
  void PrepareDspGraph() override;
  void HighlightFeedback(const RvException& e) override;
  // Whether a module child has a voice source type (it plays voices of its own).
  bool HoldsVoiceSource() const;
  void ClearDspUnit() override;
  void UpdateStatusTitle() override;
  std::unique_ptr<ParameterIterator> NewParameterIterator() override;
  void BroadcastProgramChange(int program);

  // The skin is kept by name until the panel layer's skin list can look it up.
  const std::string& GetSkin() const { return skin_; }
  void SetSkin(const std::string& skin);

  // Program memory: 128 names here, the values in the controls (one per program each).
  // Indexes outside 0..127 are ignored (an empty name when read).
  int GetCurrentProgram() const { return current_program_; }
  // Switching tells the watchers of the program, every module child, then code 28.
  void SetCurrentProgram(int program);
  std::string GetProgramNameAt(int program) const;
  void SetProgramNameAt(int program, const std::string& name);
  // Programs first..last take the current program's values and "(Copy n) name" names.
  void CopyPrograms(int first, int last) override;
  // The id a control entering this container gets: the wanted one when it is free and not
  // negative, else one more than the largest held (at least 1).
  int AssignParameterId(int wanted_id) const;
  // The children that are parameters, by name (byte-wise); equal names keep their list order.
  // This order numbers the host's parameters and the parameters of a chunk.
  void CollectPatchParameters(std::vector<generic_parameter*>& list) const;
  // The program memory as a chunk (the bank, or the current program only); the bytes stay in
  // chunk_buffer_ until the next call.
  int32_t GetChunk(const void** data, bool is_program) override;
  // The same with a patch file's bytes behind the program memory, after a mark of their own (an
  // edited patch, which the chunk then keeps for the host); none when patch is empty. A reader
  // that knows no mark reads the program memory and leaves what follows it.
  int32_t GetChunkWithPatch(const void** data, bool is_program, std::span<const uint8_t> patch);
  // The patch file a well formed chunk carries behind its program memory (empty when it carries
  // none); nothing for a chunk that SetChunk refuses or ignores (damaged, or of unknown magic).
  static std::optional<std::span<const uint8_t>> FindChunkPatch(std::span<const uint8_t> chunk, bool is_program);
  // Nothing changes unless the whole chunk is well formed; an unknown magic is ignored silently.
  // The patch a chunk carries is not read here (the effect rebuilds its patch from it first).
  int32_t SetChunk(const void* data, int32_t size, bool is_program) override;
  void WriteChunk(CArchive& ar, bool is_program);
  // Reads the chunk where it lies, checking all of it before anything changes; throws
  // classlib::archive_error when it is short or damaged.
  void ReadChunk(std::span<const uint8_t> bytes, bool is_program);

  // Bank and program files of any module's id load here; the container's own are "RVdt".
  int32_t GetFxId() override;
  // The current program's name; renaming it tells the watchers (code 28).
  std::string GetProgramName() override { return program_names_[current_program_]; }
  void SetProgramName(const std::string& name) override;
  static_assert(kProgramCount == 128, "the base's program count is the container's");

 private:
  ChildList::iterator Find(const CDocOb* child);
  // The "Program" and "Program Name" parameters' watchers hear that their values changed.
  void NotifyProgramWatchers();
  const CContainer* ParentContainer() const;
  // A "Patch Select" child came or went: the document refreshes its views, the parent is told.
  void OnPatchSelectChanged(const CDocOb* child);
  void ReadChildren(CArchive& ar, int32_t version);
  void AdoptInsertedObject(std::unique_ptr<CObject> object, int32_t version);
  // Takes the wire from whichever container of the tree holds it and adds it here.
  void AdoptWire(CLine2* wire);
  // Every wire of the tree below, this container's too, goes into the lists of the plugs it ends at.
  void ListWiresAtTheirEnds();

  ChildList children_;
  // While the children are read: the modules and decorations read so far, which go to the head
  // together once the list is read (one at a time, each would move all the others).
  ChildList* read_heads_ = nullptr;
  CRavelcordDocBase* document_ = nullptr;  // only on the root container
  int32_t open_views_ = 0;
  doc_rect panel_extent_{30, 30, 530, 330};
  doc_rect structure_extent_{0, 0, 500, 400};
  doc_point panel_scroll_;
  doc_point structure_scroll_;
  std::string skin_;
  int current_program_ = 0;
  // The "Program" and "Program Name" parameters, among the module's own parameters.
  generic_parameter* program_parameter_ = nullptr;
  generic_parameter* program_name_parameter_ = nullptr;
  std::array<std::string, kProgramCount> program_names_;
};
