// Skins by name. A skin's files live in skins/<name>/ beside the plug-in library: its
// "global.txt" font categories and, for each bitmap, <bitmap>.bmp with the optional
// <bitmap>_mask.bmp and <bitmap>.txt. The skin "default" is also compiled into the library, so a
// plug-in copied alone still draws its panel; its folder on disk, when present, comes first.
#pragma once

#include <string>

class CAnimBitmap;
class EngineOwner;
class SkinInfo;

namespace skin {

constexpr const char* kDefaultSkinName = "default";

// The folder that holds the skin folders, with its trailing separator: "skins/" in the folder of
// the library unless set otherwise (tests set their own).
std::string skins_root();
void set_skins_root(std::string root);

// The contents of a file of a skin folder (the folder "" is the root itself). A file missing on
// disk in the folder "default" is taken from the compiled-in skin. False when there is neither
// or the file is too large to be one of a skin's; path is the file's path on disk either way.
bool read_skin_file(const std::string& folder, const std::string& file, std::string& bytes, std::string& path);

// Reads the categories of a new skin's "global.txt" (its own folder's, else the default's) into
// it. Installed as the skins' file category reader at start-up.
void read_file_categories(SkinInfo& skin);
void install_file_category_reader();

// The skin a patch names: an installed one (case-insensitively), else the skin of that folder,
// which is installed. Otherwise the default skin (the compiled-in one when the patches carry
// none), after the message "Couldn't find skin '<name>'. Using <fallback>" (once while the same
// name is asked for in a row), queued with messages when given, shown otherwise. A patch that
// names no skin gets the default without a message. Null only while no skin list exists.
SkinInfo* find_skin(const std::string& name, EngineOwner* messages);

// The skin's bitmap of that name (case-sensitive): one it holds, else one loaded from its folder,
// else from the folder "default"; loaded ones join the skin. Null, after the message "Error
// Loading Standard Skin.  You may need to check this file exists: <path>", when neither folder
// has it. A failed name is tried again on every request.
CAnimBitmap* get_bitmap(SkinInfo& skin, const std::string& name, EngineOwner* messages);

}  // namespace skin
