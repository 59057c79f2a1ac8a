// The tabbed box ("Tabbed Box"): a panel decoration that gives several pages to one area of a
// container's panel. It keeps the tab names, its panel rectangle and, for each panel object
// placed inside it, the tab that object is on. Its container owns it; the placed objects stay
// children of the container, and a placed object that the container lets go leaves the box.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/doc_ob.h"
#include "core/panel_place.h"

class generic_parameter;

struct tab_info {
  int32_t width = 0;  // the name's text width in the tab font, plus 6
  std::string name;
};

struct tagedDocObject {
  CDocOb* object = nullptr;  // a child of the box's container, not owned
  int32_t tab = 0;
};

class CTabBox : public CDocOb {
  RV_DECLARE_SERIAL(CTabBox)

 public:
  // A tab is its name's text width and this much more.
  static constexpr int32_t kTabPadding = 6;
  // The text width of a tab name in the skin's "tabbox" font; the panel supplies it.
  using TextWidth = std::function<int32_t(const std::string&)>;

  CTabBox() : CTabBox(nullptr) {}
  // Tabs "TAB1,TAB2", covering (0, 0, 200, 150) of the panel; with the "Tab List" parameter.
  explicit CTabBox(const Module_Info* type);
  ~CTabBox() override;

  // The document-side creator of "Tabbed Box".
  static std::unique_ptr<CDocOb> CreateInstance(const Module_Info* type);

  // The document-object part (files of version 40 and older have none), the tab list, the panel
  // rectangle, then each placed object with its tab, ended by a null object.
  void Serialize(CArchive& ar) override;
  // Tells the panel (kNotifyTabBoxDeleted) so that it keeps the placed objects, lets them go,
  // then deletes the box.
  void Delete() override;
  // Keeps only the placed objects that are children of the box's container.
  void OnLoaded() override;
  ContainerServices* GetContainerServices() override { return place_.container; }
  void SetContainer(ContainerServices* container) override;
  doc_rect GetRect(int view_type) override { return place_.Get(view_type); }
  void SetRect(int view_type, const doc_rect& rect) override;
  // "Tab List" alone.
  std::unique_ptr<ParameterIterator> NewParameterIterator() override;

  const std::string& GetTabList() const { return tab_list_; }
  // Stores the list and rebuilds the tabs.
  void SetTabList(const std::string& list);
  // One tab per item of the tab list; objects on vanished tabs move to the last tab; the
  // container hears of it (kNotifyChildChanged). Without a text width, names count as 0 wide.
  void RebuildTabs(const TextWidth& text_width = {});
  const std::vector<tab_info>& GetTabs() const { return tabs_; }

  // An object placed on a tab, and taken off again (nothing when it is not placed).
  void AddTagged(CDocOb* object, int32_t tab);
  void RemoveTagged(const CDocOb* object);
  const std::vector<tagedDocObject>& GetTagged() const { return tagged_; }

 private:
  // Drops the record of a placed object that the container lets go.
  class ChildWatch : public Notifiable {
   public:
    explicit ChildWatch(CTabBox* box) : box_(box) {}
    void OnNotify(Notifier* source, int code, intptr_t data) override;

   private:
    CTabBox* box_;
  };

  void Watch(ContainerServices* container, bool on);

  std::vector<tab_info> tabs_;
  std::string tab_list_ = "TAB1,TAB2";
  PanelPlace place_;
  std::unique_ptr<generic_parameter> tab_list_parameter_;
  std::vector<tagedDocObject> tagged_;
  ChildWatch child_watch_{this};
};
