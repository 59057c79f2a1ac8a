// What the host keeps of an instance: a patch edited on the panel goes into the host's chunk with
// the program memory, and a new instance given that chunk plays and shows the edited patch; an
// unedited instance's chunk is the program memory alone, as it always was. And plug-ins made from
// one patch with their own identifiers and names are told apart by a host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/container.h"
#include "core/document.h"
#include "core/imbedded_file.h"
#include "core/plug.h"
#include "platform/classlib/file.h"
#include "platform/os/embedded_patch.h"
#include "platform/ui/menu.h"
#include "platform/ui/png_file.h"
#include "tests/e2e/host_runner.h"
#include "tests/e2e/insert_steps.h"
#include "tests/e2e/x_server.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"
#include "tests/support/sanitizers.h"

namespace edited_patch_test {

namespace {

using host_runner::run_result;

using insert_steps::kDown;
using insert_steps::kEnter;
using insert_steps::kRight;

using insert_steps::Downs;
using insert_steps::PopupOf;

class EditedPatch : public ::testing::Test {
 protected:
  std::string Install(const std::string& name) { return insert_steps::InstallShaper(patch, folder, name); }

  // The editor input, in the test host's form, that unlocks the layout from the shaper's menu
  // and inserts a slider where the menu was opened.
  static std::vector<std::string> InsertSlider(const std::string& point) {
    ui::menu insert;
    CRavelcordAppBase::BuildInsertMenu(insert, CContainer::kFirstInsertIndexCommand, kViewPanel);
    const ui::menu* controls = PopupOf(insert, "Controls");
    std::vector<std::string> keys;
    auto key = [&](const char* k) { keys.insert(keys.end(), {"--mouse", std::string("key:") + k}); };
    keys.insert(keys.end(), {"--mouse", "right:" + point});
    for (int i = 0; i < 4; ++i) key(kDown);  // "Lock Layout"
    key(kEnter);
    keys.insert(keys.end(), {"--mouse", "right:" + point});
    for (int i = 0; i < 5; ++i) key(kDown);  // "Insert"
    key(kRight);
    for (int i = Downs(insert, "Controls"); i > 0; --i) key(kDown);
    key(kRight);
    for (int i = controls ? Downs(*controls, "Slider") : 0; i > 0; --i) key(kDown);
    key(kEnter);
    return keys;
  }

