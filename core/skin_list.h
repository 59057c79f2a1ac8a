// The shared, reference-counted list of installed skins. The panel layer fills it; the
// application only holds a use of it for its lifetime.
#pragma once

#include <string>
#include <vector>

class CArchive;

class SkinList {
 public:
  static SkinList* AddRef();
  static void Release();
  static int UseCount();

  // Reads the skins a patch header carries (a count, then each skin's record). Skin records need
  // the panel layer's bitmap classes; until they are built, a patch that carries skins fails to
  // read (throws classlib::archive_error), one with a count of 0 or less reads.
  static void Serialize(CArchive& ar);

  // The installed skins in list order, by name; none while no list exists.
  static int GetCount();
  static std::string GetNameAt(int index);  // empty beyond the list
  // The skin at index; "default" when there is none there.
  static std::string GetAt(int index);
  static int IndexOf(const std::string& name);  // -1 when not installed

 private:
  SkinList() = default;
  static const std::string* NameAt(int index);  // under the list's lock; null beyond the list

  std::vector<std::string> names_;
};
