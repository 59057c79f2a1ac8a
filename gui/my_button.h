// The push button widget, which holds its parameter at 1 while pressed, and the browse button,
// which asks for a file and writes the chosen path into its parameter. Their parent owns them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/control_mapper.h"
#include "gui/my_wnd_widget.h"

class CMyButton : public CMyWndWidget {
 public:
  // The mapper, when given, hears the press (1) and the release (0) too; the button owns it.
  explicit CMyButton(std::string caption = {}, std::unique_ptr<control_mapper_bmc> mapper = nullptr);

  void OnValueChanged() override {}
  visual_size GetMinSize() override;
  const std::string& GetCaptionText() const { return caption_; }

 private:
  ui::push_button* button_;
  std::string caption_;
  std::unique_ptr<control_mapper_bmc> mapper_;
};

// Asks the user for a file of the extension (to open, or to save), starting from the path given,
// and returns at once: true when the prompt opened. on_chosen hears the file when the user confirms
// it, never when they cancel.
using FilePromptHook = bool (*)(CVisualOb& asker, bool open, const std::string& extension, const std::string& path,
                                std::function<void(const std::string& path)> on_chosen);
// Installed once at start-up by whoever brings the file dialog; until then the browse button's
// prompt does nothing.
void SetFilePromptHook(FilePromptHook hook);
FilePromptHook GetFilePromptHook();

class CMyBrowseButton : public CMyWndWidget {
 public:
  CMyBrowseButton();

  // Takes the parameter's file extension.
  void SetParameter(generic_parameter* parameter) override;
  void OnValueChanged() override;
  visual_size GetMinSize() override { return {20, 20}; }

  // The file prompt for the extension from the current file name; a confirmed choice becomes the
  // parameter's text, if the button still stands then. Nothing without an installed prompt.
  void PromptFileName();

  const std::string& GetFileExtension() const { return extension_; }
  const std::string& GetFileName() const { return file_name_; }

 protected:
  void OnShown() override { OnValueChanged(); }

 private:
  ui::push_button* button_;
  std::string extension_ = "wav";
  std::string file_name_;
  // Expires with the button, so that a prompt answered later knows it went.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};
