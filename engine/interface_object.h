// Plug descriptors: the rows a module type lists for its plugs, shared by the document side and
// the engine, and the typed variable they point at.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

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
  sVariable(void* variable = nullptr, int32_t datatype = DT_FLOAT)
      : variable_(variable), datatype_(datatype) {}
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

class InterfaceObject : public sVariable {
 public:
  InterfaceObject(void* variable, const std::type_info& variable_type, std::string name,
                  int32_t direction, int32_t datatype, std::string default_value,
                  std::string list_text, int32_t flags, std::string comment,
                  float** buffer_member = nullptr);

  int32_t GetDirection() const { return direction_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetDefault() const { return default_; }
  const std::string& GetListText() const { return list_text_; }
  std::string GetComment() const { return comment_; }
  int32_t GetFlags() const { return flags_; }
  float** GetBufferMember() const { return buffer_member_; }
  bool IsPolyphonyInput() const { return (flags_ & IO_POLYPHONIC_INPUT) != 0; }

  // {a, b, c, d} from a four-number list text; {100, 0, 10, 0} for any other text.
  std::array<double, 4> GetRange() const;

 private:
  float** buffer_member_;
  int32_t direction_;
  std::string comment_;
  std::string name_;
  std::string default_;
  std::string list_text_;
  int32_t flags_;
};
