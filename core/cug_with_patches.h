// Base of the modules that keep programs (containers, hosted VST plug-ins): the program commands of
// the module's menu and the VST bank ("fxb") and program ("fxp") files that hold its program memory
// as an opaque chunk. The module's container owns it, as any module.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cug.h"
#include "core/owner_drawn.h"

class CDiskFile;

// Command ids of the program commands.
enum : int {
  kCommandProgramManager = 32788,
  kCommandLoadBank = 34909,
  kCommandSaveBank = 34910,
  kCommandLoadProgram = 34911,
  kCommandSaveProgram = 34912,
};

// The first 60 bytes of a bank or program file as fifteen 32-bit words (big-endian in the file):
// chunk magic, byte size, fx magic, format version, fx id, fx version, parameter or program count,
// the program name (28 bytes, words 7..13) and the chunk size of a program file.
using fx_header = std::array<uint32_t, 15>;
inline constexpr size_t kFxHeaderSize = sizeof(fx_header);
static_assert(kFxHeaderSize == 60);

// Its program box is a small self-drawn face that shows the current program and opens the
// module's panel ("EDIT") and its program menu (the arrow).
class CUG_with_patches : public CUG, public hasOwnerDrawn {
  RV_DECLARE_SERIAL(CUG_with_patches)

 public:
  static constexpr owner_drawn_size kProgramBoxSize{128, 50};

  CUG_with_patches() : CUG_with_patches(nullptr) {}
  explicit CUG_with_patches(const Module_Info* type) : CUG(type), hasOwnerDrawn(*static_cast<CDocOb*>(this)) {}
  ~CUG_with_patches() override = default;

  void OnCommand(int view_type, int command_id) override;
  // The module's visuals, then the program box.
  void BuildVisuals(CVisualOb& frame) override;

  // The program box: "%3d %s" of the program number (from 1) and name, "EDIT" and the arrow.
  void OnPaint(CVisualOb& host, ui::canvas& dc) override;
  // "EDIT" opens the panel, the arrow the program menu of "Program Name".
  void OnLButtonUp(CVisualOb& host, uint32_t key_flags, ui::point p) override;
  owner_drawn_size GetDefaultSize() override { return kProgramBoxSize; }

  // Runs after every attempt to load a bank or program file, whatever happened.
  virtual void OnFxFileLoaded() {}
  // True: the files hold GetChunk's bytes; false: SaveFxFileOwn and LoadFxFileOwn do it.
  virtual bool ProgramsAreChunks() { return true; }
  virtual void OpenPanel() {}
  virtual void CopyPrograms(int first, int last) {}
  virtual void SaveFxFileOwn(bool is_program, const std::string& path) {}
  virtual void LoadFxFileOwn(bool is_program, const std::string& path) {}
  virtual int32_t GetFxId() { return 0; }
  virtual int32_t GetFxVersion() { return 0; }
  virtual void SetProgramName(const std::string& name) {}
  virtual std::string GetProgramName() { return {}; }
  virtual int GetProgramCount() { return 128; }
  // The program memory (one program or the bank); data points at bytes the module keeps (in
  // chunk_buffer_, for instance) until the next call. Returns the size in bytes.
  virtual int32_t GetChunk(const void** data, bool is_program) { return 0; }
  virtual int32_t SetChunk(const void* data, int32_t size, bool is_program) { return 0; }

  // Watchers hear that the program names or the current program changed (code 28).
  void NotifyProgramsChanged();
  // The program-select strip of this module around visual, which it takes; the strip (visual
  // itself when the visual layer makes none).
  CVisualOb* AddProgramSelector(CVisualOb* visual);
  // Zero-fills the header and sets, in native order, the chunk magic, fx_magic, version 1, the
  // fx id and version, and 1 in the count word.
  void MakeFxHeader(fx_header& header, int32_t fx_magic);
  // Completes path for the file type and opens it (reading: a name of another case in its folder
  // too; writing: created or truncated). True on failure: an empty path (no file dialog on this
  // side yet, so it fails as a cancelled one, silently) or "Couldn't open file.\n".
  bool OpenFxFile(CDiskFile& file, const std::string& extension, bool for_reading, const std::string& path);
  void SaveFxFile(bool is_program, const std::string& path);
  // Every size in the file is checked against the file before anything is taken from it: a short
  // or damaged file loads nothing.
  void LoadFxFile(bool is_program, const std::string& path);
  void SaveBankOrProgram(bool is_program, const std::string& path);
  void LoadBankOrProgram(bool is_program, const std::string& path);

 protected:
  std::vector<uint8_t> chunk_buffer_;

 private:
  // Where "EDIT" was last drawn.
  ui::rect edit_box_{};
};
