// The application's file prompt: the open or save dialog of one registered file type, in a frame
// over the asking visual's panel. It returns at once; the file chosen arrives through a callback.
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/file_dialog.h"

class CVisualOb;

using FileChosen = std::function<void(const std::string& path)>;

// Opens the dialog; false when none can open there. on_chosen hears the file when the user
// confirms it (a cancel calls nothing): its full path, or the part after the type's default
// folder when it lies in that folder, as the type completes such a name again.
bool PromptFileName(CVisualOb& asker, bool open, const std::string& extension, const std::string& path,
                    FileChosen on_chosen);

// What the dialog starts with for a path (Windows or native separators): the path's folder (a
// relative one taken in the type's default folder), else the type's last folder, and its name.
ui::file_dialog::request file_prompt_request(bool open, const std::string& extension, const std::string& path);
// The path handed back for a chosen file; the type's last folder becomes the file's folder.
std::string file_prompt_answer(const std::string& extension, const std::string& chosen);