  fixture::PatchWriter patch;
  host_runner::temp_folder folder;
};

}  // namespace

struct ChunkForm {
  const char* name;
  bool program;
};
constexpr ChunkForm kForms[] = {{"bank", false}, {"program", true}};

// Messages the plug-in gave: each goes to standard error too.
bool GaveMessage(const run_result& r) { return r.err.find("Ravelcord:") != std::string::npos; }

TEST_F(EditedPatch, AnInsertedSliderComesBackFromEitherChunkFormAtItsPlaceWithItsValueAndNoMessage) {
  REQUIRE_X_SERVER();
  const std::string plugin = Install("Edited.so");
  std::vector<std::string> edit = InsertSlider("70,130");
  // Moved by its frame's edge, the layout locked again from its menu, and its thumb dragged up.
  for (const char* input : {"press:107,160", "move:150,170", "move:207,180", "release:207,180", "right:188,157"})
    edit.insert(edit.end(), {"--mouse", input});
  for (int i = 0; i < 4; ++i) edit.insert(edit.end(), {"--mouse", std::string("key:") + kDown});
  edit.insert(edit.end(), {"--mouse", std::string("key:") + kEnter});
  for (const char* input : {"press:189,196", "move:189,185", "move:189,175", "release:189,175"})
    edit.insert(edit.end(), {"--mouse", input});

  const auto Session = [&](const std::string& png, const std::string& chunk_out, const std::string& chunk_in,
                           bool program, const std::vector<std::string>& input) {
    std::vector<std::string> args = {"--plugin",
                                     plugin,
                                     "--editor",
                                     "--idle",
                                     "100",
                                     "--render-in-editor",
                                     "--length",
                                     "4410",
                                     "--save-chunk",
                                     folder.file(chunk_out),
                                     "--screenshot",
                                     folder.file(png),
                                     "--idle-before-shot",
                                     "2"};
    if (program) args.push_back("--program-chunk");
    if (!chunk_in.empty()) args.insert(args.end(), {"--load-chunk", folder.file(chunk_in)});
    args.insert(args.end(), input.begin(), input.end());
    return host_runner::run_host(args, folder);
  };
  const auto Picture = [&](const std::string& png) {
    ui::canvas picture;
    std::string error;
    EXPECT_TRUE(ui::read_png(folder.file(png), picture, error)) << error;
    return picture;
  };
  const auto Differing = [](const ui::canvas& a, const ui::canvas& b) {
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    int count = 0;
    for (int32_t y = 0; y < a.height(); ++y)
      for (int32_t x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
  };

  const run_result plain = Session("plain.png", "plain.chunk", "", false, {});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const ChunkForm& form : kForms) {
    SCOPED_TRACE(form.name);
    const std::string saved = std::string(form.name) + ".chunk";
    const run_result edited = Session("edited.png", saved, "", form.program, edit);
    ASSERT_EQ(edited.status, 0) << edited.out << edited.err;
    EXPECT_FALSE(GaveMessage(edited)) << edited.err;
    const run_result reopened = Session("reopened.png", "again.chunk", saved, form.program, {});
    ASSERT_EQ(reopened.status, 0) << reopened.out << reopened.err;
    EXPECT_FALSE(GaveMessage(reopened)) << reopened.err;
    // The new instance shows what the edited one showed: the slider where it was moved, with the
    // value its thumb was dragged to; an instance without the chunk shows none.
    const ui::canvas shown = Picture("edited.png");
    EXPECT_EQ(Differing(shown, Picture("reopened.png")), 0);
    EXPECT_GT(Differing(shown, Picture("plain.png")), 200);
    // And it keeps the edited patch for the host's next save, with the same program memory in
    // front of it (the patch's copy of the value is the one the chunk's text gave).
    const std::string first = host_runner::read_file(folder.file(saved));
    const std::string again = host_runner::read_file(folder.file("again.chunk"));
    const size_t mark = first.find("RVpt");
    ASSERT_NE(mark, std::string::npos);
    EXPECT_EQ(again.size(), first.size());
    EXPECT_TRUE(again.compare(0, mark, first, 0, mark) == 0);
  }
}

TEST_F(EditedPatch, AnUneditedDemoInstancesChunksAreTheBytesTheyAlwaysWere) {
  fixture::build_demo_synth(patch, true);
  fixture::add_demo_panel(patch);
  ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, patch.bytes(), "Demo.so"));
  for (const ChunkForm& form : kForms) {
    SCOPED_TRACE(form.name);
    // Played, with host values (before the engine starts and while it plays) and a program
    // change: none of it is an edit of the patch.
    std::vector<std::string> args = {"--plugin",     folder.file("Demo.so"),
                                     "--length",     "44100",
                                     "--param",      "stopped:0:0.5",
                                     "--midi",       "0:903C64",
                                     "--midi",       "22050:803C00",
                                     "--param",      "100:1:0.25",
                                     "--program",    "30000:0",
                                     "--save-chunk", folder.file("now.chunk")};
    if (form.program) args.push_back("--program-chunk");
    const run_result r = host_runner::run_host(args, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string before = host_runner::read_file(std::string(RV_SOURCE_DIR) +
                                                      "/tests/e2e/data/demo_unedited_" + form.name + ".chunk");
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(host_runner::read_file(folder.file("now.chunk")) == before);
  }
}

