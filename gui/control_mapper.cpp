/*
 * Carries values and commands between skin controls or buttons and the document. Input arrives in
 * set_value, which writes to the parameter; a change of the parameter arrives in OnValueChanged,
 * which sends the position back through Show. The menu mapper has no parameter to follow: it
 * ignores the press and runs its command when the value returns to 0. With no parameter, the
 * parameter mappers write nothing and report 0 or an empty text.
 */
#include "gui/control_mapper.h"

#include <algorithm>
#include <memory>

#include "core/cug.h"
#include "core/cug_with_patches.h"
#include "core/generic_parameter.h"
#include "engine/utilities.h"
#include "gui/bmp_ctrl.h"
#include "gui/dialog_host.h"
#include "gui/my_button.h"
#include "gui/program_copy_dialog.h"
#include "platform/ui/menu.h"

namespace {

// List positions and steps are worked out on the number in the parameter's text, and a step is
// written back as text in the same form.
int value_of(const generic_parameter& parameter) { return string_to_int(parameter.get_text(), 10); }

// A parameter of the object by name, whether it is kept per program or not.
generic_parameter* parameter_named(CDocOb& object, const std::string& name) {
  if (generic_parameter* found = object.FindParameter(name, false)) return found;
  return object.FindParameter(name, true);
}

// This is a range test, so the ids of the file commands must stay between these two, and no other
// command may be numbered among them.
bool is_bank_command(int command_id) {
  return command_id >= kCommandLoadBank && command_id <= kCommandSaveProgram;
}

}  // namespace

void control_mapper_bmc::Show(float value) {
  if (bitmap_control_) bitmap_control_->SetValueFromMapper(value);
}

void control_mapper_bmc_param::set_value(float value) {
  if (generic_parameter* parameter = GetParameter()) parameter->set_normalized(value);
}

float control_mapper_bmc_param::get_value() {
  generic_parameter* parameter = GetParameter();
  return parameter ? parameter->get_normalized() : 0.0f;
}

std::string control_mapper_bmc_param::get_text() {
  generic_parameter* parameter = GetParameter();
  return parameter ? parameter->get_comment() : std::string();
}

void control_mapper_bmc_param::OnValueChanged() {
  if (GetParameter()) Show(GetParameter()->get_normalized());
}

control_mapper_bmc_enum::control_mapper_bmc_enum(generic_parameter* parameter, int mode, std::string item_text)
    : mode_(mode), item_text_(std::move(item_text)) {
  // Called in the body, when mode_ and item_text_, which OnValueChanged reads, are already set.
  SetParameter(parameter);
}

float control_mapper_bmc_enum::get_value() {
  generic_parameter* parameter = GetParameter();
  if (!parameter) return 0.0f;
  if (IsRange()) {
    int32_t lowest = 0;
    int32_t highest = 0;
    get_enum_range(parameter->get_list_spec(), lowest, highest);
    // A list with a single value would divide by zero below. Otherwise the result is the value's
    // place in the range: with values 2 to 6, a value of 3 gives 0.25.
    if (lowest == highest) return 0.0f;
    return static_cast<float>((static_cast<double>(value_of(*parameter)) - lowest) /
                              (static_cast<double>(highest) - lowest));
  }
  if (IsItem()) return parameter->get_text() == item_text_ ? 1.0f : 0.0f;
  return 0.0f;
}

void control_mapper_bmc_enum::set_value(float value) {
  generic_parameter* parameter = GetParameter();
  if (IsRange()) {
    if (parameter) parameter->set_normalized(value);
    return;
  }
  if (IsItem()) {
    // Only the press writes. The release brings 0 and leaves the chosen item as it is.
    if (parameter && value > 0.0f) parameter->set_text(item_text_);
    return;
  }
  // A cycling button shows its press at once; the list moves on only as it goes down.
  Show(value);
  if (!parameter || value <= 0.0f) return;
  int32_t lowest = 0;
  int32_t highest = 0;
  get_enum_range(parameter->get_list_spec(), lowest, highest);
  // Added in 64 bits so that a step from the largest value can't overflow. Passing an end goes to
  // the opposite end, without carrying the remainder: in a list of 0 to 3, a step of 1 from 3
  // gives 0, and so does a step of 2.
  int64_t next = static_cast<int64_t>(value_of(*parameter)) + mode_;
  if (next > highest) next = lowest;
  else if (next < lowest) next = highest;
  parameter->set_text(int_to_string(static_cast<int32_t>(next)));
}

std::string control_mapper_bmc_enum::get_text() {
  generic_parameter* parameter = GetParameter();
  return parameter ? parameter->get_comment() : std::string();
}

