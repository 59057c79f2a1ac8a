/*
 * Builds an object's property page as a grid: names in column 0, editors in column 1, and units or
 * MIDI fields to the right. The constructor goes through the sections in order; candidates lists
 * the parameters, belongs_to filters them and add_parameter fills a row for each one left. The row
 * and tab counters run on from section to section. Automation has to come last, because whether it
 * appears depends on the options met in the earlier sections.
 */
#include "gui/control_client_properties.h"

#include <memory>
#include <vector>

#include "core/cug.h"
#include "core/doc_ob.h"
#include "core/generic_parameter.h"
#include "core/iterators.h"
#include "core/plug.h"
#include "engine/interface_object.h"
#include "gui/control_mapper.h"
#include "gui/my_button.h"
#include "gui/my_combobox.h"
#include "gui/my_text_label.h"
#include "gui/param_msg_map.h"

namespace {

enum Section { kModule, kPlugs, kOptions, kAutomation };

bool is_program_entry(const std::string& name) { return name == "Program" || name == "Program Name"; }

// A plug without an interface row counts as having no flags, so it passes the IO_CONTROL_STANDARD
// test in belongs_to.
int32_t row_flags(const CPlug2& plug) {
  const InterfaceObject* row = plug.GetInterfaceObject();
  return row ? row->GetFlags() : 0;
}

// An output that cannot be set is still one of the module's plugs: its row shows its value. An
// unused spare is not a plug the user has made yet.
bool shows_its_output(const CPlug2& plug) { return plug.GetDirection() == DR_OUT && !plug.IsUnusedSpare(); }

// The sections can overlap: an option that is a plug of direction DR_PARAMETER is listed under
// both Options and Automation. An option that is no plug appears under Automation alone.
bool belongs_to(Section section, generic_parameter& parameter) {
  const std::string name = parameter.get_name();
  if (is_program_entry(name)) return false;
  auto* plug = dynamic_cast<CPlug2*>(&parameter);
  switch (section) {
    case kPlugs:
      return plug && (row_flags(*plug) & IO_CONTROL_STANDARD) == 0 && plug->GetDirection() != DR_PARAMETER &&
             (plug->is_shown() || plug->is_editable() || shows_its_output(*plug));
    case kOptions:
      return name != "Title" && (plug ? plug->GetDirection() == DR_PARAMETER : !parameter.is_option());
    case kAutomation: return parameter.is_option();
    case kModule: return false;
  }
  return false;
}

// What a section walks: the object's parameters in order; for "Plugs" a module's plugs in plug
// order, since its parameters leave out the outputs that cannot be renamed.
std::vector<generic_parameter*> candidates(CDocOb& object, Section section) {
  std::vector<generic_parameter*> found;
  if (auto* module = dynamic_cast<CUG*>(&object); module && section == kPlugs) {
    for (const auto& plug : module->GetPlugs()) found.push_back(plug.get());
    return found;
  }
  std::unique_ptr<ParameterIterator> it = object.NewParameterIterator();
  for (it->First(); !it->IsDone(); it->Next())
    if (generic_parameter* parameter = it->CurrentItem()) found.push_back(parameter);
  return found;
}

}  // namespace

