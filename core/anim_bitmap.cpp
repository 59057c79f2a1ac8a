/*
 * Stores and loads a bitmap's settings behind its CSkinBitmap record, in one fixed order.
 */
#include "core/anim_bitmap.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(CAnimBitmap, 1)

void CAnimBitmap::Serialize(CArchive& ar) {
  CSkinBitmap::Serialize(ar);
  if (ar.IsStoring()) {
    ar << segment_count_ << mouse_response_ << handle_range_high_ << handle_range_low_;
    write_doc_rect(ar, handle_rect_);
    ar << frame_width_ << frame_height_ << frame_count_minus_one_ << type_;
    return;
  }
  // Must mirror the order written above, high before low; the values carry no names to tell them
  // apart.
  ar >> segment_count_ >> mouse_response_ >> handle_range_high_ >> handle_range_low_;
  handle_rect_ = read_doc_rect(ar);
  ar >> frame_width_ >> frame_height_ >> frame_count_minus_one_ >> type_;
}