void control_mapper_bmc_enum::OnValueChanged() {
  // A cycling button is left out because its picture follows the press, which set_value shows, and
  // not the list's value.
  if (IsRange() || IsItem()) Show(get_value());
}

control_mapper_bmc_menu::control_mapper_bmc_menu(int kind, CDocOb* object, pattern_editor_commands* data)
    : kind_(kind), object_(object), data_(data) {}

void control_mapper_bmc_menu::set_value(float value) {
  if (value != 0.0f || !object_) return;
  switch (kind_) {
    case kHelp: object_->OnCommand(kViewProperties, kCommandHelp); return;
    case kProgramMenu: {
      CMyBmpCtrl* control = GetBitmapControl();
      // "Program" is the fallback for an object without "Program Name". With neither, or with no
      // bitmap control bound, no menu opens.
      generic_parameter* programs = parameter_named(*object_, "Program Name");
      if (!programs) programs = parameter_named(*object_, "Program");
      if (control && programs) control->ShowProgramMenu(control->MapToScreen({0, 0}), *programs);
      return;
    }
    case kBankMenu: {
      CVisualOb* owner = GetOwner();
      if (!owner) return;
      ui::menu menu;
      menu.append(kCommandLoadBank, "Load Bank");
      menu.append(kCommandSaveBank, "Save Bank");
      menu.append(kCommandLoadProgram, "Load Inst");
      menu.append(kCommandSaveProgram, "Save Inst");
      // The owner is made the target before the menu is tracked, so that the chosen command has
      // somewhere to go.
      owner->SetMenuTarget(owner);
      owner->SetMenuRouter(nullptr);
      owner->TrackContextMenu(menu, owner->MapToScreen({0, 0}), nullptr);
      return;
    }
    case kPreviousProgram: StepProgram(-1); return;
    case kNextProgram: StepProgram(1); return;
    case kClearPattern:
      if (data_) data_->ClearCurrentPattern();
      return;
    case kCopyPattern:
      if (data_) data_->OpenPatternCopy();
      return;
    case kProgramManager: on_command(kViewPanel, kCommandProgramManager); return;
    default: return;
  }
}

// Only the sign of step counts, and the ends hold instead of wrapping: stepping back from program
// 0 gives 0 again, and nothing is written. The caller has already checked object_.
void control_mapper_bmc_menu::StepProgram(int step) {
  generic_parameter* program = parameter_named(*object_, "Program");
  if (!program) return;
  const int current = value_of(*program);
  const int next = step < 0 ? std::max(0, current - 1) : std::min(program->get_max(), current + 1);
  if (next != current) program->set_text(int_to_string(next));
}

CVisualOb* control_mapper_bmc_menu::Asker() const {
  if (CVisualOb* owner = GetOwner()) return owner;
  return GetBitmapControl();
}

// Tries the program manager dialog, then the file prompt, and hands the command to the object when
// both decline. The result is false only when there is no object.
bool control_mapper_bmc_menu::on_command(int view_type, int command_id) {
  if (!object_) return false;
  auto* module = dynamic_cast<CUG_with_patches*>(object_);
  CVisualOb* asker = Asker();
  if (module && asker && command_id == kCommandProgramManager && ShowProgramCopyDialog(*asker, *module))
    return true;
  if (module && asker && PromptBankOrProgram(*asker, *module, command_id)) return true;
  object_->OnCommand(view_type, command_id);
  return true;
}

bool PromptBankOrProgram(CVisualOb& asker, CUG_with_patches& module, int command_id) {
  const FilePromptHook prompt = GetFilePromptHook();
  if (!prompt || !is_bank_command(command_id)) return false;
  // The two flags select one of four actions: kCommandSaveProgram gives load false and is_program
  // true, so the prompt asks for an "fxp" file to save.
  const bool load = command_id == kCommandLoadBank || command_id == kCommandLoadProgram;
  const bool is_program = command_id == kCommandLoadProgram || command_id == kCommandSaveProgram;
  // The module may go (a new patch from the host) while the dialog is open.
  auto link = std::make_shared<doc_object_link>(&module);
  return prompt(asker, load, is_program ? "fxp" : "fxb", {}, [link, load, is_program](const std::string& path) {
    // The callback shares ownership of the link, which therefore outlasts this function. The link
    // was made from a CUG_with_patches, which is what makes the static_cast valid; when the module
    // is gone the chosen path is dropped.
    auto* chosen_for = static_cast<CUG_with_patches*>(link->get());
    if (!chosen_for) return;
    if (load) chosen_for->LoadBankOrProgram(is_program, path);
    else chosen_for->SaveBankOrProgram(is_program, path);
  });
}
