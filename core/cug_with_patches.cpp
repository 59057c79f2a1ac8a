/*
 * Moves a module's programs between memory and bank or program files, and draws and hit-tests the
 * small program box. Menu commands go through LoadBankOrProgram or SaveBankOrProgram, which pick
 * the opaque chunk route here or the subclass's own file code. Saving wraps the bytes from
 * GetChunk in headers; loading checks the headers, the id and the size before SetProgramName or
 * SetChunk touches the module. Header words stay in native order in memory and are converted only
 * in read_header and write_header. OnPaint leaves the "EDIT" rectangle in edit_box_ for
 * OnLButtonUp to test clicks against.
 */
#include "core/cug_with_patches.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/file_types.h"
#include "core/module_database.h"
#include "core/visual_factory.h"
#include "engine/utilities.h"
#include "platform/classlib/file.h"
#include "platform/os/message_service.h"
#include "platform/ui/window_tree.h"

RV_IMPLEMENT_SERIAL(CUG_with_patches, 1)

namespace {

enum : size_t {
  kWordChunkMagic = 0,
  kWordFxMagic = 2,
  kWordVersion = 3,
  kWordFxId = 4,
  kWordFxVersion = 5,
  kWordCount = 6,
  kWordName = 7,
  kWordChunkSize = 14
};
constexpr size_t kNameBytes = 28;
// Fewer bytes than the field holds: a 25-character name is cut to 20, and the remaining 8 of the
// 28 bytes stay zero and end the string.
constexpr size_t kStoredNameBytes = 20;
// A bank file's chunk size sits in a second header block, after 40 reserved bytes.
constexpr size_t kBankGapBytes = 40;

// The program box's face.
constexpr int kEditRight = 126;
constexpr int kEditTop = 20;
constexpr int kArrowLeft = 118;
constexpr int kArrowRight = 126;
constexpr int kArrowMiddle = 122;
constexpr int kArrowTop = 2;
constexpr int kArrowBottom = 6;
constexpr uint32_t kArrowOutline = 0x00FF00;
constexpr uint32_t kArrowFill = 0x009B00;

constexpr const char* kDamagedFile = "This file is truncated or damaged\n";

// The words that hold numbers (the name bytes stay as they are) between native and file order.
void swap_header_numbers(fx_header& header) {
  // The index of the name doubles as a count here: words 0 to 6 are swapped, the name in words 7
  // to 13 is skipped, and word 14 is swapped by the next call.
  swap_big_endian32(header.data(), kWordName);
  swap_big_endian32(&header[kWordChunkSize], 1);
}

bool read_header(CFile& file, fx_header& header) {
  if (file.Read(header.data(), kFxHeaderSize) != kFxHeaderSize) return false;
  swap_header_numbers(header);
  return true;
}

// Takes the header by value, so the swap changes a copy and the caller's words stay in native
// order.
bool write_header(CFile& file, fx_header header) {
  swap_header_numbers(header);
  return file.Write(header.data(), kFxHeaderSize);
}

}  // namespace

void CUG_with_patches::OnCommand(int view_type, int command_id) {
  switch (command_id) {
    case kCommandProgramManager:
      // The program manager is a dialog over the panel the command came from, which opens it
      // before the command gets here; without a panel there is nothing to show it on.
      return;
    case kCommandLoadBank: return LoadBankOrProgram(false, {});
    case kCommandSaveBank: return SaveBankOrProgram(false, {});
    case kCommandLoadProgram: return LoadBankOrProgram(true, {});
    case kCommandSaveProgram: return SaveBankOrProgram(true, {});
    default: CUG::OnCommand(view_type, command_id);
  }
}

void CUG_with_patches::NotifyProgramsChanged() { NotifyAll(kNotifyRedraw, 0); }

void CUG_with_patches::BuildVisuals(CVisualOb& frame) {
  CUG::BuildVisuals(frame);
  CreateHostWindow(frame);
}

