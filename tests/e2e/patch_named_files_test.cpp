// Files that patches name, in the built plug-in: a FIFO named as a module's file is refused at
// once (the host is killed if it hangs) and the module says so under its own title, a terminal
// never becomes the host's own; the writers never follow a link out of their folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace patch_named_files_test {

namespace {

// One module naming one file, and the message it gives when the file cannot be used.
struct file_module {
  const char* type;
  const char* name;     // the File Name plug's text
  const char* file;     // the file it stands for, in the type's folder
  std::string message;  // the start of the message; "@" stands for the folder
  // Further plugs to set, as pairs of plug name and value text; a module that needs none leaves
  // the field out.
  std::vector<std::pair<const char*, const char*>> plugs = {};
};

class PatchNamedFiles : public ::testing::Test {
 protected:
  // Plays a new patch that holds just this one module. The file field is not read here: a test
  // that needs the file puts it in place before the call.
  host_runner::run_result play(const file_module& m) {
    fixture::PatchWriter patch;
    CUG* module = patch.add(m.type);
    fixture::plug_or_throw(module, "File Name")->SetValueText(m.name);
    for (const auto& [plug, value] : m.plugs) fixture::plug_or_throw(module, plug)->SetValueText(value);
    const std::string plugin = folder.file("Files.so");
    // Only the first call in a test installs the plug-in. Later calls rewrite the data file beside
    // it, which is enough to change the patch.
    if (!std::filesystem::exists(plugin)) host_runner::install_plugin(folder, "Files.so");
    patch.write_data_file_for(plugin);
    return host_runner::run_host({"--plugin", plugin, "--wav", folder.file("out.wav"), "--length", "4410"}, folder,
                                 30);
  }
  // Puts the folder in place of the first "@", so a message may hold one at most: "File open error
  // : @pipe.wav" ends in the full path of pipe.wav. A message without "@" comes back unchanged.
  std::string message_of(const file_module& m) const {
    std::string text = m.message;
    if (const auto at = text.find('@'); at != std::string::npos) text.replace(at, 1, types_folder());
    return text;
  }
  // The folder takes the plug-in's name without its extension, Files.so giving "Files", so the two
  // must change together. The closing slash lets callers append a file name directly. Nothing is
  // created here; tests that put files in the folder create it first.
  std::string types_folder() const { return folder.file("Files") + "/"; }

  // GoogleTest makes a new fixture object for each test, so files and links from one test are not
  // there in the next.
  host_runner::temp_folder folder;
};

const std::vector<std::pair<const char*, const char*>> kRecordToFile = {
    {"Mode", "0"}, {"Sample Time", "0.05"}, {"Play Wavefile", "0"}};

}  // namespace

TEST_F(PatchNamedFiles, AFifoNamedAsAModulesFileIsRefusedWithoutBlockingTheHost) {
  // Most modules get the name without its extension and look for it with one, "pipe" becoming
  // pipe.wav or pipe.mid. The messages are only beginnings, since they are searched for within the
  // host's output.
  const std::vector<file_module> modules = {
      {"Audio In", "pipe", "pipe.wav", "Audio In : Can't open: pipe.", {{"Mode", "0"}}},
      {"MIDI Player", "pipe", "pipe.mid", "MIDI Player : Cannot Find/Load this file"},
      {"Soundfont Oscillator", "pipe.sf2", "pipe.sf2", "Can't load file: pipe.sf2"},
      {"Audio Out", "pipe", "pipe.wav", "Audio Out : File open error : @pipe.wav", kRecordToFile},
      {"MIDI Recorder", "pipe", "pipe.mid", "MIDI Recorder : File open error : @pipe.mid"},
  };
  std::filesystem::create_directories(types_folder());
  for (const file_module& m : modules) {
    SCOPED_TRACE(m.type);
    const std::string fifo = types_folder() + m.file;
    // pipe.wav and pipe.mid each serve two modules, and mkfifo fails on a name that already
    // exists.
    std::filesystem::remove(fifo);
    // The owner may read and write, so permissions are no reason for the refusal. Nobody holds the
    // other end, so an ordinary blocking open would wait here for good.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const host_runner::run_result r = play(m);
    // Checked first, because the status and messages of a host that had to be stopped say nothing
    // about the refusal.
    ASSERT_FALSE(r.timed_out) << "the host hung on the FIFO";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Ravelcord: " + message_of(m)), std::string::npos) << r.err;
  }
}

