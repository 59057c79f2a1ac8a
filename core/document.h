// The patch document: what the patch header says about the plug-in and the root of the patch's
// object tree. CRavelcordDocVST reads the patch embedded in the plug-in library.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/document_writer.h"
#include "core/node_visitor.h"

class CArchive;
class CFile;
class CRavelcordAppBase;
class CContainer;
class CDocOb;
class imbedded_file;

class CRavelcordDocBase {
 public:
  explicit CRavelcordDocBase(CRavelcordAppBase* app) : app_(app) {}
  virtual ~CRavelcordDocBase();
  CRavelcordDocBase(const CRavelcordDocBase&) = delete;
  CRavelcordDocBase& operator=(const CRavelcordDocBase&) = delete;

  // Stops the engine (it was built from the tree), then deletes the tree.
  virtual void DeleteContents();
  // A root container of type "Container" titled "Main", linked to this document.
  virtual bool OnNewDocument();
  virtual void ReleaseRoot() {}
  // Marks whether the patch itself (its modules, wires, places and settings) changed since it
  // was read: every edit marks it; a control's value, which the program memory keeps, does not.
  virtual void SetModifiedFlag(bool modified = true) { modified_ = modified; }
  bool IsModified() const { return modified_; }
  virtual void UpdateAllViews(int hint) {}
  // Lets the root container and its direct children load again the files that changed on disk
  // (vi_OnFileUpdate); nothing in the plug-in calls it.
  virtual void OnFileUpdate();
  // Opens a client window of the view type on the object; nothing in the plug-in build.
  virtual void OpenView(CDocOb* object, int view_type, const std::string& view_title) {}

  // Reads a patch archive: the header, then the root container and the tree under it. False (and
  // no root) for a document of a newer version, bytes whose first word is no file version (no
  // patch at all) or a malformed archive, each with its message. With the embedded switch
  // on, the fields only the editor uses are read and dropped. The files the patch carries go to
  // the registry before the tree is read (its module plug-ins become types); with held_libraries
  // given, a patch that carries a library hands over none of them and sets it true instead.
  // The caller's archive must not outlive a CDocOb::ReadScope (ReadFile holds both).
  bool LoadArchive(CArchive& ar, CContainer*& root, bool embedded, bool* held_libraries = nullptr);

  // Reads a patch file to be merged into another document, its header leaving this reader's
  // settings alone: the file's root, linked to this reader, or null when the file is refused
  // (with a message). accepts says whether the tree read may go in, with its own message when not.
  // A file that carries libraries is read once without them first: only when that read is
  // accepted are they written out and loaded, so a refused file runs none of their code.
  std::unique_ptr<CContainer> ReadForInsert(CFile& file, const std::function<bool(CContainer&)>& accepts);

  CContainer* GetRootContainer() const { return root_container_; }
  CContainer* FindMainContainer() const;
  // The host's port modules in the root, wired to the main container's plugs in plug order, as
  // the plug-in adds them before its engine first starts.
  void ConnectHostPorts();
  int32_t GetVstUniqueId() const;
  CRavelcordAppBase* GetApp() const { return app_; }

  bool header_flag = false;
  bool edit_enabled = true;
  std::string plugin_id_text;
  std::string library_file_name;
  bool info_flag = false;
  bool can_mono = true;
  std::string info_text;
  std::string reserved_text;
  std::string product_text;
  std::string vendor_text;
  std::string further_text;
  uint32_t option_word = 0;
  int32_t program_count = 16;
  int32_t skins_included = 0;
  // The names of the skins the header carried, which the installed skins hold while they live.
  std::vector<std::string> carried_skins;
  int32_t panel_width = 0;
  int32_t panel_height = 0;
  int32_t file_version = 93;
  std::string title;

  // The tree as an undo state: the root container's records (current layout, 8-bit texts)
  // written from the file's start, without the header.
  bool StoreSnapshot(CFile& file);
  // Reads a state back as the new root container, which replaces (and deletes) the old tree;
  // false, the tree kept, when the snapshot does not read or there is no tree.
  bool LoadSnapshot(CFile& file);

  // The header fields this document holds, as a patch file carries them.
  patch_header GetPatchHeader() const;
  // The patch as a patch file: the header, then the tree without the host's port modules that
  // the plug-in added. With skins, the skins its header carried go with it again, as installed.
  // Throws classlib::archive_error when it
  // cannot be written.
  std::vector<uint8_t> WritePatch(const std::vector<const imbedded_file*>& embedded = {},
                                  bool with_skins = false) const;
  // The tree of a whole patch file, read and checked as the plug-in's own patch is (its header
  // fields dropped, this document unchanged); null, with the reader's message, when refused.
  std::unique_ptr<CContainer> ReadPatchTree(std::span<const uint8_t> bytes) const;
  // The tree becomes the document's, and the old one is deleted; the engine must be stopped.
  void ReplaceRoot(std::unique_ptr<CContainer> root);

  // The embedded files a patch file's header carries, as they are: none for a file that does not
  // read so far (or of a version before the list).
  static std::vector<std::unique_ptr<imbedded_file>> ReadCarriedFiles(CFile& file);

  // Reads a whole patch archive from memory into the root; false leaves no root container. With
  // held_libraries given, the libraries a patch carries are held back as LoadArchive says.
  bool LoadPatchBytes(std::span<const uint8_t> bytes, bool* held_libraries = nullptr);
  // The same, read from the file as it goes: what the patch carries goes straight into its copies.
  bool LoadPatchFile(CFile& file);

 protected:
  void DeleteRoot();
  // LoadArchive over a new archive on the file, under a read scope that outlives the archive.
  bool ReadFile(CFile& file, CContainer*& root, bool* held_libraries);

  CContainer* root_container_ = nullptr;  // owned
  CRavelcordAppBase* app_;
  bool modified_ = false;
};

// The document's file-update walk: each object visited reloads what changed on disk.
class vi_OnFileUpdate : public NodeVisitor {
 public:
  void Visit(CDocOb& object) override;
};

class CRavelcordDocVST : public CRavelcordDocBase {
 public:
  using CRavelcordDocBase::CRavelcordDocBase;
  ~CRavelcordDocVST() override;

  void ReleaseRoot() override;
  // A view other than a container's own panel (a container's structure, a module's properties, a
  // hosted plug-in's panel) opens through the view opener, which the editor's panel installs while
  // it is open, in a frame over the panel. A view the opener does not open, or one asked for with
  // no panel open, is not opened, and the message queue says so.
  void OpenView(CDocOb* object, int view_type, const std::string& view_title) override;
  // GUI: true when it opened the view. An empty one removes it.
  using view_opener = std::function<bool(CDocOb& object, int view_type, const std::string& view_title)>;
  void SetViewOpener(view_opener opener) { view_opener_ = std::move(opener); }
  // Finds the patch in the library's own file, else in the ".dat" file beside it, and reads it.
  // True when a root container was read.
  bool LoadEmbeddedPatch(const std::string& module_file_name);

 private:
  view_opener view_opener_;
};
