// The panel's dialogs on a window tree: the program manager and the pattern copy dialog (their
// fields, what they copy and what they refuse), the about box (one picture), and the bank and
// program file commands of the "FILE" menu through the file prompt to the bank file code.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/cug_with_patches.h"
#include "core/iterators.h"
#include "engine/utilities.h"
#include "gui/about_dialog.h"
#include "gui/control_mapper.h"
#include "gui/dialog_host.h"
#include "gui/my_button.h"
#include "gui/paint_object.h"
#include "gui/pattern_copy_dialog.h"
#include "gui/program_copy_dialog.h"
#include "tests/gui/view_fixture.h"
#include "tests/support/test_parameter.h"

namespace dialogs_test {

using gui_test::centre_of;
using gui_test::has_ink;

namespace {

namespace keys = ui::keys;
constexpr ui::rect kScreen{0, 0, 449, 240};

// A module with programs: "Program" is a plain field, the chunk and the name are fields, and
// the copies it is asked for are kept.
class ProgramModule : public CUG_with_patches {
 public:
  ProgramModule() : program_("Program", kDatatypeList, "range 0,127", "0") {}
  std::unique_ptr<ParameterIterator> NewParameterIterator() override {
    return std::make_unique<SingleIterator>(&program_);
  }
  void CopyPrograms(int first, int last) override { copies.emplace_back(first, last); }
  int32_t GetFxId() override { return make_four_char_code("Test"); }
  std::string GetProgramName() override { return name; }
  void SetProgramName(const std::string& n) override { name = n; }
  int32_t GetChunk(const void** data, bool) override {
    *data = chunk.data();
    return static_cast<int32_t>(chunk.size());
  }
  int32_t SetChunk(const void* data, int32_t size, bool is_program) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    loaded.assign(bytes, bytes + size);
    loaded_as_program = is_program;
    return 0;
  }

  TestParameter program_;
  std::vector<std::pair<int, int>> copies;
  std::string name = "Lead";
  std::vector<uint8_t> chunk = {1, 2, 3, 4, 5};
  std::vector<uint8_t> loaded;
  bool loaded_as_program = false;
};

// The frames the dialogs ask for open on this test's tree, which the hook finds here.
ui::window_tree* dialog_tree = nullptr;
std::vector<std::unique_ptr<ui::frame_window>>* dialog_frames = nullptr;

ui::frame_window* test_frame(CVisualOb&, std::string title, ui::size client_size, bool modal) {
  if (!dialog_tree) return nullptr;
  dialog_frames->push_back(
      std::make_unique<ui::frame_window>(*dialog_tree, std::move(title), client_size, kScreen, modal));
  ui::frame_window* frame = dialog_frames->back().get();
  frame->on_close = [frame] { frame->hide(); };
  return frame;
}

class Dialogs : public testing::Test {
 protected:
  void SetUp() override {
    panel_window_ = tree_.create(nullptr, kScreen, &panel_handler_);
    tree_.set_focus(panel_window_);
    dialog_tree = &tree_;
    dialog_frames = &frames_;
    SetDialogFrameHook(&test_frame);
  }
  void TearDown() override {
    SetDialogFrameHook(nullptr);
    frames_.clear();
    dialog_tree = nullptr;
  }

  ui::frame_window& Frame() { return *frames_.back(); }
  template <class T>
  T& Dialog() {
    return *static_cast<T*>(Frame().client_handler());
  }
  void Click(ui::control& c) {
    const ui::point origin = c.get_window()->screen_origin();
    const ui::point p = centre_of(c.get_window()->client_rect());
    tree_.mouse(ui::mouse_event::left_down, 0, {origin.x + p.x, origin.y + p.y});
    tree_.mouse(ui::mouse_event::left_up, 0, {origin.x + p.x, origin.y + p.y});
  }
  void Key(uint32_t key, uint32_t typed = 0) {
    tree_.key_typed(key, typed);
    tree_.key(key, false);
  }
  // Types over the field's whole text.
  void Retype(spin_field& field, const std::string& text) {
    tree_.set_focus(field.field().get_window());
    field.field().set_text({});
    for (char c : text) tree_.character(static_cast<uint8_t>(c));
  }

