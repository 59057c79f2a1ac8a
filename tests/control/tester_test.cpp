// The self-test modules and their harness: a source tester's signal or states reach a receiving
// one, whose verdict goes into the report at the path the user set; no editor is started.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/container.h"
#include "core/document.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "core/tester.h"
#include "modules/control/self_test_report.h"
#include "modules/control/ufreq_resp.h"
#include "modules/control/ug_tester.h"
#include "modules/control/uthrasher.h"
#include "platform/os/message_service.h"
#include "registry/startup.h"
#include "tests/engine/test_modules.h"
#include "tests/support/plug_rows.h"

namespace tester_test {

namespace {

namespace fs = std::filesystem;

// Stands in for the engine's master and only counts restart requests instead of acting on them, so
// run() can keep processing blocks after a tester has asked and return the total.
struct RestartCountingMaster : TestMaster {
  void RequestRestart() override { ++restarts; }
  int restarts = 0;
};

// Gives each test its own report path and a way to run a pair of testers against it. run() writes
// the report and report() reads it back, so a test calls them in that order.
class SelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // run() counts 44100 samples as one second, which holds only at this rate.
    engine_sample_rate() = 44100.0f;
    // The process id keeps test processes running at the same time from writing to one another's
    // report.
    path_ = fs::temp_directory_path() / ("rv_self_test_" + std::to_string(::getpid()) + ".txt");
    set_self_test_report_path(path_.string());
  }
  void TearDown() override {
    // Closed before the path changes and the file is removed. The empty path puts the default
    // back, and removing a file that was never created is no error, so tests that write no report
    // pass through here too.
    close_self_test_report();
    set_self_test_report_path("");
    fs::remove(path_);
  }
  // A source and a receiver of test_id, the source's "out1" wired to the receiver's "in1" unless
  // cut; one second and a block of sample time. Answers the restart requests.
  int run(int16_t test_id, bool cut = false) {
    // Declared before the modules, so it is destroyed after them.
    RestartCountingMaster master;
    auto source = make_module<ug_tester>(master, 20);
    auto receiver = make_module<ug_tester>(master, 10);
    *static_cast<bool*>(source->get_plug(ug_tester::PN_IS_SOURCE)->variable) = true;
    // Both ends get the same test number, written straight into the plugs' variables before
    // open(). Only the source has is_source set.
    for (ug_tester* t : {source.get(), receiver.get()})
      *static_cast<int16_t*>(t->get_plug(ug_tester::PN_TEST_ID)->variable) = test_id;
    if (!cut) wire(source->get_plug(ug_tester::PN_OUT1), receiver->get_plug(ug_tester::PN_IN1));
    // The report is open before either module is and closes after both have closed, so whatever
    // they write lands between the "opened" and "closed" lines the tests expect.
    open_self_test_report();
    source->open();
    receiver->open();
    while (master.sample_clock < 44100 + kEngineBlockSize) master.Process(kEngineBlockSize);
    source->close();
    receiver->close();
    close_self_test_report();
    return master.restarts;
  }
  // Reads the whole file; one that cannot be opened gives an empty string.
  std::string report() {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path path_;
};

TEST_F(SelfTest, ModulesListTheirPlugs) {
  ug_tester tester;
  // The three modules are plain locals, with no master and never opened: listing plugs needs
  // neither.
  expect_plug_rows(tester, {
                               {"in1", DR_IN, DT_FSAMPLE, "0", "", 1, "Input signal"},
                               {"in2", DR_IN, DT_FSAMPLE, "0", "", 1, "Input signal"},
                               {"in3", DR_IN, DT_FSAMPLE, "0", "", 1, "Input signal"},
                               {"in4", DR_IN, DT_FSAMPLE, "0", "", 1, "Input signal"},
                               {"Choice", DR_OUT, DT_ENUM, "", "", 0, ""},
                               {"Text Out", DR_OUT, DT_TEXT, "0", "", 0, ""},
                               {"out1", DR_OUT, DT_FSAMPLE, "0", "", 0, "Output Signal"},
                               {"out2", DR_OUT, DT_FSAMPLE, "0", "", 0, "Output Signal"},
                               {"out3", DR_OUT, DT_FSAMPLE, "0", "", 0, "Output Signal"},
                               {"out4", DR_OUT, DT_FSAMPLE, "0", "", 0, "Output Signal"},
                               {"is_source", DR_PARAMETER, DT_BOOL, "0", "", 0, ""},
                               {"Test ID", DR_PARAMETER, DT_ENUM, "0", "range 1,200", 3, ""},
                           });
  UThrasher thrasher;
  expect_plug_rows(thrasher, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", 0, ""},
                              {"Freq", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                              {"Resonance", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                              {"Number of test points", DR_PARAMETER, DT_DOUBLE, "20", "", 0, ""}});
  UFreqResp response;
  expect_plug_rows(response, {{"Signal in", DR_IN, DT_FSAMPLE, "0", "", 0, ""},
                              {"Osc Freq", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                              {"Flt Freq", DR_OUT, DT_FSAMPLE, "", "", 0, ""},
                              {"Number of test points", DR_PARAMETER, DT_DOUBLE, "20", "", 0, ""}});
}

TEST_F(SelfTest, TestsThatPassWriteOkAndEndTheRunAfterASecond) {
  // Both runs use the same path, yet the second comparison expects one run's text alone, so
  // opening the report must start the file afresh.
  for (int16_t test : {ug_tester::TEST_SIGNAL, ug_tester::TEST_STATUS}) {
    SCOPED_TRACE(test);
    EXPECT_EQ(run(test), 2);  // both testers ask
    EXPECT_EQ(report(),
              std::string("Log file opened.\n") + ug_tester::test_name(test) + " : OK\nLog file closed.\n");
  }
}

TEST_F(SelfTest, ALostSignalOrStateAndAnUnsupportedTestAreErrors) {
  // With the wire cut the receiver's "in1" gets nothing, and the verdict must turn to ERROR. The
  // test's name is spelled out here rather than taken from test_name(), so a changed name fails
  // too.
  run(ug_tester::TEST_SIGNAL, true);
  EXPECT_EQ(report(), "Log file opened.\nSignal pass though : ERROR\nLog file closed.\n");
  run(ug_tester::TEST_STATUS, true);
  EXPECT_EQ(report(), "Log file opened.\nStatus pass though : ERROR\nLog file closed.\n");
  // Here the wire is in place, so the number alone causes the error. The message appears twice
  // without a line end, followed by a single ERROR verdict.
  run(7);
  EXPECT_EQ(report(),
            "Log file opened.\nERROR : unsupported test number.ERROR : unsupported test number.ERROR\n"
            "Log file closed.\n");
}

TEST_F(SelfTest, TheReportGoesToTheTemporaryFolderByDefaultAndAFailedOpenIsSaid) {
  set_self_test_report_path("");
  EXPECT_EQ(fs::path(self_test_report_path()), fs::temp_directory_path() / "self_test.txt");
  // path_ names no existing folder, so a file two folders below it cannot be created and the open
  // fails.
  set_self_test_report_path((path_ / "no" / "such" / "folder.txt").string());
  os::clear_recorded_messages();
  open_self_test_report();
  // Writing after the failed open must add no second message: the comparison below expects exactly
  // one.
  write_self_test_report("dropped");
  EXPECT_EQ(os::recorded_messages(), std::vector<std::string>{"Couldn't open test log file.\n"});
}

TEST_F(SelfTest, HarnessBuildsTheTestPatchInARowOfTheRoot) {
  register_serialisable_classes();
  module_database::acquire("/tmp/ravelcord.so");
  CRavelcordDocBase document(nullptr);
  {
    // The inner block ends the harness's life before the report is read and before the document it
    // works on is emptied.
    Tester harness(document, path_.string());
    harness.StartRun();
    ASSERT_NE(document.GetRootContainer(), nullptr);
    harness.BuildStatusTest();
    // The root also holds children that are not part of the test patch: those that are no CUG and
    // the "IO Mod" are passed over.
    std::vector<CUG*> modules;
    for (const auto& child : document.GetRootContainer()->GetChildren())
      if (auto* m = dynamic_cast<CUG*>(child.get()); m && m->GetModuleType()->GetName() != "IO Mod")
        modules.push_back(m);
    ASSERT_EQ(modules.size(), 3u);
    // Sorted by left edge, so that index 0 is the leftmost module whatever order the root keeps
    // its children in.
    std::sort(modules.begin(), modules.end(),
              [](CUG* a, CUG* b) { return a->GetRect(kViewStructure).left < b->GetRect(kViewStructure).left; });
    EXPECT_EQ(modules[0]->GetRect(kViewStructure).left, Tester::kFirstX);
    EXPECT_EQ(modules[0]->GetRect(kViewStructure).top, Tester::kRowY);
    // Each position follows from the module before: its right edge plus the gap, not a fixed step.
    EXPECT_EQ(modules[1]->GetRect(kViewStructure).left, modules[0]->GetRect(kViewStructure).right + Tester::kGap);
    // The row runs from the source on the left to the receiver on the right; the module between
    // them is checked only for its place.
    EXPECT_EQ(modules[0]->FindPlug("is_source")->GetValueText(), "1");
    EXPECT_EQ(modules[2]->FindPlug("is_source")->GetValueText(), "0");
    EXPECT_EQ(modules[2]->FindPlug("Test ID")->GetValueText(), "1");
  }
  // The harness closed its report on going away.
  EXPECT_EQ(report(), "Log file opened.\nLog file closed.\n");
  // The document's modules go first, while the module database acquired above is still held.
  document.DeleteContents();
  module_database::release();
}

}  // namespace

}  // namespace tester_test
