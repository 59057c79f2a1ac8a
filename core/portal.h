// The sub-panel ("Sub Panel"): a frame on a container's panel that shows the panel of one of the
// container's child containers or hosted plug-in modules, chosen by its title. It has no DSP
// side. Its container owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/doc_ob.h"
#include "core/panel_place.h"

class generic_parameter;

class CPortal : public CDocOb {
  RV_DECLARE_SERIAL(CPortal)

 public:
  enum ScrollBarMode : int32_t { kScrollAuto = 0, kScrollNone = 1, kScrollEnable = 2 };
  // The mode of sub-panels read from files before version 68.
  static constexpr int32_t kScrollModeOfOldFiles = 3;

  CPortal() : CPortal(nullptr) {}
  // Shows nothing, covers (0, 0, 200, 150) of the panel, scroll bars "Auto"; with the "Sub Panel"
  // and "Scroll Bars" parameters.
  explicit CPortal(const Module_Info* type);
  ~CPortal() override;

  // The document-side creator of "Sub Panel".
  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The document-object part, the shown name, the panel rectangle and (from version 68) the
  // scroll-bar mode.
  void Serialize(CArchive& ar) override;
  // Tells that the sub-panel goes (kNotifySubPanelDeleted), then deletes it.
  void Delete() override;
  ContainerServices* GetContainerServices() override { return place_.container; }
  void SetContainer(ContainerServices* container) override { place_.container = container; }
  doc_rect GetRect(int view_type) override { return place_.Get(view_type); }
  void SetRect(int view_type, const doc_rect& rect) override;
  std::string GetTitle() override { return shown_name_; }
  // "Sub Panel", then "Scroll Bars".
  std::unique_ptr<ParameterIterator> NewParameterIterator() override;

  const std::string& GetShownName() const { return shown_name_; }
  int32_t GetScrollBarMode() const { return scroll_bar_mode_; }

  // "<none>", then the titles of the container's child containers and hosted plug-in modules in
  // child order: the list of "Sub Panel", whose item values count from 0.
  std::string GetSubPanelList();
  // The value of the shown name in that list; 0 ("<none>") when no item has its text.
  int GetSubPanelIndex();
  // The item of that value becomes the shown name; nothing when no item has the value.
  void SetSubPanelIndex(int index);
  void SetScrollBarMode(int mode);

 private:
  // The panel rebuilds the sub-panel's contents.
  void AnnounceTargetChanged();

  std::string shown_name_;
  PanelPlace place_;
  int32_t scroll_bar_mode_ = kScrollAuto;
  std::unique_ptr<generic_parameter> sub_panel_parameter_;
  std::unique_ptr<generic_parameter> scroll_bars_parameter_;
  std::string sub_panel_list_;  // the list last built
};
