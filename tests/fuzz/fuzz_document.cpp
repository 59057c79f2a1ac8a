// Fuzzes the reader of whole patch documents: any input is read as the plug-in reads its
// embedded patch. Nothing may crash, leak or hang; a patch that reads is written again, and is
// then built into an engine and played for a few blocks, as a host's resume and processing
// calls would, since a damaged patch that reads shows its faults only there. The same input is
// then inserted into that patch as a prefab, a patch file a user inserts in the editor, and the
// joined patch written and played again.
//
// Besides libFuzzer's byte mutations, a custom mutator damages the links between records that
// byte flips rarely reach while keeping every record well formed: it reads the input as a
// patch, renumbers or adds plugs, adds wires between any two plugs of the tree in any
// container, or moves a wire into another container, and writes the patch again.
//
// The seeds in seeds/fuzz_document/ are patches of the test-support patch writer, in both text
// forms and in two older versions, and inputs the fuzzer found, each named for the fault it
// showed (dropped_owned_object.bin, prefab_placed_past_the_range.bin, ...). Those that hold
// plugs and wires (plugs_*.bin) come from this file built as a seed writer, from a configured
// release build folder:
//   g++ -std=c++20 -I. -DRV_FUZZ_DOCUMENT_WRITE_SEEDS tests/fuzz/fuzz_document.cpp \
//       tests/support/patch_writer.cpp build/release/librv_core.a build/release/librv_platform.a \
//       -ldl -lpthread -o /tmp/seeds && /tmp/seeds tests/fuzz/seeds/fuzz_document
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/container.h"
#include "core/document.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "core/wire.h"
#include "engine/audio_master.h"
#include "engine/interface_object.h"
#include "engine/io_manager.h"
#include "engine/ug_base.h"
#include "platform/classlib/archive.h"
#include "platform/classlib/file.h"
#include "registry/startup.h"

namespace {

constexpr int32_t kBlockSize = 96;
constexpr int kBlocksPlayed = 4;

void use_registry() {
  static module_database* registry = [] {
    register_serialisable_classes();
    return module_database::acquire("/nonexistent/ravelcord-fuzz.so");
  }();
  (void)registry;
}

// The application of one plug-in instance around the document it plays.
class FuzzApp : public CRavelcordAppBase {
 public:
  ~FuzzApp() override {
    DestroyEngine();
    SetEngineRoot(nullptr);
  }
  CRavelcordDocBase* GetDocument() override { return &document; }

  CRavelcordDocVST document{this};
};

// False when the engine does not start (a feedback path).
bool play(FuzzApp& app) {
  app.document.ConnectHostPorts();
  app.SetEngineRoot(app.document.GetRootContainer());
  if (!app.StartEngine()) return false;
  app.GetIoManager()->SetHostMode(true);
  app.GetAudioMaster()->Open(app.GetDspRoot());
  for (int i = 0; i < kBlocksPlayed; ++i) app.GetAudioMaster()->Process(kBlockSize);
  if (ug_base* root = app.GetDspRoot()) root->close();
  app.DestroyEngine();
  return true;
}

// The document objects of a read patch, collected before one damage is done to them.
struct PatchParts {
  std::vector<CContainer*> containers;
  std::vector<CUG*> modules;  // containers included: their plugs face their parent
  std::vector<CPlug2*> plugs;
  std::vector<std::pair<CContainer*, CLine2*>> wires;

