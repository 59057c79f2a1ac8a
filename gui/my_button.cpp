/*
 * Connects two push buttons to their parameters through the callbacks of the platform control. The
 * plain button passes each press and release on at once, while the browse button calls a shared
 * prompt hook and gets the path back later through a callback. Neither callback assumes a
 * parameter: it is looked up when the event comes.
 */
#include "gui/my_button.h"

#include <atomic>

#include "core/generic_parameter.h"

// --- CMyButton ---

CMyButton::CMyButton(std::string caption, std::unique_ptr<control_mapper_bmc> mapper)
    : CMyWndWidget(std::make_unique<ui::push_button>()), caption_(std::move(caption)), mapper_(std::move(mapper)) {
  if (mapper_) mapper_->SetOwner(this);
  // The base class was handed this very control in the initialiser, so the static cast matches its
  // real type.
  button_ = static_cast<ui::push_button*>(&GetControl());
  SetFlags(kVisualCentred, true);
  button_->set_caption(caption_);
  button_->on_press = [this](bool down) {
    if (generic_parameter* parameter = GetParameter()) parameter->set_normalized(down ? 1.0f : 0.0f);
    if (mapper_) mapper_->set_value(down ? 1.0f : 0.0f);
  };
}

visual_size CMyButton::GetMinSize() {
  if (caption_.empty()) return {20, 15};
  const ui::size extent = ui::measure_text(EditFont()->font, caption_);
  return {extent.width + 8, extent.height + 4};
}

// --- CMyBrowseButton ---

namespace {
// Atomic, so that one thread may install the hook while another reads it.
std::atomic<FilePromptHook> file_prompt{nullptr};
}  // namespace

void SetFilePromptHook(FilePromptHook hook) { file_prompt = hook; }
FilePromptHook GetFilePromptHook() { return file_prompt; }

CMyBrowseButton::CMyBrowseButton() : CMyWndWidget(std::make_unique<ui::push_button>()) {
  button_ = static_cast<ui::push_button*>(&GetControl());
  button_->set_caption("...");
  // The prompt opens as the button comes up, so that the dialog does not find it still held.
  button_->on_press = [this](bool down) {
    if (!down) PromptFileName();
  };
}

void CMyBrowseButton::SetParameter(generic_parameter* parameter) {
  // A null parameter leaves the last extension in place.
  if (parameter) extension_ = parameter->get_file_extension();
  CMyWndWidget::SetParameter(parameter);
}

void CMyBrowseButton::OnValueChanged() {
  if (generic_parameter* parameter = GetParameter()) file_name_ = parameter->get_text();
}

void CMyBrowseButton::PromptFileName() {
  // Read once, so that the null test and the call use the same pointer.
  const FilePromptHook prompt = file_prompt;
  if (!prompt) return;
  prompt(*this, true, extension_, file_name_,
         [this, alive = std::weak_ptr<const int>(alive_)](const std::string& path) {
           // The answer may come after the button is destroyed, so this test must precede any use
           // of the captured pointer.
           if (alive.expired()) return;
           if (generic_parameter* parameter = GetParameter()) parameter->set_text(path);
         });
}
