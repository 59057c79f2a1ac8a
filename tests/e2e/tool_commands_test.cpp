// What the project's command-line tools answer a user: their usage on --help, the embedder's
// refusal of a file that is no patch (or one of a later version), with the reason the built
// plug-in gives for the same bytes beside it, and of a library whose section names it cannot trust,
// and the skin drawer's folder after a rebuild.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace tool_commands_test {

using host_runner::run;
using host_runner::run_result;
using host_runner::temp_folder;

// The default skin's folder is read before its compiled-in copy: a file that an earlier build drew
// and this one no longer does must not stay there to be read. What is not the drawer's (a
// folder) stays.
TEST(ToolCommands, TheSkinDrawerLeavesOnlyWhatItDrawsInItsFolder) {
  temp_folder folder;
  const std::string skin = folder.file("skin");
  std::filesystem::create_directories(skin + "/kept");
  std::ofstream(skin + "/no_longer_drawn.txt") << "type knob\n";
  std::ofstream(skin + "/knob_med.txt") << "stale\n";
  const run_result r = run(RV_SKINGEN_PATH, {skin, folder.file("skin_files.cpp")}, folder);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(skin + "/no_longer_drawn.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(skin + "/kept"));
  for (const char* drawn : {"drop_down.txt", "drop_down.bmp", "global.txt", "knob_med.txt"})
    EXPECT_TRUE(std::filesystem::exists(skin + "/" + drawn)) << drawn;
  std::ifstream knob(skin + "/knob_med.txt");
  const std::string first((std::istreambuf_iterator<char>(knob)), std::istreambuf_iterator<char>());
  EXPECT_NE(first, "stale\n");
}

TEST(ToolCommands, HelpPrintsTheUsageAndExitsWell) {
  temp_folder folder;
  for (const char* program : {RV_VSTHOST_PATH, RV_PANEL_PATH})
    for (const char* flag : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(program) + " " + flag);
      const run_result r = run(program, {flag}, folder);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(r.out.starts_with("usage: ")) << r.out;
      EXPECT_NE(r.out.find("--plugin"), std::string::npos) << r.out;
      EXPECT_EQ(r.err, "");
    }
}

TEST(ToolCommands, TheEmbedderRefusesWhatThePluginWouldWithThePluginsReason) {
  const std::string not_a_patch = "Load Cancelled.  The file is not a Ravelcord patch, or it is damaged.";
  std::vector<uint8_t> random(4096);
  uint32_t state = 2024;
  for (uint8_t& b : random) b = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
  const std::string notes = "Ideas for the patch: more cutoff, a longer delay.\n";
  fixture::PatchWriter later;
  later.header.version = 120;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"notes.txt", {notes.begin(), notes.end()}, not_a_patch},
      {"random.bin", random, not_a_patch},
      {"empty.rv", {}, not_a_patch},
      {"later.rv", later.bytes(),
       "Load Cancelled.  File created by a newer version of Ravelcord (V1.20). See Ravelcord web site for latest "
       "version."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_folder folder;
    fixture::write_file(folder.file(c.name), c.bytes);
    const std::string out = folder.file("Embedded.so");
    const run_result embed = run(RV_EMBEDDER_PATH, {RV_PLUGIN_PATH, folder.file(c.name), out}, folder);
    EXPECT_EQ(embed.status, 1) << embed.out;
    EXPECT_EQ(embed.err, "rvembed: " + folder.file(c.name) + ": " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    // The plug-in reads the same bytes as its data file and gives no effect, for the same reason.
    const std::string plugin = host_runner::install_plugin(folder, "Notes.so");
    fixture::write_file(folder.file("Notes.dat"), c.bytes);
    const run_result host = host_runner::run_host({"--plugin", plugin, "--print"}, folder);
    EXPECT_EQ(host.status, 2) << host.out << host.err;
    EXPECT_NE(host.err.find("Ravelcord: " + c.reason + "\n"), std::string::npos) << host.err;
  }
}

namespace {

// The section table of a 64-bit ELF file held in memory, for damaging one field of it.
struct elf_sections {
  std::vector<uint8_t>& bytes;

  template <class T>
  T field(size_t at) const {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
  }
  template <class T>
  void set(size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
  }
  size_t header(uint16_t i) const { return field<uint64_t>(40) + size_t{i} * field<uint16_t>(58); }
  uint16_t count() const { return field<uint16_t>(60); }
  uint16_t names_index() const { return field<uint16_t>(62); }
  std::string name(uint16_t i) const {
    return reinterpret_cast<const char*>(bytes.data()) + field<uint64_t>(header(names_index()) + 24) +
           field<uint32_t>(header(i));
  }
};

}  // namespace