  ui::window_tree tree_;
  ui::window_handler panel_handler_;
  ui::window* panel_window_ = nullptr;
  std::vector<std::unique_ptr<ui::frame_window>> frames_;
  CPaintObject asker_;
};

TEST(ProgramCopy, TheRangeIsOrderedAndTheCurrentProgramIsNeverCopiedOver) {
  using ranges = std::vector<std::pair<int, int>>;
  const struct {
    int start, end, current;
    ranges expected;
  } cases[] = {
      {1, 128, 5, {{0, 4}, {6, 127}}},
      {128, 1, 5, {{0, 4}, {6, 127}}},
      {6, 10, 5, {{6, 9}}},    // the current program at the start: it moves up
      {1, 6, 5, {{0, 4}}},     // at the end: it moves down
      {6, 6, 5, {{6, 4}}},     // the current program alone: nothing is copied
      {10, 12, 5, {{9, 11}}},  // outside the range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
    EXPECT_EQ(program_copy_ranges(c.start, c.end, c.current), c.expected);
  }
}

TEST_F(Dialogs, TheProgramManagerStartsAfterTheCurrentProgramCopiesAroundItAndRefusesNumbersOutOfRange) {
  ProgramModule module;
  module.program_.set_text("5");
  ASSERT_TRUE(ShowProgramCopyDialog(asker_, module));
  auto& dialog = Dialog<program_copy_dialog>();
  EXPECT_EQ(Frame().title(), "Patch Copy");
  EXPECT_EQ(dialog.range_start().field().text(), "7");
  EXPECT_EQ(dialog.range_end().field().text(), "7");
  EXPECT_EQ(tree_.focus(), dialog.range_start().field().get_window());
  // Up in a field steps it, as its spin control does.
  Key(keys::kUp);
  EXPECT_EQ(dialog.range_start().field().text(), "8");
  Click(dialog.range_end().spin());  // the lower half: down
  EXPECT_EQ(dialog.range_end().field().text(), "6");

  for (const char* refused : {"0", "129", "12a", ""}) {
    SCOPED_TRACE(refused);
    Retype(dialog.range_end(), refused);
    Click(dialog.copy_button());
    EXPECT_FALSE(Frame().hidden());
    EXPECT_EQ(dialog.status(), "Enter a whole number from 1 to 128.");
    EXPECT_EQ(tree_.focus(), dialog.range_end().field().get_window());
  }
  EXPECT_TRUE(module.copies.empty());
  Retype(dialog.range_start(), "128");
  Retype(dialog.range_end(), "1");
  Key(keys::kReturn, '\r');
  EXPECT_TRUE(Frame().hidden());
  EXPECT_EQ(module.copies, (std::vector<std::pair<int, int>>{{0, 4}, {6, 127}}));

  ASSERT_TRUE(ShowProgramCopyDialog(asker_, module));
  Click(Dialog<program_copy_dialog>().cancel_button());
  EXPECT_TRUE(Frame().hidden());
  EXPECT_EQ(module.copies.size(), 2u);

  // After the last program there is none: the fields start at the last, not past the range.
  module.program_.set_text("127");
  ASSERT_TRUE(ShowProgramCopyDialog(asker_, module));
  EXPECT_EQ(Dialog<program_copy_dialog>().range_start().field().text(), "128");
}

TEST_F(Dialogs, TheProgramManagerCommandFromAModulesVisualOpensTheDialog) {
  ProgramModule module;
  class ModuleFace : public CPaintObject {
   public:
    explicit ModuleFace(CDocOb& object) : object_(object) {}
    CDocOb* GetDocOb() override { return &object_; }

   private:
    CDocOb& object_;
  } face(module);
  face.OnCommand(kCommandProgramManager, 0, 0);
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_NE(dynamic_cast<program_copy_dialog*>(Frame().client_handler()), nullptr);
}

TEST_F(Dialogs, AProgramManagerWhoseModuleWentClosesOnCopyWithoutTouchingIt) {
  auto module = std::make_unique<ProgramModule>();
  ASSERT_TRUE(ShowProgramCopyDialog(asker_, *module));
  module.reset();
  Click(Dialog<program_copy_dialog>().copy_button());  // ASan catches a use of the dead module
  EXPECT_TRUE(Frame().hidden());
}

TEST_F(Dialogs, ThePatternCopyCopiesAsOftenAsAskedUntilCloseAndNotOnceTheSequencerWent) {
  auto sequencer = std::make_unique<ProgramModule>();
  std::vector<std::vector<int>> copies;
  ASSERT_TRUE(ShowPatternCopyDialog(asker_, sequencer.get(), 3, [&](int source, int first, int last) {
    copies.push_back({source, first, last});
  }));
  auto& dialog = Dialog<pattern_copy_dialog>();
  EXPECT_EQ(Frame().title(), "Pattern Copy");
  EXPECT_EQ(dialog.source().field().text(), "3");
  EXPECT_EQ(dialog.first_target().field().text(), "4");
  EXPECT_EQ(dialog.last_target().field().text(), "4");
  Click(dialog.copy_button());
  Retype(dialog.last_target(), "9");
  Click(dialog.copy_button());
  Retype(dialog.source(), "33");
  Click(dialog.copy_button());
  EXPECT_EQ(dialog.status(), "Enter a whole number from 0 to 32.");
  EXPECT_FALSE(Frame().hidden());
  EXPECT_EQ(copies, (std::vector<std::vector<int>>{{3, 4, 4}, {3, 4, 9}}));
  Retype(dialog.source(), "0");
  sequencer.reset();
  Click(dialog.copy_button());
  EXPECT_EQ(copies.size(), 2u);
  // Return is the default button's, "Close".
  Key(keys::kReturn, '\r');
  EXPECT_TRUE(Frame().hidden());
}

TEST_F(Dialogs, TheAboutBoxShowsItsTextsWrappedAndCentredAndCoolOrReturnClosesIt) {
  const std::string text =
      "A patch\r\nwith a line much too long to fit in the box at all, so it wraps\n\nby words";
  ASSERT_TRUE(ShowAboutDialog(asker_, "Ravelcord V0.93", text));
  auto& about = Dialog<about_dialog>();
  const std::vector<std::string>& lines = about.shown_lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "A patch");
  EXPECT_EQ(lines[1].rfind("with a line", 0), 0u);
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(), "by words");

  // The picture: the caption, the text box with its lines centred, the title box and the button.
  ui::canvas picture(kScreen.width(), kScreen.height());
  tree_.paint(picture);
  const ui::rect frame = Frame().get_window()->get_rect();
  const ui::rect caption = ui::offset(Frame().caption_rect(), frame.left, frame.top);
  EXPECT_EQ(picture.pixel(caption.left + 2, caption.top + 2), ui::frame_window::kCaptionColour);
  const ui::point client = Frame().client()->screen_origin();
  const auto ink = [&](ui::rect r) { return has_ink(picture, ui::offset(r, client.x, client.y)); };
  // "A patch" is short: the box's first line has ink in its middle and none near its ends.
  EXPECT_TRUE(ink({120, 14, 160, 28}));
  EXPECT_FALSE(ink({14, 14, 60, 28}));
  EXPECT_TRUE(ink({14, 133, 100, 148}));  // the title line
  ui::push_button& cool = about.cool_button();
  EXPECT_EQ(cool.caption(), "Cool!");
  EXPECT_TRUE(has_ink(picture, ui::offset(cool.get_window()->client_rect(), cool.get_window()->screen_origin().x,
                                          cool.get_window()->screen_origin().y)));
  Click(cool);
  EXPECT_TRUE(Frame().hidden());
  EXPECT_EQ(tree_.focus(), panel_window_);

  ASSERT_TRUE(ShowAboutDialog(asker_, "t", "x"));
  Key(keys::kReturn, '\r');
  EXPECT_TRUE(Frame().hidden());
}

