// The patch writer: a whole patch file as the document reader reads it, the header field by
// field and then the root container with the tree under it. rvpanel's saved patch, rvembed's
// renamed copy and the edited patch an effect's chunk carries are all written here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/classlib/archive.h"

class CContainer;
class imbedded_file;

// The header fields a document of the current version carries; older versions write the subset
// their version has.
struct patch_header {
  int32_t version = 93;
  std::string title;
  int32_t header_flag = 0;
  int32_t edit_enabled = 1;
  int32_t temporary_copies = 0;
  std::string plugin_id;
  std::string library_file_name;
  int32_t info_flag = 0;
  std::string info_text;
  int32_t can_mono = 1;
  int32_t panel_width = 0;
  int32_t panel_height = 0;
  uint32_t option_word = 0;
  int32_t program_count = 16;
  std::string vendor;
  std::string further_text;
  std::string reserved_text;
  std::string product;
  int32_t skins_included = 0;
  // Writes the skin list record that follows a nonzero skins_included (versions above 55).
  std::function<void(CArchive&)> skin_list;
};

// Writes the header fields of h.version (the version first, then every field the version has),
// with the embedded files in the list the header starts with.
void write_patch_header(CArchive& ar, const patch_header& h,
                        const std::vector<const imbedded_file*>& embedded = {});

// A whole patch file: the header h with the embedded files, then the tree from root. Throws
// classlib::archive_error when it cannot be written.
std::vector<uint8_t> write_patch_bytes(const patch_header& h, const CContainer& root,
                                       const std::vector<const imbedded_file*>& embedded = {},
                                       CArchive::TextForm form = CArchive::TextForm::wide);