  explicit PatchParts(CContainer* root) {
    std::vector<CContainer*> pending{root};
    modules.push_back(root);
    while (!pending.empty()) {
      CContainer* c = pending.back();
      pending.pop_back();
      containers.push_back(c);
      for (const auto& child : c->GetChildren()) {
        if (auto* wire = dynamic_cast<CLine2*>(child.get())) {
          wires.emplace_back(c, wire);
        } else if (auto* module = dynamic_cast<CUG*>(child.get())) {
          modules.push_back(module);
          if (auto* inner = dynamic_cast<CContainer*>(module)) pending.push_back(inner);
        }
      }
    }
    for (CUG* module : modules)
      for (const auto& plug : module->GetPlugs()) plugs.push_back(plug.get());
  }
};

template <class T>
T& pick(std::vector<T>& from, std::minstd_rand& random) {
  return from[random() % from.size()];
}

uint16_t damaged_index(const CUG* module, std::minstd_rand& random) {
  const Module_Info* type = module->GetModuleType();
  const uint32_t rows = type ? static_cast<uint32_t>(type->GetPlugCount()) : 0;
  switch (random() % 3) {
    case 0:
      if (rows > 0) return static_cast<uint16_t>(random() % rows);  // most often a duplicate
      [[fallthrough]];
    case 1: return static_cast<uint16_t>(rows + random() % 4);
    default: return static_cast<uint16_t>(random());
  }
}

// A plug of the kind its row makes, or a plain one whatever the row.
void add_damaged_plug(CUG* module, uint16_t index, std::minstd_rand& random) {
  if (random() % 2) module->AddPlug(index, module->GetPlugRow(index));
  else module->InsertPlug(std::make_unique<CPlug2>(module, index));
}

// One damage to the links of the patch; false when the patch has nothing it applies to.
bool damage_links(PatchParts& parts, std::minstd_rand& random) {
  switch (random() % 4) {
    case 0: {  // a plug renumbered: the plug goes, one with another index takes its place
      if (parts.plugs.empty()) return false;
      CPlug2* plug = pick(parts.plugs, random);
      CUG* module = plug->GetOwner();
      const uint16_t index = damaged_index(module, random);
      module->RemovePlug(plug);
      add_damaged_plug(module, index, random);
      return true;
    }
    case 1: {  // a plug of any index added
      CUG* module = pick(parts.modules, random);
      add_damaged_plug(module, damaged_index(module, random), random);
      return true;
    }
    case 2: {  // a wire between any two plugs, held by any container
      if (parts.plugs.size() < 2) return false;
      CPlug2* a = pick(parts.plugs, random);
      CPlug2* b = pick(parts.plugs, random);
      if (a == b) return false;
      pick(parts.containers, random)->InsertChild(std::make_unique<CLine2>(a, b));
      return true;
    }
    default: {  // a wire moved into another container
      if (parts.wires.empty()) return false;
      auto [owner, wire] = pick(parts.wires, random);
      CContainer* into = pick(parts.containers, random);
      if (into == owner) return false;
      std::unique_ptr<CDocOb> taken = owner->RemoveChild(wire);
      if (!taken) return false;
      into->InsertChild(std::move(taken));
      return true;
    }
  }
}

// The header of a current document with the fields the reader kept, then the root.
std::vector<uint8_t> write_patch(const CRavelcordDocBase& document, CArchive::TextForm form) {
  CMemFile file;
  CArchive ar(file, CArchive::store);
  ar.SetTextForm(form);
  ar.WriteInt32(CDocOb::kCurrentFileVersion);
  ar.WriteCount(0);  // embedded files
  ar.WriteString(document.title);
  ar.WriteInt32(document.header_flag ? 1 : 0);
  ar.WriteInt32(document.edit_enabled ? 1 : 0);
  ar.WriteInt32(0);  // temporary copies
  ar.WriteString(document.plugin_id_text);
  ar.WriteString(document.library_file_name);
  ar.WriteInt32(document.info_flag ? 1 : 0);
  ar.WriteString(document.info_text);
  ar.WriteInt32(document.can_mono ? 1 : 0);
  ar.WriteInt32(document.panel_width);
  ar.WriteInt32(document.panel_height);
  ar.WriteUInt32(document.option_word);
  ar.WriteInt32(document.program_count);
  ar.WriteString(document.vendor_text);
  ar.WriteString(document.further_text);
  ar.WriteString(document.reserved_text);
  ar.WriteString(document.product_text);
  ar.WriteInt32(0);  // no skins
  ar.WriteObject(document.GetRootContainer());
  return file.TakeData();
}

std::vector<uint8_t> damaged_patch(const uint8_t* data, size_t size, std::minstd_rand& random) {
  // The damaged document goes as a failed read is unwound, without following its links: it may
  // hold links that no edit makes, which the tear-down of a loaded document would follow.
  std::optional<CDocOb::ReadScope> unwinding;
  CRavelcordDocVST document(nullptr);
  if (!document.LoadPatchBytes(std::vector<uint8_t>(data, data + size))) return {};
  // One damage to a patch that reads: a second would edit links that are already damaged.
  PatchParts parts(document.GetRootContainer());
  if (!damage_links(parts, random)) return {};
  std::vector<uint8_t> bytes;
  const auto form = random() % 2 ? CArchive::TextForm::wide : CArchive::TextForm::narrow;
  if (!classlib::try_archive([&] { bytes = write_patch(document, form); })) bytes.clear();
  unwinding.emplace(CDocOb::kCurrentFileVersion);
  return bytes;
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  use_registry();
  std::minstd_rand random(seed);
  if (random() % 3 != 0) return LLVMFuzzerMutate(data, size, max_size);
  const std::vector<uint8_t> bytes = damaged_patch(data, size, random);
  if (bytes.empty() || bytes.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, bytes.data(), bytes.size());
  return bytes.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  use_registry();
  FuzzApp app;
  app.SetSampleRate(44100.0f);
  if (!app.document.LoadPatchBytes(std::vector<uint8_t>(data, data + size))) return 0;
  CContainer* main = app.document.FindMainContainer();
  classlib::store_object(app.document.GetRootContainer());
  play(app);
  // The same bytes as a prefab, inserted into the patch they made as the insert menu inserts a
  // patch file into the container being edited: its reading, the copy through the clipboard and
  // the paste that joins it to the patch. The joined patch is written and played again.
  CMemFile prefab(std::span<const uint8_t>(data, size));
  (main ? main : app.document.GetRootContainer())->InsertFile(kViewStructure, prefab, -1, -1);
  classlib::store_object(app.document.GetRootContainer());
  play(app);
  return 0;
}

#ifdef RV_FUZZ_DOCUMENT_WRITE_SEEDS
#include <cstdio>

#include "tests/support/patch_writer.h"

// Built without libFuzzer: the custom mutator falls back to leaving the bytes as they are.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size) { return size; }

namespace {

void write_seed(const std::string& path, const std::vector<uint8_t>& bytes) {
  fixture::write_file(path, bytes);
  FuzzApp app;
  app.SetSampleRate(44100.0f);
  if (!app.document.LoadPatchBytes(bytes) || !play(app))
    std::fprintf(stderr, "seed %s does not play\n", path.c_str());
}

// Auto-duplicating outputs and host ports: two values of one "Fixed Values" module feed two
// adders, whose plugs face the host, one through a container of its own.
void build_fixed_values(fixture::PatchWriter& patch) {
  CUG* values = patch.add("Fixed Values");
  CUG* left = patch.add("Float Adder");
  auto* inner = static_cast<CContainer*>(patch.add("Container"));
  CUG* right = patch.add("Float Adder", inner);
  CPlug2* inner_in = patch.expose(right, "In");
  CPlug2* inner_out = patch.expose(right, "Out");
  if (!values->GetPlugs().back()->Connect(fixture::plug_or_throw(left, "In")) ||
      !values->GetPlugs().back()->Connect(inner_in))
    std::fprintf(stderr, "wiring the fixed values was refused\n");
  patch.expose(left, "Out");
  CUG* io = patch.main().GetIOModule();
  if (!inner_out->Connect(io->LastBoundaryPlug())) std::fprintf(stderr, "exposing the container was refused\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  {
    fixture::PatchWriter patch;
    fixture::build_demo_synth(patch);
    write_seed(folder + "/plugs_synth_wide.bin", patch.bytes(fixture::TextForm::wide));
  }
  {
    fixture::PatchWriter patch;
    build_fixed_values(patch);
    write_seed(folder + "/plugs_fixed_values_narrow.bin", patch.bytes(fixture::TextForm::narrow));
  }
  return 0;
}
#endif