TEST_F(Dialogs, WithNoPanelToShowThemTheDialogsSayTheyDidNotOpen) {
  SetDialogFrameHook(nullptr);
  ProgramModule module;
  EXPECT_FALSE(ShowAboutDialog(asker_, "t", "x"));
  EXPECT_FALSE(ShowProgramCopyDialog(asker_, module));
  EXPECT_FALSE(ShowPatternCopyDialog(asker_, &module, 0, nullptr));
  EXPECT_TRUE(frames_.empty());
}

// The "FILE" menu's commands: the file prompt (here a stand-in that answers at once with the
// file it is given) asks for the file, and the bank file code writes or reads it.
class FileMenu : public testing::Test {
 protected:
  void SetUp() override {
    answer = folder_ / "saved.fxp";
    std::filesystem::create_directories(folder_);
    SetFilePromptHook([](CVisualOb&, bool open, const std::string& extension, const std::string&,
                         std::function<void(const std::string&)> on_chosen) {
      asked.push_back((open ? "open " : "save ") + extension);
      if (keep_answer) kept = std::move(on_chosen);
      else on_chosen(answer.string());
      return true;
    });
    mapper_.SetOwner(&button_);
  }
  void TearDown() override {
    SetFilePromptHook(nullptr);
    asked.clear();
    kept = nullptr;
    keep_answer = false;
    std::filesystem::remove_all(folder_);
  }

