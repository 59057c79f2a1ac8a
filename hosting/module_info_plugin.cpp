/*
 * Loads a module library and binds DSP objects to it. The constructor opens the library and then
 * reads the type's details through a temporary object made the same way as later ones. Binding
 * lists the object, calls the library's entry and ties the returned descriptor to the object in
 * both directions. Calls from the plug-in then find their object through the descriptor, and
 * through the shared list while that link is not yet set.
 */
#include "hosting/module_info_plugin.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "hosting/plugin_doc.h"
#include "hosting/ug_plugin.h"
#include "platform/os/message_service.h"

namespace {

// The bound objects, in binding order. Changed only while objects are created or destroyed (the
// graph is built or torn down), never while rendering; render reaches its object through the
// descriptor's host data without looking here.
class Plugin_Wrapper_List2 {
 public:
  void append(ug_plugin* object) {
    std::lock_guard guard(lock_);
    objects_.push_back(object);
  }
  // An object not in the list is ignored, so plugin_list_remove may follow the removal BindPlugin
  // makes on failure.
  void remove(ug_plugin* object) {
    std::lock_guard guard(lock_);
    if (auto it = std::find(objects_.begin(), objects_.end(), object); it != objects_.end()) objects_.erase(it);
  }
  // The first object still waiting for its descriptor: a plug-in calling its host from inside "main".
  ug_plugin* first_unbound() {
    std::lock_guard guard(lock_);
    for (ug_plugin* object : objects_)
      if (!object->descriptor()) return object;
    return nullptr;
  }

 private:
  std::mutex lock_;
  std::vector<ug_plugin*> objects_;
};

Plugin_Wrapper_List2& wrapper_list() {
  static Plugin_Wrapper_List2 list;
  return list;
}

extern "C" intptr_t module_plugin_host_callback(rvp::descriptor* plugin, int32_t opcode, int32_t index,
                                                intptr_t value, void* ptr, float opt) {
  // The host data is null until BindPlugin sets it, so a call made from inside the entry takes the
  // path through the list. If no object is found there either, the plug-in gets 0.
  ug_plugin* object = plugin && plugin->host_data ? static_cast<ug_plugin*>(plugin->host_data) : nullptr;
  if (!object) object = wrapper_list().first_unbound();
  return object ? object->host_callback(opcode, index, value, ptr, opt) : 0;
}

bool has_magic(const rvp::descriptor* d) {
  return d && (d->magic == rvp::kMagic || d->magic == rvp::kMagicSwapped);
}

}  // namespace

void plugin_list_remove(ug_plugin* object) { wrapper_list().remove(object); }

Module_Info_Plugin::Module_Info_Plugin(const std::string& path, const std::string& name, const std::string& group,
                                       int32_t flags, const std::string& description, int32_t module_id)
    : Module_Info({name.c_str(), group.c_str(), 0, 0, CPlugin::CreateInstance, ug_plugin::create_instance, flags,
                   description.c_str()},
                  module_id),
      path_(path) {
  // The order matters: ReadInfo binds through the entry that LoadLibrary finds. After a failed
  // load it gets no object and lists no plugs.
  LoadLibrary();
  ReadInfo();
}

Module_Info_Plugin::~Module_Info_Plugin() = default;

std::unique_ptr<Module_Info> Module_Info_Plugin::create(const std::string& path, const std::string& name,
                                                        const std::string& group, int32_t module_id) {
  return std::make_unique<Module_Info_Plugin>(path, name, group, kTypeStructureView, "", module_id);
}

void Module_Info_Plugin::LoadLibrary() {
  if (!os::is_native_shared_object(path_)) {
    os::show_message("Can't load RV Plugin(not a shared library for this machine). (" + path_ + ").");
    return;
  }
  if (!library_.open(path_)) {
    os::show_message("Can't load RV Plugin(" + library_.error() + "). (" + path_ + ").");
    return;
  }
  // Looked up once: instances of the plug-in on other threads bind through the same entry.
  entry_ = reinterpret_cast<rvp::main_function>(library_.symbol("main"));
}

std::unique_ptr<ug_base> Module_Info_Plugin::CreateDspObject() const {
  // Gives no message here, since LoadLibrary has already told why the library did not open.
  if (!library_.is_open()) return nullptr;
  auto object = std::make_unique<ug_plugin>();
  if (!BindPlugin(object.get())) return nullptr;
  return object;
}

bool Module_Info_Plugin::BindPlugin(ug_plugin* object) const {
  if (!entry_) {
    os::show_message("Can't load RV Plugin. (dosn't export 'main()' function). (" + path_ + ").");
    return false;
  }
  object->set_registry_entry(this);
  // Listed before the entry is called, because the plug-in may call the host before it has
  // returned a descriptor.
  wrapper_list().append(object);
  rvp::descriptor* d = entry_(module_plugin_host_callback);
  if (has_magic(d)) {
    object->set_descriptor(d);
    // From here the callback reaches the object directly from the descriptor.
    d->host_data = object;
    return true;
  }
  // A null descriptor or an unknown magic undoes both steps, so the failed object is not taken for
  // one still waiting.
  object->set_registry_entry(nullptr);
  wrapper_list().remove(object);
  return false;
}

void Module_Info_Plugin::ReadInfo() {
  std::unique_ptr<ug_base> probe = CreateDspObject();
  if (!probe) return ListPlugsAs({});
  auto* object = static_cast<ug_plugin*>(probe.get());
  // A negative count means that the pin list was refused.
  if (object->count_pins() < 0) {
    // Refused as a library that does not bind: its modules keep the plugs their patch stores.
    os::show_message("Can't load RV Plugin(its pin list goes on past " + std::to_string(ug_plugin::kMaxPins) +
                     " pins). (" + path_ + ").");
    // The object goes before the library is closed, as its descriptor came from that library's
    // code. The entry is cleared too, since its address is not valid after closing.
    probe.reset();
    entry_ = nullptr;
    library_.close();
    return ListPlugsAs({});
  }
  // Starts zeroed, so a plug-in that leaves the record untouched has a null id and takes the
  // fallback below.
  rvp::info_record info{};
  object->dispatch(rvp::kInformation, 0, 0, &info);
  if (info.unique_id) {
    unique_id_ = info.unique_id;
    // A missing name or description becomes an empty string, since a string cannot be made from a
    // null pointer.
    name_ = info.name ? info.name : "";
    help_ = info.description ? info.description : "";
  } else {
    name_ = object->get_name();
    unique_id_ = object->get_unique_id();
    help_ = unique_id_;
  }
  probe.reset();
  GetPlugCount();
}
