// Editing a container through the document API (insert, copy, cut, paste, delete, select all,
// containerize), undo and redo by snapshots, and modules made by registry name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/command_mgr.h"
#include "core/container.h"
#include "core/document.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "core/wire.h"
#include "engine/ug_base.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "platform/os/message_service.h"
#include "registry/startup.h"

namespace container_edit_test {

namespace {

class edit_app : public CRavelcordAppBase {
 public:
  edit_app() : document(this) { document.OnNewDocument(); }
  CRavelcordDocBase* GetDocument() override { return &document; }
  CRavelcordDocBase document;
};

std::vector<uint8_t> saved(CRavelcordDocBase& document) {
  CMemFile file;
  EXPECT_TRUE(document.StoreSnapshot(file));
  return file.TakeData();
}

template <class T>
std::vector<T*> children_of(const CContainer& c) {
  std::vector<T*> found;
  for (const auto& child : c.GetChildren())
    if (auto* t = dynamic_cast<T*>(child.get())) found.push_back(t);
  return found;
}

// The modules but the container's IO module.
std::vector<CUG*> modules_of(const CContainer& c) {
  std::vector<CUG*> found = children_of<CUG>(c);
  std::erase_if(found, [](CUG* m) { return (m->GetTypeFlags() & kTypeIoModule) != 0; });
  return found;
}

CPlug2* plug(CUG* module, const std::string& name) {
  CPlug2* p = module->FindPlug(name);
  EXPECT_NE(p, nullptr) << name;
  return p;
}

// Public: the table of edits below works on the fixture.
class ContainerEdit : public ::testing::Test {
 public:
  void SetUp() override {
    register_serialisable_classes();
    registry = module_database::acquire("/tmp/ravelcord.so");
    os::clear_recorded_messages();
    app.document.OnNewDocument();
    main = app.document.GetRootContainer();
    ASSERT_NE(main, nullptr);
  }
  void TearDown() override {
    // The tree's modules read their types from the registry as they go.
    app.document.DeleteContents();
    module_database::release();
  }

  CUG* add(CContainer* into, const std::string& type, int x, int y, const std::string& title = "") {
    auto* module = dynamic_cast<CUG*>(into->AddChild(registry->create_doc_object_by_name(type)));
    EXPECT_NE(module, nullptr) << type;
    module->MoveTo(x, y, kViewStructure);
    if (!title.empty()) module->SetTitle(title);
    return module;
  }
  int type_index(const std::string& name) const { return registry->find_id_by_name(name); }
  CContainer* root() const { return app.document.GetRootContainer(); }

  // root: an oscillator feeding a VCA feeding a second VCA, and a third VCA on its own.
  void build_chain() {
    osc = add(main, "Oscillator", 40, 40, "osc");
    first = add(main, "VCA", 120, 40, "first");
    second = add(main, "VCA", 200, 40, "second");
    lone = add(main, "VCA", 300, 200, "lone");
    ASSERT_TRUE(plug(osc, "Audio Out")->Connect(plug(first, "Signal")));
    ASSERT_TRUE(plug(first, "Output")->Connect(plug(second, "Signal")));
  }