void CUG_with_patches::OnPaint(CVisualOb& host, ui::canvas& dc) {
  visual_factory* factory = get_visual_factory();
  // Without a factory nothing is drawn and edit_box_ keeps the rectangle of the last paint.
  if (!factory) return;
  const generic_parameter* program = FindParameter("Program", false);
  const generic_parameter* name = FindParameter("Program Name", false);
  if (program && name) {
    char line[300];
    // The parameter counts from 0 and the box from 1, so the text "0" shows as "  1" before the
    // name. A line longer than the buffer is cut, not overrun.
    std::snprintf(line, sizeof line, "%3d %s", string_to_int(program->get_text(), 10) + 1,
                  name->get_text().c_str());
    factory->draw_skin_text(host, dc, "tty", 0, 0, line, false);
  }
  edit_box_ = factory->draw_skin_text(host, dc, "tty", kEditRight, kEditTop, "EDIT", true);
  // A triangle pointing down, 8 wide and 4 high, with its tip at (122, 6).
  const ui::point arrow[] = {{kArrowLeft, kArrowTop}, {kArrowRight, kArrowTop}, {kArrowMiddle, kArrowBottom}};
  dc.polygon(arrow, ui::pen{ui::from_colorref(kArrowOutline), 1}, ui::from_colorref(kArrowFill));
}

void CUG_with_patches::OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) {
  if (ui::contains(edit_box_, p)) {
    OpenPanel();
    return;
  }
  // The arrow is hit by its bounding rectangle, edges included, so a click at (118, 6) counts
  // although it lies outside the triangle.
  if (p.x < kArrowLeft || p.x > kArrowRight || p.y < kArrowTop || p.y > kArrowBottom) return;
  visual_factory* factory = get_visual_factory();
  if (const generic_parameter* names = FindParameter("Program Name", false); factory && names)
    factory->show_program_menu(host, kArrowLeft, kArrowTop, *names);
}

CVisualOb* CUG_with_patches::AddProgramSelector(CVisualOb* visual) {
  visual_factory* factory = get_visual_factory();
  return factory ? factory->create_program_selector(*this, visual) : visual;
}

void CUG_with_patches::MakeFxHeader(fx_header& header, int32_t fx_magic) {
  // The zeros matter beyond tidiness: they end a stored name that is shorter than its field.
  header.fill(0);
  header[kWordChunkMagic] = static_cast<uint32_t>(make_four_char_code("CcnK"));
  header[kWordFxMagic] = static_cast<uint32_t>(fx_magic);
  header[kWordVersion] = 1;
  header[kWordFxId] = static_cast<uint32_t>(GetFxId());
  header[kWordFxVersion] = static_cast<uint32_t>(GetFxVersion());
  // Right for a single program; SaveFxFile replaces it with GetProgramCount for a bank.
  header[kWordCount] = 1;
}

bool CUG_with_patches::OpenFxFile(CDiskFile& file, const std::string& extension, bool for_reading,
                                  const std::string& path) {
  if (path.empty()) return true;
  const module_database* registry = module_database::instance();
  // Without a module database the path is used as given, with no extension added.
  const std::string full = registry ? registry->make_path(path, extension) : path;
  const bool opened = for_reading ? open_for_reading_ignoring_case(file, full)
                                  : file.Open(native_path(full), CDiskFile::OpenMode::write);
  if (opened) return false;
  os::show_message("Couldn't open file.\n");
  return true;
}

