/*
 * Drives a CContainer through the chunks it hands out and takes back: a bank chunk with all
 * programs, a program chunk with one, the older form that names its parameters, and chunks with a
 * patch behind them. Fake controls go in as children and hold one recognisable text per program,
 * so a value that lands in the wrong place shows. Chunks are read and written field by field
 * through an archive, apart from the container's own code, or damaged byte by byte. After a load
 * the tests look at names, values and the messages recorded since the fixture cleared them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/program_memory.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"

namespace program_memory_test {

namespace {

// Expected whenever a stored parameter finds no control, whether the chunk identifies it by name
// or by id.
constexpr char kUnmatchedMessage[] = "Some parameters could not be loaded";

// A panel control reduced to what the program memory uses: a name, an id and one text per program.
class FakeControl : public CUG, public generic_parameter, public program_values {
 public:
  FakeControl(std::string name, int id) : name_(std::move(name)), id_(id) {
    // Each starting text tells its control and program, as "Cutoff@5" does, so a mix-up of
    // parameters or programs can be read off the failing comparison.
    for (int p = 0; p < CContainer::kProgramCount; ++p) values_[p] = name_ + "@" + std::to_string(p);
  }
  // The bounds-checked at() makes a program outside 0 to 127 throw, so a container that passes a
  // bad index on fails the test instead of touching other memory.
  std::string GetValueText(int program) override { return values_.at(program); }
  void SetValueText(int program, const std::string& text) override { values_.at(program) = text; }
  void CopyValueToPrograms(int source, int first, int last) override {
    for (int p = first; p <= last; ++p) values_.at(p) = values_.at(source);
  }
  void OnProgramChange(int program) override { heard_programs.push_back(program); }

  std::string get_units() const override { return {}; }
  bool has_programs() const override { return true; }
  bool is_shown() const override { return true; }
  bool is_editable() const override { return true; }
  std::string get_text() const override { return {}; }
  void set_text(const std::string&) override {}
  std::string get_name() const override { return name_; }
  void set_name(const std::string& name) override { name_ = name; }
  int get_datatype() const override { return kDatatypeText; }
  std::string get_list_spec() const override { return {}; }
  std::string get_comment() const override { return {}; }
  std::string get_file_extension() const override { return {}; }
  bool is_filename() const override { return false; }
  int get_order_index() const override { return id_; }

  std::vector<int> heard_programs;

 private:
  std::string name_;
  int id_;
  std::array<std::string, CContainer::kProgramCount> values_;
};

class Recorder : public Notifiable {
 public:
  void OnNotify(Notifier*, int code, intptr_t) override { codes.push_back(code); }
  std::vector<int> codes;
};

// Recorded messages are shared by the whole test run, so they are cleared before each test;
// otherwise one from an earlier test could satisfy or spoil a check here.
struct ProgramMemory : ::testing::Test {
  void SetUp() override {
    os::clear_recorded_messages();
    for (int p = 0; p < CContainer::kProgramCount; ++p) container.SetProgramNameAt(p, "P" + std::to_string(p));
  }
  // Children go in at the head, so the list order is the reverse of the calls.
  FakeControl* Add(const std::string& name, int id) {
    // The container takes ownership; the returned pointer is for looking at the control and must
    // not be deleted by the test.
    return static_cast<FakeControl*>(container.InsertChild(std::make_unique<FakeControl>(name, id)));
  }
  std::vector<uint8_t> Chunk(bool is_program) {
    const void* data = nullptr;
    const int32_t size = container.GetChunk(&data, is_program);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Copied at once, because the pointer belongs to the container and the tests go on to change
    // values and ask for further chunks.
    return {bytes, bytes + size};
  }
  void Load(const std::vector<uint8_t>& bytes, bool is_program) {
    container.SetChunk(bytes.data(), static_cast<int32_t>(bytes.size()), is_program);
  }
  bool MessageShown(const std::string& text) {
    for (const std::string& shown : os::recorded_messages())
      if (shown == text) return true;
    return false;
  }

  CContainer container;
};

// Reads a chunk the way the format lays it out, independently of the container's reader.
struct ChunkReader {
  // Members are built in the order they are declared, not the order written here: first the bytes,
  // then the file over them, then the archive over the file. Reordering the declarations would put
  // the file on a vector that does not exist yet.
  explicit ChunkReader(std::vector<uint8_t> chunk)
      : bytes(std::move(chunk)), file(bytes), ar(file, CArchive::load) {}
  std::vector<uint8_t> bytes;  // the file is a view: it must not outlive them
  CMemFile file;
  CArchive ar;
};

// Writes chunks by hand: the older form, and damaged ones.
struct ChunkWriter {
  CMemFile file;
  CArchive ar{file, CArchive::store};
  // The archive is still open when the bytes are taken, so this needs each write to have reached
  // the file by then.
  std::vector<uint8_t> Take() { return file.TakeData(); }
};

// Walks the whole layout: the magic number, the parameter count, one id per parameter, the program
// count, the program names, then the values.
TEST_F(ProgramMemory, BankChunkListsParametersByNameWithAllProgramsAndValues) {
  Add("Cutoff", 2);
  Add("Attack", 1);
  ChunkReader r(Chunk(false));
  EXPECT_EQ(r.ar.ReadInt32(), 852154);
  ASSERT_EQ(r.ar.ReadInt32(), 2);
  EXPECT_EQ(r.ar.ReadInt32(), 1);
  EXPECT_EQ(r.ar.ReadInt32(), 2);
  // An assertion that stops the test, since the loops below read as many strings as this count
  // promises.
  ASSERT_EQ(r.ar.ReadInt32(), 128);
  for (int p = 0; p < 128; ++p) EXPECT_EQ(r.ar.ReadString(), "P" + std::to_string(p));
  // Values are grouped by parameter, not by program: all 128 texts of "Attack" come before the
  // first of "Cutoff".
  for (const char* name : {"Attack", "Cutoff"})
    for (int p = 0; p < 128; ++p) EXPECT_EQ(r.ar.ReadString(), std::string(name) + "@" + std::to_string(p));
  EXPECT_EQ(r.ar.GetBytesLeft(), 0u);
}

TEST_F(ProgramMemory, ProgramChunkHoldsTheCurrentProgramAndLoadsIntoTheReadersCurrentProgram) {
  FakeControl* level = Add("Level", 4);
  container.SetCurrentProgram(5);
  level->SetValueText(5, "0.75");
  const std::vector<uint8_t> chunk = Chunk(true);
  {
    ChunkReader r(chunk);
    r.ar.ReadInt32();
    ASSERT_EQ(r.ar.ReadInt32(), 1);
    EXPECT_EQ(r.ar.ReadInt32(), 4);
    ASSERT_EQ(r.ar.ReadInt32(), 1);
    EXPECT_EQ(r.ar.ReadString(), "P5");
    EXPECT_EQ(r.ar.ReadString(), "0.75");
    EXPECT_EQ(r.ar.GetBytesLeft(), 0u);
  }
  // A program chunk does not say which program it came from. Saved from program 5, it lands in 9,
  // the current one at load time, and its neighbour 8 keeps its own text.
  container.SetCurrentProgram(9);
  Load(chunk, true);
  EXPECT_EQ(container.GetProgramNameAt(9), "P5");
  EXPECT_EQ(level->GetValueText(9), "0.75");
  EXPECT_EQ(level->GetValueText(8), "Level@8");

  std::vector<uint8_t> other_count = chunk;  // the stored program count is not consulted
  // Offset 12 is the low byte of the program count: 4 bytes of magic, 4 of parameter count and 4
  // for the single id come before it. The count now claims 5 programs where one is stored, and the
  // load still succeeds.
  other_count[12] = 5;
  container.SetCurrentProgram(10);
  Load(other_count, true);
  EXPECT_EQ(level->GetValueText(10), "0.75");
}

TEST_F(ProgramMemory, BankChunkRoundTripsToTheSameBytesAndRestoresEveryProgram) {
  FakeControl* a = Add("A", 1);
  Add("B", 2);
  const std::vector<uint8_t> saved = Chunk(false);
  for (int p = 0; p < 128; ++p) {
    container.SetProgramNameAt(p, "changed");
    a->SetValueText(p, "x");
  }
  Load(saved, false);
  EXPECT_EQ(container.GetProgramNameAt(127), "P127");
  EXPECT_EQ(a->GetValueText(127), "A@127");
  // The two reads above are samples; comparing the bytes covers all names and values of both
  // controls.
  EXPECT_EQ(Chunk(false), saved);
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(ProgramMemory, EveryTruncationAndInflatedCountLeavesTheMemoryUnchanged) {
  FakeControl* a = Add("A", 1);
  Add("B", 2);
  // At 300 characters the length no longer fits in one byte, so the cuts below also fall inside a
  // longer length field.
  container.SetProgramNameAt(0, std::string(300, 'n'));  // a name in the long string form
  const std::vector<uint8_t> saved = Chunk(false);
  for (int p = 0; p < 128; ++p) {
    container.SetProgramNameAt(p, "kept");
    a->SetValueText(p, "kept");
  }
  // The names and the values of "A" now differ from the saved chunk, so a load that stopped
  // halfway after writing some of them would change these bytes.
  const std::vector<uint8_t> before = Chunk(false);
  auto expect_unchanged = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
    Load(bytes, false);
    EXPECT_EQ(Chunk(false), before) << what;
  };
  // Starts at length 0, an empty chunk, and stops one byte short of the full one, which would
  // load.
  for (size_t length = 0; length < saved.size(); ++length)
    expect_unchanged({saved.begin(), saved.begin() + length}, "prefix " + std::to_string(length));

  // Overwrites bytes in place, so the chunk keeps its length and only the patched field disagrees
  // with the rest.
  auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> copy = saved;
    std::memcpy(copy.data() + offset, bytes.data(), bytes.size());
    return copy;
  };
  // Magic and parameter count take 8 bytes and the two ids 4 each, so the program count is at 16
  // and the first name at 20.
  const size_t programs_at = 8 + 4 * 2;
  // Some counts are wrong by just one. With 3 parameters the reader would take the program count
  // for a third id and the start of the first name for the program count. In the last case 0xFF,
  // 0x2D, 0x01 is a length of 301 for the 300 characters stored, so the name swallows the length
  // byte of "P1" and the strings after it are read out of step.
  const struct {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"parameter count 3", 4, {3, 0, 0, 0}},
      {"parameter count huge", 4, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"parameter count negative", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"program count 129", programs_at, {129, 0, 0, 0}},
      {"program count huge", programs_at, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"first name longer than the chunk", programs_at + 4, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"first name one byte longer", programs_at + 4, {0xFF, 0x2D, 0x01}},
  };
  for (const auto& c : cases) expect_unchanged(patched(c.offset, c.bytes), c.what);
  EXPECT_EQ(a->GetValueText(0), "kept");
  EXPECT_TRUE(MessageShown("The program memory could not be loaded: the data is incomplete or damaged."));
}

TEST_F(ProgramMemory, UnknownMagicIsIgnoredSilently) {
  Add("A", 1);
  std::vector<uint8_t> chunk = Chunk(false);
  // Turns 852154 into 852155, which is neither the current magic number nor the older 852218.
  // Unlike damage behind a known number, this brings up no message.
  chunk[0] ^= 1;
  container.SetProgramNameAt(3, "kept");
  Load(chunk, false);
  EXPECT_EQ(container.GetProgramNameAt(3), "kept");
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(ProgramMemory, OlderChunkMatchesByNameAndReportsNamesThatMatchNothing) {
  FakeControl* gain = Add("Gain", 7);
  FakeControl* pan = Add("Pan", 8);
  ChunkWriter w;
  // The older form has names where the newer one has ids; the rest follows in the same order.
  // Loaded as a program chunk, it goes into program 0, where a new container starts. The value
  // "0.9" belongs to "Width" and has to be read past although no control takes it, while "Pan",
  // absent from the chunk, keeps its text.
  w.ar.WriteInt32(852218);
  w.ar.WriteInt32(2);
  w.ar.WriteString("Gain");
  w.ar.WriteString("Width");  // renamed since
  w.ar.WriteInt32(1);
  w.ar.WriteString("Old");
  w.ar.WriteString("0.5");
  w.ar.WriteString("0.9");
  Load(w.Take(), true);
  EXPECT_EQ(container.GetProgramNameAt(0), "Old");
  EXPECT_EQ(gain->GetValueText(0), "0.5");
  EXPECT_EQ(pan->GetValueText(0), "Pan@0");
  EXPECT_TRUE(MessageShown(kUnmatchedMessage));
}

TEST_F(ProgramMemory, IdsMatchAfterControlsWereAddedOrRemoved) {
  Add("B", 2);
  Add("A", 1);
  const std::vector<uint8_t> saved = Chunk(false);
  CContainer other;
  auto* b = static_cast<FakeControl*>(other.InsertChild(std::make_unique<FakeControl>("B", 2)));
  // This name sorts before "B" and so takes the place "A" had in the saved chunk. Matching by
  // position would give it the values of "A"; matching by id leaves it alone.
  auto* c = static_cast<FakeControl*>(other.InsertChild(std::make_unique<FakeControl>("0 first", 3)));
  for (int p = 0; p < 128; ++p) b->SetValueText(p, "none");
  other.SetChunk(saved.data(), static_cast<int32_t>(saved.size()), false);
  EXPECT_EQ(b->GetValueText(40), "B@40");
  EXPECT_EQ(c->GetValueText(40), "0 first@40");
  EXPECT_TRUE(MessageShown(kUnmatchedMessage));  // "A" is gone
}

TEST_F(ProgramMemory, ParameterListIsInNameOrderAndEqualNamesKeepListOrder) {
  FakeControl* second_level = Add("Level", 2);
  Add("Attack", 3);
  FakeControl* first_level = Add("Level", 1);  // at the head of the child list
  Add("level", 4);
  std::vector<generic_parameter*> list;
  container.CollectPatchParameters(list);
  std::vector<int> ids;
  for (generic_parameter* p : list) ids.push_back(p->get_order_index());
  // The child list is level 4, Level 1, Attack 3, Level 2. Sorting puts capitals before small
  // letters, so "level" comes last although it heads the list, and the two equal names stay as 1
  // before 2. A sort that ignored case would give 3, 4, 1, 2.
  EXPECT_EQ(ids, (std::vector<int>{3, 1, 2, 4}));
  EXPECT_EQ(list[1], static_cast<generic_parameter*>(first_level));
  EXPECT_EQ(list[2], static_cast<generic_parameter*>(second_level));
}

TEST(ProgramMemoryIds, AssignParameterIdTakesTheWantedIdOnlyWhenFree) {
  CContainer empty;
  EXPECT_EQ(empty.AssignParameterId(-1), 1);
  CContainer c;
  c.InsertChild(std::make_unique<FakeControl>("x", 3));
  c.InsertChild(std::make_unique<FakeControl>("y", 5));
  // Ids 3 and 5 are taken, so a wanted 3 gives one more than the highest, 6, while the gap at 4
  // can be had by asking for it. Asking reserves nothing: the last call gets 6 again.
  EXPECT_EQ(c.AssignParameterId(3), 6);
  EXPECT_EQ(c.AssignParameterId(4), 4);
  EXPECT_EQ(c.AssignParameterId(-1), 6);
}

TEST_F(ProgramMemory, CopyProgramsNamesAndCopiesTheCurrentProgramIntoTheRange) {
  FakeControl* a = Add("A", 1);
  container.SetCurrentProgram(2);
  container.SetProgramNameAt(2, "Brass");
  container.CopyPrograms(10, 12);
  EXPECT_EQ(container.GetProgramNameAt(10), "(Copy 1) Brass");
  EXPECT_EQ(container.GetProgramNameAt(11), "(Copy 2) Brass");
  EXPECT_EQ(container.GetProgramNameAt(12), "(Copy 3) Brass");
  EXPECT_EQ(container.GetProgramNameAt(13), "P13");
  EXPECT_EQ(a->GetValueText(12), "A@2");
  EXPECT_EQ(a->GetValueText(13), "A@13");
  // Programs 126 and 127 become copies 1 and 2, and the range ends there. Were 128 passed on to
  // the control, its at() would throw.
  container.CopyPrograms(126, 130);  // only programs that exist
  EXPECT_EQ(container.GetProgramNameAt(127), "(Copy 2) Brass");
}

TEST_F(ProgramMemory, SwitchingProgramTellsModulesThenWatchersAndTheSameProgramDoesNothing) {
  FakeControl* a = Add("A", 1);
  Recorder watcher;
  container.AddWatcher(&watcher);
  // A new container is already at program 0, so this is no switch and nobody is told.
  container.SetCurrentProgram(0);
  EXPECT_TRUE(watcher.codes.empty());
  EXPECT_TRUE(a->heard_programs.empty());
  container.SetCurrentProgram(7);
  EXPECT_EQ(container.GetCurrentProgram(), 7);
  EXPECT_EQ(a->heard_programs, std::vector<int>{7});
  EXPECT_EQ(watcher.codes, std::vector<int>{kNotifyRedraw});
  container.SetCurrentProgram(128);  // outside the memory
  EXPECT_EQ(container.GetCurrentProgram(), 7);
  // The watcher is a local and is destroyed before the fixture's container, which must not be left
  // with a pointer to it.
  container.RemoveWatcher(&watcher);
}

// A patch behind the program memory: the chunk is the plain one with the mark, the count and the
// bytes after it; the program memory reads it as it reads the plain one, and only a mark with
// too few bytes behind it is damage.
TEST_F(ProgramMemory, APatchBehindTheProgramMemoryIsFoundAndLeavesTheValuesAsTheyRead) {
  FakeControl* level = Add("Level", 4);
  const std::vector<uint8_t> patch = {1, 2, 3, 4, 5};
  for (const bool is_program : {false, true}) {
    SCOPED_TRACE(is_program ? "program" : "bank");
    os::clear_recorded_messages();
    const std::vector<uint8_t> plain = Chunk(is_program);
    const void* data = nullptr;
    const int32_t size = container.GetChunkWithPatch(&data, is_program, patch);
    const auto* bytes = static_cast<const uint8_t*>(data);
    const std::vector<uint8_t> carried(bytes, bytes + size);
    std::vector<uint8_t> expected = plain;
    // The tail is 13 bytes: a four-byte mark, the patch length 5 with its low byte first, and the
    // patch itself.
    expected.insert(expected.end(), {'R', 'V', 'p', 't', 5, 0, 0, 0, 1, 2, 3, 4, 5});
    EXPECT_EQ(carried, expected);
    const auto found = CContainer::FindChunkPatch(carried, is_program);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(std::vector<uint8_t>(found->begin(), found->end()), patch);
    const auto none = CContainer::FindChunkPatch(plain, is_program);
    // An empty patch and no result are different answers: empty means a readable chunk without a
    // patch, no result means a chunk that is damaged or unknown.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    // Read as a plain one (as a reader that knows no mark reads it too), and bytes after the
    // values that are no mark are left as ever.
    std::vector<uint8_t> other_tail = plain;
    other_tail.insert(other_tail.end(), {9, 9, 9, 9, 9});
    EXPECT_TRUE(CContainer::FindChunkPatch(other_tail, is_program).value().empty());
    const std::vector<uint8_t>* chunks[] = {&carried, &other_tail};
    for (const std::vector<uint8_t>* chunk : chunks) {
      level->SetValueText(0, "changed");
      level->SetValueText(5, "changed");
      Load(*chunk, is_program);
      // A program chunk restores just the current program, which is 0 throughout this test, so
      // that is where to look; a bank chunk also restores program 5.
      EXPECT_EQ(level->GetValueText(is_program ? container.GetCurrentProgram() : 5),
                is_program ? "Level@0" : "Level@5");
    }
    EXPECT_TRUE(os::recorded_messages().empty());

    // A mark that counts more bytes than follow: refused whole, with the message.
    std::vector<uint8_t> short_patch = carried;
    // The mark still counts 5 bytes but 4 follow. The values in front of it are whole, yet they
    // must not be loaded either.
    short_patch.pop_back();
    EXPECT_FALSE(CContainer::FindChunkPatch(short_patch, is_program).has_value());
    level->SetValueText(container.GetCurrentProgram(), "kept");
    Load(short_patch, is_program);
    EXPECT_EQ(level->GetValueText(container.GetCurrentProgram()), "kept");
    EXPECT_TRUE(MessageShown("The program memory could not be loaded: the data is incomplete or damaged."));
    // Puts back the text that the next pass saves in its own chunk and expects to read again.
    level->SetValueText(container.GetCurrentProgram(), "Level@0");
  }
  // A chunk the program memory ignores has no patch to find either.
  std::vector<uint8_t> unknown = Chunk(false);
  unknown[0] ^= 1;
  EXPECT_FALSE(CContainer::FindChunkPatch(unknown, false).has_value());
}

}  // namespace

}  // namespace program_memory_test
