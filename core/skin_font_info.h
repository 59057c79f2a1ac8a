// One font category of a skin ("module_title", "control_label", ...): the face, size and colour
// of one kind of text. Its skin owns it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classlib/object.h"

class SkinFontInfo : public CObject {
  RV_DECLARE_SERIAL(SkinFontInfo)

 public:
  SkinFontInfo() = default;
  SkinFontInfo(std::string category, std::string face, int32_t size, int32_t colour)
      : category_(std::move(category)), face_(std::move(face)), size_(size), colour_(colour) {}

  // The category, the face, the size and the colour, the same way in both directions.
  void Serialize(CArchive& ar) override;

  const std::string& GetCategory() const { return category_; }
  const std::string& GetFace() const { return face_; }
  int32_t GetSize() const { return size_; }      // character height in pixels
  int32_t GetColour() const { return colour_; }  // red in the lowest byte, then green, then blue

 private:
  std::string category_;
  std::string face_;
  int32_t size_ = 0;
  int32_t colour_ = 0;
};
