// One field of another parameter (its name, its value as text, its MIDI controller or its NRPN)
// seen as a parameter of its own, so that a property page row shows and edits it with the standard
// widgets. It is an invisible visual as well, so that it lives as long as the page that owns it.
#pragma once

#include <string>

#include "core/generic_parameter.h"
#include "gui/visual_ob.h"

class ParamMsgMap : public CVisualOb, public generic_parameter {
 public:
  // The kinds are the target's notification codes of the field.
  enum Kind : int { kName = 30, kValue = 31, kController = 32, kNrpn = 33 };

  ParamMsgMap(generic_parameter* target, int kind);
  ~ParamMsgMap() override;

  generic_parameter* GetTarget() const { return target_; }
  int GetKind() const { return kind_; }

  // The field's change announces a value change of this parameter; the target's going away
  // leaves every operation doing nothing.
  void OnNotify(Notifier* source, int code, intptr_t data) override;
  void Draw(ui::canvas&) override {}
  ui::rect GetLocalRect() override;
  // It takes no room where a group holds it.
  visual_size GetMinSize() override { return {}; }

  std::string get_text() const override;
  void set_text(const std::string& text) override;
  std::string get_comment() const override;
  int get_datatype() const override;
  std::string get_list_spec() const override;
  bool is_editable() const override;
  std::string get_name() const override { return "err"; }
  void set_name(const std::string&) override {}
  std::string get_file_extension() const override { return "err"; }
  std::string get_units() const override { return {}; }
  float get_normalized() const override { return 0.0f; }
  void set_normalized(float) override {}
  bool has_programs() const override { return false; }
  bool is_shown() const override { return false; }
  bool is_filename() const override { return false; }

 private:
  generic_parameter* target_;
  int kind_;
};
