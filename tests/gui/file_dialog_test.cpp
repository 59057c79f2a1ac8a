// The open and save dialog in a frame on a window tree, over a folder of its own: what it lists,
// how the keys and the mouse browse and choose, what it answers, and the application's prompt
// around it (where it starts, what path it hands back).
#include "platform/ui/file_dialog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/module_database.h"
#include "gui/file_prompt.h"
#include "tests/gui/view_fixture.h"

namespace file_dialog_test {

using gui_test::centre_of;

namespace {

namespace fs = std::filesystem;
namespace keys = ui::keys;

constexpr ui::rect kScreen{0, 0, 449, 300};

class FileDialog : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("file_dialog_" + std::to_string(::getpid()) + "_" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    for (const char* folder : {"b_dir", "A_dir", "A_dir/inner"}) fs::create_directories(root_ / folder);
    for (const char* file : {"x.wav", "Y.WAV", "notes.txt", ".hidden.wav", "A_dir/deep.wav"})
      std::ofstream(root_ / file) << "data";
    panel_window_ = tree_.create(nullptr, kScreen, &panel_);
    tree_.set_focus(panel_window_);
  }
  void TearDown() override {
    dialog_ = nullptr;
    frame_.reset();
    fs::remove_all(root_);
  }

  void Open(bool open = true, std::string name = {}, std::string folder = {}) {
    frame_ = std::make_unique<ui::frame_window>(tree_, "Open", ui::file_dialog::kClientSize, kScreen, true);
    frame_->on_close = [this] { frame_->hide(); };
    ui::file_dialog::request asked{open, "wav", "Wave Files", folder.empty() ? root_.string() : folder, name};
    auto dialog = std::make_unique<ui::file_dialog>(
        *frame_, asked,
        [this](bool confirmed, const std::string& path) { answers_.push_back(confirmed ? path : "(cancelled)"); });
    dialog_ = dialog.get();
    frame_->set_client_handler(std::move(dialog));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : dialog_->entries()) names.push_back(e.folder ? "[" + e.name + "]" : e.name);
    return names;
  }
  void Key(uint32_t key, uint32_t typed = 0) {
    tree_.key_typed(key, typed);
    tree_.key(key, false);
  }
  void Type(const std::string& text) {
    for (char c : text) tree_.character(static_cast<uint8_t>(c));
  }
  // The centre of a window's client point in tree coordinates.
  static ui::point On(ui::window* w, ui::point p) {
    const ui::point origin = w->screen_origin();
    return {origin.x + p.x, origin.y + p.y};
  }
  void Click(ui::point p) {
    tree_.mouse(ui::mouse_event::left_down, 0, p);
    tree_.mouse(ui::mouse_event::left_up, 0, p);
  }
  void ClickRow(int index) { Click(On(dialog_->list_window(), centre_of(dialog_->row_rect(index)))); }
  void ClickButton(ui::push_button& button) {
    Click(On(button.get_window(), centre_of(button.get_window()->client_rect())));
  }

  fs::path root_;
  ui::window_tree tree_;
  ui::window_handler panel_;
  ui::window* panel_window_ = nullptr;
  std::unique_ptr<ui::frame_window> frame_;
  ui::file_dialog* dialog_ = nullptr;
  std::vector<std::string> answers_;
};

TEST_F(FileDialog, ListsUpFoldersThenFilesOfTheTypeByNameAndAllFilesWhenAsked) {
  Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"[..]", "[A_dir]", "[b_dir]", "x.wav", "Y.WAV"}));
  EXPECT_EQ(tree_.focus(), dialog_->name_field().get_window());
  // The type's list: the second item shows every file.
  ui::drop_down_list& types = dialog_->type_list();
  ASSERT_EQ(types.items().size(), 2u);
  EXPECT_EQ(types.items()[0], "Wave Files (*.wav)");
  Click(On(types.get_window(), {5, 5}));
  tree_.set_focus(types.list_window());
  Key(keys::kDown);
  Key(keys::kReturn);
  EXPECT_TRUE(dialog_->all_files());
  EXPECT_EQ(Names(), (std::vector<std::string>{"[..]", "[A_dir]", "[b_dir]", "notes.txt", "x.wav", "Y.WAV"}));
}

