// One module type of the registry: its names, group, flags, plug descriptions and the two
// functions that make its document object and its DSP object. The registry owns every entry for
// as long as it lives, so document objects keep plain pointers to them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/interface_object.h"
#include "platform/os/once.h"

class CDocOb;
class Module_Info;
class ug_base;
struct CRuntimeClass;

// Flag bits of a module type, as the table stores them.
enum : int32_t {
  kTypeContainerMark = 0x1,  // stored on the "Container" row only; nothing tests it
  kTypeBoundaryMark = 0x2,   // stored on the "Container" and "IO Mod" rows; nothing tests it
  kTypeIoModule = 0x4,
  kTypeObsolete = 0x8,
  kTypeVoiceSource = 0x20,
  kTypePanelView = 0x80,
  kTypeStructureView = 0x100,
  kTypeSecondDsp = 0x400,
};

using dsp_factory = ug_base* (*)();
using doc_creator = std::unique_ptr<CDocOb> (*)(const Module_Info* type);

// The document side of a module type: the function that makes its document object, and the class
// a patch stores that object as, which installing the table makes known to the patch reader.
struct document_type {
  constexpr document_type(doc_creator make = nullptr, const CRuntimeClass* stored = nullptr)
      : create(make), stored_class(stored) {}
  doc_creator create;
  const CRuntimeClass* stored_class;
};

// A row's document side: class Doc, made by its CreateInstance and read back as Doc.
template <class Doc>
inline constexpr document_type document_of{&Doc::CreateInstance, &Doc::classInfo};

// One row of the built-in table. The row named "***" ends the table.
struct module_type_row {
  const char* name;
  const char* category;
  int32_t name_string_id;
  int32_t category_string_id;
  document_type document;
  dsp_factory factory;  // null for types without a DSP side
  int32_t flags;
  const char* help;
};

class Module_Info {
 public:
  Module_Info(const module_type_row& row, int32_t module_id);
  virtual ~Module_Info();
  Module_Info(const Module_Info&) = delete;
  Module_Info& operator=(const Module_Info&) = delete;

  // The identifier a patch stores for a module of this type: "BI<id>" for built-in types.
  virtual std::string GetUniqueId() const;
  // Whether the identifier is this type's, without making the type's text: a patch's load asks
  // it of every type for every module it reads.
  virtual bool HasUniqueId(std::string_view id) const;
  // A fresh, unconnected DSP object of the type; null for types without a DSP side.
  virtual std::unique_ptr<ug_base> CreateDspObject() const;

  // The string-table text when the row names one, else the stored text.
  std::string GetName() const;
  std::string GetCategory() const;
  // The name as the table stores it: what name lookups compare.
  const std::string& GetStoredName() const { return name_; }
  const std::string& GetHelp() const { return help_; }
  int32_t GetFlags() const { return flags_; }
  int32_t GetModuleId() const { return module_id_; }

  // A new document object of this type, made by the type's document-side creator.
  std::unique_ptr<CDocOb> CreateDocObject() const;

  // The plug descriptions come from a temporary DSP object, made when the type is first asked for
  // plugs or a DSP object, once, whatever thread asks: a process that reads one patch probes only
  // the types that patch holds. A type without a DSP side keeps none; a type whose rows break
  // their declared plug numbers is reported on stderr and makes no DSP object. A listing that
  // throws (out of memory) reaches the asker, and the next ask lists again.
  int32_t GetPlugCount() const {
    EnsurePlugList();
    return static_cast<int32_t>(plugs_.size());
  }
  // The plug descriptor row at index, or null outside the rows.
  const InterfaceObject* GetPlug(int32_t index) const {
    return index >= 0 && index < GetPlugCount() ? &plugs_[index] : nullptr;
  }

 protected:
  // The temporary object the listing asks for its plugs.
  virtual std::unique_ptr<ug_base> NewProbe() const;
  // Once listed, a look-up costs one load: every plug's name and row is asked for this way.
  void EnsurePlugList() const {
    plugs_listed_.run([this] { ListPlugs(); });
  }
  // For a type that knows its plugs without a probe (one found unable to make a DSP object has
  // none): these are its list, unless it was listed already.
  void ListPlugsAs(std::vector<InterfaceObject> rows) {
    plugs_listed_.run([&] { plugs_ = std::move(rows); });
  }

  // Set by the listing: a misnumbered type loses its factory there.
  mutable dsp_factory factory_;
  doc_creator creator_;
  int32_t module_id_;
  int32_t flags_;
  int32_t name_string_id_;
  int32_t category_string_id_;
  std::string category_;
  std::string name_;
  std::string help_;

 private:
  void ListPlugs() const;

  mutable std::vector<InterfaceObject> plugs_;  // made by ListPlugs, read-only after
  mutable os::once_flag plugs_listed_;
};

// The registry lookups that records and upgrades make. The module registry installs itself here
// when it is built (set_module_type_lookup); without one, every lookup finds nothing.
class module_type_lookup {
 public:
  virtual ~module_type_lookup() = default;
  virtual const Module_Info* at_index(int32_t index) const = 0;
  virtual const Module_Info* find_by_id_string(const std::string& id) const = 0;
  virtual const Module_Info* find_by_name(const std::string& name) const = 0;
  // A new document object of the type with that stored name, made by the type's document-side
  // creator; null when there is no such type.
  virtual std::unique_ptr<CDocOb> create_doc_object_by_name(const std::string& name) const = 0;
};
