// Base of every document object of a patch (modules, containers, wires, panel decorations): its
// link to its module type, its selection flag, its archive record and the operations through
// which views, the engine build and the document reader treat every object alike.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/module_info.h"
#include "core/notifier.h"
#include "platform/classlib/object.h"
#include "platform/classlib/patch_header.h"

class CContainer;
class CDocOb;
class CLine2;
class CPlug2;
class CRavelcordAppBase;
class CRavelcordDocBase;
class CUG;
class InterfaceObject;
class CVisualOb;
namespace ui {
class menu;
}

// View types, as bits.
enum : int { kViewPanel = 0x80, kViewStructure = 0x100, kViewProperties = 0x200 };

struct doc_rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const doc_rect&, const doc_rect&) = default;
};

// A rectangle in a record: left, top, right, bottom as four int32.
doc_rect read_doc_rect(CArchive& ar);
void write_doc_rect(CArchive& ar, const doc_rect& r);

struct doc_point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const doc_point&, const doc_point&) = default;
};

// Process-wide; install at start-up, before any patch is read.
void set_module_type_lookup(const module_type_lookup* lookup);
const module_type_lookup* get_module_type_lookup();

// The services that children (modules, plugs, wires) ask of the container they sit in.
// CContainer implements them; children keep a plain pointer, which the container clears.
class ContainerServices {
 public:
  virtual ~ContainerServices() = default;
  virtual CContainer* AsContainer() = 0;
  virtual CUG* AsModule() = 0;  // the container as a module of its own parent
  // Takes the child out of the child list, notifies kNotifyRemoving with it and hands back the
  // ownership (null when the list does not hold it). Also called from a child's destructor,
  // whose caller then drops the returned pointer unfreed.
  virtual std::unique_ptr<CDocOb> RemoveChild(CDocOb* child) = 0;
  // A new wire between the plugs, made and owned by the container.
  virtual CLine2* AddLine(CPlug2* a, CPlug2* b) = 0;
  // The container's IO module, added when it has none.
  virtual CUG* GetIOModule() = 0;
  // Takes a new child into the child list (and sets its container); answers it.
  virtual CDocOb* AddChild(std::unique_ptr<CDocOb> child) = 0;
};

class CDocOb : public CObject, public Notifier, public HasParameters {
  RV_DECLARE_SERIAL(CDocOb)

 public:
  static constexpr int32_t kCurrentFileVersion = classlib::kNewestPatchVersion;

  // The file version of the document being read on this thread, else 93. Per thread, so that
  // several plug-in instances may read their patches at once.
  static int32_t GetFileVersion();
  static void SetFileVersion(int32_t version);

  // Held by every reader of document records (patch, undo snapshot, clipboard) for as long as its
  // archive lives: sets the file version and tells destructors that links between objects read
  // under it may dangle (after a failed read the archive deletes them in any order), so they
  // must not be followed. Restores both when it ends.
  class ReadScope {
   public:
    explicit ReadScope(int32_t file_version);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

   private:
    int32_t previous_version_;
  };
  static bool IsReading();

  // Where a read on this thread found the texts that name a patch, while one of these stands:
  // the header's plug-in id and each module's title, each as the bytes left in the archive
  // before and after the text. A tool that renames a patch replaces just those bytes.
  class NamingPlaces {
   public:
    struct place {
      uint64_t left_before = 0;
      uint64_t left_after = 0;
    };
    NamingPlaces();
    ~NamingPlaces();
    NamingPlaces(const NamingPlaces&) = delete;
    NamingPlaces& operator=(const NamingPlaces&) = delete;

    // The texts read, by the archive they were read from; nothing while no scope stands.
    static void NotePluginId(const CArchive& ar, uint64_t left_before);
    static void NoteTitle(const CArchive& ar, const CDocOb* module, uint64_t left_before);

    std::optional<place> plugin_id;
    std::unordered_map<const CDocOb*, place> titles;

   private:
    NamingPlaces* previous_;
  };

