// A copy of a file that a patch names (sample, SoundFont bank, MIDI file), carried inside the
// patch so that it plays where the disk has no such file. The module registry keeps the list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/classlib/object.h"
#include "platform/os/resident_memory.h"

class imbedded_file : public CObject {
  RV_DECLARE_SERIAL(imbedded_file)

 public:
  // Makes a copy of the named file's bytes; a file that cannot be read leaves an empty copy and
  // shows "Can't save file: %s".
  explicit imbedded_file(const std::string& file_name);
  ~imbedded_file() override = default;

  void Serialize(CArchive& ar) override;

  // Writes the copy into folder under its bare name unless a file there is at least as new as
  // reference_time; returns the path, or empty when the name is unusable or the file can't be made.
  // Neither the folder nor the copy's place may be a link, and only a plain file is kept or
  // replaced: a caller may load what the path names.
  std::string extract(const std::string& folder, std::filesystem::file_time_type reference_time) const;

  const std::string& GetFileName() const { return file_name_; }
  // A module plug-in or hosted plug-in library: written out and loaded, never served from memory.
  bool IsLibrary() const;
  uint32_t GetLength() const { return length_; }
  const uint8_t* GetBytes() const { return bytes_.size() == 0 ? nullptr : bytes_.get(); }

 private:
  imbedded_file() = default;

  std::string file_name_;
  uint32_t length_ = 0;
  // A sample or bank of some megabytes, made present in one call rather than a page fault at a time.
  os::resident_array<uint8_t> bytes_;
};

// The bare file name of a stored path (either separator), or empty when that name is "", "." or
// "..": a patch never makes the plug-in write outside the folder it names.
std::string embedded_bare_name(const std::string& stored_name);