// A library whose section names cannot be read to their ends, or where two sections bear the
// patch's name (the plug-in would read the first and never find the patch written to the other),
// is refused with the reason, and nothing is written.
TEST(ToolCommands, TheEmbedderRefusesALibraryWhoseSectionNamesItCannotTrust) {
  temp_folder folder;
  fixture::PatchWriter patch;
  ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, patch.bytes(), "Embedded.so"));
  const std::string plain = host_runner::read_file(RV_PLUGIN_PATH);
  const std::string embedded = host_runner::read_file(folder.file("Embedded.so"));
  struct Case {
    const char* name;
    std::string from;
    void (*damage)(elf_sections&);
    std::string reason;
  };
  const Case cases[] = {
      // The name table ends eight bytes into its own name (".shstrtab"), which then runs on
      // unended as long as the patch section's.
      {"Unended.so", plain,
       [](elf_sections& elf) {
         const size_t names = elf.header(elf.names_index());
         elf.set<uint64_t>(names + 32, elf.field<uint32_t>(names) + 8);
       },
       "has a damaged section name table"},
      // The first section takes the name of the patch's.
      {"Twice.so", embedded,
       [](elf_sections& elf) {
         for (uint16_t i = 0; i < elf.count(); ++i)
           if (elf.name(i) == ".RV1.165") elf.set<uint32_t>(elf.header(1), elf.field<uint32_t>(elf.header(i)));
       },
       "has more than one section named .RV1.165"},
      // The name table takes it, and the patch's section goes nameless: the table would be
      // overwritten by the patch.
      {"Table.so", embedded,
       [](elf_sections& elf) {
         for (uint16_t i = 0; i < elf.count(); ++i)
           if (elf.name(i) == ".RV1.165") {
             elf.set<uint32_t>(elf.header(elf.names_index()), elf.field<uint32_t>(elf.header(i)));
             elf.set<uint32_t>(elf.header(i), 0);
             return;
           }
       },
       "has its section name table named .RV1.165"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(c.from.begin(), c.from.end());
    elf_sections elf{bytes};
    c.damage(elf);
    fixture::write_file(folder.file(c.name), bytes);
    const std::string out = folder.file("Out.so");
    const run_result embed = run(RV_EMBEDDER_PATH, {folder.file(c.name), folder.file("patch.rv"), out}, folder);
    EXPECT_EQ(embed.status, 1) << embed.out;
    EXPECT_EQ(embed.err, "rvembed: " + folder.file(c.name) + " " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// A library that holds the patch's section already, of a type the plug-in does not read (one
// that takes no room in the file), gets the patch in a section the plug-in finds: it plays the
// new patch, not the old one.
TEST(ToolCommands, TheEmbedderWritesOverASectionOfThePatchsNameThatTakesNoRoom) {
  temp_folder folder;
  fixture::PatchWriter old_patch;
  old_patch.header.product = "Old Patch";
  ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, old_patch.bytes(), "Old.so"));
  const std::string old_library = host_runner::read_file(folder.file("Old.so"));
  std::vector<uint8_t> bytes(old_library.begin(), old_library.end());
  elf_sections elf{bytes};
  bool found = false;
  for (uint16_t i = 0; i < elf.count(); ++i)
    if (elf.name(i) == ".RV1.165") {
      elf.set<uint32_t>(elf.header(i) + 4, 8);      // no bits in the file
      elf.set<uint64_t>(elf.header(i) + 48, 4096);  // aligned as a page
      found = true;
    }
  ASSERT_TRUE(found);
  fixture::write_file(folder.file("Empty.so"), bytes);
  fixture::PatchWriter patch;
  patch.header.product = "New Patch";
  fixture::write_file(folder.file("patch.rv"), patch.bytes());
  const std::string out = folder.file("Out.so");
  const run_result embed = run(RV_EMBEDDER_PATH, {folder.file("Empty.so"), folder.file("patch.rv"), out}, folder);
  ASSERT_EQ(embed.status, 0) << embed.err;
  const run_result host = host_runner::run_host({"--plugin", out, "--print"}, folder);
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_NE(host.out.find("New Patch"), std::string::npos) << host.out;
}

TEST(ToolCommands, TheEmbedderTakesAPatch) {
  temp_folder folder;
  fixture::PatchWriter patch;
  ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, patch.bytes(), "Good.so"));
  const run_result host = host_runner::run_host({"--plugin", folder.file("Good.so"), "--print"}, folder);
  EXPECT_EQ(host.status, 0) << host.err;
}

}  // namespace tool_commands_test
