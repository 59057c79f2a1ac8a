// Plug descriptors: the rows a module type lists for its plugs, shared by the document side and
// the engine, and the typed variable they point at.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

enum : int32_t {  // datatypes
  DT_ENUM = 0,
  DT_TEXT = 1,
  DT_MIDI = 2,
  DT_DOUBLE = 3,
  DT_BOOL = 4,
  DT_FSAMPLE = 5,
  DT_FLOAT = 6,
};

// The list of every "Channel" plug: -1 all channels, 0 ... 15 for MIDI channels 1 ... 16.
inline constexpr const char* kMidiChannelList = "All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

enum : int32_t { DR_IN = 0, DR_OUT = 1, DR_CONTAINER_IO = 2, DR_PARAMETER = 3 };

enum : int32_t { ST_STOP = 0, ST_ONE_OFF = 1, ST_RUN = 2 };

enum : int32_t {  // descriptor flags
  IO_POLYPHONIC_INPUT = 0x1,
  IO_IGNORE_PROGRAM_CHANGE = 0x2,
  IO_RENAMEABLE = 0x4,
  IO_AUTODUPLICATE = 0x8,
  IO_FILENAME = 0x10,
  IO_WRITE_WHEN_WIRED = 0x20,
  IO_TEMPLATE = 0x40,
  IO_MANY_CONNECTIONS = 0x80,
  IO_CONTROL_STANDARD = 0x100,
  IO_NEVER_POLYPHONIC = 0x200,
};

// A typed pointer to a value. It owns its storage only where an owner says so (allocate/free).
class sVariable {
 public:
  sVariable(void* variable = nullptr, int32_t datatype = DT_FLOAT) : variable_(variable), datatype_(datatype) {}
  virtual ~sVariable() = default;

  void* GetVariable() const { return variable_; }
  int32_t GetDatatype() const { return datatype_; }

  // New storage of the datatype's kind (none for MIDI); the caller frees it with free_storage.
  void allocate(int32_t datatype);
  // Reads a typed-in text into the storage; audio values are volts, stored as tenths.
  void parse(std::string_view text);
  void free_storage();

 protected:
  void* variable_;
  int32_t datatype_;
};

class InputArray_Float;
class InputArray_Midi2;
class USampBlock;
class midi_input;
class midi_output;
class plug_row;

// One plug descriptor row. Rows are made with plug_row, below.
class InterfaceObject : public sVariable {
 public:
  int32_t GetDirection() const { return direction_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetDefault() const { return default_; }
  const std::string& GetListText() const { return list_text_; }
  std::string GetComment() const { return comment_; }
  int32_t GetFlags() const { return flags_; }
  float** GetBufferMember() const { return buffer_member_; }
  bool IsPolyphonyInput() const { return (flags_ & IO_POLYPHONIC_INPUT) != 0; }
  // The plug number the module's code reaches this row by; -1 for a row no code indexes.
  int32_t GetPlugNumber() const { return plug_number_; }

  // {a, b, c, d} from a four-number list text; {100, 0, 10, 0} for any other text.
  std::array<double, 4> GetRange() const;

 private:
  friend class plug_row;
  InterfaceObject() = default;

  float** buffer_member_ = nullptr;
  int32_t direction_ = -1;
  std::string comment_;
  std::string name_;
  std::string default_;
  std::string list_text_;
  int32_t flags_ = 0;
  int32_t plug_number_ = -1;
};

// The first row whose declared plug number is not its position, or that declares one behind a
// template row (the engine makes no plug of a template row, so it would shift the number); -1
// when every number holds.
int32_t find_misnumbered_row(const std::vector<InterfaceObject>& rows);

// Builds a plug row by naming each part, in any order:
//   rows.push_back(plug_row(PN_SIGNAL, "Signal").in().audio(&signal_).value("0").flags(IO_NEVER_POLYPHONIC));
// A row the module's code reaches by a plug number declares it first, so that a row added or moved
// in front of it is caught where the rows are read; a row no code indexes may leave it out.
// A row needs one direction and one datatype. The datatype calls take only the storage of their own
// kind, so that a member of the wrong type does not compile. Parts left out are empty texts, no
// flags and no storage.
class plug_row {
 public:
  explicit plug_row(std::string_view name) : keep_texts_(!texts_left_out::active) {
    if (keep_texts_) row_.name_ = name;
    row_.datatype_ = -1;
  }
  plug_row(int32_t plug_number, std::string_view name) : plug_row(name) { row_.plug_number_ = plug_number; }

