// Skins as a patch carries them: the skin, bitmap and font-category records, the skin list that
// merges a document's skins into the installed ones by name, and finding a skin with its message.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/anim_bitmap.h"
#include "core/skin_info.h"
#include "core/skin_list.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"
#include "registry/startup.h"

namespace skin_records_test {

namespace {

// Gives the skin bitmaps knob_0, knob_1 and so on, each 2 wide and 1 high with the two words that
// size needs, and one font category. The number of bitmaps lets a test tell two skins of the same
// name apart.
std::unique_ptr<SkinInfo> skin_named(const std::string& name, int bitmaps = 1) {
  auto skin = std::make_unique<SkinInfo>(nullptr, name, 0);
  for (int i = 0; i < bitmaps; ++i) {
    auto bitmap = std::make_unique<CAnimBitmap>("knob_" + std::to_string(i));
    bitmap->SetPicture(2, 1, {0x11223300, 0x445566FF}, true);
    skin->AddBitmap(std::move(bitmap));
  }
  skin->AddFontInfo(std::make_unique<SkinFontInfo>("plug", "Arial", 10, 0x0000FF));
  return skin;
}

// The skin list record of the skins.
std::vector<uint8_t> skin_list_record(const std::vector<const SkinInfo*>& skins) {
  // Put together by hand and not by the skin list, so a record can hold skins that were never
  // installed. The cast is needed because Serialize also loads and so is not const; here it
  // stores.
  CMemFile file;
  CArchive ar(file, CArchive::store);
  ar.WriteInt32(static_cast<int32_t>(skins.size()));
  for (const SkinInfo* skin : skins) const_cast<SkinInfo*>(skin)->Serialize(ar);
  return file.TakeData();
}

// False means that reading broke off with an archive error. A record that holds no skins still
// counts as read.
bool read_skin_list(const std::vector<uint8_t>& bytes) {
  CMemFile file(bytes);
  CArchive ar(file, CArchive::load);
  return classlib::try_archive([&] { SkinList::Serialize(ar); });
}

// The skin list is static and shared by the tests, and it keeps skins only while someone holds a
// use of it. The fixture takes one use and gives it back, so skins do not leak into the next test.
// The classes are registered first because stored objects are loaded by their class name.
class Skins : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    SkinList::AddRef();
    os::clear_recorded_messages();
  }
  void TearDown() override { SkinList::Release(); }
  // Installs by reading a record, the same path a document takes. The raw pointers in the view
  // stay good while the vector grows, since only the owning pointers move and not the skins.
  void install(const std::vector<std::string>& names) {
    std::vector<std::unique_ptr<SkinInfo>> skins;
    std::vector<const SkinInfo*> view;
    for (const auto& name : names) view.push_back(skins.emplace_back(skin_named(name)).get());
    ASSERT_TRUE(read_skin_list(skin_list_record(view)));
  }
};

TEST(SkinRecords, BitmapKeepsItsPictureAndSettingsThroughItsRecord) {
  register_serialisable_classes();
  CAnimBitmap bitmap("hslider_med");
  bitmap.SetPicture(3, 2, {1, 2, 3, 4, 5, 0xFFFFFFFF}, true);
  // Type, segment count, upper handle limit and handle rectangle are set to something other than a
  // new bitmap's values, checked at the end, so a field the record dropped would not pass by
  // chance.
  bitmap.SetType(CAnimBitmap::kSlider);
  bitmap.SetMouseResponse(CAnimBitmap::kDragHorizontal);
  bitmap.SetHandleRange(8, 33);
  bitmap.SetHandleRect({53, 1, 68, 25});
  bitmap.SetFrames(51, 25, 0);
  bitmap.SetSegmentCount(9);
  // Both forms of the stored object must read back alike.
  for (bool wide : {false, true}) {
    auto read = classlib::load_object<CAnimBitmap>(classlib::store_object(&bitmap, wide), true);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), "hslider_med");
    EXPECT_EQ(read->GetWidth(), 3);
    EXPECT_EQ(read->GetHeight(), 2);
    EXPECT_EQ(read->GetWords(), bitmap.GetWords());
    EXPECT_TRUE(read->HasAlpha());
    EXPECT_EQ(read->GetType(), CAnimBitmap::kSlider);
    EXPECT_EQ(read->GetMouseResponse(), CAnimBitmap::kDragHorizontal);
    EXPECT_EQ(read->GetHandleRangeLow(), 8);
    EXPECT_EQ(read->GetHandleRangeHigh(), 33);
    EXPECT_EQ(read->GetHandleRect(), (doc_rect{53, 1, 68, 25}));
    EXPECT_EQ(read->GetFrameWidth(), 51);
    EXPECT_EQ(read->GetFrameHeight(), 25);
    EXPECT_EQ(read->GetFrameCountMinusOne(), 0);
    EXPECT_EQ(read->GetSegmentCount(), 9);
  }
  // A new bitmap's settings, and an empty picture, which stores no words.
  CAnimBitmap fresh("led");
  auto read = classlib::load_object<CAnimBitmap>(classlib::store_object(&fresh), true);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->GetWords().empty());
  EXPECT_EQ(read->GetType(), CAnimBitmap::kKnob);
  EXPECT_EQ(read->GetSegmentCount(), 5);
  EXPECT_EQ(read->GetHandleRangeHigh(), 50);
  EXPECT_EQ(read->GetHandleRect(), (doc_rect{0, 0, 10, 10}));
}

