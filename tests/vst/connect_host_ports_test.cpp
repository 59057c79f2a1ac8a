// The main container's audio and MIDI plugs wired to the host port modules, in plug order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/container.h"
#include "core/plug.h"
#include "engine/interface_object.h"
#include "tests/support/patch_writer.h"
#include "vst/app_vst.h"

namespace connect_host_ports_test {

namespace {

class ConnectHostPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder,
    // which TearDown removes whole.
    folder = std::filesystem::temp_directory_path() / ("rv-ports-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Loads the patch as the plug-in at folder/Organ.so would and connects its ports.
  CContainer* load_and_connect() {
    // The patch is written out at this point, so a test must finish its adds and exposes before
    // calling; later changes to patch do not reach the loaded document. A failed load gives null
    // and leaves the ports unconnected.
    const std::string plugin = (folder / "Organ.so").string();
    patch.write_data_file_for(plugin);
    if (!app.LoadDocument(plugin)) return nullptr;
    app.ConnectHostPorts();
    return app.GetDocument()->GetRootContainer();
  }

  // Searches the direct children of root only and returns the first match, or null. Children that
  // are no CUG, or have no module type, are passed over.
  CUG* port(CContainer* root, const std::string& type) {
    for (const auto& child : root->GetChildren())
      if (auto* m = dynamic_cast<CUG*>(child.get());
          m && m->GetModuleType() && m->GetModuleType()->GetStoredName() == type)
        return m;
    return nullptr;
  }

  // Counts plugs, not wires: a plug with three lines adds one. Direction is ignored, so inputs and
  // outputs of the datatype are counted together.
  static int wired(const CUG* m, int datatype) {
    int n = 0;
    for (const auto& p : m->GetPlugs())
      if (p->GetDatatype() == datatype && !p->GetLines().empty()) ++n;
    return n;
  }

  std::filesystem::path folder;
  fixture::PatchWriter patch;
  CRavelcordAppVST app;
};

}  // namespace

TEST_F(ConnectHostPorts, AudioPlugsTakeThePortPlugsInOrderAndMidiGoesToItsNamedPlug) {
  CUG* a = patch.add("Float Adder");
  CUG* b = patch.add("Float Adder");
  CUG* midi = patch.add("MIDI Adder2");
  // Inputs are exposed in the order a, b and outputs in the order b, a. Pairing by module instead
  // of by plug order would therefore get one side wrong.
  patch.expose(a, "In")->SetName("In A");
  patch.expose(b, "In")->SetName("In B");
  patch.expose(midi, "In");
  patch.expose(b, "Out")->SetName("Out B");
  patch.expose(a, "Out")->SetName("Out A");
  patch.expose(midi, "Out");
  CContainer* root = load_and_connect();
  ASSERT_NE(root, nullptr);
  CUG* input = port(root, "VST Input");
  CUG* output = port(root, "VST Output");
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output, nullptr);

  // Two wired audio plugs plus a fresh spare each, and the MIDI plugs wired.
  EXPECT_EQ(input->CountAudioPlugs(DR_OUT), 2);
  EXPECT_EQ(output->CountAudioPlugs(DR_IN), 2);
  // The spare has no line and does not count here, which is how wired channels are told from the
  // plug kept free for the next one.
  EXPECT_EQ(wired(input, DT_FSAMPLE), 2);
  EXPECT_EQ(wired(output, DT_FSAMPLE), 2);
  EXPECT_TRUE(input->GetPlugs().back()->IsUnusedSpare());
  EXPECT_TRUE(output->GetPlugs().back()->IsUnusedSpare());
  EXPECT_FALSE(input->FindPlug("MIDI Out")->GetLines().empty());
  EXPECT_FALSE(output->FindPlug("MIDI In")->GetLines().empty());

  // Host channel k is the k-th audio plug of the main container, in its plug order.
  CContainer* main = app.GetDocument()->FindMainContainer();
  for (int k = 0; k < 2; ++k) {
    CPlug2* in_k = input->FindPlugByKind(DR_OUT, DT_FSAMPLE, k);
    CPlug2* out_k = output->FindPlugByKind(DR_IN, DT_FSAMPLE, k);
    // Both are dereferenced below, so a missing plug has to end the test here.
    ASSERT_TRUE(in_k && out_k);
    // Compares plug pointers, so the wire must reach this very plug of the main container and not
    // just one of the same kind.
    EXPECT_EQ(in_k->GetConnectedPlug(), main->FindPlugByKind(DR_IN, DT_FSAMPLE, k)) << k;
    EXPECT_EQ(out_k->GetConnectedPlug(), main->FindPlugByKind(DR_OUT, DT_FSAMPLE, k)) << k;
  }
}

TEST_F(ConnectHostPorts, OnlyUnusedSparesLeaveThePortsUnwired) {
  // Nothing is exposed, so the main container offers no plug of its modules to the host.
  patch.add("Float Adder");
  CContainer* root = load_and_connect();
  ASSERT_NE(root, nullptr);
  for (const char* type : {"VST Input", "VST Output"}) {
    CUG* m = port(root, type);
    ASSERT_NE(m, nullptr) << type;
    // Covers all plugs of the port module, MIDI as well as audio, whereas wired() looks at one
    // datatype.
    for (const auto& p : m->GetPlugs()) EXPECT_TRUE(p->GetLines().empty()) << type;
  }
}

}  // namespace connect_host_ports_test
