// The built plug-in reads its patch as a host loads it: from the data file beside it or from its
// embedded-patch section, in either text form; newer and damaged patches give no effect.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace patch_load_test {

using fixture::TextForm;
using ::testing::HasSubstr;

namespace {

using host_runner::install_plugin;

// A patch with one audio input and two audio outputs on its main container.
void build_patch(fixture::PatchWriter& patch) {
  // The first adder's output goes two ways, into the second adder and out through the container.
  // With the exposed input and the second adder's output this gives the 1 input and 2 outputs that
  // the tests look for.
  CUG* in = patch.add("Float Adder");
  CUG* out = patch.add("Float Adder");
  patch.wire(in, "Out", out, "In");
  patch.expose(in, "In");
  patch.expose(out, "Out");
  patch.expose(in, "Out");
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that holds the sought text is
  // not replaced again. The sought text must not be empty: it would be found at each position and
  // the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Callers tell a loaded patch by status 0 and a refused one by status 2.
host_runner::run_result print_effect(const std::string& plugin, const host_runner::temp_folder& folder) {
  return host_runner::run_host({"--plugin", plugin, "--print"}, folder);
}

}  // namespace

TEST(PatchLoad, WideAndNarrowPatchesAnswerTheHostAlike) {
  fixture::PatchWriter patch;
  build_patch(patch);
  patch.header.plugin_id = "ab";
  // Separate folders let both plug-ins carry the same file name. The folder's path is then the
  // expected difference between the two answers, and it is levelled to "F" before they are
  // compared.
  host_runner::temp_folder wide_folder, narrow_folder;
  const std::string wide = install_plugin(wide_folder, "Organ.so");
  const std::string narrow = install_plugin(narrow_folder, "Organ.so");
  patch.write_data_file_for(wide, TextForm::wide);
  patch.write_data_file_for(narrow, TextForm::narrow);

  const auto a = print_effect(wide, wide_folder);
  const auto b = print_effect(narrow, narrow_folder);
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  EXPECT_THAT(a.out, HasSubstr("numInputs      1\n"));
  EXPECT_THAT(a.out, HasSubstr("numOutputs     2\n"));
  // The two-letter id is filled up with spaces to four bytes: 'a' is 0x61, 'b' is 0x62, then 0x20
  // twice.
  EXPECT_THAT(a.out, HasSubstr("uniqueID       'ab  ' (0x61622020)"));
  EXPECT_EQ(replace_all(a.out, wide_folder.path().string(), "F"),
            replace_all(b.out, narrow_folder.path().string(), "F"));
}

TEST(PatchLoad, NewerVersionGivesNoEffect) {
  fixture::PatchWriter patch;
  // The message shows 94 as V0.94. Nothing else in the patch is changed, so the refusal turns on
  // the version.
  patch.header.version = 94;
  host_runner::temp_folder folder;
  const std::string plugin = install_plugin(folder, "Organ.so");
  patch.write_data_file_for(plugin);
  const auto result = print_effect(plugin, folder);
  EXPECT_EQ(result.status, 2) << result.out << result.err;
  EXPECT_THAT(result.err, HasSubstr("Ravelcord: Load Cancelled.  File created by a newer version of Ravelcord "
                                    "(V0.94). See Ravelcord web site for latest version.\n"));
}

TEST(PatchLoad, DamagedPatchesGiveNoEffect) {
  fixture::PatchWriter patch;
  build_patch(patch);
  const auto bytes = patch.bytes();
  host_runner::temp_folder folder;
  const std::string plugin = install_plugin(folder, "Organ.so");
  // A spread of prefixes: inside the header, the class names, the records and the last byte.
  for (size_t n : {size_t{0}, size_t{3}, size_t{40}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
    // Each prefix overwrites the same data file, so one installed plug-in serves all the runs.
    // Length 0 leaves an empty file and the last length lacks a single byte.
    fixture::write_file(folder.file("Organ.dat"),
                        std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    const auto result = print_effect(plugin, folder);
    EXPECT_EQ(result.status, 2) << n << result.out << result.err;
    // Status 2 is the host's orderly answer; signal 0 rules out that it crashed on the cut data.
    EXPECT_EQ(result.signal, 0) << n;
  }
  // These patches keep their full structure and get one tag swapped: another class name, another
  // number with the same name, then both changed.
  const auto narrow = patch.bytes(TextForm::narrow);
  for (const auto& damaged :
       {fixture::replace_first(narrow, fixture::class_tag(1, "CUG"), fixture::class_tag(1, "CXG")),
        fixture::replace_first(narrow, fixture::class_tag(1, "CUG"), fixture::class_tag(2, "CUG")),
        fixture::replace_first(narrow, fixture::class_tag(2, "CPlug2"), fixture::class_tag(93, "CContainer"))}) {
    // Guards the setup: bytes equal to the intact patch would show nothing about damage.
    ASSERT_NE(damaged, narrow);
    fixture::write_file(folder.file("Organ.dat"), damaged);
    const auto result = print_effect(plugin, folder);
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_THAT(result.err, HasSubstr("Ravelcord: The patch could not be read"));
  }
}

TEST(PatchLoad, EmbeddedPatchWinsOverTheDataFile) {
  host_runner::temp_folder folder;
  fixture::PatchWriter embedded;
  build_patch(embedded);
  fixture::write_file(folder.file("patch.rv"), embedded.bytes());
  const std::string plugin = folder.file("Organ.so");
  const auto embed = host_runner::run(RV_EMBEDDER_PATH, {RV_PLUGIN_PATH, folder.file("patch.rv"), plugin}, folder);
  ASSERT_EQ(embed.status, 0) << embed.err;

  // No data file has been written yet, so the input counted here comes from the embedded patch.
  const auto alone = print_effect(plugin, folder);
  ASSERT_EQ(alone.status, 0) << alone.out << alone.err;
  EXPECT_THAT(alone.out, HasSubstr("numInputs      1\n"));

  fixture::PatchWriter other;  // no audio plugs at all
  // Read from this file the plug-in would have 0 inputs, so the 1 input below shows that the
  // embedded patch was used.
  other.write_data_file_for(plugin);
  const auto both = print_effect(plugin, folder);
  ASSERT_EQ(both.status, 0) << both.out << both.err;
  EXPECT_THAT(both.out, HasSubstr("numInputs      1\n"));
  EXPECT_THAT(both.out, HasSubstr("numOutputs     2\n"));

  // The plain library reads the data file.
  const std::string plain = install_plugin(folder, "Plain.so");
  // The same patch gives 0 inputs here, which shows that it loads and that the counts above can
  // tell the two patches apart.
  other.write_data_file_for(plain);
  const auto dat = print_effect(plain, folder);
  ASSERT_EQ(dat.status, 0) << dat.out << dat.err;
  EXPECT_THAT(dat.out, HasSubstr("numInputs      0\n"));
}

}  // namespace patch_load_test
