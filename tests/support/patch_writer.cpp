/*
 * Builds a document tree out of registered module types and turns it into patch bytes. PatchWriter
 * owns a root container with a main container inside; add creates a module by type name and hands
 * it to a container, and wire and expose then join modules by plug name. Pointers handed out are
 * borrowed from that tree and end with it. The bytes come from write_patch_bytes, which gets the
 * header, the tree and the embedded files, whereas legacy_patch writes old records field by field
 * without a tree.
 */
#include "tests/support/patch_writer.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include "controls/control.h"
#include "core/module_database.h"
#include "core/plug.h"
#include "core/wire.h"
#include "hosting/module_info_plugin.h"
#include "hosting/ug_vst_plugin.h"
#include "platform/classlib/file.h"
#include "platform/os/embedded_patch.h"
#include "platform/os/module_path.h"
#include "registry/startup.h"

namespace fixture {

CPlug2* plug_or_throw(CUG* module, const std::string& name) {
  CPlug2* plug = module ? module->FindPlug(name) : nullptr;
  if (!plug) throw std::runtime_error("no plug named " + name);
  return plug;
}

CUG* add_module_plugin(PatchWriter& patch, const std::string& library_path, CContainer* into,
                       const std::string& carried) {
  module_database* db = module_database::instance();
  if (!db) throw std::runtime_error("no module registry");
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is taken
  // as the file name.
  const std::string file_name = library_path.substr(library_path.find_last_of('/') + 1);
  db->register_file({}, file_name, library_path);
  const Module_Info* type = nullptr;
  // Searches the registry for a loaded plug-in type with exactly this path; if several match, the
  // last one is used.
  for (int32_t id = 0; id < db->type_count(); ++id)
    if (const auto* plugin = dynamic_cast<const Module_Info_Plugin*>(db->at_index(id)))
      if (plugin->GetPath() == library_path && plugin->IsLoaded()) type = plugin;
  if (!type) throw std::runtime_error("no module type from " + library_path);
  patch.embed(carried.empty() ? library_path : carried);
  return patch.add(type->GetStoredName(), into);
}

namespace {

constexpr int32_t kContainerTypeIndex = 3;  // "Container" in the module table

CUG* module_or_throw(std::unique_ptr<CDocOb> made, const std::string& type_name) {
  // The class is checked while the unique_ptr still owns the object, so one that is no module is
  // freed by the throw. After the release the caller owns it.
  if (!dynamic_cast<CUG*>(made.get())) throw std::runtime_error("no module type named " + type_name);
  return static_cast<CUG*>(made.release());
}

// The record of a childless container, or of one holding child_tag's object, as version v wrote it.
void write_legacy_container(CArchive& ar, int32_t v, const std::string& title, bool with_child) {
  // The document-object part: the type by index (and, before 59, a null container link).
  ar.WriteInt32(kContainerTypeIndex);
  // The fields depend on v. Version 40, for example, has this null link, the scroll origins and
  // the open views, but not the "default" text, which starts at 48, nor the two fields that start
  // at 50.
  if (v < 59) ar.WriteWord(0);
  ar.WriteCount(0);  // no plugs
  ar.WriteString(title);
  ar.WriteWord(0);  // not muted
  for (int i = 0; i < 4; ++i) ar.WriteInt32(0);
  ar.WriteInt32(with_child ? 1 : 0);
  if (with_child) {
    // The tag names the class by its number in the archive, so legacy_patch must have written the
    // full class first. The child's record sits inside the parent's, ahead of the extents, and is
    // childless itself, which ends the recursion.
    ar.WriteWord(0x8001);  // a new object of class 1, CContainer
    write_legacy_container(ar, v, "Main", false);
  }
  for (int i = 0; i < 8; ++i) ar.WriteInt32(0);  // panel and structure extents
  if (v > 27)
    for (int i = 0; i < 4; ++i) ar.WriteInt32(0);  // scroll origins
  if (v > 8) ar.WriteInt32(0);                     // open views
  if (v >= 48) ar.WriteString("default");
  if (v >= 50) {
    ar.WriteCount(0);
    ar.WriteInt32(0);
  }
}

template <class Fn>
std::vector<uint8_t> store(TextForm form, Fn&& fn) {
  CMemFile file;
  CArchive ar(file, CArchive::store);
  ar.SetTextForm(form);
  fn(ar);
  return file.TakeData();
}

}  // namespace

void write_header(CArchive& ar, const PatchHeader& h, const std::vector<const imbedded_file*>& embedded) {
  write_patch_header(ar, h, embedded);
}

PatchWriter::PatchWriter() {
  // Classes are registered and the registry is acquired before the first document object is made,
  // because even the root is created by type name.
  register_serialisable_classes();
  module_database* registry = module_database::acquire(os::own_library_path());
  std::unique_ptr<CDocOb> made = registry->create_doc_object_by_name("Container");
  root_.reset(dynamic_cast<CContainer*>(made.release()));
  if (!root_) throw std::runtime_error("the registry has no container type");
  root_->SetTitle("Root");
  // main_ is still null here, so the root has to be named as the target; later calls of add fall
  // back to main_.
  main_ = static_cast<CContainer*>(add("Container", root_.get()));
  main_->SetTitle("Main");
}

PatchWriter::~PatchWriter() {
  // Members are destroyed after the destructor's body, which would be after the registry is
  // released. The explicit reset takes the documents down while the registry is still held.
  root_.reset();
  module_database::release();
}

CUG* PatchWriter::add(const std::string& type_name, CContainer* into) {
  CContainer* where = into ? into : main_;
  CUG* module = module_or_throw(module_database::instance()->create_doc_object_by_name(type_name), type_name);
  where->AddChild(std::unique_ptr<CDocOb>(module));
  return module;
}

CLine2* PatchWriter::wire(CUG* from, const std::string& from_plug, CUG* to, const std::string& to_plug) {
  CLine2* made = plug_or_throw(from, from_plug)->Connect(plug_or_throw(to, to_plug));
  if (!made) throw std::runtime_error("the wire " + from_plug + " -> " + to_plug + " was refused");
  return made;
}

// Joins the plug to the last boundary plug of the IO module in the module's own container, then
// follows that plug to its partner on the outside. For a module that sits directly in the main
// container the result is a plug on the main container itself, which is how the sequencer helpers
// reach the host.
CPlug2* PatchWriter::expose(CUG* module, const std::string& plug_name) {
  ContainerServices* container = module->GetContainerServices();
  CUG* io = container ? container->GetIOModule() : nullptr;
  CPlug2* spare = io ? io->LastBoundaryPlug() : nullptr;
  if (!spare) throw std::runtime_error("the container has no IO module with a spare plug");
  if (!plug_or_throw(module, plug_name)->Connect(spare))
    throw std::runtime_error("exposing " + plug_name + " was refused");
  CPlug2* outside = spare->GetPartnerPlug();
  if (!outside) throw std::runtime_error("the container has no plug for " + plug_name);
  return outside;
}

void PatchWriter::embed(const std::string& path) { embedded_.push_back(std::make_unique<imbedded_file>(path)); }

std::vector<uint8_t> PatchWriter::bytes(TextForm form) const {
  std::vector<const imbedded_file*> files;
  for (const auto& f : embedded_) files.push_back(f.get());
  return write_patch_bytes(header, *root_, files, form);
}

std::vector<uint8_t> patch_bytes(const PatchHeader& h, CContainer& root, TextForm form) {
  return write_patch_bytes(h, root, {}, form);
}

std::string PatchWriter::write_data_file_for(const std::string& plugin_path, TextForm form) const {
  const std::string path = os::data_file_name_for(plugin_path);
  write_file(path, bytes(form));
  return path;
}

void build_demo_synth(PatchWriter& patch, bool with_delay) {
  patch.header.plugin_id = "RvDm";
  patch.header.product = "Ravelcord Demo";
  patch.header.option_word = 1;  // an instrument
  patch.main().SetTitle("Ravelcord Demo");
  auto* voices = static_cast<CContainer*>(patch.add("Container"));
  voices->SetTitle("Voices");
  // This plug may be absent, and its text is then not set; a missing plug further down throws.
  if (CPlug2* polyphony = voices->FindPlug("Polyphony")) polyphony->SetValueText("6");
  CUG* notes = patch.add("Midi to CV", voices);
  CUG* oscillator = patch.add("Oscillator", voices);
  CUG* filter = patch.add("SV Filter", voices);
  CUG* envelope = patch.add("ADSR", voices);
  CUG* amplifier = patch.add("VCA", voices);
  patch.wire(notes, "Pitch", oscillator, "Pitch");
  patch.wire(notes, "Gate", envelope, "Gate");
  patch.wire(oscillator, "Audio Out", filter, "Signal");
  patch.wire(filter, "Low Pass", amplifier, "Signal");
  patch.wire(envelope, "Signal Out", amplifier, "Volume");
  plug_or_throw(filter, "Pitch")->SetValueText("7");
  plug_or_throw(envelope, "Release")->SetValueText("4");
  plug_or_throw(envelope, "Overall Level")->SetValueText("6");
  // Panel controls that a host automates: sliders on the main panel feeding the voices.
  for (const auto& [title, module, plug] :
       {std::tuple{"Cutoff", filter, "Pitch"}, std::tuple{"Attack", envelope, "Attack"}}) {
    CPlug2* outside = patch.expose(module, plug);
    // Read before the slider drives the plug, so that the slider can start at the same setting.
    // Cutoff, for instance, picks up the 7 given to the filter's "Pitch" above, and it goes into
    // the slider's programs once the range of 0 to 10 is set.
    const std::string value = plug_or_throw(module, plug)->GetValueText();
    auto* slider = static_cast<CControl*>(patch.add("Slider"));
    if (!plug_or_throw(slider, "Signal Out")->Connect(outside))
      throw std::runtime_error(std::string("wiring the ") + title + " slider was refused");
    plug_or_throw(slider, "Lo Value")->SetValueText("0");
    plug_or_throw(slider, "Hi Value")->SetValueText("10");
    slider->SetTitle(title);
    slider->FillAllPrograms(value);
  }
  // The voices' plugs on the container's outside, then on the main container's.
  CPlug2* midi_in = patch.expose(notes, "MIDI In");
  CPlug2* audio_out = patch.expose(amplifier, "Output");
  CUG* io = patch.main().GetIOModule();
  CPlug2* spare = io->LastBoundaryPlug();
  if (!midi_in->Connect(spare)) throw std::runtime_error("exposing the voices' MIDI was refused");
  // An echo a third of a second behind, each repeat at 40 %, joins the dry sound on both outputs.
  CUG* delay = with_delay ? patch.add("Delay") : nullptr;
  if (delay) {
    if (!audio_out->Connect(plug_or_throw(delay, "Signal In")))
      throw std::runtime_error("wiring the voices to the delay was refused");
    plug_or_throw(delay, "Delay Time (secs)")->SetValueText("0.33");
    plug_or_throw(delay, "Feedback")->SetValueText("4");
  }
  for (const char* name : {"Left", "Right"}) {
    // The last boundary plug is asked for again in each round, because the previous one is in use
    // by then. With the delay, two wires end at this plug, the dry sound and the echo; without it
    // there is one.
    spare = io->LastBoundaryPlug();
    if (!audio_out->Connect(spare)) throw std::runtime_error("exposing the voices' output was refused");
    if (delay && !plug_or_throw(delay, "Signal Out")->Connect(spare))
      throw std::runtime_error("wiring the delay to the output was refused");
    spare->GetPartnerPlug()->SetName(name);
  }
}

std::vector<uint8_t> legacy_patch(const PatchHeader& h, TextForm form) {
  if (h.version >= 79) throw std::runtime_error("legacy_patch writes documents older than version 79");
  return store(form, [&](CArchive& ar) {
    write_header(ar, h);
    // A new class, CContainer with its schema, then the root's record with the main container in it.
    ar.WriteWord(0xFFFF);
    ar.WriteWord(93);
    const std::string name = "CContainer";
    // The name goes out as a length of 10 and its characters, with no terminating zero.
    ar.WriteWord(static_cast<uint16_t>(name.size()));
    ar.Write(name.data(), name.size());
    write_legacy_container(ar, h.version, "Root", true);
    // Only versions 11 to 15 have this extra text after the root.
    if (h.version > 10 && h.version < 16) ar.WriteString("");
  });
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("can't write " + path);
}

std::vector<uint8_t> replace_first(std::vector<uint8_t> bytes, const std::vector<uint8_t>& from,
                                   const std::vector<uint8_t>& to) {
  // The two sequences may differ in length: replacing {2} by {8, 9} in {1, 2, 3} gives {1, 8, 9,
  // 3}. An empty from matches at the start, so to is then inserted in front.
  auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  if (at == bytes.end()) return bytes;
  // erase returns the position just after the removed bytes, and the old iterator is no longer
  // valid, so the insertion must use the new one.
  at = bytes.erase(at, at + static_cast<long>(from.size()));
  bytes.insert(at, to.begin(), to.end());
  return bytes;
}

std::vector<uint8_t> class_tag(uint16_t schema, const std::string& name) {
  // Both numbers go low byte first. Schema 93 with "CLine2" gives FF FF 5D 00 06 00 and then the
  // six letters. The high byte of the length is fixed at 0, so a name can have at most 255
  // characters.
  std::vector<uint8_t> out{0xFF,
                           0xFF,
                           static_cast<uint8_t>(schema),
                           static_cast<uint8_t>(schema >> 8),
                           static_cast<uint8_t>(name.size()),
                           0};
  for (char c : name) out.push_back(static_cast<uint8_t>(c));
  return out;
}

CPlug2* add_plug_with_index(CUG* module, uint16_t index) {
  return module->InsertPlug(std::make_unique<CPlug2>(module, index));
}

void remove_plug_with_index(CUG* module, uint16_t index) {
  for (const auto& plug : module->GetPlugs()) {
    if (plug->GetIndex() != index) continue;
    module->RemovePlug(plug.get());
    // Leaves at once, because the removal changes the list this loop is walking.
    return;
  }
  throw std::runtime_error("no plug with index " + std::to_string(index));
}

CLine2* wire_owned_by(CContainer& owner, CPlug2* from, CPlug2* to) {
  // Makes the wire directly and not through Connect, which can refuse one.
  return static_cast<CLine2*>(owner.InsertChild(std::make_unique<CLine2>(from, to)));
}

Ctl_VST_Plugin* add_hosted_plugin(PatchWriter& patch, const std::string& file_name, int inputs, int outputs,
                                  CContainer* into, const vst_stored_state& state) {
  auto* hosted = dynamic_cast<Ctl_VST_Plugin*>(patch.add("VST Plugin", into));
  if (!hosted) throw std::runtime_error("no VST Plugin type");
  hosted->SetFileName(file_name);
  hosted->SetStoredState(state);
  for (const auto& [direction, count] : {std::pair{DR_IN, inputs}, std::pair{DR_OUT, outputs}}) {
    const uint16_t row = direction == DR_IN ? ug_vst_plugin::PN_FIRST_AUDIO : ug_vst_plugin::PN_FIRST_AUDIO + 1;
    // The plugs are first gathered as a separate list of pointers, so removing them from the
    // module does not disturb the indexing. At most one of the two loops below has work: with 2
    // plugs present, a count of 1 removes made[1], a count of 3 adds one in this direction's row,
    // and a count of 2 changes nothing.
    std::vector<CPlug2*> made = hosted_audio_plugs(hosted, direction);
    for (size_t i = static_cast<size_t>(count); i < made.size(); ++i) hosted->RemovePlug(made[i]);
    for (auto i = static_cast<int>(made.size()); i < count; ++i) hosted->AddPlug(row, hosted->GetPlugRow(row));
  }
  return hosted;
}

vst_stored_state one_program_state(const std::string& name, const std::vector<float>& values,
                                   std::vector<int32_t> assignments) {
  vst_stored_state state;
  state.parameter_count = static_cast<int32_t>(values.size());
  state.programs = {{name, {}}};
  // Values are stored as the bits of the float, not converted to whole numbers: 0.75 becomes
  // 0x3F400000.
  for (float value : values) state.programs[0].values.push_back(std::bit_cast<int32_t>(value));
  state.midi_assignments = std::move(assignments);
  return state;
}

// Three parameter values go with five assignment words, as the two program entries follow the
// parameters. The third word, 7 << 16 | 0xFFFF, is 0x0007FFFF and puts controller 7 on the volume;
// the other four are -1.
Ctl_VST_Plugin* add_hosted_synth_on_controller_7(PatchWriter& patch, const std::string& channel, bool automation) {
  // Kars' own values: sustain off, a release of 0.01 s, the volume at 75 %.
  const vst_stored_state state =
      one_program_state("Default", {0.0f, 0.002f, 0.75f}, {-1, -1, 7 << 16 | 0xFFFF, -1, -1});
  Ctl_VST_Plugin* hosted = add_hosted_plugin(patch, "Kars-vst.dll", 0, 1, nullptr, state);
  plug_or_throw(hosted, "Channel")->SetValueText(channel);
  plug_or_throw(hosted, "MIDI Automation")->SetValueText(automation ? "1" : "0");
  return hosted;
}

std::vector<CPlug2*> hosted_audio_plugs(CUG* module, int direction) {
  std::vector<CPlug2*> plugs;
  for (const auto& plug : module->GetPlugs())
    if (plug->GetDatatype() == DT_FSAMPLE && plug->GetDirection() == direction) plugs.push_back(plug.get());
  return plugs;
}

CStepSeq2* add_step_sequencer(PatchWriter& patch, const std::vector<step_record>& steps) {
  auto* sequencer = dynamic_cast<CStepSeq2*>(patch.add("Step Sequencer"));
  if (!sequencer) throw std::runtime_error("\"Step Sequencer\" is no step sequencer document");
  const int pattern = sequencer->GetCurrentPattern();
  // The length is set before the steps are filled, so the pattern ends up with as many steps as
  // were given, whatever its length was before.
  sequencer->SetPatternStepCount(pattern, static_cast<int32_t>(steps.size()));
  for (size_t s = 0; s < steps.size(); ++s) sequencer->SetStep(pattern, static_cast<int>(s), steps[s]);
  patch.expose(sequencer, "MIDI Out");
  return sequencer;
}

CDrumSeq* add_drum_sequencer(PatchWriter& patch, const std::vector<uint32_t>& masks) {
  auto* sequencer = dynamic_cast<CDrumSeq*>(patch.add("Drum Sequencer"));
  if (!sequencer) throw std::runtime_error("\"Drum Sequencer\" is no drum sequencer document");
  const int pattern = sequencer->GetCurrentPattern();
  // There is one mask per step, so three masks make a pattern of three steps.
  sequencer->SetPatternStepCount(pattern, static_cast<int32_t>(masks.size()));
  for (size_t s = 0; s < masks.size(); ++s) sequencer->SetRowMask(pattern, static_cast<int>(s), masks[s]);
  patch.expose(sequencer, "MIDI Out");
  return sequencer;
}

}  // namespace fixture
