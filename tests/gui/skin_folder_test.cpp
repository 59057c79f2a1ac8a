// Skins found by name: the skins folder, the default skin compiled into the library, the
// message for a skin that is missing (queued with the application), and bitmaps looked up in a
// skin's folder and then the default's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/skin_info.h"
#include "core/skin_list.h"
#include "gui/skin_bitmap_io.h"
#include "gui/skin_folder.h"
#include "platform/os/message_service.h"
#include "registry/startup.h"
#include "tests/gui/skin_test_files.h"

namespace skin_folder_test {

namespace {

namespace fs = std::filesystem;
using skin_test::bmp_of;
using skin_test::write_file;

class test_app : public CRavelcordAppBase {
 public:
  CRavelcordDocBase* GetDocument() override { return nullptr; }
};

// A skins folder of the test's own, holding the skin "Dark", and a skin list in use.
class SkinFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    root_ = fs::temp_directory_path() / ("rv_skins_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    write_file(root_ / "Dark" / "global.txt", "FONT_CATEGORY plug\nfont-size 21\n");
    write_file(root_ / "Dark" / "knob_big.bmp", bmp_of(ui::canvas(8, 40, ui::rgb(9, 9, 9))));
    write_file(root_ / "Dark" / "knob_big.txt", "frame_size 8, 8\nmouse_response rotary\n");
    skin::set_skins_root(root_.string());
    SkinList::AddRef();
    os::clear_recorded_messages();
  }
  void TearDown() override {
    SkinList::Release();
    skin::set_skins_root(std::string());
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(SkinFolders, ASkinNamedByThePatchIsFoundInItsFolder) {
  SkinInfo* dark = skin::find_skin("Dark", nullptr);
  ASSERT_NE(dark, nullptr);
  EXPECT_EQ(dark->GetName(), "Dark");
  EXPECT_EQ(dark->FindFontInfo("plug")->GetSize(), 21);
  EXPECT_EQ(skin::find_skin("DARK", nullptr), dark);  // installed now: any case finds it
  CAnimBitmap* knob = skin::get_bitmap(*dark, "knob_big", nullptr);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->GetFrameCountMinusOne(), 4);
  EXPECT_EQ(knob->GetMouseResponse(), CAnimBitmap::kRotary);
  EXPECT_EQ(skin::get_bitmap(*dark, "knob_big", nullptr), knob);
  // What the folder lacks comes from the default skin, here the one built into the library.
  CAnimBitmap* button = skin::get_bitmap(*dark, "button_sm", nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetFrameWidth(), 20);
  EXPECT_EQ(button->GetFrameCountMinusOne(), 1);
  EXPECT_EQ(button->GetMouseResponse(), CAnimBitmap::kClick);
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(SkinFolders, AMissingSkinGivesTheDefaultAndAQueuedMessage) {
  test_app app;
  os::clear_recorded_messages();
  SkinInfo* skin = skin::find_skin("Chrome", &app);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->GetName(), "default");
  EXPECT_TRUE(os::recorded_messages().empty());  // queued, shown at the next refresh
  EXPECT_EQ(skin::find_skin("chrome", &app), skin);
  app.Refresh();
  EXPECT_EQ(os::recorded_messages(), std::vector<std::string>{"Couldn't find skin 'Chrome'. Using default"});
  EXPECT_EQ(skin::find_skin("", &app), skin);  // a patch that names none: no message
  app.Refresh();
  EXPECT_EQ(os::recorded_messages().size(), 1u);

  // The built-in default has every category and bitmap the standard panel uses.
  for (const char* category : {"module_title", "panel_group", "control_label", "control_edit", "switch_label",
                               "selector_text", "tty", "plug"})
    EXPECT_NE(skin->FindFontInfo(category), SkinInfo::BuiltInFontInfo()) << category;
  EXPECT_EQ(skin->FindFontInfo("tty")->GetFace(), "Courier New");
  struct Expect {
    const char* name;
    int32_t frame_width, frame_height, frames, type, mouse;
  } bitmaps[] = {
      {"knob_sm", 16, 16, 16, CAnimBitmap::kKnob, CAnimBitmap::kRotary},
      {"knob_med", 32, 32, 25, CAnimBitmap::kKnob, CAnimBitmap::kRotary},
      {"button_sm", 20, 20, 2, CAnimBitmap::kKnob, CAnimBitmap::kClick},
      {"led", 18, 18, 2, CAnimBitmap::kKnob, CAnimBitmap::kDragVertical},
      {"hslider_med", 51, 25, 1, CAnimBitmap::kSlider, CAnimBitmap::kDragHorizontal},
      {"vslider_med", 28, 40, 1, CAnimBitmap::kSlider, CAnimBitmap::kDragVertical},
      {"arrow_left", 22, 22, 2, CAnimBitmap::kKnob, CAnimBitmap::kClick},
      {"drop_down", 22, 22, 1, CAnimBitmap::kKnob, CAnimBitmap::kClick},
      {"background", 64, 64, 1, CAnimBitmap::kKnob, CAnimBitmap::kDragVertical},
      {"lines", 17, 17, 1, CAnimBitmap::kKnob, CAnimBitmap::kDragVertical},
      {"button", 18, 18, 2, CAnimBitmap::kKnob, CAnimBitmap::kClick},
  };
  for (const Expect& e : bitmaps) {
    const CAnimBitmap* b = skin::get_bitmap(*skin, e.name, &app);
    ASSERT_NE(b, nullptr) << e.name;
    EXPECT_EQ(std::vector({b->GetFrameWidth(), b->GetFrameHeight(), b->GetFrameCountMinusOne() + 1, b->GetType(),
                           b->GetMouseResponse()}),
              std::vector({e.frame_width, e.frame_height, e.frames, e.type, e.mouse}))
        << e.name;
  }
  const CAnimBitmap* hslider = skin::get_bitmap(*skin, "hslider_med", &app);
  EXPECT_EQ(hslider->GetHandleRect(), (doc_rect{53, 1, 68, 25}));
  EXPECT_EQ(hslider->GetHandleRangeLow(), 8);
  EXPECT_EQ(hslider->GetHandleRangeHigh(), 33);
  EXPECT_EQ(skin::get_bitmap(*skin, "lines", &app)->GetSegmentCount(), 4);
  app.Refresh();
  EXPECT_EQ(os::recorded_messages().size(), 1u);
}

TEST_F(SkinFolders, NamesFromThePatchNeverReachOutsideTheSkinsFolder) {
  // A skin beside the skins folder, which a patch could name by a relative path.
  write_file(root_.parent_path() / (root_.filename().string() + "_outside") / "global.txt",
             "FONT_CATEGORY plug\n");
  const std::string outside = "../" + root_.filename().string() + "_outside";
  SkinInfo* skin = skin::find_skin(outside, nullptr);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->GetName(), "default");
  SkinInfo* dark = skin::find_skin("Dark", nullptr);
  EXPECT_EQ(skin::get_bitmap(*dark, "../Dark/knob_big", nullptr), nullptr);
  fs::remove_all(root_.parent_path() / (root_.filename().string() + "_outside"));
}

TEST_F(SkinFolders, ABitmapMissingEverywhereSaysSoOnEveryRequest) {
  SkinInfo* dark = skin::find_skin("Dark", nullptr);
  ASSERT_NE(dark, nullptr);
  const std::string expected = "Error Loading Standard Skin.  You may need to check this file exists: " +
                               (root_ / "default" / "gone.bmp").string();
  EXPECT_EQ(skin::get_bitmap(*dark, "gone", nullptr), nullptr);
  EXPECT_EQ(skin::get_bitmap(*dark, "gone", nullptr), nullptr);
  EXPECT_EQ(os::recorded_messages(), std::vector<std::string>(2, expected));
  // A picture that cannot be read counts as missing: the default's copy is used.
  write_file(root_ / "Dark" / "led.bmp", "BM damaged");
  const CAnimBitmap* led = skin::get_bitmap(*dark, "led", nullptr);
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->GetFrameWidth(), 18);
}

