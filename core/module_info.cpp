#include "core/module_info.h"

#include <charconv>
#include <cstdio>
#include <typeinfo>

#include "core/doc_ob.h"
#include "core/string_table.h"
#include "engine/ug_base.h"

namespace {

std::string text_or_stored(int32_t string_id, const std::string& stored) {
  return string_id != 0 ? load_string(string_id) : stored;
}

}  // namespace

Module_Info::Module_Info(const module_type_row& row, int32_t module_id)
    : factory_(row.factory),
      creator_(row.document.create),
      module_id_(module_id),
      flags_(row.flags),
      name_string_id_(row.name_string_id),
      category_string_id_(row.category_string_id),
      category_(row.category ? row.category : ""),
      name_(row.name ? row.name : ""),
      help_(row.help ? row.help : "") {}

Module_Info::~Module_Info() = default;

std::string Module_Info::GetUniqueId() const { return "BI" + std::to_string(module_id_); }

bool Module_Info::HasUniqueId(std::string_view id) const {
  char digits[16];
  const auto written = std::to_chars(digits, digits + sizeof digits, module_id_);
  const std::string_view number(digits, static_cast<size_t>(written.ptr - digits));
  return id.size() == 2 + number.size() && id.substr(0, 2) == "BI" && id.substr(2) == number;
}

std::unique_ptr<ug_base> Module_Info::CreateDspObject() const {
  // The listing may find the type's rows misnumbered and take its factory away.
  EnsurePlugList();
  return NewProbe();
}

std::unique_ptr<ug_base> Module_Info::NewProbe() const {
  return factory_ ? std::unique_ptr<ug_base>(factory_()) : nullptr;
}

std::string Module_Info::GetName() const { return text_or_stored(name_string_id_, name_); }

std::string Module_Info::GetCategory() const { return text_or_stored(category_string_id_, category_); }

std::unique_ptr<CDocOb> Module_Info::CreateDocObject() const { return creator_ ? creator_(this) : nullptr; }

void Module_Info::ListPlugs() const {
  plugs_.clear();
  std::vector<InterfaceObject> listed;
  if (std::unique_ptr<ug_base> probe = NewProbe()) probe->list_interface(listed);
  if (const int32_t wrong = find_misnumbered_row(listed); wrong >= 0) {
    // Its code would read other plugs than it means to: the type keeps its plugs for the patches
    // that hold it, but makes no DSP object.
    std::fprintf(stderr, "module type \"%s\": row %d \"%s\" declares plug number %d\n", name_.c_str(), wrong,
                 listed[wrong].GetName().c_str(), listed[wrong].GetPlugNumber());
    factory_ = nullptr;
  }
  const size_t count = listed.size();
  plugs_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const InterfaceObject& row = listed[i];
    int32_t flags = row.GetFlags();
    // Every audio input but the last listed one is polyphonic unless it says otherwise.
    if (i + 1 < count && row.GetDirection() == DR_IN && row.GetDatatype() == DT_FSAMPLE &&
        !(flags & (IO_POLYPHONIC_INPUT | IO_NEVER_POLYPHONIC)))
      flags |= IO_POLYPHONIC_INPUT;
    // The listed variables belonged to the probe, which is gone: keep the description only.
    plugs_.push_back(plug_row(row.GetName())
                         .kind(row.GetDirection(), row.GetDatatype())
                         .value(row.GetDefault())
                         .list(row.GetListText())
                         .flags(flags)
                         .help(row.GetComment()));
  }
}