TEST_F(EditedPatch, AChunksPatchIsTakenWhenItReadsAndRefusedWithAMessageWhenDamaged) {
  const std::string plugin = Install("Own.so");
  const auto Host = [&](const std::string& chunk_in, const std::string& chunk_out) {
    std::vector<std::string> args = {"--plugin", plugin,         "--length",
                                     "960",      "--save-chunk", folder.file(chunk_out)};
    if (!chunk_in.empty()) args.insert(args.end(), {"--load-chunk", folder.file(chunk_in)});
    return host_runner::run_host(args, folder);
  };
  ASSERT_EQ(Host("", "own.chunk").status, 0);
  const std::string own = host_runner::read_file(folder.file("own.chunk"));
  // Another patch behind the instance's own program memory, as an edited instance writes it.
  fixture::PatchWriter other;
  other.header.panel_width = 480;
  other.header.panel_height = 320;
  other.add("WaveShaper")->SetRect(kViewPanel, {150, 100, 250, 200});
  other.add("VCA");
  const auto WithPatch = [&](const std::vector<uint8_t>& bytes, const std::string& name) {
    std::string chunk = own + "RVpt";
    for (int shift = 0; shift < 32; shift += 8) chunk.push_back(static_cast<char>(bytes.size() >> shift));
    chunk.append(bytes.begin(), bytes.end());
    fixture::write_file(folder.file(name), std::vector<uint8_t>(chunk.begin(), chunk.end()));
  };
  WithPatch(other.bytes(), "good.chunk");
  const std::vector<uint8_t> class_name = {'C', 'C', 'o', 'n', 't', 'a', 'i', 'n', 'e', 'r'};
  WithPatch(fixture::replace_first(other.bytes(), class_name, {'C', 'C', 'o', 'n', 't', 'a', 'i', 'n', 'e', 'x'}),
            "damaged.chunk");

  const run_result good = Host("good.chunk", "after_good.chunk");
  ASSERT_EQ(good.status, 0) << good.err;
  EXPECT_FALSE(GaveMessage(good)) << good.err;
  // The instance plays the chunk's patch now, which its own chunk carries on.
  EXPECT_GT(host_runner::read_file(folder.file("after_good.chunk")).size(), own.size() + 4);

  // Sent while the engine plays and the editor is open: the engine stops and starts on the new
  // tree, and the panel is built on it again.
  if (!x_server::server().display().empty()) {
    const auto Editor = [&](const std::vector<std::string>& extra, const std::string& png) {
      std::vector<std::string> args = {
          "--plugin", plugin, "--editor",     "--idle",         "100",          "--render-in-editor",
          "--length", "4410", "--screenshot", folder.file(png), "--save-chunk", folder.file(png + ".chunk")};
      args.insert(args.end(), extra.begin(), extra.end());
      const run_result r = host_runner::run_host(args, folder);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_FALSE(GaveMessage(r)) << r.err;
      return host_runner::read_file(folder.file(png));
    };
    const std::string before = Editor({}, "before.png");
    const std::string loaded = Editor({"--load-chunk", folder.file("good.chunk")}, "loaded.png");
    // The other patch's panel (its shaper elsewhere), built on its tree.
    EXPECT_TRUE(Editor({"--chunk-at", "960:" + folder.file("good.chunk")}, "playing.png") == loaded);
    EXPECT_FALSE(loaded == before);
    EXPECT_GT(host_runner::read_file(folder.file("playing.png.chunk")).size(), own.size() + 4);
  }

  const run_result damaged = Host("damaged.chunk", "after_damaged.chunk");
  ASSERT_EQ(damaged.status, 0) << damaged.err;
  EXPECT_NE(damaged.err.find("The patch could not be read"), std::string::npos) << damaged.err;
  EXPECT_TRUE(host_runner::read_file(folder.file("after_damaged.chunk")) == own);
}

