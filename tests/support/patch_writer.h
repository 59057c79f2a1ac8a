// Builds test patches with the document API and writes them as the plug-in reads them: the
// document header, then the root container with the whole tree under it. Texts go out in the
// 16-bit form (as a real embedded patch has them) or the 8-bit form.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/drum_seq.h"
#include "controls/step_seq2.h"
#include "core/container.h"
#include "core/cug.h"
#include "core/document_writer.h"
#include "core/imbedded_file.h"
#include "hosting/vst_plugin_doc.h"
#include "platform/classlib/archive.h"

namespace fixture {

using TextForm = CArchive::TextForm;

// The header of a test patch: a test plug-in's id, texts and panel size.
struct PatchHeader : patch_header {
  PatchHeader() {
    plugin_id = "RvTs";
    panel_width = 400;
    panel_height = 300;
    vendor = "Ravelcord";
    product = "Test Patch";
  }
};

// A whole patch file: the header h, then the tree from root (a loaded document's, say).
std::vector<uint8_t> patch_bytes(const PatchHeader& h, CContainer& root, TextForm form = TextForm::wide);

// Writes the header fields of h.version (the version first, then every field the version has),
// with embedded files written into the list the header starts with.
void write_header(CArchive& ar, const PatchHeader& h, const std::vector<const imbedded_file*>& embedded = {});

// The module's plug of that name; throws when it has none.
CPlug2* plug_or_throw(CUG* module, const std::string& name);

class PatchWriter {
 public:
  // Takes a use of the module registry for its lifetime and makes the root container with an
  // empty main container in it.
  PatchWriter();
  ~PatchWriter();
  PatchWriter(const PatchWriter&) = delete;
  PatchWriter& operator=(const PatchWriter&) = delete;

  CContainer& root() { return *root_; }
  CContainer& main() { return *main_; }

  // A new module of the named type in the container (the main container by default).
  CUG* add(const std::string& type_name, CContainer* into = nullptr);
  // A wire from the plug named from_plug of from to the plug named to_plug of to.
  CLine2* wire(CUG* from, const std::string& from_plug, CUG* to, const std::string& to_plug);
  // Gives the plug of a module inside a container a plug on the container's outside (through
  // the container's IO module); returns the container's new plug.
  CPlug2* expose(CUG* module, const std::string& plug_name);
  // Adds a copy of a file to the header's embedded files.
  void embed(const std::string& path);

  PatchHeader header;

  std::vector<uint8_t> bytes(TextForm form = TextForm::wide) const;
  // Writes the patch as the data file the plug-in at plugin_path reads (beside it, its name with
  // ".dat"); returns the file's path.
  std::string write_data_file_for(const std::string& plugin_path, TextForm form = TextForm::wide) const;

 private:
  std::unique_ptr<CContainer> root_;
  CContainer* main_ = nullptr;
  std::vector<std::unique_ptr<imbedded_file>> embedded_;
};

// A module of the module plug-in library at library_path, which the patch embeds: the library
// becomes a type of this process's registry first (a path given once more is registered once), so
// the module has the plugs the plug-in lists. Throws when the library makes no type. A patch can
// carry another file in the library's place (an old patch's Windows library): carried.
CUG* add_module_plugin(PatchWriter& patch, const std::string& library_path, CContainer* into = nullptr,
                       const std::string& carried = {});

// The demo synth: MIDI in to a six-voice container holding "Midi to CV", an oscillator, a
// state-variable filter, an ADSR and a VCA, whose output feeds both host outputs; with_delay adds
// a "Delay" with feedback whose echoes join the dry sound (the demo's own patch).
void build_demo_synth(PatchWriter& patch, bool with_delay = false);

// A document of an older version (below 79, where records name their type by index): the
// header of that version and a root container holding one empty main container, in the record
// layouts of that version.
std::vector<uint8_t> legacy_patch(const PatchHeader& h, TextForm form = TextForm::wide);

void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Damaging a written patch: the first occurrence of from replaced by to (unchanged when absent).
std::vector<uint8_t> replace_first(std::vector<uint8_t> bytes, const std::vector<uint8_t>& from,
                                   const std::vector<uint8_t>& to);
// The archive's tag of a new class: 0xFFFF, the schema, the name's length and the name.
std::vector<uint8_t> class_tag(uint16_t schema, const std::string& name);

// Damaged plug and wire records: the writer writes whatever the document holds, so these build
// documents that the editor never makes, for tests of the reader's checks.
// A new plug with any index in the module's list, placed as the module places a plug of that row.
CPlug2* add_plug_with_index(CUG* module, uint16_t index);
// The module's plug with that index (the first one), taken out of its list; throws when none.
void remove_plug_with_index(CUG* module, uint16_t index);
// A wire from one plug to another owned by the container given, whichever containers the plugs'
// modules sit in.
CLine2* wire_owned_by(CContainer& owner, CPlug2* from, CPlug2* to);

// A hosted VST plug-in module that loads the library of that file name when the patch is read,
// with the audio plugs a plug-in of that many inputs and outputs has and the stored state given.
Ctl_VST_Plugin* add_hosted_plugin(PatchWriter& patch, const std::string& file_name, int inputs, int outputs,
                                  CContainer* into = nullptr, const vst_stored_state& state = {});
// A record that matches a plug-in of these many parameters and one program: the program's values
// and the MIDI assignment words of the entries (the parameters, then "Program Name" and "Program").
vst_stored_state one_program_state(const std::string& name, const std::vector<float>& values,
                                   std::vector<int32_t> assignments = {});
// The synth "Kars-vst.dll" (no inputs, one output) with its "Volume" on controller 7, "Channel" and
// "MIDI Automation" set to the texts given.
Ctl_VST_Plugin* add_hosted_synth_on_controller_7(PatchWriter& patch, const std::string& channel, bool automation);
// The hosted module's audio plugs of the direction, in order.
std::vector<CPlug2*> hosted_audio_plugs(CUG* module, int direction);

// A "Step Sequencer" whose current pattern (1) holds exactly these steps, or a "Drum Sequencer"
// whose current pattern holds these row masks, its "MIDI Out" exposed to the host.
CStepSeq2* add_step_sequencer(PatchWriter& patch, const std::vector<step_record>& steps);
CDrumSeq* add_drum_sequencer(PatchWriter& patch, const std::vector<uint32_t>& masks);

}  // namespace fixture