  // While one is alive on this thread, the records written leave out the host's port modules
  // (the objects marked below) and the wires that end on them: the patch as it was read.
  class HostPortsLeftOutScope {
   public:
    HostPortsLeftOutScope();
    ~HostPortsLeftOutScope();
    HostPortsLeftOutScope(const HostPortsLeftOutScope&) = delete;
    HostPortsLeftOutScope& operator=(const HostPortsLeftOutScope&) = delete;
  };
  // True for a marked port module, and for a wire with an end on one, while such a scope lives.
  static bool IsLeftOut(const CDocOb* object);

  CDocOb() = default;
  explicit CDocOb(const Module_Info* type) : type_(type) {}
  // Tells the watchers kNotifyGoingAway (not while a record is read: links may dangle then).
  ~CDocOb() override;

  void Serialize(CArchive& ar) override;

  virtual void Broadcast(int code) {}
  virtual CRavelcordDocBase* GetDocument();
  virtual void OnLoaded() {}
  virtual void ShowHelp();
  virtual void OnCommand(int view_type, int command_id);
  virtual doc_rect GetViewExtent(int view_type) { return {}; }
  virtual void SetViewExtent(int view_type, const doc_rect& extent) {}
  virtual void OnViewClosed(int view_types) {}
  virtual void Delete();
  // Delete with the container given rather than asked for.
  void DeleteFrom(ContainerServices* container);
  virtual CContainer* GetContainer();
  virtual doc_rect GetRect(int view_type) { return {}; }
  virtual void SetRect(int view_type, const doc_rect& rect) {}
  virtual std::string GetTitle() { return {}; }
  virtual void SetTitle(const std::string& title) {}
  // Called from the application's idle work on the GUI thread; true asks to be called again.
  virtual bool OnIdle() { return false; }
  // An object that loaded a file loads it again when the file changed on disk since; true when
  // it did (a hosted plug-in's library, through the document's file-update walk).
  virtual bool ReloadIfFileChanged() { return false; }
  virtual bool IsEditEnabled();
  virtual void UpgradeFromVersion(int32_t file_version) {}
  virtual void SelectAllChildren(bool select, CDocOb* except) {}
  virtual void SetSelected(bool selected, bool exclusive);
  virtual int32_t GetTypeFlags() const;
  virtual void SetContainer(ContainerServices* container) {}
  virtual doc_point GetScrollOrigin(int view_type) { return {}; }
  virtual bool IsSelected();
  // The container as its children see it; none for an object in no container.
  virtual ContainerServices* GetContainerServices() { return nullptr; }
  // Visuals come from the installed visual factory (none installed: none made).
  // A new visual for the view type, or null; the caller owns it.
  virtual CVisualOb* CreateVisual(int view_type);
  // Fills host with the object's client view.
  virtual void BuildClientView(CVisualOb& host);
  // The container's edit items, then "Properties...".
  virtual void BuildContextMenu(ui::menu& menu, int x, int y, int view_type);
  // Moves the object to the front of its container's child list (while editing is enabled).
  void BringToFront();
  // The properties view through the document, titled with the type's name and the title.
  void OpenPropertiesView();
  // The title of a window that shows the object: its type's name, and its own title in quotes
  // when that differs.
  std::string GetViewTitle();

  void SetModified();
  void RequestIdle();
  void CancelIdle();
  void MoveTo(int32_t x, int32_t y, int view_type);
  // The caller adds the new object to a container.
  static std::unique_ptr<CDocOb> CreateByTypeName(const std::string& type_name);

  // A port module the plug-in added for the host's inputs and outputs, which no patch stores.
  void MarkHostPort() { host_port_ = true; }
  bool IsHostPort() const { return host_port_; }

  const Module_Info* GetModuleType() const { return type_; }
  void SetModuleType(const Module_Info* type) { type_ = type; }
  bool GetSelectedFlag() const { return selected_; }

 private:
  friend class CRavelcordAppBase;
  const Module_Info* type_ = nullptr;
  bool selected_ = false;
  bool host_port_ = false;
  // The application whose idle list the object asked to join: an object deleted while it waits
  // for idle calls (a face's zoom held while its module goes) leaves the list as it goes.
  std::atomic<CRavelcordAppBase*> idle_app_{nullptr};
};

// A command id of the context menus.
constexpr int kCommandHelp = 34921;