TEST_F(EditedPatch, PluginsMadeFromTheDemoWithTheirOwnIdsAndNamesScanApart) {
  fixture::build_demo_synth(patch, true);
  fixture::add_demo_panel(patch);
  const std::vector<uint8_t> demo = patch.bytes();
  fixture::write_file(folder.file("Demo.rv1"), demo);
  const auto Embed = [&](const std::vector<std::string>& naming, const std::string& out) {
    std::vector<std::string> args = naming;
    args.insert(args.end(), {RV_PLUGIN_PATH, folder.file("Demo.rv1"), folder.file(out)});
    return host_runner::run(RV_EMBEDDER_PATH, args, folder);
  };
  const auto Scan = [&](const std::string& plugin) {
    return host_runner::run_host({"--plugin", folder.file(plugin), "--print", "--length", "64"}, folder).out;
  };
  const run_result first = Embed({"--id", "MyP1", "--name", "My Patch"}, "MyPatch.so");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  ASSERT_EQ(Embed({"--name", "Other Patch", "--id", "MyP2"}, "Other.so").status, 0);
  // The patch file stays as it was.
  EXPECT_TRUE(host_runner::read_file(folder.file("Demo.rv1")) == std::string(demo.begin(), demo.end()));
  const std::string mine = Scan("MyPatch.so"), other = Scan("Other.so");
  EXPECT_NE(mine.find("uniqueID       'MyP1'"), std::string::npos) << mine;
  EXPECT_NE(mine.find("effect name    \"My Patch\""), std::string::npos) << mine;
  EXPECT_NE(other.find("uniqueID       'MyP2'"), std::string::npos) << other;
  EXPECT_NE(other.find("effect name    \"Other Patch\""), std::string::npos) << other;

  // The renamed copy keeps the rest of the patch, the skin it carries among it: its panel is the demo's.
  ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, demo, "Demo.so"));
  const auto Panel = [&](const std::string& plugin) {
    const std::string png = folder.file(plugin + ".png");
    const run_result r = host_runner::run(RV_PANEL_PATH, {"--plugin", folder.file(plugin), "--png", png}, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(GaveMessage(r)) << r.err;
    return host_runner::read_file(png);
  };
  EXPECT_TRUE(Panel("MyPatch.so") == Panel("Demo.so"));

  // A name alone keeps the demo's id: made, with a warning.
  const run_result named = Embed({"--name", "Only Named"}, "Named.so");
  EXPECT_EQ(named.status, 0);
  EXPECT_NE(named.err.find("demo's plug-in identifier"), std::string::npos) << named.err;
  for (const char* bad : {"ABC", "ABCDE", "AB\tC"}) EXPECT_EQ(Embed({"--id", bad}, "Bad.so").status, 1) << bad;

  // rvpanel's saved patch takes the same two.
  const run_result saved =
      host_runner::run(RV_PANEL_PATH,
                       {"--plugin", folder.file("Demo.so"), "--png", folder.file("p.png"), "--save-patch",
                        folder.file("Saved.dat"), "--id", "MyP3", "--name", "Saved Patch"},
                       folder);
  ASSERT_EQ(saved.status, 0) << saved.err;
  // The library beside its data file, "Saved.dat".
  const std::string plugin = host_runner::install_plugin(folder, "Saved.so");
  const std::string scanned = host_runner::run_host({"--plugin", plugin, "--print", "--length", "64"}, folder).out;
  EXPECT_NE(scanned.find("uniqueID       'MyP3'"), std::string::npos) << scanned;
  EXPECT_NE(scanned.find("effect name    \"Saved Patch\""), std::string::npos) << scanned;
}

// A gain module of the test library between the first host input and output, and a file beside
// it: the patch carries both the library and the file.
void BuildCarryingPatch(fixture::PatchWriter& patch, const host_runner::temp_folder& folder) {
  CUG* gain = fixture::add_module_plugin(patch, RV_TEST_RVP_PATH);
  for (const char* name : {"Signal In", "Signal Out"}) {
    CPlug2* spare = patch.main().GetIOModule()->LastBoundaryPlug();
    ASSERT_NE(spare, nullptr);
    ASSERT_NE(fixture::plug_or_throw(gain, name)->Connect(spare), nullptr) << name;
  }
  std::vector<uint8_t> tone(3000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<uint8_t>(i * 7 + i / 256);
  fixture::write_file(folder.file("tone.wav"), tone);
  patch.embed(folder.file("tone.wav"));
}

TEST_F(EditedPatch, RenamingAPatchThatCarriesAModulePluginRunsNoneOfItAndChangesOnlyItsIdAndName) {
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(BuildCarryingPatch(patch, folder));
  fixture::write_file(folder.file("Gain.rv1"), patch.bytes());
  // A copy of the tool here, so that the folder its registry would write libraries to, named
  // after it, is in this one.
  fs::copy_file(RV_EMBEDDER_PATH, folder.file("rvembed.bin"));
  // The loader says on standard error which files it loads.
  const run_result r =
      host_runner::run("/usr/bin/env",
                       {"LD_DEBUG=files", folder.file("rvembed.bin"), "--id", "MyGa", "--name", "My Gain",
                        RV_PLUGIN_PATH, folder.file("Gain.rv1"), folder.file("MyGain.so")},
                       folder);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string library = fs::path(RV_TEST_RVP_PATH).filename().string();
  EXPECT_EQ(r.err.find(library), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(folder.path() / "rvembed" / library));
  EXPECT_FALSE(fs::exists(folder.path() / "MyGain"));

  // Every record as it was, the module, the library and the file among them: the patch as if it
  // had been written with that id and title.
  patch.header.plugin_id = "MyGa";
  patch.main().SetTitle("My Gain");
  const std::vector<uint8_t> expected = patch.bytes();
  const auto embedded = os::find_embedded_patch(folder.file("MyGain.so"));
  ASSERT_TRUE(embedded.has_value());
  EXPECT_TRUE(*embedded == expected) << embedded->size() << " bytes, not " << expected.size();

  // The plug-in made from it writes the library out, loads it and plays its module.
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(
      folder.file("MyGain.so"), {"--length", "960", "--block", "96", "--input", "const:0.5"}, folder, played));
  EXPECT_EQ(played.run.err.find("Can't load RV Plugin"), std::string::npos) << played.run.err;
  ASSERT_GE(played.wav.channels.size(), 1u) << played.run.err;
  for (float sample : played.wav.channels[0]) ASSERT_NEAR(sample, 0.5f, 1e-5f) << played.run.err;
  EXPECT_TRUE(fs::exists(folder.path() / "MyGain" / library));
}