// Height comes first, as in the record, whereas SetPicture takes the width first. The count is
// what the record claims, which need not be what the picture needs.
struct PictureCase {
  int32_t height, width, count;
  bool readable;
};

TEST(SkinRecords, PictureWordsMustFillThePicture) {
  register_serialisable_classes();
  // A 2x2 picture needs exactly 4 words, so 3 and 5 are refused, while a count of zero or less
  // means an empty picture whatever its size. Two negative sides are refused although their
  // product is 4. 65536 x 65537 is 2^32 + 65536, which cut to 32 bits would equal the stated count
  // of 65536.
  for (const PictureCase& c : {PictureCase{2, 2, 4, true}, PictureCase{2, 2, 0, true}, PictureCase{2, 2, -3, true},
                               PictureCase{2, 2, 3, false}, PictureCase{2, 2, 5, false},
                               PictureCase{-2, -2, 4, false}, PictureCase{65536, 65536, 0, true},
                               PictureCase{65536, 65537, 65536, false}, PictureCase{1, 1000000, 1000000, false}}) {
    SCOPED_TRACE(std::to_string(c.height) + "x" + std::to_string(c.width) + " " + std::to_string(c.count));
    CMemFile file;
    {
      CArchive ar(file, CArchive::store);
      // The header of an object whose class appears for the first time: the new-class tag 0xFFFF,
      // the schema number, then the length of the class name and its 11 characters.
      ar.WriteWord(0xFFFF);
      ar.WriteWord(1);
      ar.WriteWord(11);
      ar.Write("CSkinBitmap", 11);
      ar.WriteInt32(c.height);
      ar.WriteInt32(c.width);
      ar.WriteString("b");
      ar.WriteInt32(c.count);
      // The number in front of the words is present only when there are words; an empty picture
      // ends with its count.
      if (c.count > 0) {
        ar.WriteInt32(0);
        // At most 16 words are written, so the large counts claim far more than follows and the
        // test need not build megabytes.
        for (int32_t i = 0; i < std::min(c.count, 16); ++i) ar.WriteUInt32(0x10203000);
      }
    }
    auto read = classlib::load_object<CSkinBitmap>(file.TakeData(), true);
    EXPECT_EQ(static_cast<bool>(read), c.readable);
    if (!read) continue;
    EXPECT_EQ(read->GetWords().size(), c.count > 0 ? static_cast<size_t>(c.count) : 0u);
    EXPECT_FALSE(read->HasAlpha());
  }
}

TEST(SkinRecords, SkinKeepsItsBitmapsAndCategoriesAndRefusesEveryPrefix) {
  register_serialisable_classes();
  auto skin = skin_named("Chrome", 2);
  const auto bytes = classlib::store_object(skin.get(), true);
  auto read = classlib::load_object<SkinInfo>(bytes, true);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetName(), "Chrome");
  ASSERT_EQ(read->GetBitmaps().size(), 2u);
  EXPECT_EQ(read->GetBitmaps()[1]->GetName(), "knob_1");
  EXPECT_EQ(read->GetBitmaps()[1]->GetWords(), skin->GetBitmaps()[1]->GetWords());
  ASSERT_EQ(read->GetFontInfos().size(), 1u);
  const SkinFontInfo& font = *read->GetFontInfos()[0];
  EXPECT_EQ(font.GetCategory(), "plug");
  EXPECT_EQ(font.GetFace(), "Arial");
  EXPECT_EQ(font.GetSize(), 10);
  EXPECT_EQ(font.GetColour(), 0x0000FF);
  // Each shorter prefix must give no object at all, not a skin with some of its parts. The full
  // length is left out because it loads, as shown above.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(
        classlib::load_object<SkinInfo>(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)), true))
        << n;
}

// Two panels that load the same picture at once both draw the one added first.
TEST(SkinRecords, ABitmapAddedUnderANameHeldGivesBackTheHeldOne) {
  auto skin = skin_named("Dark");
  CAnimBitmap* held = skin->FindBitmap("knob_0");
  ASSERT_NE(held, nullptr);
  // The bitmap handed in is not kept when its name is taken, so a caller has to go on with the
  // returned pointer and not with one to its own bitmap.
  EXPECT_EQ(skin->AddBitmap(std::make_unique<CAnimBitmap>("knob_0")), held);
  EXPECT_EQ(skin->GetBitmaps().size(), 1u);
  EXPECT_NE(skin->AddBitmap(std::make_unique<CAnimBitmap>("knob_1")), held);
  EXPECT_EQ(skin->FindBitmap("knob_0"), held);
}

