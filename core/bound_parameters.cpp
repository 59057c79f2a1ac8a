/*
 * Serves a container's skin, current program and program name as text, by passing each read and
 * write to the container or to SkinList. A kind chosen at construction picks the branch in each
 * method, and an unknown kind yields a neutral answer. No value is cached here, so a read shows
 * the container's present state.
 */
#include "core/bound_parameters.h"

#include "core/container.h"
#include "core/skin_list.h"

std::string parameter_cug_xtra::get_name() const {
  switch (kind_) {
    case kSkin: return "Skin";
    case kProgram: return "Program";
    case kProgramName: return "Program Name";
    default: return "error";
  }
}

std::string parameter_cug_xtra::get_text() const {
  switch (kind_) {
    case kSkin: return int_to_string(SkinList::IndexOf(container_->GetSkin()));
    case kProgram: return int_to_string(container_->GetCurrentProgram());
    case kProgramName: return container_->GetProgramName();
    default: return "error";
  }
}

void parameter_cug_xtra::set_text(const std::string& text) {
  switch (kind_) {
    case kSkin: {
      // The text is a decimal index into the skin list; when GetAt yields null, the skin named
      // "default" is set instead.
      const SkinInfo* skin = SkinList::GetAt(string_to_int(text, 10));
      container_->SetSkin(skin ? skin->GetName() : std::string("default"));
      break;
    }
    case kProgram: container_->SetCurrentProgram(string_to_int(text, 10)); break;
    case kProgramName: container_->SetProgramName(text); break;
    default: break;
  }
}

std::string parameter_cug_xtra::get_list_spec() const {
  std::string list;
  switch (kind_) {
    case kSkin:
      // The comma goes before each name but the first, so skins A and B give "A,B".
      for (int i = 0; i < SkinList::GetCount(); ++i) list += (i ? "," : "") + SkinList::GetNameAt(i);
      break;
    case kProgramName:
      // Item values are the program numbers.
      list = container_->GetProgramNameAt(0) + "=0";
      for (int program = 1; program < CContainer::kProgramCount; ++program)
        list += "," + container_->GetProgramNameAt(program);
      break;
    default: break;
  }
  return list;
}

int parameter_cug_xtra::get_max() const {
  switch (kind_) {
    case kSkin: return SkinList::GetCount() - 1;
    case kProgram:
    case kProgramName: return CContainer::kProgramCount - 1;
    default: return 0;
  }
}

// A list builder counts even if it would return nothing; a fixed list text counts only when not
// empty.
int parameter_cug_xtra2::get_datatype() const {
  return list_ || !list_spec_.empty() ? kDatatypeList : kDatatypeText;
}
