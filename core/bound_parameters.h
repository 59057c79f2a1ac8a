// Parameters whose values live in a document object rather than in a plug: a container's "Skin",
// "Program" and "Program Name", and values read and written through member functions of their
// owner (a module's "Title", a control's "Hint"). They keep no value of their own, are not stored
// per program, offered on property pages nor given MIDI numbers. Their owner owns them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/generic_parameter.h"
#include "engine/utilities.h"

class CContainer;

// The answers these parameters share: the value passes through; nothing else is kept.
class owner_bound_parameter : public generic_parameter {
 public:
  int get_max() const override { return 0; }
  float get_normalized() const override { return 0.0f; }
  std::string get_units() const override { return {}; }
  bool has_programs() const override { return false; }
  bool is_shown() const override { return false; }
  bool is_editable() const override { return true; }
  void set_name(const std::string&) override {}
  std::string get_comment() const override { return {}; }
  std::string get_file_extension() const override { return {}; }
  bool is_filename() const override { return false; }
};

// One of the three extra parameters of a container, which owns it.
class parameter_cug_xtra : public owner_bound_parameter {
 public:
  enum Kind : int { kSkin = 0, kProgram = 1, kProgramName = 2 };

  parameter_cug_xtra(CContainer* container, int kind) : container_(container), kind_(kind) {}

  std::string get_text() const override;
  void set_text(const std::string& text) override;
  std::string get_name() const override;
  int get_datatype() const override { return kind_ == kSkin ? kDatatypeList : kDatatypeText; }
  std::string get_list_spec() const override;
  int get_max() const override;

 private:
  CContainer* container_;
  int kind_;
};

// A value of its owner seen through a getter and a setter of the owner, in one of four flavours:
// a float, an integer with a fixed list text, an integer whose list the owner builds, and a text.
// Setting the text notifies nothing: the owner tells the watchers when its value changes.
class parameter_cug_xtra2 : public owner_bound_parameter {
 public:
  using TextGetter = std::function<std::string()>;
  using TextSetter = std::function<void(const std::string&)>;

  // The getters and setters are member functions of Owner (or of a base of it); the parameter
  // must not outlive the owner.
  template <class Owner, class Setter, class Getter>
  static std::unique_ptr<parameter_cug_xtra2> parameter_cug_xtra2_float(Owner* owner, std::string name,
                                                                        Setter setter, Getter getter) {
    return Make(
        std::move(name), {}, {},
        [owner, getter] { return float_to_string(static_cast<double>(std::invoke(getter, owner))); },
        [owner, setter](const std::string& text) {
          std::invoke(setter, owner, static_cast<float>(string_to_float(text)));
        });
  }

  template <class Owner, class Setter, class Getter>
  static std::unique_ptr<parameter_cug_xtra2> parameter_cug_xtra2_int(Owner* owner, std::string name,
                                                                      Setter setter, Getter getter,
                                                                      std::string list_spec) {
    return Make(std::move(name), std::move(list_spec), {}, IntGetter(owner, getter), IntSetter(owner, setter));
  }

  template <class Owner, class Setter, class Getter, class ListGetter>
  static std::unique_ptr<parameter_cug_xtra2> parameter_cug_xtra2_int_list(Owner* owner, std::string name,
                                                                           Setter setter, Getter getter,
                                                                           ListGetter list) {
    return Make(
        std::move(name), {}, [owner, list] { return std::string(std::invoke(list, owner)); },
        IntGetter(owner, getter), IntSetter(owner, setter));
  }

  template <class Owner, class Setter, class Getter>
  static std::unique_ptr<parameter_cug_xtra2> parameter_cug_xtra2_text(Owner* owner, std::string name,
                                                                       Setter setter, Getter getter) {
    return Make(
        std::move(name), {}, {}, [owner, getter] { return std::string(std::invoke(getter, owner)); },
        [owner, setter](const std::string& text) { std::invoke(setter, owner, text); });
  }

  std::string get_text() const override { return get_(); }
  void set_text(const std::string& text) override { set_(text); }
  std::string get_name() const override { return name_; }
  // A list when there is a list to choose from; the float flavour is edited as text.
  int get_datatype() const override;
  std::string get_list_spec() const override { return list_ ? list_() : list_spec_; }

 private:
  parameter_cug_xtra2(std::string name, std::string list_spec, TextGetter list, TextGetter get, TextSetter set)
      : name_(std::move(name)),
        list_spec_(std::move(list_spec)),
        list_(std::move(list)),
        get_(std::move(get)),
        set_(std::move(set)) {}

  static std::unique_ptr<parameter_cug_xtra2> Make(std::string name, std::string list_spec, TextGetter list,
                                                   TextGetter get, TextSetter set) {
    return std::unique_ptr<parameter_cug_xtra2>(new parameter_cug_xtra2(
        std::move(name), std::move(list_spec), std::move(list), std::move(get), std::move(set)));
  }
  template <class Owner, class Getter>
  static TextGetter IntGetter(Owner* owner, Getter getter) {
    return [owner, getter] { return int_to_string(static_cast<int32_t>(std::invoke(getter, owner))); };
  }
  template <class Owner, class Setter>
  static TextSetter IntSetter(Owner* owner, Setter setter) {
    return [owner, setter](const std::string& text) { std::invoke(setter, owner, string_to_int(text, 10)); };
  }

  std::string name_;
  std::string list_spec_;
  TextGetter list_;  // null unless the owner builds the list
  TextGetter get_;
  TextSetter set_;
};