  edit_app app;
  module_database* registry = nullptr;
  CContainer* main = nullptr;
  CUG* osc = nullptr;
  CUG* first = nullptr;
  CUG* second = nullptr;
  CUG* lone = nullptr;
};

TEST_F(ContainerEdit, UndoGivesBackTheBytesBeforeEachEditAndRedoTheBytesAfter) {
  struct edit_case {
    const char* name;
    std::function<void(ContainerEdit&)> run;
  };
  const std::vector<edit_case> cases = {
      {"insert", [](ContainerEdit& t) { t.root()->InsertModule(kViewStructure, t.type_index("VCA"), 10, 10); }},
      {"delete",
       [](ContainerEdit& t) {
         t.first->SetSelected(true, true);
         t.root()->DeleteSelection();
       }},
      {"paste",
       [](ContainerEdit& t) {
         t.first->SetSelected(true, true);
         t.second->SetSelected(true, false);
         ASSERT_TRUE(t.root()->CopySelection());
         t.root()->Paste(100, 100, kViewStructure);
       }},
      {"containerize",
       [](ContainerEdit& t) {
         t.first->SetSelected(true, true);
         ASSERT_NE(t.root()->ContainerizeSelection(), nullptr);
       }},
  };
  for (const edit_case& c : cases) {
    SCOPED_TRACE(c.name);
    app.document.OnNewDocument();
    main = app.document.GetRootContainer();
    build_chain();
    CommandMgr& undo = app.GetCommandMgr();
    undo.Reset();
    const std::vector<uint8_t> before = saved(app.document);
    c.run(*this);
    undo.AddCheckpoint(c.name);
    const std::vector<uint8_t> after = saved(app.document);
    ASSERT_NE(before, after);

    undo.Undo();
    EXPECT_EQ(saved(app.document), before);
    EXPECT_FALSE(undo.CanUndo());
    undo.Redo();
    EXPECT_EQ(saved(app.document), after);
    EXPECT_FALSE(undo.CanRedo());
  }
}

TEST_F(ContainerEdit, UndoTextsFollowTheStatesAndANewEditDropsTheRedoPart) {
  CommandMgr& undo = app.GetCommandMgr();
  undo.Reset();
  for (const char* what : {"Move", "Connect", "Delete"}) {
    add(main, "VCA", 0, 0);
    undo.AddCheckpoint(what);
  }
  EXPECT_EQ(undo.GetUndoText(), "Undo Delete");
  EXPECT_EQ(undo.GetRedoText(), "Redo");
  undo.Undo();
  EXPECT_EQ(undo.GetUndoText(), "Undo Connect");
  EXPECT_EQ(undo.GetRedoText(), "Redo Delete");

  // The tree was replaced: the new edit goes into the restored root.
  add(root(), "VCA", 0, 0);
  undo.AddCheckpoint("Insert");
  EXPECT_FALSE(undo.CanRedo());
  EXPECT_EQ(undo.GetUndoText(), "Undo Insert");

  // A command without a description runs and records nothing.
  const size_t held = undo.GetCheckpointCount();
  root()->SelectAllChildren(false, nullptr);
  undo.RunCommandWithCheckpoint(root(), kViewStructure, CContainer::kCommandSelectAll, "");
  EXPECT_EQ(undo.GetCheckpointCount(), held);
  EXPECT_TRUE(modules_of(*root()).front()->GetSelectedFlag());
}

TEST_F(ContainerEdit, OnlyTheNewestTwentyStatesAreKept) {
  CommandMgr& undo = app.GetCommandMgr();
  undo.Reset();
  for (int i = 0; i < 25; ++i) {
    add(root(), "VCA", 0, 0, "m" + std::to_string(i));
    undo.AddCheckpoint("Insert " + std::to_string(i));
  }
  EXPECT_EQ(undo.GetCheckpointCount(), CommandMgr::kMaxCheckpoints);
  int undone = 0;
  while (undo.CanUndo()) {
    undo.Undo();
    ++undone;
  }
  EXPECT_EQ(undone, 19);
  // The oldest state kept is the one after the sixth insert.
  EXPECT_EQ(undo.GetUndoText(), "Undo Insert 5");
  EXPECT_EQ(modules_of(*root()).size(), 6u);
}

TEST_F(ContainerEdit, SelectAllDeleteAndUndoBringsTheWholeTreeBack) {
  build_chain();
  CommandMgr& undo = app.GetCommandMgr();
  undo.Reset();
  const std::vector<uint8_t> before = saved(app.document);
  undo.RunCommandWithCheckpoint(root(), kViewStructure, CContainer::kCommandSelectAll, "");
  undo.RunCommandWithCheckpoint(root(), kViewStructure, kCommandDelete, "Delete");
  EXPECT_TRUE(root()->GetChildren().empty());
  undo.Undo();
  EXPECT_EQ(saved(app.document), before);
  EXPECT_EQ(modules_of(*root()).size(), 4u);
  EXPECT_EQ(children_of<CLine2>(*root()).size(), 2u);
}

TEST_F(ContainerEdit, PasteIntoAnotherDocumentKeepsThePlacementAndOnlyTheWiresWithin) {
  build_chain();
  first->SetSelected(true, true);
  second->SetSelected(true, false);
  ASSERT_TRUE(main->CopySelection());

  edit_app other;
  CContainer* target = other.document.GetRootContainer();
  target->Paste(100, 100, kViewStructure);
  target->Paste(100, 100, kViewStructure);

  const std::vector<CUG*> modules = modules_of(*target);
  ASSERT_EQ(modules.size(), 4u);
  // The osc -> first wire leads out of the selection and stays behind; first -> second comes
  // along, once per paste, each joining its own copies.
  const std::vector<CLine2*> wires = children_of<CLine2>(*target);
  ASSERT_EQ(wires.size(), 2u);
  EXPECT_NE(wires[0]->GetFromPlug()->GetOwner(), wires[1]->GetFromPlug()->GetOwner());
  for (CLine2* wire : wires) {
    EXPECT_EQ(wire->GetFromPlug()->GetOwner()->GetTitle(), "first");
    EXPECT_EQ(wire->GetToPlug()->GetOwner()->GetTitle(), "second");
    const doc_rect a = wire->GetFromPlug()->GetOwner()->GetRect(kViewStructure);
    const doc_rect b = wire->GetToPlug()->GetOwner()->GetRect(kViewStructure);
    EXPECT_EQ((a.left + b.left) / 2, 100);
    EXPECT_EQ((a.top + b.top) / 2, 100);
    EXPECT_EQ(b.left - a.left, 80);
  }
  // Each paste leaves its own copies selected.
  EXPECT_EQ(std::count_if(modules.begin(), modules.end(), [](CUG* m) { return m->GetSelectedFlag(); }), 2);
  // The source is untouched.
  EXPECT_EQ(modules_of(*main).size(), 4u);
  EXPECT_EQ(children_of<CLine2>(*main).size(), 2u);
}

// A damaged prefab or view may hold positions at the ends of their range: placing what it holds
// must keep each position at the end it passes, where a wrapped sum would turn it round.
TEST_F(ContainerEdit, PlacesWorkedOutPastTheEndsOfTheRangeStayAtTheEnd) {
  CUG* wide = add(main, "VCA", 0, 0);
  wide->SetRect(kViewStructure, {INT32_MIN + 6, 0, INT32_MAX, 40});
  wide->SetSelected(true, true);
  ASSERT_TRUE(main->CopySelection());
  edit_app other;
  CContainer* target = other.document.GetRootContainer();
  target->Paste(100, 100, kViewStructure);
  const std::vector<CUG*> pasted = modules_of(*target);
  ASSERT_EQ(pasted.size(), 1u);
  const doc_rect placed = pasted[0]->GetRect(kViewStructure);
  EXPECT_LE(placed.left, placed.right);
  EXPECT_EQ(placed.right, INT32_MAX);

  // The middle of a view as wide as the range, moved by up to 8 more.
  target->SetViewExtent(kViewStructure, {INT32_MIN + 1, 0, INT32_MAX, 100});
  target->SetScrollOrigin(kViewStructure, 0, 0);
  for (int i = 0; i < 32; ++i) EXPECT_GE(target->GetDefaultInsertPoint(kViewStructure).x, INT32_MAX - 7);
}

TEST_F(ContainerEdit, IoModulesAreRefusedAtTheRootAndByCopyAndCut) {
  const int io = type_index("IO Mod");
  ASSERT_GE(io, 0);
  EXPECT_EQ(main->InsertModule(kViewStructure, io, 10, 10), nullptr);
  EXPECT_THAT(os::recorded_messages(), ::testing::Contains("IO Modules can only be put inside a Container"));

  auto* inner = dynamic_cast<CContainer*>(add(main, "Container", 50, 50));
  ASSERT_NE(inner, nullptr);
  EXPECT_NE(inner->InsertModule(kViewStructure, io, 10, 10), nullptr);

  inner->SelectAllChildren(true, nullptr);
  const size_t held = inner->GetChildren().size();
  os::clear_recorded_messages();
  inner->OnChildEditCommand(nullptr, kViewStructure, kCommandCut);
  EXPECT_THAT(os::recorded_messages(),
              ::testing::Contains("Can't Copy (or Cut) an 'IO Module'. Please un-select it and try again"));
  EXPECT_EQ(inner->GetChildren().size(), held);
}

TEST_F(ContainerEdit, ContainerizingAModuleWiredOnBothSidesMakesTwoBoundaryPairs) {
  build_chain();
  first->SetSelected(true, true);
  // The container's own IO module stays where its boundary is, selected or not.
  CUG* own_io = main->GetIOModule();
  own_io->SetSelected(true, false);
  CContainer* inner = main->ContainerizeSelection();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(first->GetContainer(), inner);
  EXPECT_EQ(own_io->GetContainer(), main);

  // Outside: osc -> container, container -> second. Inside: IO -> first, first -> IO.
  const std::vector<CLine2*> outside = children_of<CLine2>(*main);
  const std::vector<CLine2*> inside = children_of<CLine2>(*inner);
  ASSERT_EQ(outside.size(), 2u);
  ASSERT_EQ(inside.size(), 2u);
  for (CLine2* wire : outside) {
    const bool from_osc = wire->GetFromPlug()->GetOwner() == osc;
    EXPECT_EQ(from_osc ? wire->GetToPlug()->GetOwner() : wire->GetFromPlug()->GetOwner(), inner);
    if (!from_osc) {
      EXPECT_EQ(wire->GetToPlug()->GetOwner(), second);
    }
  }
  CUG* io = inner->GetIOModule();
  for (CLine2* wire : inside) {
    EXPECT_TRUE(wire->GetFromPlug()->GetOwner() == first || wire->GetToPlug()->GetOwner() == first);
    EXPECT_TRUE(wire->GetFromPlug()->GetOwner() == io || wire->GetToPlug()->GetOwner() == io);
  }
  // The moved module's corner lands at (20, 80) inside; the container sits where it was.
  EXPECT_EQ(first->GetRect(kViewStructure).left, 20);
  EXPECT_EQ(first->GetRect(kViewStructure).top, 80);
  EXPECT_TRUE(main->HasConsistentLinks());
}

TEST_F(ContainerEdit, EachWireCrossingIntoAContainerGetsABoundaryPlugOfItsOwn) {
  build_chain();
  ASSERT_TRUE(plug(osc, "Audio Out")->Connect(plug(lone, "Signal")));
  first->SetSelected(true, true);
  lone->SetSelected(true, false);
  CContainer* inner = main->ContainerizeSelection();
  ASSERT_NE(inner, nullptr);
  // Three wires cross the edge: osc -> first, osc -> lone, first -> second.
  std::set<const CPlug2*> outer_plugs;
  for (CLine2* wire : children_of<CLine2>(*main)) {
    const CPlug2* on_container =
        wire->GetFromPlug()->GetOwner() == inner ? wire->GetFromPlug() : wire->GetToPlug();
    ASSERT_EQ(on_container->GetOwner(), inner);
    EXPECT_EQ(on_container->GetLines().size(), 1u);
    outer_plugs.insert(on_container);
  }
  EXPECT_EQ(outer_plugs.size(), 3u);
  std::set<const CPlug2*> io_plugs;
  for (CLine2* wire : children_of<CLine2>(*inner)) {
    const CPlug2* on_io =
        wire->GetFromPlug()->GetOwner() == inner->GetIOModule() ? wire->GetFromPlug() : wire->GetToPlug();
    EXPECT_EQ(on_io->GetLines().size(), 1u);
    io_plugs.insert(on_io);
  }
  EXPECT_EQ(io_plugs.size(), 3u);
  EXPECT_TRUE(main->HasConsistentLinks());
}

TEST_F(ContainerEdit, EditCommandsOfAChildsMenuWaitForTheLayoutToBeUnlocked) {
  build_chain();
  app.document.edit_enabled = false;
  lone->OnCommand(kViewPanel, kCommandDelete);
  EXPECT_EQ(modules_of(*main).size(), 4u);

  lone->OnCommand(kViewPanel, CContainer::kCommandLockLayout);
  EXPECT_TRUE(app.document.edit_enabled);
  // The menu's object is what a delete acts on, selected or not.
  lone->OnCommand(kViewPanel, kCommandDelete);
  EXPECT_EQ(modules_of(*main).size(), 3u);
}

TEST_F(ContainerEdit, DeletingTheContentsTearsDownAnEngineBuiltFromThem) {
  build_chain();
  app.SetEngineRoot(root());
  ASSERT_TRUE(app.StartEngine());
  app.document.DeleteContents();
  EXPECT_EQ(app.GetAudioMaster(), nullptr);
  EXPECT_EQ(app.GetEngineRoot(), nullptr);
  EXPECT_EQ(app.document.GetRootContainer(), nullptr);
}

TEST_F(ContainerEdit, ModulesAreMadeByRegistryNameAndAnUnknownNameIsReported) {
  std::unique_ptr<ug_base> probe = registry->find_by_name("VCA")->CreateDspObject();
  ASSERT_NE(probe, nullptr);
  std::unique_ptr<ug_base> adder = probe->create_module("Float Adder");
  ASSERT_NE(adder, nullptr);
  EXPECT_NE(adder->find_plug_by_name("In"), nullptr);
  EXPECT_GT(adder->plug_count(), 0);

  EXPECT_EQ(probe->create_module("No Such Module"), nullptr);
  EXPECT_THAT(os::recorded_messages(),
              ::testing::Contains("No module type \"No Such Module\" can be made: it is not registered."));
}

}  // namespace

namespace {

// A patch file as the editor saves one: the current header with every text empty, then the tree.
void write_patch_file(const std::string& path, CContainer* root) {
  CMemFile file;
  CArchive ar(file, CArchive::store);
  ar.WriteInt32(CDocOb::kCurrentFileVersion);
  ar.WriteCount(0);  // embedded files
  ar.WriteString("");
  ar.WriteInt32(0);
  ar.WriteInt32(1);  // edit enabled
  ar.WriteInt32(0);
  ar.WriteString("Prfb");
  ar.WriteString("");
  ar.WriteInt32(0);
  ar.WriteString("");
  ar.WriteInt32(1);
  ar.WriteInt32(200);
  ar.WriteInt32(100);
  ar.WriteUInt32(0);
  ar.WriteInt32(16);
  for (int i = 0; i < 4; ++i) ar.WriteString("");  // vendor, further, reserved, product
  ar.WriteInt32(0);                                // no skins
  ar.WriteObject(root);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const auto bytes = file.GetData();
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

TEST_F(ContainerEdit, APrefabFileIsPastedAtThePointAndOneThatCannotBeOpenedIsRefusedWithAMessage) {
  edit_app source;
  source.document.OnNewDocument();
  CContainer* prefab = source.document.GetRootContainer();
  // The file's own IO module stays behind: only its modules and wires are taken.
  prefab->GetIOModule()->Delete();
  CUG* a = add(prefab, "VCA", 0, 0, "a");
  CUG* b = add(prefab, "VCA", 60, 20, "b");
  ASSERT_TRUE(plug(a, "Output")->Connect(plug(b, "Signal")));
  const std::string path = ::testing::TempDir() + "prefab_test.rv1";
  write_patch_file(path, prefab);

  const int32_t before_id = app.document.GetVstUniqueId();
  main->InsertFile(kViewStructure, path, 200, 200);
  const std::vector<CUG*> modules = modules_of(*main);
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(children_of<CLine2>(*main).size(), 1u);
  EXPECT_EQ((modules[0]->GetRect(kViewStructure).left + modules[1]->GetRect(kViewStructure).left) / 2, 200);
  // The file's header leaves this document's settings alone.
  EXPECT_EQ(app.document.GetVstUniqueId(), before_id);
  EXPECT_EQ(app.document.panel_width, 0);

  std::remove(path.c_str());
  // What the file dialog never hands on, a folder or no name, is refused as a missing file is.
  const std::string missing = ::testing::TempDir() + "no_such_prefab.rv1";
  const std::string folder = ::testing::TempDir() + "prefab_folder.rv1";
  std::filesystem::create_directories(folder);
  const std::pair<std::string, std::string> refusals[] = {
      {missing, "Can't insert " + missing + ": there is no such file."},
      {folder, "Can't insert " + folder + ": it is a folder."},
      {"", "Can't insert a patch file: no file name was given."},
  };
  for (const auto& [name, said] : refusals) {
    SCOPED_TRACE(name);
    os::clear_recorded_messages();
    main->InsertFile(kViewStructure, name, 10, 10);
    EXPECT_EQ(modules_of(*main).size(), 2u);
    EXPECT_THAT(os::recorded_messages(), ::testing::ElementsAre(said));
  }
  std::filesystem::remove(folder);
}

}  // namespace

}  // namespace container_edit_test