TEST_F(SkinFolders, TheDefaultFolderOnDiskComesBeforeTheBuiltInSkin) {
  write_file(root_ / "default" / "global.txt", "FONT_CATEGORY plug\nfont-size 30\n");
  write_file(root_ / "default" / "knob_med.bmp", bmp_of(ui::canvas(5, 5, ui::rgb(1, 2, 3))));
  SkinInfo* skin = skin::find_skin("default", nullptr);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->FindFontInfo("plug")->GetSize(), 30);
  EXPECT_EQ(skin->FindFontInfo("tty"), SkinInfo::BuiltInFontInfo());
  const CAnimBitmap* knob = skin::get_bitmap(*skin, "knob_med", nullptr);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->GetWidth(), 5);
  EXPECT_NE(skin::get_bitmap(*skin, "knob_sm", nullptr), nullptr);  // the rest still built in
  // A skin without a global.txt of its own takes the default folder's.
  write_file(root_ / "Bare" / "led.bmp", bmp_of(ui::canvas(2, 2)));
  EXPECT_EQ(skin::find_skin("Bare", nullptr)->FindFontInfo("plug")->GetSize(), 30);
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST(SkinFoldersUnused, NoSkinWhileNoListIsInUse) {
  ASSERT_EQ(SkinList::UseCount(), 0);
  EXPECT_EQ(skin::find_skin("default", nullptr), nullptr);
  EXPECT_EQ(SkinList::UseCount(), 0);
}

}  // namespace

}  // namespace skin_folder_test
