// Reading whole patch documents: the header of every version, both text forms, the refusal of
// newer versions and of malformed archives, and the main container with its host ports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/container.h"
#include "core/document.h"
#include "core/plug.h"
#include "core/wire.h"
#include "engine/interface_object.h"
#include "platform/os/message_service.h"
#include "platform/os/module_path.h"
#include "tests/support/comma_locale.h"
#include "tests/support/patch_writer.h"
#include "vst/rv_vst.h"

namespace document_load_test {

using fixture::TextForm;

namespace {

// Two float adders in the main container, the first fed from the main container's input, the
// second feeding its output.
struct TwoAdders {
  // The two titles differ so that a changed module order shows up in titles() and in the stored
  // bytes. The wire between the adders stays inside; one input and one output are exposed.
  explicit TwoAdders(fixture::PatchWriter& patch) {
    first = patch.add("Float Adder");
    first->SetTitle("first");
    second = patch.add("Float Adder");
    second->SetTitle("second");
    patch.wire(first, "Out", second, "In");
    patch.expose(first, "In");
    patch.expose(second, "Out");
  }
  CUG* first;
  CUG* second;
};

class DocumentLoad : public ::testing::Test {
 protected:
  // The message record is shared by all tests, and several here demand that it be empty or hold
  // exactly one text.
  void SetUp() override { os::clear_recorded_messages(); }

  // Gives back a document even when the load fails. Failure shows as a null root container, so
  // callers test that before they use the tree.
  std::unique_ptr<CRavelcordDocVST> load(const std::vector<uint8_t>& bytes) {
    auto document = std::make_unique<CRavelcordDocVST>(nullptr);
    document->LoadPatchBytes(bytes);
    return document;
  }

