// The MIDI modules in the built plug-in: what it sends back to the host for the host's MIDI
// through a filter, controllers driving "Trigger to MIDI", and a drum trigger driving it; and
// the live "MIDI In" and "MIDI Out", which in the plug-in stay silent and discard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/plug.h"
#include "tests/e2e/host_runner.h"
#include "tests/support/patch_writer.h"

namespace midi_modules_test {

namespace {

using fixture::plug_or_throw;

struct midi_event {
  long sample;
  std::string bytes;  // "90 3c 64"
  bool operator==(const midi_event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const midi_event& e) { return out << e.sample << " " << e.bytes; }

class MidiModules : public ::testing::Test {
 protected:
  // The host's MIDI goes to the module's plug; the plug-in's MIDI comes from the other module's.
  void wire_host_midi(CUG* to, const std::string& in_plug, CUG* from, const std::string& out_plug) {
    patch.expose(to, in_plug);
    patch.expose(from, out_plug);
  }
  // Runs the host over the patch with the MIDI given, block 128; answers the MIDI sent back.
  std::vector<midi_event> play(const std::string& name, const std::vector<std::string>& midi, int length = 20000) {
    const std::string plugin = host_runner::install_patch(folder, name + ".so", patch);
    const std::string out = folder.file(name + "-midi.txt");
    std::vector<std::string> args = {"--plugin", plugin, "--length",   std::to_string(length),
                                     "--block",  "128",  "--midi-out", out};
    for (const std::string& m : midi) args.insert(args.end(), {"--midi", m});
    const host_runner::run_result r = host_runner::run_host(args, folder);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<midi_event> events;
    std::istringstream lines(host_runner::read_file(out));
    for (std::string line; std::getline(lines, line);) {
      const size_t space = line.find(' ');
      events.push_back({std::stol(line.substr(0, space)), line.substr(space + 1)});
    }
    return events;
  }

  fixture::PatchWriter patch;
  host_runner::temp_folder folder;
};

}  // namespace

TEST_F(MidiModules, TheFilterSendsBackOnlyItsChannelsNotesAndVelocities) {
  CUG* filter = patch.add("MIDI Filter");
  plug_or_throw(filter, "Channel Lo")->SetValueText("2");
  plug_or_throw(filter, "Channel Hi")->SetValueText("3");
  plug_or_throw(filter, "Note Lo")->SetValueText("60");
  plug_or_throw(filter, "Velocity Lo")->SetValueText("10");
  wire_host_midi(filter, "MIDI In", filter, "MIDI Out");
  const auto sent = play("Filter", {"100:903C64", "200:913C64", "300:923B64", "400:92486E", "500:913C05", "600:F8",
                                    "700:B10740", "800:813C00", "900:933C64"});
  EXPECT_EQ(sent,
            (std::vector<midi_event>{
                {200, "91 3c 64"}, {400, "92 48 6e"}, {600, "f8 00 00"}, {700, "b1 07 40"}, {800, "81 3c 00"}}));
}

TEST_F(MidiModules, ControllersDriveTriggerToMidi) {
  // Controller 1 opens the gate, the bender sets the pitch, channel pressure the velocity.
  CUG* controllers = patch.add("Controllers");
  CUG* notes = patch.add("Trigger to MIDI");
  patch.wire(controllers, "Controller", notes, "Gate");
  patch.wire(controllers, "Bender", notes, "Pitch");
  patch.wire(controllers, "Aftertouch", notes, "Velocity");
  plug_or_throw(notes, "Channel")->SetValueText("4");
  wire_host_midi(controllers, "MIDI In", notes, "MIDI Data");
  // Bend 0.5 (4096) is pitch 5 V, note 69; pressure 64 is velocity 64.
  const auto sent = play("Controllers", {"0:E00060", "0:D040", "2000:B0017F", "6000:B00100"});
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NEAR(sent[0].sample, 2000, 2);
  EXPECT_EQ(sent[0].bytes, "94 45 40");
  // The gate closes once the controller's glide down (a sixtieth of a second) reaches 0 V.
  EXPECT_NEAR(sent[1].sample, 6000 + 735, 3);
  EXPECT_EQ(sent[1].bytes, "84 45 40");
}

TEST_F(MidiModules, TheDrumTriggerPulsesTriggerToMidiForTwentyMilliseconds) {
  auto* drums = static_cast<CContainer*>(patch.add("Container"));
  CUG* trigger = patch.add("Drum Trigger", drums);
  CUG* notes = patch.add("Trigger to MIDI", drums);
  plug_or_throw(trigger, "Channel")->SetValueText("9");  // MIDI channel 10
  patch.wire(trigger, "Kick Trig", notes, "Gate");
  patch.wire(trigger, "Snare Trig", notes, "Gate");
  CPlug2* midi_in = patch.expose(trigger, "MIDI In");
  CPlug2* midi_out = patch.expose(notes, "MIDI Data");
  CUG* io = patch.main().GetIOModule();
  ASSERT_TRUE(midi_in->Connect(io->LastBoundaryPlug()));
  ASSERT_TRUE(midi_out->Connect(io->LastBoundaryPlug()));
  // A kick held for 1 ms, a snare held for 5000 samples, and a note of another channel. A release
  // comes three samples after its note-off at the soonest, as the rise after its note-on.
  const auto sent = play("Drums", {"1000:992464", "1044:892400", "3000:992664", "4000:90247F", "8000:892600"});
  EXPECT_EQ(sent, (std::vector<midi_event>{
                      {1003, "90 45 3f"}, {1000 + 882, "80 45 40"}, {3003, "90 45 3f"}, {8003, "80 45 40"}}));
}

TEST_F(MidiModules, LiveMidiInStaysSilentAndLiveMidiOutDiscards) {
  // The host's MIDI to a live "MIDI Out", and a live "MIDI In" to the plug-in's MIDI output.
  CUG* live_in = patch.add("MIDI In");
  CUG* live_out = patch.add("MIDI Out");
  patch.expose(live_out, "MIDI In");
  patch.expose(live_in, "MIDI Data");
  std::vector<std::string> midi;
  for (int i = 0; i < 3000; ++i) midi.push_back(std::to_string(i * 10) + ":903C64");
  EXPECT_TRUE(play("Live", midi, 40000).empty());
}

}  // namespace midi_modules_test
