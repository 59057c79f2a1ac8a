// The shared, reference-counted list of installed skins, shared by every plug-in instance of the
// process. Patch documents add the skins they carry; the application holds a use of it for its
// lifetime. The list owns its skins, which live until the last use is given back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/skin_info.h"

class CArchive;

class SkinList {
 public:
  static SkinList* AddRef();
  static void Release();
  static int UseCount();

  // Reads the skins a patch header carries: an int32 count (none when 0 or less), then each
  // skin's record. Once every record has been read, each skin whose name (case-insensitively) is
  // not installed yet joins the list; the others are dropped, and the installed one stays in use.
  // Without a list (no use taken) the skins are read and dropped.
  // Reads a header's skin list into the installed skins; names, when given, gets the names read.
  static void Serialize(CArchive& ar, std::vector<std::string>* names = nullptr);

  // The installed skins in list order; none while no list exists.
  static int GetCount();
  static std::string GetNameAt(int index);  // empty beyond the list
  // The skin at index; beyond the list, FindSkin("default").
  static SkinInfo* GetAt(int index);
  static int IndexOf(const std::string& name);  // exact name; -1 when not installed
  // The first skin of that name (case-insensitively). Otherwise the skin "default", or the first
  // skin when there is none of that name, after the message "Couldn't find skin '<name>'. Using
  // <fallback>" (not again while the same missing name is asked for in a row). Null, without a
  // message, while no skin is installed.
  static SkinInfo* FindSkin(const std::string& name);
  // The same, handing the message (empty when there is none) to the caller to show.
  static SkinInfo* FindSkin(const std::string& name, std::string& message);
  // The installed skin of that name (case-insensitively), or null; never a message.
  static SkinInfo* FindInstalled(const std::string& name);
  // Appends a skin unless one of its name (case-insensitively) is installed; returns the
  // installed one. Null, and the skin dropped, while no list exists.
  static SkinInfo* Install(std::unique_ptr<SkinInfo> skin);

 private:
  SkinList() = default;
  // Under the list's lock.
  static SkinInfo* SkinAt(int index);
  static SkinInfo* Named(const std::string& name);

  std::vector<std::unique_ptr<SkinInfo>> skins_;
  std::string last_missing_;
};