void CUG_with_patches::SaveFxFile(bool is_program, const std::string& path) {
  CDiskFile file;
  if (OpenFxFile(file, is_program ? "fxp" : "fxb", false, path)) return;
  fx_header header;
  MakeFxHeader(header, make_four_char_code(is_program ? "FPCh" : "FBCh"));
  const void* data = nullptr;
  int32_t size = GetChunk(&data, is_program);
  // A module with nothing to give still gets a well-formed file: headers with a chunk size of 0
  // and no bytes after them.
  if (size < 0 || !data) size = 0;

  bool written = false;
  if (is_program) {
    header[kWordChunkSize] = static_cast<uint32_t>(size);
    const std::string name = GetProgramName();
    std::memcpy(&header[kWordName], name.data(), std::min(name.size(), kStoredNameBytes));
    written = write_header(file, header);
  } else {
    header[kWordCount] = static_cast<uint32_t>(GetProgramCount());
    fx_header second{};
    second[kWordChunkSize] = static_cast<uint32_t>(size);
    const std::array<uint8_t, kBankGapBytes> gap{};
    // A bank puts 60 + 40 + 60 = 160 bytes before its chunk, with the size in the last four of
    // them; a program file has just the 60-byte header. The && chain stops at the first write that
    // fails.
    written = write_header(file, header) && file.Write(gap.data(), gap.size()) && write_header(file, second);
  }
  written = written && file.Write(data, static_cast<size_t>(size));
  // Close comes first in the condition so that it runs even after a failed write, and its own
  // failure is reported too.
  if (!file.Close() || !written) os::show_message("Couldn't write file.\n");
}

void CUG_with_patches::LoadFxFile(bool is_program, const std::string& path) {
  CDiskFile file;
  if (OpenFxFile(file, is_program ? "fxp" : "fxb", true, path)) return;
  fx_header header;
  if (!read_header(file, header)) return os::show_message(kDamagedFile);

  // A module whose own id is "RVdt" (a container) takes any file; "RVdt" files go anywhere.
  const int32_t any_id = make_four_char_code("RVdt");
  const auto file_id = static_cast<int32_t>(header[kWordFxId]);
  if (file_id != GetFxId() && file_id != any_id && GetFxId() != any_id)
    return os::show_message("This file not compatible\n");

  uint32_t size = header[kWordChunkSize];
  if (!is_program) {
    std::array<uint8_t, kBankGapBytes> gap;
    fx_header second;
    if (file.Read(gap.data(), gap.size()) != gap.size() || !read_header(file, second))
      return os::show_message(kDamagedFile);
    // For a bank the size in the first header is ignored in favour of the second's.
    size = second[kWordChunkSize];
  }
  // Clamping the position to the length keeps the unsigned subtraction from wrapping.
  const uint64_t left = file.GetLength() - std::min(file.GetLength(), file.GetPosition());
  // Tested before the buffer is allocated, so a false size cannot demand huge memory: in a
  // 100-byte program file 40 bytes follow the header, and a claimed 41 is refused. The second
  // limit keeps the cast to int32_t for SetChunk in range.
  if (size > left || size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    return os::show_message(kDamagedFile);
  std::vector<uint8_t> chunk(size);
  if (file.Read(chunk.data(), size) != size) return os::show_message(kDamagedFile);
  file.Close();

  if (is_program) {
    const auto* name = reinterpret_cast<const char*>(&header[kWordName]);
    // The length is bounded because a name that fills all 28 bytes has no terminating zero.
    SetProgramName(std::string(name, strnlen(name, kNameBytes)));
  }
  SetChunk(chunk.data(), static_cast<int32_t>(size), is_program);
}

void CUG_with_patches::SaveBankOrProgram(bool is_program, const std::string& path) {
  if (ProgramsAreChunks()) SaveFxFile(is_program, path);
  else SaveFxFileOwn(is_program, path);
}

void CUG_with_patches::LoadBankOrProgram(bool is_program, const std::string& path) {
  if (ProgramsAreChunks()) LoadFxFile(is_program, path);
  else LoadFxFileOwn(is_program, path);
  // The loaders return no result, so the hook, and for a bank the notification, also run after a
  // load that failed.
  OnFxFileLoaded();
  // A program's load renames the current program; a bank's renames them all and says so here.
  if (!is_program) NotifyProgramsChanged();
}
