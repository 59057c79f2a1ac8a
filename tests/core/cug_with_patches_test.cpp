/*
 * Checks the preset files that a module with programs saves and loads: their byte layout, the
 * round trip, the refusal of foreign or damaged files, and the commands that lead to them. Most
 * tests save from a program_module, whose overrides supply the id, name and chunk, then examine
 * the bytes or load them into a module that records what it is handed. The fixture sets up a
 * temporary folder and a module database before the test body and takes both down after it. The
 * last two tests use CContainer and CUG_with_patches themselves, with types from that database.
 * Messages collect in one shared list, so it is cleared wherever a later comparison must not see
 * earlier ones.
 */
#include "core/cug_with_patches.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/container.h"
#include "core/module_database.h"
#include "engine/utilities.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"
#include "registry/startup.h"

namespace cug_with_patches_test {

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<uint8_t>;

// Gives the whole file as it stands, without newline translation. A file that does not open yields
// an empty vector, so tests check the size before they look at offsets.
bytes contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier file at the path. The temporary stream closes at the end of the statement,
// so the bytes are on disk before a loader opens them.
void write(const fs::path& path, const bytes& data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
}

// Reads four bytes, most significant first: 00 00 00 05 gives 5. Each shifted byte is widened to
// unsigned first, so a top byte of 0x80 or more does not run into the sign bit of int. A position
// too near the end throws through at().
uint32_t be32(const bytes& b, size_t at) {
  return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}

// Overwrites four existing bytes with shifts of 24, 16, 8 and 0, the reverse of be32. It does not
// grow the buffer.
void put_be32(bytes& b, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The range is not checked here, so the buffer must reach at + n.
std::string text_at(const bytes& b, size_t at, size_t n) {
  return std::string(b.begin() + at, b.begin() + at + n);
}

// The end is exclusive: 48 to 56 looks at bytes 48 through 55.
bool all_zero(const bytes& b, size_t from, size_t to) {
  return std::all_of(b.begin() + from, b.begin() + to, [](uint8_t x) { return x == 0; });
}

uint32_t code(const char* text) { return static_cast<uint32_t>(make_four_char_code(text)); }

// A module with programs that records what the files hand it.
class program_module : public CUG_with_patches {
 public:
  int32_t GetFxId() override { return id; }
  int32_t GetFxVersion() override { return 7; }
  std::string GetProgramName() override { return name; }
  // Only records the text. GetProgramName goes on answering with the name field, so a load does
  // not change what this module would save.
  void SetProgramName(const std::string& text) override { names_set.push_back(text); }
  bool ProgramsAreChunks() override { return chunks; }
  void OnFxFileLoaded() override { ++loaded_hooks; }
  // Lends a pointer into the chunk field and returns its length in bytes, so the field must stay
  // unchanged while the caller uses the pointer.
  int32_t GetChunk(const void** data, bool is_program) override {
    *data = chunk.data();
    return static_cast<int32_t>(chunk.size());
  }
  // Copies the bytes, so that tests can compare them after the loader's buffer is gone.
  int32_t SetChunk(const void* data, int32_t size, bool is_program) override {
    const auto* first = static_cast<const uint8_t*>(data);
    chunks_set.push_back({bytes(first, first + size), is_program});
    return 0;
  }
  // This and LoadFxFileOwn are reached when ProgramsAreChunks answers false. They touch no file
  // and only log the call.
  void SaveFxFileOwn(bool is_program, const std::string& path) override {
    own.push_back({"save", is_program, path});
  }
  void LoadFxFileOwn(bool is_program, const std::string& path) override {
    own.push_back({"load", is_program, path});
  }

  struct chunk_set {
    bytes data;
    bool is_program;
  };
  struct own_call {
    std::string what;
    bool is_program;
    std::string path;
    // Lets a whole list of calls be compared in one expectation, order included.
    bool operator==(const own_call&) const = default;
  };

  int32_t id = make_four_char_code("Abcd");
  std::string name = "Init";
  // Five bytes, which is where the 5 in the expected file sizes and size fields comes from.
  bytes chunk{1, 2, 3, 4, 5};
  bool chunks = true;
  int loaded_hooks = 0;
  std::vector<std::string> names_set;
  std::vector<chunk_set> chunks_set;
  std::vector<own_call> own;
};

// Keeps the notification codes in order of arrival and drops the sender and the value.
class Recorder : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t) override { codes.push_back(code); }
  std::vector<int> codes;
};

class FxFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    os::clear_recorded_messages();
    // The process id keeps test processes that run at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("rv_fx_" + std::to_string(::getpid()));
    // A run that ended early may have left a folder of the same name, and its files would upset
    // the tests for missing ones.
    fs::remove_all(root);
    fs::create_directories(root / "Synth");
    std::ofstream(root / "Synth.so") << "ELF";
    // A database still held from before would not belong to this test's folder, so the test stops
    // here.
    ASSERT_EQ(module_database::instance(), nullptr);
    db = module_database::acquire((root / "Synth.so").string());
  }
  void TearDown() override {
    // Released before its folder is deleted, and so that the next SetUp finds no instance.
    module_database::release();
    fs::remove_all(root);
  }
  std::string path(const char* name) const { return (root / name).string(); }
  static std::vector<std::string> messages() { return os::recorded_messages(); }

  fs::path root;
  module_database* db = nullptr;
};

constexpr const char* kDamaged = "This file is truncated or damaged\n";

}  // namespace

TEST_F(FxFiles, AProgramFileIsItsHeaderThenTheChunk) {
  program_module m;
  // 25 letters, more than the file keeps. The name field runs from byte 28 to 55: the first 20
  // letters fill 28 to 47, and the last eight bytes must stay zero.
  m.name = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  m.SaveFxFile(true, path("p.fxp"));
  const bytes b = contents(path("p.fxp"));
  // The header takes 60 bytes, the last four of them the chunk size at 56, and the chunk follows
  // directly.
  ASSERT_EQ(b.size(), 60u + 5);
  EXPECT_EQ(text_at(b, 0, 4), "CcnK");
  EXPECT_EQ(be32(b, 4), 0u);
  EXPECT_EQ(text_at(b, 8, 4), "FPCh");
  EXPECT_EQ(be32(b, 12), 1u);
  EXPECT_EQ(text_at(b, 16, 4), "Abcd");
  EXPECT_EQ(be32(b, 20), 7u);
  EXPECT_EQ(be32(b, 24), 1u);
  EXPECT_EQ(text_at(b, 28, 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_TRUE(all_zero(b, 48, 56));
  EXPECT_EQ(be32(b, 56), 5u);
  EXPECT_EQ(bytes(b.begin() + 60, b.end()), m.chunk);
  EXPECT_TRUE(messages().empty());
}

TEST_F(FxFiles, ABankFileIsTwoHeaderBlocksThenTheChunk) {
  program_module m;
  m.SaveFxFile(false, path("b.fxb"));
  const bytes b = contents(path("b.fxb"));
  // The chunk size sits at 156, after 128 zero bytes from 28 on, so the chunk starts at 160.
  ASSERT_EQ(b.size(), 160u + 5);
  EXPECT_EQ(text_at(b, 0, 4), "CcnK");
  EXPECT_EQ(text_at(b, 8, 4), "FBCh");
  EXPECT_EQ(be32(b, 12), 1u);
  EXPECT_EQ(text_at(b, 16, 4), "Abcd");
  EXPECT_EQ(be32(b, 20), 7u);
  EXPECT_EQ(be32(b, 24), 128u);
  EXPECT_TRUE(all_zero(b, 28, 156));
  EXPECT_EQ(be32(b, 156), 5u);
  EXPECT_EQ(bytes(b.begin() + 160, b.end()), m.chunk);
}

TEST_F(FxFiles, FilesLoadBackTheirChunkAndAProgramItsName) {
  program_module saved;
  saved.name = "Warm Pad";
  saved.SaveFxFile(true, path("p.fxp"));
  saved.SaveFxFile(false, path("b.fxb"));

  program_module loaded;
  loaded.LoadBankOrProgram(true, path("p.fxp"));
  loaded.LoadBankOrProgram(false, path("b.fxb"));
  // One name after two loads: a bank hands over its chunk but sets no program name.
  EXPECT_EQ(loaded.names_set, std::vector<std::string>{"Warm Pad"});
  ASSERT_EQ(loaded.chunks_set.size(), 2u);
  EXPECT_EQ(loaded.chunks_set[0].data, saved.chunk);
  EXPECT_TRUE(loaded.chunks_set[0].is_program);
  EXPECT_EQ(loaded.chunks_set[1].data, saved.chunk);
  EXPECT_FALSE(loaded.chunks_set[1].is_program);
  EXPECT_EQ(loaded.loaded_hooks, 2);
  EXPECT_TRUE(messages().empty());

  // Bytes after the chunk are not part of it.
  bytes longer = contents(path("p.fxp"));
  // The file grows to 66 bytes while its size field still says 5, so the loader must go by the
  // field and not by the file length.
  longer.push_back(9);
  write(path("long.fxp"), longer);
  loaded.LoadFxFile(true, path("long.fxp"));
  EXPECT_EQ(loaded.chunks_set.back().data, saved.chunk);
}

TEST_F(FxFiles, ABareNameCompletesInTheFolderOfItsTypeAndLoadsInAnyCase) {
  program_module m;
  // Neither folder nor extension is given. The file must land in the folder named after the
  // library, with the extension for a program.
  m.SaveFxFile(true, "mine");
  EXPECT_TRUE(fs::exists(root / "Synth" / "mine.fxp"));
  // Must find mine.fxp even where the file system tells upper from lower case.
  m.LoadFxFile(true, "MINE.FXP");
  EXPECT_EQ(m.chunks_set.size(), 1u);
}

// The id in the file must equal the module's own, unless either of them is RVdt. A refusal gives
// one message and sets neither name nor chunk, yet the loaded hook still runs.
TEST_F(FxFiles, OnlyMatchingOrRVdtFilesAreAccepted) {
  const struct {
    const char* file_id;
    const char* module_id;
    bool accepted;
  } cases[] = {
      {"Abcd", "Abcd", true},
      {"RVdt", "Abcd", true},
      {"Abcd", "RVdt", true},
      {"Wxyz", "Abcd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file_id) + " into " + c.module_id);
    os::clear_recorded_messages();
    program_module writer;
    writer.id = make_four_char_code(c.file_id);
    writer.SaveFxFile(true, path("p.fxp"));
    program_module reader;
    reader.id = make_four_char_code(c.module_id);
    reader.LoadBankOrProgram(true, path("p.fxp"));
    EXPECT_EQ(reader.chunks_set.size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(reader.names_set.size(), c.accepted ? 1u : 0u);
    EXPECT_EQ(messages(),
              c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"This file not compatible\n"});
    EXPECT_EQ(reader.loaded_hooks, 1);
  }
}

TEST_F(FxFiles, TruncatedOrInflatedFilesLoadNothing) {
  program_module writer;
  writer.SaveFxFile(true, path("p.fxp"));
  writer.SaveFxFile(false, path("b.fxb"));
  const bytes program = contents(path("p.fxp"));
  const bytes bank = contents(path("b.fxb"));
  // Both helpers take the buffer by value, so the sound file they start from stays intact for the
  // next case.
  auto cut = [](bytes b, size_t n) {
    b.resize(n);
    return b;
  };
  auto sized = [](bytes b, size_t at, uint32_t size) {
    put_be32(b, at, size);
    return b;
  };
  // The sound files are 65 and 165 bytes long. A program cut to 59 lacks one header byte, and one
  // cut to 62 keeps two of its five chunk bytes. A size of 6 asks for one byte more than is there,
  // and the huge sizes catch a check that overflows or turns negative.
  const struct {
    const char* what;
    bool is_program;
    bytes file;
  } cases[] = {
      {"empty program", true, {}},
      {"program header cut", true, cut(program, 59)},
      {"program chunk cut", true, cut(program, 62)},
      {"program chunk one beyond the file", true, sized(program, 56, 6)},
      {"program chunk size huge", true, sized(program, 56, 0xFFFFFFF0u)},
      {"program chunk size negative as int32", true, sized(cut(program, 60), 56, 0x80000000u)},
      {"bank first header cut", true, cut(bank, 30)},
      {"bank gap cut", false, cut(bank, 90)},
      {"bank second header cut", false, cut(bank, 159)},
      {"bank chunk cut", false, cut(bank, 163)},
      {"bank chunk one beyond the file", false, sized(bank, 156, 6)},
      {"bank chunk size huge", false, sized(bank, 156, 0xFFFFFFFFu)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    os::clear_recorded_messages();
    write(path("damaged.fxp"), c.file);
    program_module reader;
    reader.LoadBankOrProgram(c.is_program, path("damaged.fxp"));
    EXPECT_TRUE(reader.chunks_set.empty());
    // The name stands before the chunk in the file, so the loader has to check the chunk's size
    // before it changes anything in the module.
    EXPECT_TRUE(reader.names_set.empty());
    EXPECT_EQ(messages(), std::vector<std::string>{kDamaged});
    EXPECT_EQ(reader.loaded_hooks, 1);
  }
}

TEST_F(FxFiles, FilesThatCannotBeOpenedSayWhyAndAnEmptyPathFailsQuietly) {
  program_module m;
  m.LoadBankOrProgram(true, path("missing.fxp"));
  m.SaveBankOrProgram(false, path("no_folder/b.fxb"));
  m.SaveBankOrProgram(true, "D:\\Banks\\p.fxp");  // no drives on this system
  EXPECT_EQ(messages(), std::vector<std::string>(3, "Couldn't open file.\n"));
  // The failed load still runs the hook once, and the two failed saves do not run it.
  EXPECT_EQ(m.loaded_hooks, 1);

  os::clear_recorded_messages();
  m.LoadBankOrProgram(false, "");
  m.SaveBankOrProgram(true, "");
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(m.chunks_set.empty());
  EXPECT_EQ(m.loaded_hooks, 2);
}

TEST_F(FxFiles, ProgramCommandsTakeTheLoadAndSaveRoads) {
  program_module m;
  // Without chunks the four load and save commands go to the module's own functions with an empty
  // path. The program manager command adds no call and runs no hook.
  m.chunks = false;
  for (int command :
       {kCommandLoadBank, kCommandSaveBank, kCommandLoadProgram, kCommandSaveProgram, kCommandProgramManager})
    m.OnCommand(kViewStructure, command);
  using call = program_module::own_call;
  EXPECT_EQ(m.own,
            (std::vector<call>{{"load", false, ""}, {"save", false, ""}, {"load", true, ""}, {"save", true, ""}}));
  EXPECT_EQ(m.loaded_hooks, 2);

  m.chunks = true;
  m.OnCommand(kViewStructure, kCommandLoadProgram);
  EXPECT_TRUE(messages().empty());
  // With chunks the load command raises the hook count without a message, as a load with an empty
  // path does.
  EXPECT_EQ(m.loaded_hooks, 3);

  // Other commands are the module's.
  m.OnCommand(kViewStructure, kCommandMute);
  EXPECT_TRUE(m.IsMuted());
}

TEST_F(FxFiles, AContainersProgramLoadsIntoAContainerAndRenamesItsCurrentProgram) {
  const Module_Info* type = db->find_by_name("Container");
  CContainer saved(type);
  EXPECT_EQ(static_cast<uint32_t>(saved.GetFxId()), code("RVdt"));
  EXPECT_EQ(saved.GetProgramCount(), 128);
  saved.SetProgramNameAt(0, "Lead");
  saved.SaveFxFile(true, path("lead.fxp"));
  EXPECT_EQ(text_at(contents(path("lead.fxp")), 16, 4), "RVdt");

  CContainer loaded(type);
  Recorder watcher;
  // Added only after construction, so that the list holds just what the load sends.
  loaded.AddWatcher(&watcher);
  loaded.LoadBankOrProgram(true, path("lead.fxp"));
  EXPECT_EQ(loaded.GetProgramName(), "Lead");
  // Only the current program, number 0, takes the name from the file. Its neighbour keeps the
  // default.
  EXPECT_EQ(loaded.GetProgramNameAt(1), "Patch 2");
  EXPECT_EQ(watcher.codes, std::vector<int>{28});
  EXPECT_TRUE(messages().empty());
  // The watcher is declared after the container and so is destroyed first. It must be taken off
  // before that.
  loaded.RemoveWatcher(&watcher);
}

TEST_F(FxFiles, TheModuleClassIsReadByNameWithTheModulesRecord) {
  ASSERT_NE(CRuntimeClass::FromName("CUG_with_patches"), nullptr);
  CUG_with_patches module(db->find_by_name("VCA"));
  module.SetTitle("Programs");
  const bytes stored = classlib::store_object(&module);
  // Must stay alive during the load, since it sets the file version the record is read as.
  CDocOb::ReadScope scope(CDocOb::kCurrentFileVersion);
  auto back = classlib::load_object<CUG_with_patches>(stored, true);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetTitle(), "Programs");
  EXPECT_EQ(back->GetModuleType(), module.GetModuleType());
  EXPECT_EQ(back->GetPlugs().size(), module.GetPlugs().size());
}

}  // namespace cug_with_patches_test
