/*
 * Stores a header and a container tree through one archive. The version goes out first and decides
 * which later fields exist; nothing in the bytes marks a field as present, so the order of the
 * writes and their version tests are the format itself.
 */
#include "core/document_writer.h"

#include "core/container.h"
#include "core/imbedded_file.h"
#include "platform/classlib/file.h"

void write_patch_header(CArchive& ar, const patch_header& h, const std::vector<const imbedded_file*>& embedded) {
  const int32_t v = h.version;
  ar.WriteInt32(v);
  if (v > 82) {
    ar.WriteCount(static_cast<uint32_t>(embedded.size()));
    for (const imbedded_file* file : embedded) ar.WriteObject(file);
  }
  // patch_header holds no values for these two spans of versions, so blanks fill the places and
  // keep the later fields in position.
  if (v > 15 && v < 49) ar.WriteString("");
  if (v > 20 && v < 48)
    for (int i = 0; i < 180; ++i) ar.WriteByte(0);
  ar.WriteString(h.title);
  if (v > 8) ar.WriteInt32(h.header_flag);
  if (v > 19) ar.WriteInt32(h.edit_enabled);
  if (v > 44) ar.WriteInt32(h.temporary_copies);
  // Versions up to 55 end here, without the skin count.
  if (v <= 55) return;
  ar.WriteString(h.plugin_id);
  if (v > 61) ar.WriteString(h.library_file_name);
  if (v > 57) {
    ar.WriteInt32(h.info_flag);
    ar.WriteString(h.info_text);
  }
  if (v > 63) ar.WriteInt32(h.can_mono);
  if (v > 56) {
    ar.WriteInt32(h.panel_width);
    ar.WriteInt32(h.panel_height);
  }
  if (v > 68) {
    ar.WriteUInt32(h.option_word);
    ar.WriteInt32(h.program_count);
  }
  if (v > 70) ar.WriteString(h.vendor);
  if (v > 85) ar.WriteString(h.further_text);
  if (v > 68) {
    ar.WriteString(h.reserved_text);
    ar.WriteString(h.product);
  }
  ar.WriteInt32(h.skins_included);
  if (h.skins_included != 0 && h.skin_list) h.skin_list(ar);
}

std::vector<uint8_t> write_patch_bytes(const patch_header& h, const CContainer& root,
                                       const std::vector<const imbedded_file*>& embedded,
                                       CArchive::TextForm form) {
  CMemFile file;
  {
    // The archive is destroyed before TakeData runs, so it cannot write to a file whose bytes are
    // gone.
    CArchive ar(file, CArchive::store);
    ar.SetTextForm(form);
    write_patch_header(ar, h, embedded);
    ar.WriteObject(&root);
  }
  return file.TakeData();
}
