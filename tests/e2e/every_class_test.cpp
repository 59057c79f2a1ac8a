// Every document class a patch may hold: the start-up list registers each one under its stored
// name and schema, and a patch holding one object of each class that the current version writes,
// with skins in its header, loads in the built plug-in and plays its oscillator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/classlib/object.h"
#include "registry/startup.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/control_records.h"
#include "tests/support/control_records2.h"
#include "tests/support/panel_records.h"
#include "tests/support/patch_writer.h"

namespace every_class_test {

namespace {

struct stored_class {
  const char* name;
  uint16_t schema;
  bool versionable;
  // Never stored under its own name by today's writer: the classes of old files, the bare control
  // base, and the header's skin entries (the skin list writes their records without a class tag).
  bool unnamed;
};

const stored_class kClasses[] = {
    {"CContainer", 93, true, false},
    {"CPlug2", 2, true, false},
    {"CAnimBitmap", 1, false, false},
    {"CControl", 1, false, true},
    {"CDocOb", 1, false, true},
    {"CDrumSeq", 1, false, false},
    {"CGraphicObject", 1, false, true},
    {"CLED", 1, false, true},
    {"CLine", 1, false, true},
    {"CLine2", 1, false, false},
    {"CMidiAutomator", 1, false, true},
    {"CPanelBox", 1, false, true},
    {"CPanelBox2", 1, false, false},
    {"CPattSeq", 1, false, true},
    {"CPlugIO2", 1, false, false},
    {"CPlugNameable", 1, false, true},
    {"CPlugin", 1, false, false},
    {"CPortal", 1, false, false},
    {"CSkinBitmap", 1, false, true},
    {"CStepSeq", 1, false, true},
    {"CStepSeq2", 1, false, false},
    {"CSwitch", 1, false, true},
    {"CTabBox", 1, false, false},
    {"CUG", 1, false, false},
    {"CUG_with_patches", 1, false, true},
    {"Cosc_sf", 1, false, false},
    {"Ctl_Combo", 1, false, false},
    {"Ctl_Env_Edit", 1, false, false},
    {"Ctl_FreqAn", 1, false, false},
    {"Ctl_FreqResp", 1, false, false},
    {"Ctl_GenProg", 1, false, false},
    {"Ctl_Keyboard", 1, false, true},
    {"Ctl_Keyboard2", 1, false, false},
    {"Ctl_LED", 1, false, false},
    {"Ctl_PatchSel", 1, false, true},
    {"Ctl_PeakMeter", 1, false, false},
    {"Ctl_PushButton", 1, false, true},
    {"Ctl_SamplePlay2", 1, false, false},
    {"Ctl_Scope", 1, false, false},
    {"Ctl_SelfDrawing", 1, false, true},
    {"Ctl_Slider", 1, false, true},
    {"Ctl_Text", 1, false, false},
    {"Ctl_VST_Plugin", 1, false, false},
    {"Ctl_VoltMeter", 1, false, false},
    {"Ctl_WaveShape", 1, false, false},
    {"Ctl_WaveShape2", 1, false, false},
    {"Ctl_tty", 1, false, false},
    {"SkinFontInfo", 1, false, false},
    {"SkinInfo", 1, false, true},
    {"imbedded_file", 1, false, true},
};

TEST(EveryClass, TheStartUpListRegistersEachStoredNameWithItsSchema) {
  ASSERT_EQ(std::size(kClasses), 50u);
  register_serialisable_classes();
  for (const stored_class& c : kClasses) {
    SCOPED_TRACE(c.name);
    const CRuntimeClass* found = CRuntimeClass::FromName(c.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->m_wSchema, c.schema);
    EXPECT_EQ(found->m_bVersionable, c.versionable);
    EXPECT_NE(found->m_pfnCreateObject, nullptr);
  }
}

bool holds(const std::vector<uint8_t>& bytes, const std::string& name) {
  // A class is stored by its name once, after its 16-bit length.
  std::vector<uint8_t> key{static_cast<uint8_t>(name.size()), 0};
  key.insert(key.end(), name.begin(), name.end());
  return std::search(bytes.begin(), bytes.end(), key.begin(), key.end()) != bytes.end();
}

TEST(EveryClass, APatchHoldingEveryWrittenClassLoadsAndPlaysItsOscillator) {
  fixture::PatchWriter patch;
  CUG* oscillator = patch.add("Oscillator");
  patch.expose(oscillator, "Audio Out");
  fixture::add_panel_records(patch);
  fixture::add_control_records(patch);
  fixture::add_control_records2(patch);
  const std::vector<uint8_t> bytes = patch.bytes();
  for (const stored_class& c : kClasses) {
    if (!c.unnamed) {
      EXPECT_TRUE(holds(bytes, c.name)) << c.name << " is not in the patch";
    }
  }

  host_runner::temp_folder folder;
  ASSERT_NO_FATAL_FAILURE(host_runner::embed_patch(folder, bytes, "Every.so"));
  host_runner::played played;
  ASSERT_NO_FATAL_FAILURE(host_runner::play_to_wav(folder.file("Every.so"), {"--length", "4800"}, folder, played));
  const host_runner::float_wav& wav = played.wav;
  ASSERT_FALSE(wav.channels.empty());
  float peak = 0;
  for (float s : wav.channels[0]) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.1f);
}

}  // namespace

}  // namespace every_class_test
