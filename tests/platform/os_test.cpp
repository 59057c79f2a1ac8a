/*
 * Exercises the operating-system layer against real files, threads and the dynamic loader: ELF
 * sections that hold a patch, shown messages, library loading and the path of the running binary.
 * The patch tests take the running test program as their sample ELF file, and those that call
 * objcopy need it on the PATH. Tests that write files work in a scratch folder of their own and
 * remove it as their last step. The message tests share one process-wide record of texts, so each
 * clears it when it ends.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/os/dynamic_library.h"
#include "platform/os/embedded_patch.h"
#include "platform/os/message_service.h"
#include "platform/os/module_path.h"

namespace os_test {

namespace fs = std::filesystem;

namespace {

// The process id keeps simultaneous runs apart. Removing the folder first matters because a failed
// ASSERT leaves a test before its own cleanup, and a later process can get the same id.
fs::path scratch_folder(const std::string& name) {
  fs::path folder = fs::temp_directory_path() / ("rv_os_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void write_file(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed by the end of this statement and the
  // file can be read as soon as the function returns. An existing file is truncated first.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies this test program and adds a section with the given contents, as the embedder does.
fs::path elf_with_section(const fs::path& folder, const std::string& section, const std::string& contents) {
  // objcopy takes a new section's contents from a file, not from the command line.
  const fs::path payload = folder / "payload.bin";
  const fs::path target = folder / "with_section.so";
  write_file(payload, contents);
  // With a single file name objcopy rewrites that file in place, so it gets a copy and never the
  // running program.
  fs::copy_file(os::own_library_path(), target, fs::copy_options::overwrite_existing);
  const std::string command = "objcopy --add-section " + section + "=" + payload.string() + " " + target.string();
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so only compiles in a
  // void function.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return target;
}

}  // namespace

TEST(EmbeddedPatch, ReadsTheNamedSectionOfAnElfFile) {
  const fs::path folder = scratch_folder("section");
  // The length is spelled out because the text holds zero bytes: 4 leading bytes and 11 of text
  // make 15. Built from the pointer alone, the string would end after its first byte.
  const std::string patch("\x5d\0\0\0patch bytes", 15);
  const fs::path file = elf_with_section(folder, os::kEmbeddedPatchSection, patch);

  const auto found = os::find_embedded_patch(file.string());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(std::string(found->begin(), found->end()), patch);
  // The second name begins with the first, and neither is in the file: a lookup has to compare
  // whole names.
  EXPECT_FALSE(os::read_elf_section(file.string(), ".RV1.16").has_value());
  EXPECT_FALSE(os::read_elf_section(file.string(), ".RV1.1655").has_value());
  fs::remove_all(folder);
}

TEST(EmbeddedPatch, FindsNothingInFilesWithoutTheSection) {
  const fs::path folder = scratch_folder("none");
  write_file(folder / "text.so", "not an ELF file at all");
  write_file(folder / "empty.so", "");
  // The program itself carries no patch section, which makes it the valid ELF file among these
  // cases; the others are text, an empty file and no file.
  EXPECT_FALSE(os::find_embedded_patch(os::own_library_path()).has_value());
  EXPECT_FALSE(os::find_embedded_patch((folder / "text.so").string()).has_value());
  EXPECT_FALSE(os::find_embedded_patch((folder / "empty.so").string()).has_value());
  EXPECT_FALSE(os::find_embedded_patch((folder / "missing.so").string()).has_value());
  fs::remove_all(folder);
}

TEST(EmbeddedPatch, RefusesEveryTruncationOfAFileWithThePatch) {
  const fs::path folder = scratch_folder("truncated");
  const fs::path file = elf_with_section(folder, os::kEmbeddedPatchSection, "patch");
  const auto whole = os::read_file_bytes(file.string());
  ASSERT_TRUE(whole.has_value());
  // The section headers sit at the end of the file: every cut inside them must fail cleanly.
  const fs::path cut = folder / "cut.so";
  // The sizes step through the layout: nothing, part of the 64-byte ELF header, the header alone,
  // half the file, then the section header table without its last 64-byte entry and with that
  // entry one byte short.
  for (size_t keep :
       {size_t{0}, size_t{10}, size_t{64}, whole->size() / 2, whole->size() - 64, whole->size() - 1}) {
    write_file(cut, std::string(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(keep)));
    EXPECT_FALSE(os::find_embedded_patch(cut.string()).has_value()) << keep;
  }
  fs::remove_all(folder);
}

// Only the last dot after the last separator starts an extension: "two.dots.so" becomes
// "two.dots.dat", while "/my.plugins/Organ" has its dot in the folder and just gains ".dat".
TEST(EmbeddedPatch, DataFileNameCutsTheExtensionOfTheLastComponentOnly) {
  struct Case {
    const char* library;
    const char* data_file;
  };
  const Case cases[] = {
      {"/plugins/Organ.DLL", "/plugins/Organ.dat"},      {"/plugins/ravelcord.so", "/plugins/ravelcord.dat"},
      {"/plugins/Organ", "/plugins/Organ.dat"},          {"/my.plugins/Organ", "/my.plugins/Organ.dat"},
      {"/plugins/two.dots.so", "/plugins/two.dots.dat"}, {"C:\\Plugins\\Organ.dll", "C:\\Plugins\\Organ.dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::data_file_name_for(c.library), c.data_file) << c.library;
}

TEST(MessageService, RecordsEveryTextInOrder) {
  os::clear_recorded_messages();
  std::string seen;
  // The sink holds a reference to seen, so it must be removed before seen goes out of scope. The
  // bar after each text shows where one call ended and the next began.
  const int sink = os::add_message_sink([&](const std::string& text, os::message_icon) { seen += text + "|"; });
  os::show_message("first", os::message_icon::exclamation);
  os::show_message("second");
  os::remove_message_sink(sink);
  // Shown after the sink is gone, this text reaches the record but not seen.
  os::show_message("third");
  EXPECT_EQ(os::recorded_messages(), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(seen, "first|second|");
  os::clear_recorded_messages();
}

// Two instances' inboxes: each keeps the texts shown in its own scope and those of no scope, up to
// its capacity, and a take empties it.
TEST(MessageService, AnInboxKeepsItsOwnOriginsTextsAndThoseOfNone) {
  // The two integers serve only as distinct addresses that identify an origin; their values are
  // never read.
  int first_instance = 0, second_instance = 0;
  os::message_inbox first(&first_instance, 3);
  os::message_inbox second(&second_instance);
  {
    const os::message_origin_scope outer(&first_instance);
    os::show_message("first's");
    {
      // The inner scope takes over from the outer one, and its end gives the origin back, which
      // "first's again" checks.
      const os::message_origin_scope inner(&second_instance);
      os::show_message("second's");
    }
    os::show_message("first's again");
  }
  os::show_message("nobody's");
  // The first inbox already holds three texts, its capacity, so this newest one is dropped and the
  // older ones stay. The second inbox holds two by now and takes it.
  os::show_message("over first's capacity");
  EXPECT_EQ(first.take(), (std::vector<std::string>{"first's", "first's again", "nobody's"}));
  EXPECT_EQ(second.take(), (std::vector<std::string>{"second's", "nobody's", "over first's capacity"}));
  EXPECT_TRUE(first.take().empty());
  // The capacity limits what is held at one time, not the total, so a take makes room again.
  os::show_message("after the take");
  EXPECT_EQ(first.take(), (std::vector<std::string>{"after the take"}));
  os::clear_recorded_messages();
}

// An editor takes its inbox on the GUI thread while a hosted plug-in's thread shows texts: every
// text arrives once, in order (the thread sanitizer build sees a take that does not hold the lock).
TEST(MessageService, AnInboxTakenWhileAnotherThreadShowsTextsLosesNoneOfThem) {
  constexpr int kTexts = 400;
  int instance = 0;
  // Room for every text, so none is dropped even if the thread finishes before the first take.
  os::message_inbox inbox(&instance, kTexts);
  std::atomic<bool> done{false};
  std::thread shower([&] {
    const os::message_origin_scope scope(&instance);
    for (int i = 0; i < kTexts; ++i) os::show_message(std::to_string(i));
    done.store(true);
  });
  std::vector<std::string> taken;
  for (bool last = false; !last;) {
    // The flag is read before the take. Once it reads true every text has been shown, so the take
    // that follows collects the rest; read after the take, it could miss texts shown in between.
    last = done.load();
    for (std::string& text : inbox.take()) taken.push_back(std::move(text));
  }
  // Joined before the assertions, since a failed ASSERT returns at once and destroying a joinable
  // thread ends the process.
  shower.join();
  ASSERT_EQ(taken.size(), static_cast<size_t>(kTexts));
  for (int i = 0; i < kTexts; ++i) ASSERT_EQ(taken[static_cast<size_t>(i)], std::to_string(i));
  os::clear_recorded_messages();
}

TEST(DynamicLibrary, ReportsTheLoadersErrorText) {
  os::dynamic_library library;
  EXPECT_FALSE(library.open("/nonexistent/library.so"));
  EXPECT_NE(library.error().find("/nonexistent/library.so"), std::string::npos);
  EXPECT_EQ(library.symbol("main"), nullptr);

  // The same object is used again: a failed open must not prevent a later one.
  ASSERT_TRUE(library.open("libm.so.6"));
  EXPECT_NE(library.symbol("cos"), nullptr);
  EXPECT_EQ(library.symbol("no_such_symbol_here"), nullptr);
  EXPECT_FALSE(library.error().empty());
}

TEST(DynamicLibrary, AFifoUnderALibrarysNameIsNoLibraryAndDoesNotBlockTheCheck) {
  const fs::path folder = scratch_folder("fifo");
  const fs::path fifo = folder / "RvGain.rvp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, so the check runs on another thread
  // and this one can time it.
  auto check = std::async(std::launch::async, [&] { return os::is_native_shared_object(fifo.string()); });
  if (check.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Gives the blocked open its other end, so that the test can end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails when no reader is there; when it succeeds, the waiting
    // reader is released. Without this the future would wait for the check forever.
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "the check waited for the FIFO's other end";
  }
  EXPECT_FALSE(check.get());
  fs::remove_all(folder);
}

TEST(ModulePath, NamesThisProgramsFile) {
  const std::string path = os::own_library_path();
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::path(path).filename(), "test_platform");
  // The folder keeps its trailing slash and is empty for a bare name, so a file name can be
  // appended directly in both cases.
  EXPECT_EQ(os::folder_of(path), fs::path(path).parent_path().string() + "/");
  EXPECT_EQ(os::folder_of("no_folder"), "");
}

TEST(EmbeddedPatch, WriterAddsThenReplacesTheSectionAndTheCopyStillRuns) {
  const fs::path folder = scratch_folder("writer");
  const fs::path first = folder / "first";
  const fs::path second = folder / "second";
  std::string why;
  const std::vector<uint8_t> patch = {0x5d, 0, 0, 0, 1, 2, 3};
  ASSERT_TRUE(
      os::write_elf_with_section(os::own_library_path(), first.string(), os::kEmbeddedPatchSection, patch, why))
      << why;
  EXPECT_EQ(os::find_embedded_patch(first.string()), patch);

  // At 5000 bytes against the first patch's 7, the replacement cannot fit in the old section's
  // place.
  const std::vector<uint8_t> replacement(5000, 0xAB);
  ASSERT_TRUE(
      os::write_elf_with_section(first.string(), second.string(), os::kEmbeddedPatchSection, replacement, why))
      << why;
  EXPECT_EQ(os::find_embedded_patch(second.string()), replacement);

  // The standard tools read the section back, and the copy still runs.
  const fs::path dumped = folder / "dumped";
  // The separate output name keeps objcopy from rewriting the file under test, which is run
  // afterwards.
  const std::string dump = "objcopy --dump-section " + std::string(os::kEmbeddedPatchSection) + "=" +
                           dumped.string() + " " + second.string() + " " + (folder / "scratch").string();
  ASSERT_EQ(std::system(dump.c_str()), 0);
  EXPECT_EQ(os::read_file_bytes(dumped.string()), replacement);
  fs::permissions(second, fs::perms::owner_all);
  // The filter keeps the copy from running this test again, and from tests that expect the
  // original's file name or no patch section.
  const std::string run = second.string() + " --gtest_filter=DynamicLibrary.* >/dev/null 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0);
  fs::remove_all(folder);
}

TEST(EmbeddedPatch, WriterRefusesFilesThatAreNotElf) {
  const fs::path folder = scratch_folder("writer_bad");
  // Longer than the 64-byte ELF header, so the refusal has to come from the contents and not from
  // the length.
  write_file(folder / "text.so", "not an ELF file at all, but longer than a header would be ............");
  std::string why;
  EXPECT_FALSE(os::write_elf_with_section((folder / "text.so").string(), (folder / "out.so").string(),
                                          os::kEmbeddedPatchSection, {1, 2}, why));
  EXPECT_NE(why.find("not a 64-bit"), std::string::npos);
  EXPECT_FALSE(os::write_elf_with_section((folder / "missing.so").string(), (folder / "out.so").string(),
                                          os::kEmbeddedPatchSection, {1, 2}, why));
  // Neither refusal may leave an output file behind.
  EXPECT_FALSE(fs::exists(folder / "out.so"));
  fs::remove_all(folder);
}

}  // namespace os_test
