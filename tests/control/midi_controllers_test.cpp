// "Controllers": four chosen controllers (14-bit with their LSB partner), channel pressure and
// pitch bend of one channel become voltages that glide over a sixtieth of a second, and the
// module sleeps once they have settled.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/utilities.h"
#include "modules/control/ug_midi_controllers.h"
#include "tests/control/midi_rig.h"
#include "tests/support/plug_rows.h"

namespace midi_controllers_test {

namespace {

using C = ug_midi_controllers;
// The order must match the output list in ControllersRig, since each value is the index of a
// recorded output. FOURTH stands for PN_CONTROLLER + 3.
enum { AFTERTOUCH, BENDER, FIRST, FOURTH };  // recorder inputs

// Packs the status into the low byte, then the number, then the value, so cc(1, 127) is 0x7F01B0.
// Channels count from 0.
constexpr uint32_t cc(uint32_t number, uint32_t value, uint32_t channel = 0) {
  return 0xB0 | channel | number << 8 | value << 16;
}

class ControllersRig : public MidiRig<ug_midi_controllers> {
 public:
  explicit ControllersRig(const std::vector<Setting>& settings = {})
      : MidiRig(MidiRigWiring{C::PN_MIDI_IN,
                              -1,
                              {},
                              {C::PN_AFTERTOUCH, C::PN_BENDER, C::PN_CONTROLLER, C::PN_CONTROLLER + 3},
                              settings}) {
    open();
  }
  // The value an output has settled on after the messages of the next block.
  float settled(int32_t output) {
    // 2000 samples outlast the glide, a sixtieth of a second or 735 samples at 44.1 kHz, so the
    // last sample is the target itself.
    render(2000);
    return samples(output).back();
  }
};

TEST(Controllers, ListsItsPlugsInOrder) {
  C module;
  std::vector<expected_plug_row> rows = {
      {"MIDI In", DR_IN, DT_MIDI, "0", "", 0, ""},
      {"Channel", DR_IN, DT_ENUM, "0", "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 3, "MIDI Channel"},
  };
  // The initial types 1 to 4 are why, with no settings, FIRST follows controller 1 and FOURTH
  // controller 4 in the tests below.
  for (const char* initial : {"1", "2", "3", "4"})
    rows.push_back({"Type", DR_IN, DT_ENUM, initial, kMidiControllerList, 1,
                    "Choose which MIDI controller you want converted to a Voltage output"});
  for (const char* name : {"Aftertouch", "Bender", "Controller", "Controller", "Controller", "Controller"})
    rows.push_back({name, DR_OUT, DT_FSAMPLE, "", "", 0, ""});
  expect_plug_rows(module, rows);
}

TEST(Controllers, ValuesOfControllersPressureAndBend) {
  // A 14-bit controller gives (MSB * 128 + LSB) / 16256. As 16256 is 127 * 128, an MSB of 127
  // alone reaches exactly 1, and a full LSB goes slightly above it. Bend is (value - 8192) / 8192,
  // so 64 << 7 is the centre.
  const struct {
    std::vector<uint32_t> messages;
    int32_t output;
    float value;
  } cases[] = {
      {{cc(1, 127)}, FIRST, 1.0f},
      {{cc(1, 127), cc(33, 127)}, FIRST, 16383.0f / 16256.0f},
      {{cc(33, 127)}, FIRST, 127.0f / 16256.0f},
      {{cc(4, 64)}, FOURTH, 64.0f * 128.0f / 16256.0f},
      {{0xD0 | 127 << 8}, AFTERTOUCH, 1.0f},
      {{0xE0 | 0 << 8 | 64 << 16}, BENDER, 0.0f},
      {{0xE0 | 0 << 8 | 0 << 16}, BENDER, -1.0f},
      {{0xE0 | 127 << 8 | 127 << 16}, BENDER, 8191.0f / 8192.0f},
      // Another channel, and other messages, do nothing.
      {{cc(1, 127, 1)}, FIRST, 0.0f},
      {{0x90 | 60 << 8 | 100 << 16}, FIRST, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.messages[0]);
    // A new rig for each case keeps one case's controller values out of the next.
    ControllersRig rig;
    for (uint32_t m : c.messages) rig.midi(0, m);
    EXPECT_FLOAT_EQ(rig.settled(c.output), c.value);
  }
}

TEST(Controllers, OnlyControllersBelow32HaveAnLsbAndAnLsbNumberIsItsOwnMsb) {
  {
    // "Type" 64 (hold pedal) ignores controller 96.
    ControllersRig rig(std::vector<Setting>{{"Type", "64"}});
    // An LSB partner is numbered 32 above its MSB. 64 + 32 is 96, and if that pair were formed,
    // the second message would lift the output above 1.
    rig.midi(0, cc(64, 127));
    rig.midi(1, cc(96, 127));
    EXPECT_FLOAT_EQ(rig.settled(FIRST), 1.0f);
  }
  {
    // Controller 33 is the LSB of controller 1, but chosen as a type it counts as a full value:
    // 127 gives 1, not 127 / 16256.
    ControllersRig rig(std::vector<Setting>{{"Type", "33"}});
    rig.midi(0, cc(33, 127));
    EXPECT_FLOAT_EQ(rig.settled(FIRST), 1.0f);
  }
}

TEST(Controllers, ANewValueGlidesOverASixtiethOfASecondThenTheModuleSleeps) {
  ControllersRig rig;
  rig.render(500);
  // The offset counts from the samples already rendered, so the message falls at 500 + 100 = 600.
  rig.midi(100, cc(1, 127));
  rig.render(2000);
  const std::vector<float>& s = rig.samples(FIRST);
  const uint32_t start = 600, glide = static_cast<uint32_t>(44100 * 0.016666668f);  // 734 samples
  EXPECT_EQ(s.at(start - 1), 0.0f);
  EXPECT_NEAR(s.at(start + glide / 2), 0.5f, 0.01f);
  EXPECT_LT(s.at(start + glide - 10), 1.0f);
  EXPECT_EQ(s.at(start + glide + 1), 1.0f);
  rig.render(1000);
  EXPECT_TRUE(rig.module->sleeping);
}

}  // namespace

}  // namespace midi_controllers_test