TEST_F(PatchNamedFiles, TheWritersNeverFollowALinkOutOfTheirFolder) {
  const std::filesystem::path outside = folder.path() / "outside";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directories(types_folder());
  std::ofstream(outside / "kept.wav") << "kept";
  std::ofstream(outside / "kept.mid") << "kept";
  // Three kinds of link lead outside: a linked folder, links to files that exist, and links whose
  // targets do not exist. The last kind matters because a creating open that followed one would
  // make the target.
  std::filesystem::create_directory_symlink(outside, types_folder() + "away");
  std::filesystem::create_symlink(outside / "kept.wav", types_folder() + "kept.wav");
  std::filesystem::create_symlink(outside / "kept.mid", types_folder() + "kept.mid");
  std::filesystem::create_symlink(outside / "new.wav", types_folder() + "new.wav");
  std::filesystem::create_symlink(outside / "new.mid", types_folder() + "new.mid");
  // The file field stays empty because play does not use it. A path through the linked folder and
  // a link to an existing file are refused by name, while a link without a target shows up as an
  // open error. The doubled backslash is a single one in the module's text, and the message
  // repeats it as given.
  const std::vector<file_module> modules = {
      {"Audio Out", "away/take", "", "Will not write \"away/take\"", kRecordToFile},
      {"Audio Out", "kept", "", "Will not write \"kept\"", kRecordToFile},
      {"Audio Out", "new", "", "Audio Out : File open error : @new.wav", kRecordToFile},
      {"MIDI Recorder", "away\\take", "", "Will not write \"away\\take\""},
      {"MIDI Recorder", "kept", "", "Will not write \"kept\""},
      {"MIDI Recorder", "new", "", "MIDI Recorder : File open error : @new.mid"},
  };
  for (const file_module& m : modules) {
    SCOPED_TRACE(std::string(m.type) + " " + m.name);
    const host_runner::run_result r = play(m);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Ravelcord: " + message_of(m)), std::string::npos) << r.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(outside))
      names.push_back(entry.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // A third name would be a file written through "away" or through one of the "new" links.
    // Checking after each module lets the trace name the one that did it.
    EXPECT_EQ(names, (std::vector<std::string>{"kept.mid", "kept.wav"}));
    // A link that was followed could also empty or overwrite its target, which the list of names
    // would not show.
    EXPECT_EQ(host_runner::read_file((outside / "kept.wav").string()), "kept");
    EXPECT_EQ(host_runner::read_file((outside / "kept.mid").string()), "kept");
  }
}

TEST_F(PatchNamedFiles, AMissingFileIsReportedOnceWithTheFolderItWasLookedFor) {
  // All three modules share one patch and one run, so each message must appear once among the
  // others' messages.
  fixture::PatchWriter patch;
  fixture::plug_or_throw(patch.add("Soundfont Oscillator"), "File Name")->SetValueText("Missing.sf2");
  CUG* wave = patch.add("Audio In");
  fixture::plug_or_throw(wave, "File Name")->SetValueText("Missing");
  fixture::plug_or_throw(wave, "Mode")->SetValueText("0");
  fixture::plug_or_throw(patch.add("MIDI Player"), "File Name")->SetValueText("Missing");
  const std::string plugin = host_runner::install_patch(folder, "Files.so", patch);
  const host_runner::run_result r =
      host_runner::run_host({"--plugin", plugin, "--wav", folder.file("out.wav"), "--length", "4410"}, folder, 30);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string looked = "looked in " + types_folder() + " and for a copy embedded in the patch";
  // These are whole messages up to the line end, unlike the beginnings used above, so a change in
  // wording or in the reported folder fails the test.
  const std::string messages[] = {
      "Ravelcord: Can't load file: Missing.sf2 (the file cannot be found; " + looked + ")\n",
      "Ravelcord: Audio In : Can't open: Missing. Check: filename is correct, check it's a WAVE file, check "
      "that it is in the plug-in's file folder (" +
          looked + ")\n",
      "Ravelcord: MIDI Player : Cannot Find/Load this file.  Check that it is in the plug-in's file folder (" +
          looked + "): Missing\n",
  };
  for (const std::string& message : messages) {
    size_t count = 0;
    // Counts occurrences instead of looking for one: 0 means that the module kept silent, 2 that
    // it repeated itself.
    for (size_t at = r.err.find(message); at != std::string::npos; at = r.err.find(message, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << message << "\nin:\n" << r.err;
  }
}

TEST_F(PatchNamedFiles, AChunksFileNameMakesTheWriterReplaceOnlyAFileOfItsOwnType) {
  // The patch's "Text Entry" names the file that "Audio Out" records; a host's chunk brings in
  // another name.
  fixture::PatchWriter patch;
  // The pointer is kept because the control's order index is needed later to address its text in
  // each chunk. The patch must therefore outlive the loop.
  auto* text = static_cast<CControl*>(patch.add("Text Entry"));
  text->FillAllPrograms("take");
  CUG* writer = patch.add("Audio Out");
  for (const auto& [plug, value] : kRecordToFile) fixture::plug_or_throw(writer, plug)->SetValueText(value);
  patch.wire(text, "Text Out", writer, "File Name");
  const std::string plugin = host_runner::install_patch(folder, "Files.so", patch);
  std::filesystem::create_directories(types_folder());

  // The length is given because the text holds zero bytes, at which a plain C string would end: 4
  // for "RIFF", 4 for the size and 4 for "WAVE" make 12.
  const std::string wave_start = std::string("RIFF\x24\0\0\0WAVE", 12);
  struct named_file {
    const char* name;    // the chunk's text
    const char* file;    // in the type's folder
    std::string before;  // its bytes before the run
    bool replaced;
    std::string message;  // in the host's messages; "@" stands for the folder
  };
  // The first three files must survive: two have a foreign extension, and one is a .wav by name
  // only. The others are replaced or created. "old" and "new" get .wav added, "Cut.WAV" keeps its
  // capital extension, and its 44 zero bytes are replaceable although they do not start with
  // "RIFF".
  const named_file cases[] = {
      {"victim.rvp", "victim.rvp", "a library", false,
       "Will not write \"victim.rvp\": a module writes only .wav files"},
      {"Files.so", "Files.so", "a plug-in", false, "Will not write \"Files.so\": a module writes only .wav files"},
      {"notes.wav", "notes.wav", "my notes", false,
       "Will not write \"notes.wav\": @notes.wav is no .wav file a module wrote, and is kept"},
      {"old", "old.wav", wave_start + "older take", true, ""},
      {"Cut.WAV", "Cut.WAV", std::string(44, '\0'), true, ""},
      {"new", "new.wav", "", true, ""},
  };
  for (const named_file& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = types_folder() + c.file;
    std::filesystem::remove(path);
    // Empty contents mean that no file exists before the run, which is the case for "new".
    if (!c.before.empty()) fixture::write_file(path, std::vector<uint8_t>(c.before.begin(), c.before.end()));
    const std::string chunk = folder.file("project.chunk");
    // Only the chunk differs from case to case; the installed patch still says "take", so the name
    // under test reaches the writer through the chunk alone.
    fixture::write_file(chunk, host_runner::bank_chunk(text->get_order_index(), {c.name}));
    const host_runner::run_result r =
        host_runner::run_host({"--plugin", plugin, "--length", "4410", "--load-chunk", chunk}, folder, 30);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string after = host_runner::read_file(path);
    if (c.replaced) {
      EXPECT_EQ(after.substr(0, 4), "RIFF") << r.err;
      // "old" starts with "RIFF" before the run as well, so only this comparison shows that it was
      // written anew.
      EXPECT_NE(after, c.before);
    } else {
      EXPECT_EQ(after, c.before);
      // message_of reads nothing but the message, so the other fields are left empty.
      EXPECT_NE(r.err.find("Ravelcord: " + message_of({"", "", "", c.message})), std::string::npos) << r.err;
    }
  }
}

TEST_F(PatchNamedFiles, ATerminalNamedAsAFileNeverBecomesTheHostsControllingTerminal) {
  // A host that leads a session of its own without a terminal would make the first terminal it
  // opens its controlling one, and take that terminal's hang-ups and job control signals.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) GTEST_SKIP() << "no pseudo-terminal available";
  // The terminal's other side can be opened only after grantpt and unlockpt, so both come before
  // the link to it is made.
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  std::filesystem::create_directories(types_folder());
  std::filesystem::create_symlink(::ptsname(terminal), types_folder() + "tty.wav");
  fixture::PatchWriter patch;
  CUG* module = patch.add("Audio In");
  fixture::plug_or_throw(module, "File Name")->SetValueText("tty");
  fixture::plug_or_throw(module, "Mode")->SetValueText("0");
  const std::string plugin = host_runner::install_plugin(folder, "Files.so");
  patch.write_data_file_for(plugin);

  // The host is spawned by hand because it must lead its own session and be watched while it runs.
  // The length is far above the 4410 of the other tests, which gives the polling time to see the
  // terminal's session.
  std::vector<std::string> words = {RV_VSTHOST_PATH, "--plugin", plugin, "--length", "1323000"};
  std::vector<char*> argv;
  // The pointers lead into the strings in words, which must stay unchanged until the spawn. The
  // null pointer ends the list, as posix_spawn requires.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string err = folder.file("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Only a session leader without a controlling terminal can gain one by opening it. The new
  // session's id equals the host's process id, which the polling below relies on.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t host = 0;
  // posix_spawn returns the error number itself, so 0 is success and errno is not consulted.
  const int spawned = ::posix_spawn(&host, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ASSERT_EQ(spawned, 0);
  // The terminal's session, polled while the host runs: it is the host's from the open on.
  bool taken = false;
  int status = 0;
  // waitpid gives 0 while the host runs and its process id once it has ended, with the status
  // filled in. Each round sleeps about a millisecond, so the counter is a rough measure of time.
  for (int waited_ms = 0; ::waitpid(host, &status, WNOHANG) == 0; ++waited_ms) {
    // tcgetsid gives -1 while the terminal belongs to no session, which cannot equal a process id.
    // The result is kept because the link to the session is gone once the host ends.
    if (::tcgetsid(terminal) == host) taken = true;
    // After about 30 seconds the host is killed and reaped. Its status then tells of a signal, so
    // the check for a normal exit fails.
    if (waited_ms > 30000) {
      ::kill(host, SIGKILL);
      ::waitpid(host, &status, 0);
      break;
    }
    ::usleep(1000);
  }
  ::close(terminal);
  EXPECT_FALSE(taken) << "the host took the terminal as its controlling terminal";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The message shows that the module did try the name; without it, an untouched terminal could
  // just mean that the file was never looked for.
  EXPECT_NE(host_runner::read_file(err).find("Ravelcord: Audio In : Can't open: tty."), std::string::npos)
      << host_runner::read_file(err);
}

}  // namespace patch_named_files_test
