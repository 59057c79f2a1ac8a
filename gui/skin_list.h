// The shared, reference-counted list of installed skins. The panel layer fills it; the
// application only holds a use of it for its lifetime.
#pragma once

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

 private:
  SkinList() = default;
};