namespace property_rows {

namespace {

// The owned flag is set before the label enters the grid, which marks it as the page's to delete.
void add_owned_label(CGroup& page, CMyTextLabel* label, int32_t row, int32_t column) {
  label->SetFlags(kVisualOwned, true);
  page.AddCell(label, row, column);
}

}  // namespace

void add_label(CGroup& page, const std::string& text, int32_t row, int32_t column, int32_t colour) {
  auto* label = new CMyTextLabel(text, {}, true);
  label->SetTextColour(colour);
  add_owned_label(page, label, row, column);
}

void add_title(CGroup& page, const std::string& text, int32_t row, int32_t column) {
  add_owned_label(page, new CMyTextLabel(text), row, column);
}

// A page's lists show their items whole (a panel's keep the width their patch lays out).
CVisualOb* fit_lists(CVisualOb* editor) {
  if (auto* list = dynamic_cast<CMyCombobox*>(editor)) list->SetFitsItems(true);
  return editor;
}

// The field joins the page before its widget is asked for, so it stays a child even when no widget
// comes back and the cell remains empty.
void add_field(CGroup& page, generic_parameter& parameter, int kind, int32_t row, int32_t column) {
  auto* field = new ParamMsgMap(&parameter, kind);
  page.AddOwnedChild(field, false);
  if (CVisualOb* editor = fit_lists(field->create_default_control())) {
    editor->SetFlags(kVisualOwned, true);
    page.AddCell(editor, row, column);
  }
}

// The row is not advanced here: the caller does that on true. tab_index moves on only when there
// is an editor, so rows with just a name leave no gap in the tab order.
bool add_parameter(CGroup& page, generic_parameter& parameter, int32_t row, int32_t& tab_index, bool with_units,
                   bool with_automation) {
  CVisualOb* editor = fit_lists(parameter.create_default_control());
  if (!editor) {
    if (!parameter.is_shown()) return false;
    add_field(page, parameter, ParamMsgMap::kName, row, 0);
    return true;
  }
  editor->SetTabIndex(tab_index++);
  editor->SetFlags(kVisualOwned, true);
  page.AddCell(editor, row, 1);
  if (with_units) add_label(page, parameter.get_units(), row, 2, CControlClient_properties::kUnitsColour);
  if (with_automation && parameter.is_option()) {
    add_field(page, parameter, ParamMsgMap::kController, row, 3);
    add_field(page, parameter, ParamMsgMap::kNrpn, row, 4);
  }
  add_field(page, parameter, ParamMsgMap::kName, row, 0);
  return true;
}

}  // namespace property_rows

CControlClient_properties::CControlClient_properties(CDocOb& object) {
  using namespace property_rows;
  SetLines(true, true);
  auto* help =
      new CMyButton("Help...", std::make_unique<control_mapper_bmc_menu>(control_mapper_bmc_menu::kHelp, &object));
  help->SetFlags(kVisualOwned, true);
  // Shares row 0 with the "Module" title, which sits in column 0.
  AddCell(help, 0, 2);

  int32_t row = 0;
  int32_t tab_index = 0;
  bool any_option = false;
  for (Section section : {kModule, kPlugs, kOptions, kAutomation}) {
    static constexpr const char* kTitles[] = {"Module", "Plugs", "Options", "Automation"};
    if (section == kAutomation && !any_option) break;
    add_title(*this, kTitles[section], row++, 0);
    if (section == kModule) {
      // The title row needs an editor: a module whose title cannot be edited shows none.
      generic_parameter* title = object.FindParameter("Title", false);
      // The row is used only when there is an editor. With one, the title takes row 1 and "Plugs"
      // starts at row 2; without one, "Plugs" moves up to row 1.
      if (CVisualOb* editor = title ? title->create_default_control() : nullptr) {
        editor->SetTabIndex(tab_index++);
        editor->SetFlags(kVisualOwned, true);
        AddCell(editor, row, 1);
        add_field(*this, *title, ParamMsgMap::kName, row++, 0);
      }
      continue;
    }
    add_label(*this, "Label", row, 0, kHeaderColour);
    add_label(*this, "Default", row, 1, kHeaderColour);
    if (section == kAutomation) {
      add_label(*this, "Ctrlr", row, 3, kHeaderColour);
      add_label(*this, "RPN", row, 4, kHeaderColour);
    } else {
      add_label(*this, "Units", row, 2, kHeaderColour);
    }
    ++row;
    for (generic_parameter* parameter : candidates(object, section)) {
      // Noted before the filter, so an option that gets no row in this section still brings up
      // Automation.
      any_option = any_option || parameter->is_option();
      if (!belongs_to(section, *parameter)) continue;
      // with_automation keeps its default of true, so an option carries its controller and NRPN
      // fields in whichever section it is listed.
      if (add_parameter(*this, *parameter, row, tab_index, section != kAutomation)) ++row;
    }
  }
}

CControlClient_properties::~CControlClient_properties() {
  CPaintObject::Hide();
  // A page that was never shown still owns its widgets.
  DeleteOwnedChildren();
}
