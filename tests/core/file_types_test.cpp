/*
 * These tests cover how a file named in a patch is found: by its type record, by the path made
 * from it, on disk, and at last among the files embedded in the patch. The RegistryFiles fixture
 * acquires the module_database for a library in a temporary folder and releases it afterwards, so
 * no state passes between tests. Embedded files are built as serialised records and handed to
 * adopt_embedded_files, which takes them over and empties the caller's list. After that,
 * open_file, path_list and embedded_file_names show what became of them.
 */
#include "core/file_types.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/module_database.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"
#include "registry/startup.h"

namespace file_types_test {

namespace fs = std::filesystem;

namespace {

std::string read_all(CFile& file) {
  std::string bytes(file.GetLength(), '\0');
  // Cutting the string to the count that was read makes a short read show up as a difference in
  // the text, not as trailing NULs.
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  return bytes;
}

// A missing file is not reported but gives an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are written
// before the next line runs. A file that already exists is replaced.
void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// An embedded file as the patch reader makes it: from its record, under any stored name.
std::unique_ptr<imbedded_file> embedded(const std::string& stored_name, const std::string& bytes) {
  CMemFile file;
  {
    // The archive has its own block so that it is finished, with anything it buffered passed on,
    // before the memory file's data is taken.
    CArchive ar(file, CArchive::store);
    const std::string class_name = "imbedded_file";
    // The record starts with 0xFFFF for a new class, the schema number, and the length and text of
    // the class name. The stored name, a 32-bit byte count and the bytes themselves follow, and
    // the count must match what is written after it.
    ar.WriteWord(0xFFFF);
    ar.WriteWord(1);
    ar.WriteWord(static_cast<uint16_t>(class_name.size()));
    ar.Write(class_name.data(), class_name.size());
    ar.WriteString(stored_name);
    ar.WriteUInt32(static_cast<uint32_t>(bytes.size()));
    ar.Write(bytes.data(), bytes.size());
  }
  const auto data = file.GetData();
  return classlib::load_object<imbedded_file>(std::vector<uint8_t>(data.begin(), data.end()), true);
}

using file_list = std::vector<std::unique_ptr<imbedded_file>>;

file_list files_of(std::vector<std::pair<std::string, std::string>> named_bytes) {
  file_list files;
  for (const auto& [name, bytes] : named_bytes) files.push_back(embedded(name, bytes));
  return files;
}

// The registry built for a plug-in library in a folder of the test's own.
class RegistryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    os::clear_recorded_messages();
    // The process id keeps test programs that run at the same time out of each other's folders.
    // Whatever a former run with the same id left behind is removed next.
    root = fs::temp_directory_path() / ("rv_files_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    library = root / "Bass.so";
    write(library, "ELF");
    // The registry is shared by the whole process. One still held from an earlier test would refer
    // to that test's library and folder.
    ASSERT_EQ(module_database::instance(), nullptr);
    db = module_database::acquire(library.string());
    // F is the library's path without ".so", ending in a separator. The folder is only named here,
    // not created.
    F = root.string() + "/Bass/";
  }
  void TearDown() override {
    // The registry is released before its folder is deleted.
    module_database::release();
    fs::remove_all(root);
  }
  // For tests that put files there beforehand. The test of written-out libraries does not call it,
  // and so also shows that adopting them creates the folder.
  void make_plugin_folder() { fs::create_directories(F); }

  fs::path root;
  fs::path library;
  std::string F;
  module_database* db = nullptr;
};

}  // namespace

TEST(FileTypeRecords, NineTypesInTheirOrderAllInTheLibrarysOwnFolder) {
  const auto records = make_file_type_records("/opt/VST/Bass.so");
  const std::string F = "/opt/VST/Bass/";
  const std::vector<file_type_record> expected = {
      {"", "default", F, F},
      {"wav", "Wave Files", F, F},
      {"rv1", "Ravelcord Files", F + "prefabs", F + "prefabs"},
      {"mid", "MIDI Files", F, F},
      {"sf2", "SoundFont Files", F, F},
      {"dll", "Plugin", F, F},
      {"fxb", "VST Bank", F, F},
      {"fxp", "VST Inst", F, F},
      {"*", "Embeddable Files", F, F},
  };
  // This has to be an ASSERT, as the loop below indexes records by the expected size.
  ASSERT_EQ(records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].extension, expected[i].extension);
    EXPECT_EQ(records[i].description, expected[i].description);
    EXPECT_EQ(records[i].default_folder, expected[i].default_folder);
    EXPECT_EQ(records[i].last_folder, expected[i].last_folder);
  }
}

TEST(FileTypeRecords, TheFolderKeepsItsCaseAndLosesOnlyTheLibrarysExtension) {
  const struct {
    const char* library;
    const char* folder;
  } cases[] = {
      {"/opt/VST/Bass.so", "/opt/VST/Bass/"},
      {"/opt/my.vst/Bass", "/opt/my.vst/Bass/"},
      {"/opt/vst/Bass.v2.so", "/opt/vst/Bass.v2/"},
  };
  // Record 1 is the "wav" type, whose folder is the plug-in's folder itself. A dot in a parent
  // folder must not be taken for the extension, and only the last one in the file name is cut.
  for (const auto& c : cases)
    EXPECT_EQ(make_file_type_records(c.library)[1].default_folder, c.folder) << c.library;
}

