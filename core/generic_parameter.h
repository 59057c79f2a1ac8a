// The one interface through which every editable value of a patch is seen from outside its owner
// (plugs, extra module parameters, panel controls, hosted plug-in parameters), and the gene array
// that the genetic patch programmer breeds per parameter. The value lives in the carrying object.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/notifier.h"

class CVisualOb;
class gp_array;

// Answers of generic_parameter::get_datatype. Plug datatypes use the same numbers (0 to 6).
enum ParameterDatatype : int {
  kDatatypeList = 0,  // text form: the choice's value as a decimal integer
  kDatatypeText = 1,
  kDatatypeMidi = 2,    // no text form
  kDatatypeDouble = 3,  // volts
  kDatatypeBool = 4,    // "1" or "0"
  kDatatypeAudio = 5,   // volts
  kDatatypeFloat = 6,
  kDatatypeNormalized = 7,  // a hosted plug-in's parameter, 0..1
};

// A value text as a number whatever the locale, as the engine reads it, but with the infinities and
// NaN that strtod also reads: the system's own number texts never hold them, stored data may.
double read_value_number(std::string_view text);
// The value within the range whose ends are given in either order; NaN comes back as it is, for
// the caller to keep the value it had.
double clamp_value(double value, double end_a, double end_b);

class generic_parameter : public Notifier {
 public:
  // Tells the watchers kNotifyGoingAway; carriers that must say more say it before.
  ~generic_parameter() override;

  virtual bool is_option() const { return false; }  // listed under a property page's options
  virtual int get_midi_controller_id() const { return -1; }
  virtual int get_midi_nrpn() const { return -1; }
  virtual void set_midi_controller_id(int id) {}
  virtual void set_midi_nrpn(int nrpn) {}
  virtual float get_normalized() const;
  virtual void set_normalized(float normalized);
  virtual std::string get_units() const = 0;
  virtual void randomize_array(gp_array& genes);
  virtual std::unique_ptr<gp_array> create_array(int count);
  virtual bool has_programs() const = 0;  // the value is stored per program
  virtual bool is_shown() const = 0;      // offered on property pages
  virtual bool is_editable() const = 0;
  virtual std::string get_text() const = 0;
  virtual std::string get_display_text() const;
  // The text get_display_text would give once set_normalized(normalized) had stored its value,
  // without storing it.
  virtual std::string get_display_text_of(float normalized) const;
  virtual void set_text(const std::string& text) = 0;
  virtual std::string get_name() const = 0;
  virtual void set_name(const std::string& name) = 0;
  virtual int get_datatype() const = 0;
  virtual std::string get_list_spec() const = 0;
  virtual int get_min() const;
  virtual int get_max() const;
  virtual std::string get_comment() const = 0;
  virtual std::string get_file_extension() const = 0;
  virtual bool is_filename() const = 0;
  virtual int get_order_index() const { return 0; }  // a panel control's number in its container
  // The widget that shows and edits this parameter by its datatype, marked owned by the visual it
  // is added to; null for none, or while no maker is installed.
  virtual CVisualOb* create_default_control();

  void notify_value_changed() { NotifyAll(kNotifyValueChanged, 0); }
  // A display refresh from the engine, which the host is not told of.
  void notify_value_changed_quiet() { NotifyAll(kNotifyValueChanged, kValueChangedQuiet); }
  void notify_list_changed() { NotifyAll(kNotifyListChanged, 0); }
  void notify_enable_changed() { NotifyAll(kNotifyEnableChanged, 0); }
  // A widget brackets a press, drag and release with these, so that the host records one gesture.
  void notify_edit_begun() { NotifyAll(kNotifyEditBegun, 0); }
  void notify_edit_ended() { NotifyAll(kNotifyEditEnded, 0); }
};

// Makes a parameter's default widget. The widgets live in the visual layer above the document
// classes, which installs the maker at start-up, as it installs the visual factory.
using default_control_maker = CVisualOb* (*)(generic_parameter& parameter);
// Process-wide; null until installed.
void set_default_control_maker(default_control_maker maker);

// The genes of one parameter for the genetic patch programmer, which owns the array; the owning
// parameter is not owned. Storage by datatype: list int16, text strings, double doubles, bool
// bytes, audio int32; other datatypes have none. Indexes out of the array are ignored.
class gp_array {
 public:
  gp_array(generic_parameter* owner, int count, int datatype);
  virtual ~gp_array() = default;

  void randomize();
  void breed(int child, int parent_a, int parent_b);
  // Writes element index into the owner as text (list and double genes only).
  void apply(int index);

  generic_parameter* owner() const { return owner_; }
  int count() const { return count_; }
  int datatype() const { return datatype_; }

  // Empty unless the datatype stores this type.
  std::span<int16_t> int16_values() { return values<int16_t>(); }
  std::span<std::string> text_values() { return values<std::string>(); }
  std::span<double> double_values() { return values<double>(); }
  std::span<uint8_t> byte_values() { return values<uint8_t>(); }
  std::span<int32_t> int32_values() { return values<int32_t>(); }

 private:
  template <class T>
  std::span<T> values() {
    auto* stored = std::get_if<std::vector<T>>(&storage_);
    return stored ? std::span<T>(*stored) : std::span<T>();
  }
  bool holds(int index) const { return index >= 0 && index < count_; }

  generic_parameter* owner_;
  int count_;
  int datatype_;
  std::variant<std::monostate, std::vector<int16_t>, std::vector<std::string>, std::vector<double>,
               std::vector<uint8_t>, std::vector<int32_t>>
      storage_;
};
