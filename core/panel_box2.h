// The panel group box ("Panel Group"): a titled frame drawn around controls on a container's
// panel. It has no DSP side. Its container owns it.
#pragma once

#include <memory>
#include <string>

#include "core/doc_ob.h"
#include "core/panel_place.h"

class generic_parameter;

class CPanelBox2 : public CDocOb {
  RV_DECLARE_SERIAL(CPanelBox2)

 public:
  static constexpr const char* kTypeName = "Panel Group";

  CPanelBox2() : CPanelBox2(nullptr) {}
  // Titled "Group", covering (0, 0, 200, 150) of the panel; with the "Title" parameter.
  explicit CPanelBox2(const Module_Info* type);
  ~CPanelBox2() override;

  // The document-side creator of "Panel Group".
  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The document-object part (files before 41 have none: the type is "Panel Group"), the title
  // and the panel rectangle.
  void Serialize(CArchive& ar) override;
  ContainerServices* GetContainerServices() override { return place_.container; }
  void SetContainer(ContainerServices* container) override { place_.container = container; }
  doc_rect GetRect(int view_type) override { return place_.Get(view_type); }
  void SetRect(int view_type, const doc_rect& rect) override;
  std::string GetTitle() override { return title_; }
  void SetTitle(const std::string& title) override;
  std::unique_ptr<ParameterIterator> NewParameterIterator() override;

 private:
  std::string title_ = "Group";
  PanelPlace place_;
  std::unique_ptr<generic_parameter> title_parameter_;
};