  static inline std::filesystem::path answer;
  static inline std::vector<std::string> asked;
  static inline bool keep_answer = false;
  static inline std::function<void(const std::string&)> kept;
  std::filesystem::path folder_ =
      std::filesystem::temp_directory_path() / ("file_menu_" + std::to_string(::getpid()));
  ProgramModule module_;
  CPaintObject button_;
  control_mapper_bmc_menu mapper_{control_mapper_bmc_menu::kBankMenu, &module_};
};

TEST_F(FileMenu, AProgramSavedThroughThePromptLoadsBackItsNameAndChunk) {
  mapper_.on_command(kViewPanel, kCommandSaveProgram);
  ASSERT_EQ(asked, (std::vector<std::string>{"save fxp"}));
  ASSERT_EQ(std::filesystem::file_size(answer), 60u + 5u);
  module_.name.clear();
  mapper_.on_command(kViewPanel, kCommandLoadProgram);
  EXPECT_EQ(asked.back(), "open fxp");
  EXPECT_EQ(module_.name, "Lead");
  EXPECT_EQ(module_.loaded, module_.chunk);
  EXPECT_TRUE(module_.loaded_as_program);

  answer = folder_ / "saved.fxb";
  mapper_.on_command(kViewPanel, kCommandSaveBank);
  EXPECT_EQ(std::filesystem::file_size(answer), 160u + 5u);
  module_.loaded.clear();
  mapper_.on_command(kViewPanel, kCommandLoadBank);
  EXPECT_EQ(asked, (std::vector<std::string>{"save fxp", "open fxp", "save fxb", "open fxb"}));
  EXPECT_EQ(module_.loaded, module_.chunk);
  EXPECT_FALSE(module_.loaded_as_program);
}

TEST_F(FileMenu, AnAnswerThatComesAfterTheModuleWentWritesNothing) {
  keep_answer = true;
  auto module = std::make_unique<ProgramModule>();
  control_mapper_bmc_menu mapper(control_mapper_bmc_menu::kBankMenu, module.get());
  mapper.SetOwner(&button_);
  mapper.on_command(kViewPanel, kCommandSaveProgram);
  ASSERT_TRUE(kept);
  module.reset();
  kept(answer.string());  // ASan catches a use of the dead module
  EXPECT_FALSE(std::filesystem::exists(answer));
}

}  // namespace

}  // namespace dialogs_test