TEST_F(EditedPatch, APatchSavedByThePanelKeepsTheFilesItCarried) {
  ASSERT_NO_FATAL_FAILURE(BuildCarryingPatch(patch, folder));
  std::vector<std::pair<std::string, std::string>> carried;
  // In the order they were embedded.
  for (const std::string& path : {std::string(RV_TEST_RVP_PATH), folder.file("tone.wav")})
    carried.emplace_back(std::filesystem::path(path).filename().string(), host_runner::read_file(path));
  // The patch the plug-in reads from beside it, and the one embedded in it.
  const std::string beside = host_runner::install_patch(folder, "Beside.so", patch);
  ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, patch.bytes(), "Embedded.so"));
  for (const std::string& plugin : {beside, folder.file("Embedded.so")}) {
    SCOPED_TRACE(plugin);
    const std::string saved = plugin + ".saved.dat";
    const run_result r = host_runner::run(
        RV_PANEL_PATH, {"--plugin", plugin, "--png", folder.file("p.png"), "--save-patch", saved}, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    CDiskFile file;
    ASSERT_TRUE(file.Open(saved, CDiskFile::OpenMode::read));
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& f : CRavelcordDocBase::ReadCarriedFiles(file))
      kept.emplace_back(std::filesystem::path(f->GetFileName()).filename().string(),
                        std::string(f->GetBytes(), f->GetBytes() + f->GetLength()));
    ASSERT_EQ(kept.size(), carried.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].first, carried[i].first);
      EXPECT_TRUE(kept[i].second == carried[i].second) << kept[i].first;
    }
  }
}

// Ardour's own scanner, where Ardour is installed: it indexes each plug-in by the id and name the
// plug-in gives.
TEST_F(EditedPatch, ArdoursScannerIndexesPluginsMadeFromTheDemoByTheirOwnIdsAndNames) {
#if defined(RV_ADDRESS_SANITIZER) || defined(RV_THREAD_SANITIZER)
  // A sanitized library needs the sanitizer's runtime, which the scanner does not load.
  GTEST_SKIP() << "Skipped: the plug-in is built with a sanitizer";
#endif
  const std::string scanner = "/usr/lib/ardour7/ardour-vst-scanner";
  if (!std::filesystem::exists(scanner)) {
    if (host_runner::in_ci()) FAIL() << "Ardour 7 is not installed: the test command installs it";
    GTEST_SKIP() << "Skipped: Ardour 7 is not installed";
  }
  fixture::build_demo_synth(patch, true);
  fixture::write_file(folder.file("Demo.rv1"), patch.bytes());
  const auto Index = [&](const std::vector<std::string>& naming, const std::string& out) {
    std::vector<std::string> args = naming;
    args.insert(args.end(), {RV_PLUGIN_PATH, folder.file("Demo.rv1"), folder.file(out)});
    EXPECT_EQ(host_runner::run(RV_EMBEDDER_PATH, args, folder).status, 0);
    // Its cache goes under HOME; its libraries lie beside it.
    return host_runner::run("/usr/bin/env",
                            {"HOME=" + folder.path().string(), "LD_LIBRARY_PATH=/usr/lib/ardour7", scanner, "-f",
                             "-v", folder.file(out)},
                            folder)
        .out;
  };
  const std::string demo = Index({}, "Demo.so");
  const std::string mine = Index({"--id", "MyPa", "--name", "My Patch"}, "MyPatch.so");
  EXPECT_NE(demo.find("id=\"" + std::to_string(0x5276446d) + "\" name=\"Ravelcord Demo\""), std::string::npos)
      << demo;
  EXPECT_NE(mine.find("id=\"" + std::to_string(0x4d795061) + "\" name=\"My Patch\""), std::string::npos) << mine;
}

}  // namespace edited_patch_test
