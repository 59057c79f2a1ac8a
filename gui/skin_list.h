// The shared, reference-counted list of installed skins. The panel layer fills it; the
// application only holds a use of it for its lifetime.
#pragma once

class SkinList {
 public:
  static SkinList* AddRef();
  static void Release();
  static int UseCount();

 private:
  SkinList() = default;
};