  // The rows a thread lists while one of these lives there keep no texts (name, value, list,
  // help), only what a plug is made of: the engine lists so when it makes a module's plugs, and
  // builds no text it would throw away.
  class texts_left_out {
   public:
    texts_left_out() : outer_(active) { active = true; }
    ~texts_left_out() { active = outer_; }
    texts_left_out(const texts_left_out&) = delete;
    texts_left_out& operator=(const texts_left_out&) = delete;

   private:
    friend class plug_row;
    static inline thread_local bool active = false;
    bool outer_;
  };

  // Direction.
  plug_row& in() { return direction(DR_IN); }
  plug_row& out() { return direction(DR_OUT); }
  plug_row& parameter() { return direction(DR_PARAMETER); }
  // A container boundary's plug, renamed and duplicated as wires reach it.
  plug_row& container_io() { return direction(DR_CONTAINER_IO); }

  // Datatype and storage. Audio names the module's pointer into the plug's block, which the
  // engine points at the block before open.
  plug_row& audio(float** buffer = nullptr) {
    row_.buffer_member_ = buffer;
    row_.datatype_ = DT_FSAMPLE;
    return *this;
  }
  plug_row& midi() { return datatype(DT_MIDI, nullptr); }
  plug_row& midi(midi_input* reader) { return datatype(DT_MIDI, reader); }
  plug_row& midi(midi_output* queue) { return datatype(DT_MIDI, queue); }
  plug_row& midi(InputArray_Midi2* inputs) { return datatype(DT_MIDI, inputs); }
  plug_row& choice(int16_t* value = nullptr) { return datatype(DT_ENUM, value); }
  plug_row& boolean(bool* value = nullptr) { return datatype(DT_BOOL, value); }
  plug_row& number(float* value = nullptr) { return datatype(DT_FLOAT, value); }
  plug_row& real(double* value = nullptr) { return datatype(DT_DOUBLE, value); }
  plug_row& text(std::string* value = nullptr) { return datatype(DT_TEXT, value); }
  // Audio plugs whose module holds more than the buffer pointer: a many-connection input's
  // array, an output's own block, a boundary plug's slot.
  plug_row& storage(InputArray_Float* inputs) { return variable(inputs); }
  plug_row& storage(USampBlock* block) { return variable(block); }
  plug_row& storage(float** slot) { return variable(slot); }

  // For rows whose direction and datatype are data (test fixtures).
  plug_row& kind(int32_t plug_direction, int32_t plug_datatype) {
    direction(plug_direction);
    row_.datatype_ = plug_datatype;
    return *this;
  }

  // The default value text, as typed in.
  plug_row& value(std::string_view text) {
    if (keep_texts_) row_.default_ = text;
    return *this;
  }
  // The list text: an enum's choices ("Decibel,Exponential,Linear"), "range lo,hi", or an audio
  // plug's four range numbers.
  plug_row& list(std::string_view text) {
    if (keep_texts_) row_.list_text_ = text;
    return *this;
  }
  plug_row& flags(int32_t io_flags) {
    row_.flags_ = io_flags;
    return *this;
  }
  plug_row& help(std::string_view text) {
    if (keep_texts_) row_.comment_ = text;
    return *this;
  }

  // A row is handed over once: a plug_row being built gives its texts up to the row made from it,
  // and only a const one is copied.
  operator InterfaceObject() & { return std::move(row_); }
  operator InterfaceObject() && { return std::move(row_); }
  operator InterfaceObject() const& { return row_; }

 private:
  plug_row& direction(int32_t d) {
    row_.direction_ = d;
    return *this;
  }
  plug_row& datatype(int32_t t, void* storage_of_value) {
    row_.datatype_ = t;
    return variable(storage_of_value);
  }
  plug_row& variable(void* v) {
    row_.variable_ = v;
    return *this;
  }

  InterfaceObject row_;
  bool keep_texts_;
};