TEST_F(FileDialog, TheKeysBrowseFromTheNameFieldAndTheListAndReturnChoosesWithTheExtensionAdded) {
  Open();
  // Down from the name field walks the list; a file taken there becomes the name.
  for (int i = 0; i < 4; ++i) Key(keys::kDown);
  EXPECT_EQ(dialog_->selected(), 3);
  EXPECT_EQ(dialog_->name_field().text(), "x.wav");
  // In the list: Return on a folder enters it, BackSpace goes back up.
  ClickRow(1);
  Key(keys::kReturn, '\r');
  EXPECT_EQ(dialog_->folder(), (root_ / "A_dir").string());
  EXPECT_EQ(Names(), (std::vector<std::string>{"[..]", "[inner]", "deep.wav"}));
  Key(keys::kBackSpace, 8);
  EXPECT_EQ(dialog_->folder(), root_.string());
  // Typing in the list goes to the name field, over what it held.
  tree_.set_focus(dialog_->list_window());
  Type("take");
  EXPECT_EQ(tree_.focus(), dialog_->name_field().get_window());
  Key(keys::kReturn, '\r');
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0], (root_ / "take.wav").string());
  EXPECT_TRUE(frame_->hidden());
  EXPECT_EQ(tree_.focus(), panel_window_);
}

TEST_F(FileDialog, APressSelectsASecondOneOpensAndCancelOrEscapeAnswersNothingChosen) {
  Open();
  ClickRow(2);
  EXPECT_EQ(dialog_->selected(), 2);
  tree_.advance(ui::file_dialog::kDoubleClickMs);  // too late for a double click
  ClickRow(2);
  EXPECT_EQ(dialog_->folder(), root_.string());
  ClickRow(2);
  EXPECT_EQ(dialog_->folder(), (root_ / "b_dir").string());
  ClickRow(0);
  ClickRow(0);
  ASSERT_EQ(dialog_->folder(), root_.string());
  ClickRow(4);
  ClickRow(4);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_EQ(answers_[0], (root_ / "Y.WAV").string());

  for (bool by_escape : {false, true}) {
    Open();
    // Escape in the list, where the dialog's own handler has the keys.
    if (by_escape) {
      tree_.set_focus(dialog_->list_window());
      Key(keys::kEscape, 0x1b);
    } else ClickButton(dialog_->cancel_button());
    EXPECT_TRUE(frame_->hidden());
  }
  EXPECT_EQ(answers_, (std::vector<std::string>{(root_ / "Y.WAV").string(), "(cancelled)", "(cancelled)"}));
}

