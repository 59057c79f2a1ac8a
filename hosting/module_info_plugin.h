// A module plug-in type: one library of the module plug-in interface, registered when a patch that
// embeds it is read. It loads the library (only an ELF shared object for this machine reaches
// the loader), reads the type's name, id, description and pins through a temporary DSP object, and
// binds every DSP object of the type to a descriptor of its own from the library's "main". The
// registry owns it; the library stays loaded while the registry lives.
#pragma once

#include <memory>
#include <string>

#include "core/module_info.h"
#include "engine/ug_base.h"
#include "hosting/rvp_interface.h"
#include "platform/os/dynamic_library.h"

class ug_plugin;

class Module_Info_Plugin : public Module_Info {
 public:
  Module_Info_Plugin(const std::string& path, const std::string& name, const std::string& group, int32_t flags,
                     const std::string& description, int32_t module_id);
  ~Module_Info_Plugin() override;

  // The registry's loader of "rvp" libraries.
  static std::unique_ptr<Module_Info> create(const std::string& path, const std::string& name,
                                             const std::string& group, int32_t module_id);

  std::string GetUniqueId() const override { return unique_id_; }
  bool HasUniqueId(std::string_view id) const override { return id == unique_id_; }
  // A new DSP object bound to the library; null when it is not loaded or binding fails.
  std::unique_ptr<ug_base> CreateDspObject() const override;
  // Its plugs are listed when the library is read, from an object bound to it.
  std::unique_ptr<ug_base> NewProbe() const override { return CreateDspObject(); }
  // Gives the object a descriptor of its own; true when bound.
  bool BindPlugin(ug_plugin* object) const;

  const std::string& GetPath() const { return path_; }
  bool IsLoaded() const { return library_.is_open(); }

 private:
  void LoadLibrary();
  void ReadInfo();

  std::string unique_id_;
  std::string path_;
  os::dynamic_library library_;
  rvp::main_function entry_ = nullptr;  // null when the library has no "main"
};

// Takes a destroyed object out of the list of bound objects.
void plugin_list_remove(ug_plugin* object);
