/*
 * Keeps a titled frame on the panel, stores it and tells its watchers of changes. The container
 * link and rectangle sit in place_; the "Title" parameter edits title_ through SetTitle and
 * GetTitle.
 */
#include "core/panel_box2.h"

#include "core/bound_parameters.h"
#include "core/iterators.h"
#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CPanelBox2, 1)

CPanelBox2::CPanelBox2(const Module_Info* type)
    : CDocOb(type),
      title_parameter_(parameter_cug_xtra2::parameter_cug_xtra2_text(this, "Title", &CPanelBox2::SetTitle,
                                                                     &CPanelBox2::GetTitle)) {}

// Nothing is sent when the container has already cleared its link in place_.
CPanelBox2::~CPanelBox2() { place_.NotifyContainer(kNotifyRemoving, this); }

std::unique_ptr<CDocOb> CPanelBox2::CreateInstance(const Module_Info* type) {
  return std::make_unique<CPanelBox2>(type);
}

void CPanelBox2::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CDocOb::Serialize(ar);
    ar.WriteString(title_);
    write_doc_rect(ar, place_.rect);
    return;
  }
  if (GetFileVersion() > 40) {
    CDocOb::Serialize(ar);
  } else if (const module_type_lookup* lookup = get_module_type_lookup()) {
    // Without a type lookup the module type stays as it was.
    SetModuleType(lookup->find_by_name(kTypeName));
  }
  title_ = ar.ReadString();
  place_.rect = read_doc_rect(ar);
}

void CPanelBox2::SetRect(int view_type, const doc_rect& rect) {
  // An unchanged rectangle, or one for another view, sends nothing.
  if (place_.Set(view_type, rect)) NotifyAll(kNotifyRectChanged, kViewPanel);
}

void CPanelBox2::SetTitle(const std::string& title) {
  title_ = title;
  // Sent even when the new title equals the old one.
  NotifyAll(kNotifyTitleChanged, 0);
}

std::unique_ptr<ParameterIterator> CPanelBox2::NewParameterIterator() {
  return std::make_unique<SingleIterator>(title_parameter_.get());
}
