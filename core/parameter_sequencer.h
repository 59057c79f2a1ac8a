// The edit fields of a pattern sequencer document ("BPM", "Pattern", a drum-grid step, a drum-row
// selector...) as parameters, so that the sequencer's editor builds its widgets from them and
// follows them. The values live in the sequencer, reached through sequencer_fields; the
// parameter only names them. The sequencer owns its parameters.
#pragma once

#include <string>

#include "core/generic_parameter.h"

// What a sequencer answers for its fields: field numbers 0..10 (kind 2), or a drum step (kind 0)
// or drum row (kind 1) in index.
class sequencer_fields {
 public:
  virtual ~sequencer_fields() = default;
  virtual std::string FieldText(int field) const = 0;
  virtual void SetFieldText(int field, const std::string& text) = 0;
  virtual bool FieldEditable(int field) const = 0;
  virtual float FieldNormalized(int kind, int index) const = 0;
  virtual void SetFieldNormalized(int kind, int index, float value) = 0;
  // The text a cell's widget shows of its own (a drum row's short name); empty for none.
  virtual std::string FieldLabel(int kind, int index) const { return {}; }
};

class parameter_sequencer : public generic_parameter {
 public:
  enum Kind : int { kDrumStep = 0, kDrumRow = 1, kField = 2 };
  enum Field : int {
    kBpm = 0,
    kStepNum = 1,
    kStepCount = 2,
    kBar = 3,
    kPattern = 4,
    kNote = 5,
    kVelocity = 6,
    kModulation = 7,
    kMode = 8,
    kBeat = 9,
    kSlide = 10,
  };

  // A field of a pattern or step sequencer (kind 2), or a drum step or drum row of a drum
  // sequencer; the sequencer outlives it.
  parameter_sequencer(sequencer_fields* sequencer, int kind, int index)
      : sequencer_(sequencer), kind_(kind), index_(index) {}

  float get_normalized() const override { return sequencer_->FieldNormalized(kind_, index_); }
  void set_normalized(float normalized) override;
  std::string get_units() const override { return {}; }
  void randomize_array(gp_array&) override {}
  std::unique_ptr<gp_array> create_array(int) override { return nullptr; }
  bool has_programs() const override { return false; }
  bool is_shown() const override { return false; }
  bool is_editable() const override { return kind_ != kField || sequencer_->FieldEditable(index_); }
  std::string get_text() const override { return kind_ == kField ? sequencer_->FieldText(index_) : std::string(); }
  void set_text(const std::string& text) override;
  std::string get_name() const override;
  void set_name(const std::string&) override {}
  int get_datatype() const override;
  std::string get_list_spec() const override;
  std::string get_comment() const override { return get_name(); }
  std::string get_file_extension() const override { return {}; }
  bool is_filename() const override { return false; }

  std::string get_label() const { return sequencer_->FieldLabel(kind_, index_); }
  int kind() const { return kind_; }
  int index() const { return index_; }

 private:
  sequencer_fields* sequencer_;
  int kind_;
  int index_;
};
