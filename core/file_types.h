// The file types by which the registry completes the short file names of patches (a wave file for
// "Audio In", a bank for a module with programs), and the disk side of those names: patches store
// Windows paths, which this platform opens with '/' and, for a name of the wrong case, by a
// case-insensitive match in its folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CDiskFile;

struct file_type_record {
  std::string extension;  // without the dot; empty for the default type, "*" for embeddable files
  std::string description;
  std::string default_folder;
  std::string last_folder;  // where the file dialogs of the type open next
};

// The nine types, each with the default folder F: the plug-in library's folder and its name
// without extension, then '/' (patches' "rv1" components live in F followed by "prefabs").
std::vector<file_type_record> make_file_type_records(const std::string& library_path);

// The first record whose extension equals extension ignoring case; the first record when none does.
const file_type_record& find_file_type_in(const std::vector<file_type_record>& records,
                                          std::string_view extension);

// A name without a '.' gets "." and extension; its type is then extension, else the text after its
// last '.' (anywhere in the name, as stored patches expect). A relative name gets its type's default
// folder in front.
std::string complete_file_path(const std::vector<file_type_record>& records, const std::string& name,
                               const std::string& extension);

// A drive ("X:") or a leading separator, either one.
bool is_absolute_patch_path(std::string_view path);
// An ASCII capital as its small letter; any other character as it is.
char lower_ascii(char c);

// ASCII letters compared without regard to case.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The path for this system's file calls: '\' becomes '/'. A drive path names no file on this
// system (and must not be opened relative to the host's working folder): empty.
std::string native_path(std::string_view patch_path);

// Opens a patch path for reading: the file itself, else the file of its folder whose name matches
// ignoring case (the first by name when several do). False when neither exists.
bool open_for_reading_ignoring_case(CDiskFile& file, const std::string& patch_path);