TEST_F(RegistryFiles, FindsTypesIgnoringCaseAndFallsBackToTheDefault) {
  const struct {
    const char* extension;
    const char* description;
  } cases[] = {{"WAV", "Wave Files"}, {"Fxp", "VST Inst"}, {"rv1", "Ravelcord Files"},
               {"aif", "default"},    {"", "default"},     {"*", "Embeddable Files"}};
  // An unknown or empty extension gives the default record, so a lookup yields a usable record in
  // these cases too. The "*" is matched as plain text and does not act as a wildcard.
  for (const auto& c : cases) EXPECT_EQ(db->find_file_type(c.extension).description, c.description) << c.extension;
  EXPECT_EQ(db->find_file_type("sf2").default_folder, F);
}

TEST_F(RegistryFiles, CompletesNamesWithTheExtensionAndTheFolderOfTheirType) {
  // A name that starts with a separator or a drive letter gets no folder in front, and even
  // "d:kick" counts as such. The given extension is added only if the name contains no '.'.
  // "Song.RV1" comes with no extension, so its own ending picks the record, whatever its case.
  const struct {
    const char* name;
    const char* extension;
    std::string path;
  } cases[] = {
      {"kick", "wav", F + "kick.wav"},
      {"kick.aif", "wav", F + "kick.aif"},  // its own extension decides; no record is "aif"
      {"D:\\kick.wav", "wav", "D:\\kick.wav"},
      {"d:kick", "wav", "d:kick.wav"},
      {"\\kick.wav", "wav", "\\kick.wav"},  // a leading separator is absolute here
      {"/samples/kick.wav", "wav", "/samples/kick.wav"},
      {"sub\\kick", "wav", F + "sub\\kick.wav"},
      {"my.dir\\kick", "wav", F + "my.dir\\kick"},  // the '.' of the folder counts
      {"song", "rv1", F + "prefabssong.rv1"},
      {"Song.RV1", "", F + "prefabsSong.RV1"},
      {"", "wav", F + ".wav"},
  };
  for (const auto& c : cases) EXPECT_EQ(db->make_path(c.name, c.extension), c.path) << c.name;
}

TEST(PatchPaths, BecomeNativePathsExceptDrivePaths) {
  EXPECT_EQ(native_path("/a/b\\c.wav"), "/a/b/c.wav");
  EXPECT_EQ(native_path("\\kick.wav"), "/kick.wav");
  EXPECT_EQ(native_path("sub\\kick.wav"), "sub/kick.wav");
  // A drive path has no native counterpart and gives an empty path, whereas other paths only have
  // their backslashes turned round.
  EXPECT_EQ(native_path("D:\\Samples\\kick.wav"), "");
}

TEST_F(RegistryFiles, OpensTheDiskFileFirstAndANameOfAnotherCaseInItsFolder) {
  make_plugin_folder();
  write(F + "kick.wav", "disk kick");
  write(F + "Snare.WAV", "disk snare");
  // The embedded files have the names of the disk files but other contents, so the text read back
  // tells which source was used. Asking for "snare.wav" must find "Snare.WAV" on disk before the
  // embedded copy is considered.
  file_list files = files_of({{"kick.wav", "embedded kick"}, {"snare.wav", "embedded snare"}});
  db->adopt_embedded_files(files);

  auto kick = db->open_file("kick", "wav");
  ASSERT_NE(kick, nullptr);
  EXPECT_EQ(read_all(*kick), "disk kick");
  auto snare = db->open_file("snare.wav", "wav");
  ASSERT_NE(snare, nullptr);
  EXPECT_EQ(read_all(*snare), "disk snare");
}

