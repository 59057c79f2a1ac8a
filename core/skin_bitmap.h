// One named picture of a skin (a knob strip, a slider, a button, a background) as the patch
// stores it: its size and its pixel words. Its skin owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/classlib/object.h"

class CSkinBitmap : public CObject {
  RV_DECLARE_SERIAL(CSkinBitmap)

 public:
  CSkinBitmap() = default;
  // An empty picture of that name.
  explicit CSkinBitmap(std::string name) : name_(std::move(name)) {}

  // Height, width, name, the count of pixel words and, when there are any, the alpha flag and
  // the words. A count other than width x height would leave rows without pixels: the record is
  // refused.
  void Serialize(CArchive& ar) override;

  const std::string& GetName() const { return name_; }
  int32_t GetHeight() const { return height_; }
  int32_t GetWidth() const { return width_; }
  // Row by row from the top, each (colour premultiplied by opacity) << 8 | transparency, where
  // transparency 0 is opaque and 255 clear; empty while the picture is.
  const std::vector<uint32_t>& GetWords() const { return words_; }
  // Whether the words carry graded transparency (from a mask file or the patch). A picture
  // without it is opaque, except where a mask made from one of its colours cleared words to 255.
  bool HasAlpha() const { return has_alpha_; }
  void SetPicture(int32_t width, int32_t height, std::vector<uint32_t> words, bool has_alpha);

 private:
  int32_t height_ = 0;
  int32_t width_ = 0;
  std::string name_;
  std::vector<uint32_t> words_;
  bool has_alpha_ = false;
};