  fixture::PatchWriter patch;
};

// Direct children only, in the order the container holds them.
std::vector<std::string> titles(const CContainer& c) {
  std::vector<std::string> out;
  for (const auto& child : c.GetChildren()) out.push_back(child->GetTitle());
  return out;
}

}  // namespace

TEST_F(DocumentLoad, WideAndNarrowTextsReadToTheSameDocument) {
  TwoAdders adders(patch);
  patch.header.title = "Demo";
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the b and e
  // of "berblick" would be read as part of \xDC.
  patch.header.info_text =
      "About: \xDC"
      "berblick";  // Windows-1252
  patch.header.option_word = 3;
  patch.header.program_count = 8;
  const auto wide = patch.bytes(TextForm::wide);
  const auto narrow = patch.bytes(TextForm::narrow);
  // Guards the test itself: if both forms gave equal bytes, the comparisons below would prove
  // nothing about the second reader.
  ASSERT_NE(wide, narrow);

  auto a = load(wide);
  auto b = load(narrow);
  for (auto* d : {a.get(), b.get()}) {
    ASSERT_NE(d->GetRootContainer(), nullptr);
    EXPECT_EQ(d->plugin_id_text, "RvTs");
    EXPECT_EQ(d->info_text,
              "About: \xDC"
              "berblick");
    EXPECT_EQ(d->vendor_text, "Ravelcord");
    EXPECT_EQ(d->product_text, "Test Patch");
    EXPECT_EQ(d->option_word, 3u);
    EXPECT_EQ(d->program_count, 8);
    EXPECT_EQ(d->panel_width, 400);
    EXPECT_EQ(d->panel_height, 300);
    EXPECT_TRUE(d->can_mono);
    EXPECT_EQ(d->file_version, 93);
    // The plug-in's reader keeps nothing of the editor's fields.
    EXPECT_EQ(d->title, "");
  }
  ASSERT_NE(a->FindMainContainer(), nullptr);
  EXPECT_EQ(titles(*a->FindMainContainer()), titles(*b->FindMainContainer()));
  // Written again in one form, both trees give the same bytes.
  EXPECT_EQ(classlib::store_object(a->GetRootContainer()), classlib::store_object(b->GetRootContainer()));
  // One input from the first adder and one output from the second.
  EXPECT_EQ(a->FindMainContainer()->CountAudioPlugs(DR_IN), 1);
  EXPECT_EQ(a->FindMainContainer()->CountAudioPlugs(DR_OUT), 1);
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(DocumentLoad, ReadTwiceTheTreeWritesTheSameBytes) {
  // Each read reverses the order of the modules in a container; two reads restore it.
  TwoAdders adders(patch);
  auto once = load(patch.bytes(TextForm::narrow));
  ASSERT_NE(once->GetRootContainer(), nullptr);
  CMemFile file;
  {
    // The inner block ends the archive's life before TakeData is called, so nothing is still being
    // written when the bytes are taken.
    CArchive ar(file, CArchive::store);
    fixture::write_header(ar, patch.header);
    ar.WriteObject(once->GetRootContainer());
  }
  auto twice = load(file.TakeData());
  ASSERT_NE(twice->GetRootContainer(), nullptr);
  // One read must differ from the source tree. Without this check the test would also pass if
  // reading never reversed anything.
  EXPECT_NE(classlib::store_object(once->GetRootContainer()), classlib::store_object(&patch.root()));
  EXPECT_EQ(classlib::store_object(twice->GetRootContainer()), classlib::store_object(&patch.root()));
}

TEST_F(DocumentLoad, NewerVersionIsRefusedWithItsNumber) {
  // One above 93, the version this reader reports, so it is the smallest that must be refused.
  patch.header.version = 94;
  auto bytes = patch.bytes();
  auto document = load(bytes);
  EXPECT_EQ(document->GetRootContainer(), nullptr);
  // The refused number must not stick, neither in the document nor in the class-wide value on the
  // next line, which later loads and stores share.
  EXPECT_EQ(document->file_version, 93);
  EXPECT_EQ(CDocOb::GetFileVersion(), 93);
  EXPECT_THAT(os::recorded_messages(),
              ::testing::ElementsAre("Load Cancelled.  File created by a newer version of Ravelcord (V0.94). See "
                                     "Ravelcord web site for latest version."));
}

TEST_F(DocumentLoad, NewerVersionNumberKeepsItsPointUnderADecimalComma) {
  const fixture::comma_locale comma;
  // Without such a locale the text would hold a point anyway and the check would pass without
  // testing anything.
  if (!comma.select()) GTEST_SKIP() << "no locale with a decimal comma";
  // Shown as the number divided by 100 with two decimals: 150 gives V1.50, keeping its last zero.
  patch.header.version = 150;
  auto document = load(patch.bytes());
  EXPECT_EQ(document->GetRootContainer(), nullptr);
  EXPECT_THAT(os::recorded_messages(),
              ::testing::ElementsAre("Load Cancelled.  File created by a newer version of Ravelcord (V1.50). See "
                                     "Ravelcord web site for latest version."));
}

// Bytes that are no patch at all are named so, not taken for a later version: a text, random
// bytes, an empty file, a negative first word; the largest plausible version is still "newer".
TEST_F(DocumentLoad, BytesThatAreNoPatchAreNamedSoAndALaterVersionKeepsItsNumber) {
  const std::string not_a_patch = "Load Cancelled.  The file is not a Ravelcord patch, or it is damaged.";
  std::vector<uint8_t> random(256);
  uint32_t state = 12345;
  // A fixed seed gives the same bytes on every run. Bits 16 to 23 are taken since the low bits of
  // such a generator repeat after short periods. The expected message depends on the first four
  // bytes not forming a plausible version.
  for (uint8_t& b : random) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 16);
  const std::string text = "notes for the session\nsecond line\n";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // The first four bytes are a little-endian version. 0x10 0x27 is 0x2710, or 10000, just past the
  // limit; 0x0f 0x27 is 9999 and prints as V99.99. "note" reads as 1702129518, far beyond it. The
  // three-byte case begins like version 93 but lacks the fourth byte.
  const Case cases[] = {
      {"text", {text.begin(), text.end()}, not_a_patch},
      {"random bytes", random, not_a_patch},
      {"empty", {}, not_a_patch},
      {"three bytes", {93, 0, 0}, not_a_patch},
      {"negative version", {0xff, 0xff, 0xff, 0xff, 0, 0}, not_a_patch},
      {"version 10000", {0x10, 0x27, 0, 0}, not_a_patch},
      {"version 9999",
       {0x0f, 0x27, 0, 0},
       "Load Cancelled.  File created by a newer version of Ravelcord (V99.99). See Ravelcord web site for latest "
       "version."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared on each pass, since ElementsAre demands that this case's message be the only one.
    os::clear_recorded_messages();
    auto document = load(c.bytes);
    EXPECT_EQ(document->GetRootContainer(), nullptr);
    EXPECT_EQ(document->file_version, 93);
    EXPECT_THAT(os::recorded_messages(), ::testing::ElementsAre(c.message));
  }
}

// A file version and what the document must hold after reading it. Where a version lacks a field,
// the expected value is the reader's default and not what the test put in the header.
struct LegacyCase {
  int32_t version;
  std::string plugin_id;  // as read
  uint32_t option_word;
  int32_t program_count;
  // Whether the panel width is read from the file; if not, it is expected to be 0.
  bool panel_size;
  bool can_mono;
};

class LegacyHeaders : public DocumentLoad, public ::testing::WithParamInterface<LegacyCase> {};

TEST_P(LegacyHeaders, GiveTheFieldsTheirVersionHas) {
  const LegacyCase& c = GetParam();
  fixture::PatchHeader h;
  // The values that follow differ from the defaults expected of older versions, so a field read is
  // told from one left alone: 4 programs against 16, can_mono 0 against true, width 640 against 0.
  h.version = c.version;
  h.plugin_id = "Old1";
  h.option_word = 1;
  h.program_count = 4;
  h.can_mono = 0;
  h.panel_width = 640;
  for (TextForm form : {TextForm::wide, TextForm::narrow}) {
    auto document = load(fixture::legacy_patch(h, form));
    ASSERT_NE(document->GetRootContainer(), nullptr) << c.version;
    ASSERT_NE(document->FindMainContainer(), nullptr);
    EXPECT_EQ(document->plugin_id_text, c.plugin_id);
    EXPECT_EQ(document->option_word, c.option_word);
    EXPECT_EQ(document->program_count, c.program_count);
    EXPECT_EQ(document->panel_width, c.panel_size ? 640 : 0);
    EXPECT_EQ(document->can_mono, c.can_mono);
    EXPECT_EQ(document->file_version, 93);
    // The four characters packed with the first in the highest byte: "Old1" is 4F 6C 64 31. An
    // empty id becomes four blanks, 20 each.
    EXPECT_EQ(document->GetVstUniqueId(), c.plugin_id.empty() ? 0x20202020 : 0x4F6C6431);
  }
  // Loading an old file must leave the class-wide version at 93, or the next store or load would
  // work with the old layout.
  EXPECT_EQ(CDocOb::GetFileVersion(), 93);
  EXPECT_TRUE(os::recorded_messages().empty());
}

// Of these three, version 50 takes every field from the defaults, 60 has the id and the panel
// size, and 70 adds the option word, the program count and the mono flag.
INSTANTIATE_TEST_SUITE_P(Versions, LegacyHeaders,
                         ::testing::Values(LegacyCase{50, "", 0, 16, false, true},
                                           LegacyCase{60, "Old1", 0, 16, true, true},
                                           LegacyCase{70, "Old1", 1, 4, true, false}));

TEST_F(DocumentLoad, TwoLetterIdIsPaddedWithBlanks) {
  patch.header.plugin_id = "ab";
  auto document = load(patch.bytes());
  ASSERT_NE(document->GetRootContainer(), nullptr);
  // 'a' is 61 and 'b' is 62; blanks fill the two low bytes, so the id keeps its place at the top.
  EXPECT_EQ(document->GetVstUniqueId(), 0x61622020);
}

TEST_F(DocumentLoad, EveryPrefixOfAPatchFailsWithoutARoot) {
  TwoAdders adders(patch);
  const auto bytes = patch.bytes();
  // Runs from the empty file to one byte short of the whole, so the archive breaks off once at
  // every possible place, within counts, texts and class tags alike.
  for (size_t n = 0; n < bytes.size(); ++n) {
    auto document = load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    ASSERT_EQ(document->GetRootContainer(), nullptr) << n;
  }
  // Holds after reads that broke off midway, so an aborted load puts the class-wide version back
  // too.
  EXPECT_EQ(CDocOb::GetFileVersion(), 93);
  // The whole patch loads, which shows that the missing bytes alone made the prefixes fail.
  EXPECT_NE(load(bytes)->GetRootContainer(), nullptr);
}

namespace {

// A damaged copy: the edit must find its place.
std::vector<uint8_t> patched(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& from,
                             const std::vector<uint8_t>& to) {
  auto out = fixture::replace_first(bytes, from, to);
  EXPECT_NE(out, bytes);
  return out;
}

using fixture::class_tag;

// The root's plug count (the WORD right after its type id text "BI3") as 0xFFFF and a uint32 of
// 0x7FFFFFFF.
std::vector<uint8_t> inflated_plug_count(std::vector<uint8_t> bytes) {
  // The leading 3 is the text's length byte. Single-byte characters follow, so this finds the id
  // only in a patch of the narrow form.
  const std::vector<uint8_t> id{3, 'B', 'I', '3'};
  auto at = std::search(bytes.begin(), bytes.end(), id.begin(), id.end()) + 4;
  // Erasing invalidates the old iterator, so the returned one is kept; it marks the place where
  // the count stood. Two bytes go and six come in, leaving the data four bytes longer.
  at = bytes.erase(at, at + 2);
  const std::vector<uint8_t> huge{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  bytes.insert(at, huge.begin(), huge.end());
  return bytes;
}

}  // namespace

TEST_F(DocumentLoad, MalformedPatchesFailWithoutARoot) {
  TwoAdders adders(patch);
  // Narrow, since the plug count edit looks for the type id as single bytes.
  const auto good = patch.bytes(TextForm::narrow);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
      {"unregistered class", patched(good, class_tag(1, "CUG"), class_tag(1, "CXG"))},
      {"CUG with schema 2", patched(good, class_tag(1, "CUG"), class_tag(2, "CUG"))},
      // The first plug slot of the root holds a new container instead of a plug.
      {"container in a plug slot", patched(good, class_tag(2, "CPlug2"), class_tag(93, "CContainer"))},
      {"count beyond the data", inflated_plug_count(good)},
  };
  for (const auto& [name, bytes] : cases) {
    os::clear_recorded_messages();
    auto document = load(bytes);
    EXPECT_EQ(document->GetRootContainer(), nullptr) << name;
    // Exactly one message per failure; its wording is left open here.
    EXPECT_EQ(os::recorded_messages().size(), 1u) << name;
  }
}

TEST_F(DocumentLoad, FindMainContainerSkipsPlainModules) {
  // Placed in the root, beside the main container, where the other tests let add() choose the
  // place.
  patch.add("Float Adder", &patch.root());
  auto document = load(patch.bytes());
  ASSERT_NE(document->GetRootContainer(), nullptr);
  // Read back in reverse: the root's IO module, the main container, the adder.
  ASSERT_EQ(titles(*document->GetRootContainer()), (std::vector<std::string>{"IO Mod", "Main", "Float Adder"}));
  // The IO module comes first in the list, so the search has to pass a module that is no container
  // before it reaches "Main".
  ASSERT_NE(document->FindMainContainer(), nullptr);
  EXPECT_EQ(document->FindMainContainer()->GetTitle(), "Main");
}

TEST_F(DocumentLoad, RootWithoutAContainerHasNoMainContainer) {
  // With this child gone the root still loads: a missing main container is no load failure, and
  // only the lookup answers null.
  patch.root().RemoveChild(&patch.main());
  auto document = load(patch.bytes());
  ASSERT_NE(document->GetRootContainer(), nullptr);
  EXPECT_EQ(document->FindMainContainer(), nullptr);
}

}  // namespace document_load_test