TEST_F(Skins, DocumentSkinsJoinByNameAndInstalledOnesStay) {
  install({"default", "Dark"});
  ASSERT_EQ(SkinList::GetCount(), 2);
  SkinInfo* dark = SkinList::FindSkin("Dark");
  // A second document carrying "DARK" (with more bitmaps) and a new skin.
  auto other = skin_named("DARK", 3);
  auto blue = skin_named("Blue");
  ASSERT_TRUE(read_skin_list(skin_list_record({other.get(), blue.get()})));
  EXPECT_EQ(SkinList::GetCount(), 3);
  // Names match without regard to case, so "DARK" is the installed "Dark": the same object as
  // before, still with its one bitmap and not the three of the newcomer. "Blue" is new and goes to
  // the end, at index 2.
  EXPECT_EQ(SkinList::FindSkin("dark"), dark);
  EXPECT_EQ(dark->GetBitmaps().size(), 1u);
  EXPECT_EQ(SkinList::GetNameAt(2), "Blue");
  EXPECT_EQ(SkinList::GetAt(2)->GetSkinList(), SkinList::AddRef());
  // Pairs with the AddRef in the line above, which was called to get at the list but also took a
  // use.
  SkinList::Release();
  EXPECT_TRUE(os::recorded_messages().empty());
}

TEST_F(Skins, DamagedOrEmptySkinListsLeaveTheInstalledSkins) {
  install({"default"});
  auto a = skin_named("A");
  auto b = skin_named("B", 2);
  auto bytes = skin_list_record({a.get(), b.get()});
  // Only the last byte of "B" is missing, so "A" could be read whole. It must not be installed
  // either: a list joins completely or not at all.
  bytes.resize(bytes.size() - 1);
  EXPECT_FALSE(read_skin_list(bytes));
  // A count beyond what the bytes can hold, and counts of none.
  EXPECT_FALSE(read_skin_list({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(read_skin_list({0, 0, 0, 0}));
  EXPECT_TRUE(read_skin_list({0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(SkinList::GetCount(), 1);
  EXPECT_EQ(SkinList::GetNameAt(0), "default");
}

TEST(SkinListUse, WithoutAUseTheSkinsAreReadAndDropped) {
  register_serialisable_classes();
  // Holds only if the other tests have given back their uses, since the count outlives each of
  // them.
  ASSERT_EQ(SkinList::UseCount(), 0);
  auto skin = skin_named("default");
  EXPECT_TRUE(read_skin_list(skin_list_record({skin.get()})));
  EXPECT_EQ(SkinList::GetCount(), 0);
  EXPECT_EQ(SkinList::FindSkin("default"), nullptr);
}

TEST_F(Skins, FindingAMissingSkinFallsBackAndSaysSoOncePerName) {
  EXPECT_EQ(SkinList::FindSkin("default"), nullptr);  // nothing installed: no skin, no message
  EXPECT_TRUE(os::recorded_messages().empty());
  install({"Dark", "Default"});
  SkinInfo* fallback = SkinList::FindSkin("DEFAULT");
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->GetName(), "Default");
  // "Gone" brings up the message; "gone" differs only in case and is quiet.
  EXPECT_EQ(SkinList::FindSkin("Gone"), fallback);
  EXPECT_EQ(SkinList::FindSkin("gone"), fallback);
  EXPECT_EQ(os::recorded_messages(), std::vector<std::string>{"Couldn't find skin 'Gone'. Using Default"});
  SkinList::FindSkin("Lost");
  SkinList::FindSkin("Gone");
  // "Lost" adds the second message and the return to "Gone" a third: a name is quiet only while it
  // is repeated, and another missing name in between makes it speak again.
  EXPECT_EQ(os::recorded_messages().size(), 3u);
  EXPECT_EQ(SkinList::GetAt(5), fallback);  // beyond the list: "default"
  EXPECT_EQ(SkinList::GetAt(0)->GetName(), "Dark");
}

TEST(SkinListUse, WithoutADefaultTheFirstSkinStandsIn) {
  register_serialisable_classes();
  // Done by hand because this test does not use the fixture; the Release at the end returns the
  // use and lets the list empty again.
  SkinList::AddRef();
  os::clear_recorded_messages();
  auto dark = skin_named("Dark");
  auto blue = skin_named("Blue");
  ASSERT_TRUE(read_skin_list(skin_list_record({dark.get(), blue.get()})));
  // With no skin called "default" the fallback is the first in list order, and the message names
  // the skin really used.
  EXPECT_EQ(SkinList::FindSkin("Missing")->GetName(), "Dark");
  EXPECT_EQ(os::recorded_messages(), std::vector<std::string>{"Couldn't find skin 'Missing'. Using Dark"});
  SkinList::Release();
}

}  // namespace

}  // namespace skin_records_test