TEST_F(FileDialog, ATypedNameIsTakenFromTheFolderShownAndAFolderNamedThereIsEntered) {
  struct Case {
    const char* typed;
    fs::path answer;  // empty: the dialog stays open
    fs::path folder_after;
  } cases[] = {
      {"A_dir/inner/new", "A_dir/inner/new.wav", ""},
      {"../up.wav", "../up.wav", ""},
      {"A_dir", "", "A_dir"},
      {"A_dir/../b_dir", "", "b_dir"},
      {"x.wav.bak", "x.wav.bak", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    answers_.clear();
    Open();
    Type(c.typed);
    ClickButton(dialog_->ok_button());
    if (c.answer.empty()) {
      EXPECT_TRUE(answers_.empty());
      EXPECT_EQ(dialog_->folder(), (root_ / c.folder_after).string());
      EXPECT_EQ(dialog_->name_field().text(), "");
    } else {
      ASSERT_EQ(answers_.size(), 1u);
      EXPECT_EQ(answers_[0], (root_ / c.answer).lexically_normal().string());
    }
  }
}

TEST_F(FileDialog, ASaveAsksBeforeAFileIsReplacedAndAnEditTakesTheQuestionBack) {
  Open(false, "x");
  ClickButton(dialog_->ok_button());
  EXPECT_TRUE(answers_.empty());
  EXPECT_NE(dialog_->status().find("x.wav already exists"), std::string::npos);
  tree_.set_focus(dialog_->name_field().get_window());
  Key(keys::kEnd);
  Type("2");
  Key(keys::kBackSpace, 8);
  EXPECT_EQ(dialog_->status(), "");
  ClickButton(dialog_->ok_button());
  EXPECT_TRUE(answers_.empty());
  ClickButton(dialog_->ok_button());
  EXPECT_EQ(answers_, (std::vector<std::string>{(root_ / "x.wav").string()}));
  // A name longer than the field holds is refused.
  Open(false, std::string(ui::file_dialog::kMaxNameLength + 1, 'n'));
  Key(keys::kReturn, '\r');
  EXPECT_EQ(answers_.size(), 1u);
  EXPECT_NE(dialog_->status().find("longer than 500"), std::string::npos);
  // An open does not ask.
  Open(true, "x");
  Key(keys::kReturn, '\r');
  EXPECT_EQ(answers_.size(), 2u);
}

TEST_F(FileDialog, StartsInTheNearestFolderThatStandsAndAnUnreadableOneKeepsTheList) {
  Open(true, {}, (root_ / "gone" / "deeper").string());
  EXPECT_EQ(dialog_->folder(), root_.string());
  EXPECT_FALSE(dialog_->browse((root_ / "x.wav").string()));
  EXPECT_EQ(dialog_->folder(), root_.string());
  EXPECT_NE(dialog_->status(), "");
  Open(true, {}, "/");
  EXPECT_NE(Names().front(), "[..]");
}

TEST(FilePrompt, StartsInThePathsFolderOrTheTypesAndHandsBackNamesInTheTypesFolderShort) {
  const bool acquired = module_database::instance() == nullptr;
  if (acquired) module_database::acquire("/opt/rv/plug.so");
  const std::string home = module_database::instance()->find_file_type("wav").default_folder;
  ASSERT_FALSE(home.empty());
  ASSERT_EQ(home.back(), '/');

  struct Case {
    std::string path;
    std::string folder;
    std::string name;
  } cases[] = {
      {"", home, ""},
      {"take.wav", home, "take.wav"},
      {"sub\\take.wav", home + "sub/", "take.wav"},
      {"/data/loops/take.wav", "/data/loops/", "take.wav"},
      {"C:\\loops\\take.wav", home, "take.wav"},  // a drive names nothing here
  };
  for (const Case& c : cases) {
    const ui::file_dialog::request asked = file_prompt_request(false, "wav", c.path);
    EXPECT_EQ(asked.folder, c.folder) << c.path;
    EXPECT_EQ(asked.name, c.name) << c.path;
    EXPECT_FALSE(asked.open);
    EXPECT_EQ(asked.description, "Wave Files");
  }
  EXPECT_EQ(file_prompt_answer("wav", home + "sub/take.wav"), "sub/take.wav");
  EXPECT_EQ(file_prompt_answer("wav", "/elsewhere/take.wav"), "/elsewhere/take.wav");
  // The type's dialog opens next where the last file was chosen.
  EXPECT_EQ(file_prompt_request(true, "WAV", "").folder, "/elsewhere/");
  // A folder named as the type's but for its case is another folder, and a file of another type
  // completes in that type's folder: both come back whole.
  std::string other_case = home;
  for (char& c : other_case)
    c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
  EXPECT_EQ(file_prompt_answer("wav", other_case + "take.wav"), other_case + "take.wav");
  EXPECT_EQ(file_prompt_answer("wav", home + "part.rv1"), home + "part.rv1");
  // The patch type's folder has no separator at its end: a name cut from it would complete to
  // another file, so the whole path comes back.
  const std::string prefabs = module_database::instance()->find_file_type("rv1").default_folder;
  EXPECT_EQ(file_prompt_answer("rv1", prefabs + "/part.rv1"), prefabs + "/part.rv1");
  if (acquired) module_database::release();
}

}  // namespace

}  // namespace file_dialog_test