TEST_F(RegistryFiles, OpensTheEmbeddedCopyOfAMissingFileByItsBareName) {
  file_list files = files_of({{"C:\\Work\\Loop.WAV", "LOOP"}, {"banks/Piano.sf2", "sfbk"}});
  // The pointer is taken before the list is handed over. Adopting moves the ownership and not the
  // object, so it can still be used for the comparison of addresses below.
  const imbedded_file* loop = files[0].get();
  db->adopt_embedded_files(files);
  EXPECT_TRUE(files.empty());

  // Folder, drive and case are ignored and a missing extension is added, so these names all come
  // down to the bare name of the stored "C:\Work\Loop.WAV".
  for (const char* name : {"loop.wav", "loop", "sub/loop", "D:\\elsewhere\\LOOP.wav"}) {
    SCOPED_TRACE(name);
    auto file = db->open_file(name, "wav");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(*file), "LOOP");
    // A view over the embedded bytes: no copy, and nothing can be written into them.
    auto* memory = dynamic_cast<CMemFile*>(file.get());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetData().data(), loop->GetBytes());
    EXPECT_FALSE(memory->Write("x", 1));
  }
  auto piano = db->open_file("piano", "sf2");
  ASSERT_NE(piano, nullptr);
  EXPECT_EQ(read_all(*piano), "sfbk");
  EXPECT_EQ(db->open_file("missing", "wav"), nullptr);
  // "oop.wav" is the tail of "loop.wav". The bare name must match as a whole, not merely as an
  // ending of the stored path.
  EXPECT_EQ(db->open_file("oop.wav", "wav"), nullptr);
  // A file that is not found is reported by a null result alone, with no message shown. SetUp
  // clears the recorded messages so that earlier tests cannot affect this.
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(RegistryFiles, OnlyTheFirstPatchWithFilesKeepsThem) {
  // An empty list does not count as the first patch, so the files that follow are still adopted.
  file_list empty;
  db->adopt_embedded_files(empty);
  file_list first = files_of({{"a.wav", "first"}, {"b.mid", "MThd"}});
  db->adopt_embedded_files(first);
  // The second list is taken from the caller but dropped as a whole. Even "c.wav", which clashes
  // with nothing, cannot be opened afterwards.
  file_list second = files_of({{"a.wav", "second"}, {"c.wav", "c"}});
  db->adopt_embedded_files(second);

  EXPECT_TRUE(second.empty());
  EXPECT_EQ(db->embedded_file_names(), (std::vector<std::string>{"a.wav", "b.mid"}));
  EXPECT_EQ(read_all(*db->open_file("a", "wav")), "first");
  EXPECT_EQ(db->open_file("c", "wav"), nullptr);
}

TEST_F(RegistryFiles, EmbeddedLibrariesAreWrittenOutListedAndDropped) {
  file_list libraries = files_of({{"C:\\Plugins\\fx.dll", "MZ fx"}, {"..\\..\\evil.dll", "MZ evil"}});
  db->adopt_embedded_files(libraries);

  EXPECT_EQ(contents(F + "fx.dll"), "MZ fx");
  // Written by bare name only: never outside the plug-in folder.
  EXPECT_EQ(contents(F + "evil.dll"), "MZ evil");
  EXPECT_FALSE(fs::exists(root / "evil.dll"));
  // An entry is the folder, a backslash and the name. These files have an empty folder, which
  // leaves the leading backslash.
  EXPECT_EQ(db->path_list(), (std::vector<std::string>{"\\fx.dll", "\\evil.dll"}));
  EXPECT_TRUE(db->embedded_file_names().empty());
  // No embedded copy is left at this point, so these bytes come from the file written to disk.
  EXPECT_EQ(read_all(*db->open_file("fx.dll", "dll")), "MZ fx");

  // The list stayed empty, so the next patch's files are adopted.
  file_list next = files_of({{"b.wav", "b"}});
  db->adopt_embedded_files(next);
  EXPECT_EQ(db->embedded_file_names(), std::vector<std::string>{"b.wav"});
}

TEST_F(RegistryFiles, ALibraryCopyIsRewrittenOnlyWhenOlderThanThePlugIn) {
  make_plugin_folder();
  // The copies are set an hour before and after the library's own time, so the comparison does not
  // depend on how finely the file system keeps times.
  const auto plugin_time = fs::last_write_time(library);
  write(F + "old.dll", "stale");
  fs::last_write_time(F + "old.dll", plugin_time - std::chrono::hours(1));
  write(F + "new.dll", "mine");
  fs::last_write_time(F + "new.dll", plugin_time + std::chrono::hours(1));

  // One file of each kind: an older copy that is replaced, a newer one that is kept, and a library
  // with no copy yet, which is written.
  file_list libraries = files_of({{"old.dll", "fresh"}, {"new.dll", "embedded"}, {"mod.rvp", "rvp"}});
  db->adopt_embedded_files(libraries);

  EXPECT_EQ(contents(F + "old.dll"), "fresh");
  EXPECT_EQ(contents(F + "new.dll"), "mine");
  // Module plug-in libraries are written out too; they are not patch or VST files to list.
  EXPECT_EQ(contents(F + "mod.rvp"), "rvp");
  // "new.dll" is listed although its embedded bytes were not written, since the copy on disk
  // stands in for it.
  EXPECT_EQ(db->path_list(), (std::vector<std::string>{"\\old.dll", "\\new.dll"}));
  EXPECT_TRUE(db->embedded_file_names().empty());
}

TEST_F(RegistryFiles, RegistersPatchAndLibraryFilesOnly) {
  // The paths need not exist, because registering looks at the name. Of these five, the .rv1 and
  // .DLL files are kept: the extension is matched without regard to case, but the listed name
  // keeps its spelling.
  db->register_file("Synths", "Bass.rv1", "/x/Synths/Bass.rv1");
  db->register_file("", "FX.DLL", "/x/FX.DLL");
  db->register_file("Samples", "a.wav", "/x/a.wav");
  db->register_file("Modules", "m.rvp", "/x/m.rvp");
  db->register_file("", "readme", "/x/readme");
  EXPECT_EQ(db->path_list(), (std::vector<std::string>{"Synths\\Bass.rv1", "\\FX.DLL"}));
  EXPECT_EQ(db->type_count(), 115);
}

}  // namespace file_types_test
