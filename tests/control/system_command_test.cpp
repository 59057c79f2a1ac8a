// "OS Command": rising triggers run the command off the audio thread, in the program folder, with
// the process's own working folder untouched; a command that cannot start is reported, and a text
// the patch does not hold is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "modules/control/ug_system_command.h"
#include "modules/control/ug_text_entry.h"
#include "platform/os/module_path.h"
#include "tests/engine/test_modules.h"
#include "tests/sound/oscillator_rig.h"
#include "tests/support/plug_rows.h"

namespace system_command_test {

namespace {

namespace fs = std::filesystem;
using C = ug_system_command;

class SystemCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("rv_command_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    module_ = make_module<C>(master_, 10);
    trigger_ = make_module<SignalSource>(master_, 20);
    text_ = make_module<ug_text_entry>(master_, 20);
    wire(trigger_->get_plug(0), module_->get_plug(C::PN_TRIGGER));
    wire(text_out(), module_->get_plug(C::PN_COMMAND));
    trigger_->open();
  }
  void TearDown() override {
    if (module_->HasFlag(UGF_OPEN)) module_->close();
    fs::remove_all(folder_);
  }
  // Engine start, with the texts the patch holds for the text entry that feeds the command.
  void start(std::vector<std::string> patch_texts) {
    text_->set_patch_texts(std::move(patch_texts));
    module_->open();
  }
  UPlug* text_out() { return text_->get_plug(ug_text_entry::PN_TEXT_OUT); }
  // The text entry sends a text, as a program change or a host's chunk makes it do.
  void set_command(const std::string& command) {
    *static_cast<std::string*>(text_out()->variable) = command;
    text_out()->SetState(master_.sample_clock, ST_ONE_OFF);
    master_.Process(kEngineBlockSize);
  }
  std::string log_command(const std::string& word) {
    return "echo " + word + " >> '" + (folder_ / "log").string() + "'";
  }
  // A static trigger level, in volts.
  void set_trigger(float volts) {
    trigger_->level = volts / 10.0f;
    trigger_->get_plug(0)->SetState(master_.sample_clock, ST_ONE_OFF);
    master_.Process(kEngineBlockSize);
  }
  // Renders until the commands have ended (or a generous deadline passes).
  void render_until_idle() {
    for (int i = 0; i < 500; ++i) {
      master_.Process(kEngineBlockSize);
      if (module_->get_process_routine() == &ug_base::process_sleep) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::string read(const std::string& name) {
    std::ifstream in(folder_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TestMaster master_;
  fs::path folder_;
  std::unique_ptr<C> module_;
  std::unique_ptr<SignalSource> trigger_;
  std::unique_ptr<ug_text_entry> text_;
};

TEST_F(SystemCommandTest, ListsTriggerAndCommand) {
  C module;
  expect_plug_rows(module, {
                               {"Trigger in", DR_IN, DT_FSAMPLE, "0", "", 1,
                                "Whenever this input exceeds 3.33 Volts, the DOS command is executed."},
                               {"Command", DR_IN, DT_TEXT, "", "", 0, "The DOS command to execute."},
                           });
}

TEST_F(SystemCommandTest, EachRiseThroughTheThresholdRunsTheCommandOnce) {
  start({log_command("run")});
  set_command(log_command("run"));
  set_command(log_command("run"));  // a new text alone runs nothing
  for (float volts : {4.0f, 2.0f, 4.0f, 1.0f, 3.4f, 2.0f, 3.0f, 1.6f}) set_trigger(volts);
  render_until_idle();
  // Rises at 4 V, (2 V keeps it on), 3.4 V after 1 V; 3 V after 2 V stays off.
  EXPECT_EQ(read("log"), "run\nrun\n");
  EXPECT_TRUE(master_.messages.empty());
}

TEST_F(SystemCommandTest, AStreamingTriggerRunsAtEachRisingEdge) {
  start({log_command("edge")});
  set_command(log_command("edge"));
  trigger_->wave = [](uint32_t t) { return (t / 100) % 2 ? 0.5f : 0.0f; };  // rises at 100, 300, 500
  trigger_->get_plug(0)->SetState(master_.sample_clock, ST_RUN);
  while (master_.sample_clock < 600) master_.Process(kEngineBlockSize / 2);
  trigger_->wave = nullptr;
  set_trigger(0.0f);
  render_until_idle();
  EXPECT_EQ(read("log"), "edge\nedge\nedge\n");
}

TEST_F(SystemCommandTest, RunsInTheProgramFolderAndLeavesTheProcessFolderAlone) {
  const fs::path before = fs::current_path();
  const std::string command = "pwd -P > '" + (folder_ / "where").string() + "'";
  start({command});
  set_command(command);
  set_trigger(5.0f);
  render_until_idle();
  EXPECT_EQ(fs::current_path(), before);
  const fs::path program = fs::canonical(os::folder_of(os::own_library_path()));
  EXPECT_EQ(read("where"), program.string() + "\n");
}

TEST_F(SystemCommandTest, ACommandThatCannotStartIsReported) {
  start({"rv_surely_no_such_command_anywhere 2>/dev/null", ""});
  set_command("rv_surely_no_such_command_anywhere 2>/dev/null");
  set_trigger(5.0f);
  render_until_idle();
  ASSERT_EQ(master_.messages.size(), 1u);
  EXPECT_NE(master_.messages[0].find("could not be started: not found"), std::string::npos) << master_.messages[0];

  // An empty command goes to the command processor too, which runs it without complaint.
  set_trigger(0.0f);
  set_command("");
  set_trigger(5.0f);
  render_until_idle();
  EXPECT_EQ(master_.messages.size(), 1u);
}

TEST_F(SystemCommandTest, RunsOnlyTheTextsThePatchHolds) {
  start({log_command("first"), log_command("second")});
  // Between the patch's own texts, one it does not hold (as a host's chunk can send), and one
  // that is a held one with a byte more.
  for (const std::string& command :
       {log_command("first"), log_command("other"), log_command("second") + " ", log_command("second")}) {
    set_command(command);
    set_trigger(5.0f);
    set_trigger(0.0f);
  }
  render_until_idle();
  // The two shells run side by side, so either may write first.
  const std::string log = read("log");
  EXPECT_TRUE(log == "first\nsecond\n" || log == "second\nfirst\n") << log;
  ASSERT_EQ(master_.messages.size(), 2u);
  const std::string refused =
      "The command \"" + log_command("other") + "\" was not run: the patch does not hold it";
  EXPECT_NE(master_.messages[0].find(refused), std::string::npos) << master_.messages[0];
}

}  // namespace

}  // namespace system_command_test
