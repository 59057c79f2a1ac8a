/*
 * Holds a picture's pixels and moves them to and from an archive, refusing a record whose pixel
 * count does not fit its size.
 */
#include "core/skin_bitmap.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CSkinBitmap, 1)

void CSkinBitmap::SetPicture(int32_t width, int32_t height, std::vector<uint32_t> words, bool has_alpha) {
  width_ = width;
  height_ = height;
  words_ = std::move(words);
  has_alpha_ = has_alpha;
}

void CSkinBitmap::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << height_ << width_ << name_;
    ar.WriteInt32(static_cast<int32_t>(words_.size()));
    // An empty picture ends at its count, without flag or words; the reading side stops at the
    // same place.
    if (words_.empty()) return;
    ar.WriteInt32(has_alpha_ ? 1 : 0);
    for (uint32_t word : words_) ar.WriteUInt32(word);
    return;
  }
  ar >> height_ >> width_ >> name_;
  words_.clear();
  has_alpha_ = false;
  const int32_t count = ar.ReadInt32();
  if (count <= 0) return;
  const int64_t pixels = static_cast<int64_t>(width_) * height_;
  // The product is taken in 64 bits so that it cannot overflow. A 2 x 3 picture needs a count of 6
  // and at least 6 * 4 + 4 = 28 bytes left, checked before memory is taken for the words.
  if (width_ <= 0 || height_ <= 0 || pixels != count || static_cast<uint64_t>(count) * 4 + 4 > ar.GetBytesLeft())
    throw classlib::archive_error(classlib::archive_error::reason::bad_length);
  has_alpha_ = ar.ReadInt32() != 0;
  words_.resize(static_cast<size_t>(count));
  for (uint32_t& word : words_) word = ar.ReadUInt32();
  // Words without transparency are a plain picture, drawn opaque whatever their low byte holds.
  if (!has_alpha_)
    for (uint32_t& word : words_) word &= ~0xFFu;
}
