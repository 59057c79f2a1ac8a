// The document side of every panel control: a module that is also a parameter, keeping one value
// per program of its container, formatting it as text, storing it in the patch and handing every
// change of the current program's value to its DSP twin. Its container owns it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cug.h"
#include "core/generic_parameter.h"
#include "core/program_memory.h"

class ug_control;

class CControl : public CUG, public generic_parameter, public program_values {
  RV_DECLARE_SERIAL(CControl)

 public:
  static constexpr int32_t kDefaultSlotCount = 128;

  CControl() : CControl(nullptr) {}
  explicit CControl(const Module_Info* type);
  ~CControl() override;

  // CUG
  void Serialize(CArchive& ar) override;
  doc_rect GetRect(int view_type) override;
  void SetRect(int view_type, const doc_rect& rect) override;
  void SetTitle(const std::string& title) override;
  void SetContainer(ContainerServices* container) override;
  ug_base* CreateDspUnit() override;
  void OnPlugValueChanged(CPlug2* plug) override;
  void OnLineConnected(CLine2* wire) override;
  void DropSparePlug(CPlug2* plug) override;
  void OnProgramChange(int program) override;
  // Takes the twin's value after a change on the DSP side (MIDI, host automation).
  void Refresh() override;

  // Values. A negative program means the current one.
  virtual void RefreshEditParameters() {}
  virtual void OnValueChanged(bool push);
  virtual void SetValueInt(int program, int32_t value);
  virtual void SetValueDouble(int program, double value);
  void SetValueText(int program, const std::string& text) override;
  // A value of a host's chunk: within GetValueRange, and NaN ignored.
  void LoadValueText(int program, std::string_view text) override;
  // The ends that values read from stored data (the patch, a chunk) are kept within: the list's
  // smallest and largest entries, or the float range that the twin plays a number in.
  virtual std::pair<double, double> GetValueRange() const;
  virtual double GetValueDouble(int program);
  std::string GetValueText(int program) override;
  // Range record of a wired plug: four doubles.
  virtual void SetRangeFromPlug(const std::array<double, 4>& range) {}
  virtual void SetTextFromPlug(const std::string& extension) {}
  virtual void RefreshAppearance() { OnValueChanged(false); }
  virtual void PushValueToDsp();
  // The twin keeps its own copy of the values it plays: one program's, or every program's with
  // the current program and how many programs are used.
  void HandValueToTwin(int program);
  virtual void HandValuesToTwin();

  // generic_parameter
  int get_midi_controller_id() const override;
  int get_midi_nrpn() const override;
  void set_midi_controller_id(int id) override;
  void set_midi_nrpn(int nrpn) override;
  float get_normalized() const override;
  void set_normalized(float normalized) override;
  std::string get_units() const override { return {}; }
  bool has_programs() const override { return CountUsedPrograms() > 1; }
  bool is_shown() const override { return true; }
  bool is_editable() const override { return true; }
  std::string get_text() const override;
  void set_text(const std::string& text) override;
  std::string get_name() const override { return const_cast<CControl*>(this)->GetTitle(); }
  void set_name(const std::string& name) override { SetTitle(name); }
  int get_datatype() const override { return datatype_; }
  std::string get_list_spec() const override { return {}; }
  std::string get_comment() const override { return hint_; }
  std::string get_file_extension() const override { return {}; }
  bool is_filename() const override { return false; }
  int get_order_index() const override { return parameter_id_; }

  void SetDatatype(int32_t datatype);
  void FillAllPrograms(const std::string& text);
  void CopyValueToPrograms(int source, int first, int last) override;
  int32_t GetValueInt(int program);
  // Stores a value given as text into one slot without notification.
  void ParseValueText(int program, const std::string& text);
  void RequestRebuild();
  int CountUsedPrograms() const;
  int GetCurrentProgram() const;
  int32_t GetSlotCount() const { return slot_count_; }
  const std::string& GetHint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  int32_t GetParameterId() const { return parameter_id_; }
  void SetParameterId(int32_t id) { parameter_id_ = id; }

  // The plug's value text read as a double; 0.0 when the plug is missing.
  double PlugDouble(const char* name) const;
  // The plug's value text read as a decimal integer; 0 when the plug is missing.
  int PlugInt(const char* name) const;

  // Number formatting of double values: "%.3f" below 1, "%.2f" below 100, else "%.1f".
  static std::string FormatValue(double value);

 protected:
  // One program's value handed to the twin.
  virtual void HandValueTo(ug_control& twin, int program);
  // Slot count chosen before SetDatatype (display controls keep one).
  void SetSlotCount(int32_t count) { slot_count_ = count; }

 private:
  int ResolveProgram(int program) const;  // negative: the current program
  // The slot that the value text shows for a program (negative: the current one); -1 for none.
  int ShownSlot(int program) const;
  bool ReadsProgramOfSlots(int program) const { return program >= 0 && program < slot_count_; }
  // Stores one program's value; the current program's change is announced and pushed.
  template <class T>
  void StoreValue(std::vector<T>& slots, int program, T value);
  void ReadValues(CArchive& ar, int32_t version);
  // One slot's number as read from the patch, within GetValueRange; NaN leaves the slot as it was.
  void StoreReadValue(int32_t slot, double value);
  void WriteValues(CArchive& ar);
  void SetPlugText(const char* name, const std::string& text);

  int32_t slot_count_ = kDefaultSlotCount;
  std::string hint_;
  int32_t datatype_ = kDatatypeDouble;
  std::vector<double> double_values_;
  std::vector<int32_t> int_values_;
  std::vector<std::string> text_values_;
  doc_rect panel_rect_{0, 0, 10, 10};
  int32_t parameter_id_ = 0;
};
