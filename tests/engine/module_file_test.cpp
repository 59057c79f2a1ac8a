#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/application.h"
#include "core/module_database.h"
#include "engine/audio_master.h"
#include "platform/os/message_service.h"

namespace module_file_test {

namespace fs = std::filesystem;

namespace {

class FileApp : public CRavelcordAppBase {
 public:
  CRavelcordDocBase* GetDocument() override { return nullptr; }
};

std::string read_file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_all(CFile& file) {
  std::string text(file.GetLength(), '\0');
  text.resize(file.Read(text.data(), text.size()));
  return text;
}

// A registry for a plug-in library in a folder of the test's own, whose file folder F exists.
class ModuleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    os::clear_recorded_messages();
    root = fs::temp_directory_path() / ("rv_module_files_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Synth" / "takes");
    ASSERT_EQ(module_database::instance(), nullptr);
    module_database::acquire((root / "Synth.so").string());
    F = (root / "Synth").string() + "/";
  }
  void TearDown() override {
    module_database::release();
    fs::remove_all(root);
  }

  fs::path root;
  std::string F;
  FileApp app;
  RvAudioMaster master{&app};
};

}  // namespace

TEST_F(ModuleFiles, CompletesTheNameForItsTypeAndOpensItInTheGivenMode) {
  CDiskFile file;
  ASSERT_TRUE(master.LoadModuleFile(file, "take1", "wav", CDiskFile::OpenMode::write));
  EXPECT_EQ(file.GetFilePath(), F + "take1.wav");
  ASSERT_TRUE(file.Write("RIFF", 4));
  ASSERT_TRUE(file.Close());

  ASSERT_TRUE(master.LoadModuleFile(file, "take1.wav", "wav", CDiskFile::OpenMode::read));
  EXPECT_EQ(read_all(file), "RIFF");
  file.Close();

  // A folder inside the type's folder, written the patch's way.
  ASSERT_TRUE(master.LoadModuleFile(file, "takes\\song", "mid", CDiskFile::OpenMode::write));
  EXPECT_EQ(file.GetFilePath(), F + "takes/song.mid");
  file.Close();
  EXPECT_FALSE(master.LoadModuleFile(file, "missing", "wav", CDiskFile::OpenMode::read));
}

TEST_F(ModuleFiles, RefusesToWriteOutsideTheTypesFolderWithAMessage) {
  for (const char* name :
       {"/tmp/escape.wav", "\\escape", "C:\\escape.wav", "..\\escape", "takes/../../escape", "..", ""}) {
    SCOPED_TRACE(name);
    os::clear_recorded_messages();
    CDiskFile file;
    EXPECT_FALSE(master.LoadModuleFile(file, name, "wav", CDiskFile::OpenMode::write));
    EXPECT_FALSE(file.IsOpen());
    app.Refresh();
    ASSERT_EQ(os::recorded_messages().size(), 1u);
    EXPECT_NE(os::recorded_messages()[0].find("Will not write"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(root / "escape"));
  EXPECT_FALSE(fs::exists(root / "escape.wav"));
  // A name with dots that climbs nowhere is written.
  CDiskFile file;
  EXPECT_TRUE(master.LoadModuleFile(file, "takes/..take.wav", "wav", CDiskFile::OpenMode::write));
}

// Links inside the folder that lead out of it: nothing outside is made or changed, whether the
// link stands for a folder on the way, for the file itself, or for a file not there yet.
TEST_F(ModuleFiles, RefusesToWriteThroughALinkThatLeadsOutOfTheTypesFolder) {
  const fs::path outside = root / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "kept.wav") << "kept";
  fs::create_directory_symlink(outside, F + "away");
  fs::create_symlink(outside / "kept.wav", F + "kept.wav");
  fs::create_symlink(outside / "new.wav", F + "new.wav");
  fs::create_symlink(F + "takes", F + "near");  // a link that stays inside is no escape
  struct row {
    const char* name;
    bool opens;
    bool refused_by_name;  // "Will not write" rather than only a failed open
  };
  for (const row& r : {row{"away/take", false, true}, row{"away\\take", false, true}, row{"kept", false, true},
                       row{"new", false, false}, row{"near/take", true, false}}) {
    SCOPED_TRACE(r.name);
    os::clear_recorded_messages();
    CDiskFile file;
    EXPECT_EQ(master.LoadModuleFile(file, r.name, "wav", CDiskFile::OpenMode::write), r.opens);
    app.Refresh();
    const bool said =
        !os::recorded_messages().empty() && os::recorded_messages()[0].find("Will not write") != std::string::npos;
    EXPECT_EQ(said, r.refused_by_name);
  }
  EXPECT_EQ(fs::directory_iterator(outside)->path().filename(), "kept.wav");
  EXPECT_EQ(read_file_text((outside / "kept.wav").string()), "kept");
  EXPECT_FALSE(fs::exists(outside / "new.wav"));
  EXPECT_TRUE(fs::exists(F + "takes/take.wav"));
}

TEST_F(ModuleFiles, OpensForReadingThroughTheRegistry) {
  std::ofstream(F + "Loop.wav") << "loop bytes";
  auto file = master.OpenModuleFile("loop", "wav");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(read_all(*file), "loop bytes");
  EXPECT_EQ(master.OpenModuleFile("nothing", "wav"), nullptr);

  RvAudioMaster alone(nullptr);
  CDiskFile disk;
  EXPECT_FALSE(alone.LoadModuleFile(disk, "loop", "wav", CDiskFile::OpenMode::read));
  EXPECT_EQ(alone.OpenModuleFile("loop", "wav"), nullptr);
}

}  // namespace module_file_test
