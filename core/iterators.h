// The one iterator protocol behind every walk over document objects, parameters and enumeration
// items: the owner of a collection hands out a new iterator, the caller runs it and deletes it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class CContainer;
class CDocOb;
class CUG;
class generic_parameter;
class ug_base;

// Protocol: First; while !IsDone: use CurrentItem, then Next. An iterator does not copy its
// collection, so the collection must stay unchanged while it is walked.
class Iterator {
 public:
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool IsDone() const = 0;
  virtual ~Iterator() = default;
};

template <class T>
class GenericIterator : public Iterator {
 public:
  // Not to be asked once done, except where an iterator says otherwise.
  virtual T* CurrentItem() const = 0;
};

using ParameterIterator = GenericIterator<generic_parameter>;

struct enum_entry {
  int32_t value = 0;
  std::string text;
};

// Walks one parameter; the current item is null once done.
class SingleIterator : public ParameterIterator {
 public:
  explicit SingleIterator(generic_parameter* parameter) : parameter_(parameter) {}
  void First() override { done_ = false; }
  void Next() override { done_ = true; }
  bool IsDone() const override { return done_; }
  generic_parameter* CurrentItem() const override { return done_ ? nullptr : parameter_; }

 private:
  generic_parameter* parameter_;
  bool done_ = false;
};

// The answer of an object without parameters; the current item is always null.
class EmptyIterator : public ParameterIterator {
 public:
  void First() override {}
  void Next() override {}
  bool IsDone() const override { return true; }
  generic_parameter* CurrentItem() const override { return nullptr; }
};

// All items of a first iterator, then all of a second; owns both. A missing iterator walks as an
// empty one. A container's parameters are such a pair: its own first, its controls second.
class DualIterator : public ParameterIterator {
 public:
  DualIterator(std::unique_ptr<ParameterIterator> first, std::unique_ptr<ParameterIterator> second);
  void First() override;
  void Next() override;
  bool IsDone() const override;
  generic_parameter* CurrentItem() const override;

 private:
  void EnterSecond();

  std::unique_ptr<ParameterIterator> first_;
  std::unique_ptr<ParameterIterator> second_;
  bool in_first_ = true;
};

// A list of parameters from head to tail, null entries included.
class it_parameter_list : public ParameterIterator {
 public:
  explicit it_parameter_list(std::span<generic_parameter* const> list) : list_(list) {}
  void First() override { position_ = 0; }
  void Next() override { ++position_; }
  bool IsDone() const override { return position_ >= list_.size(); }
  generic_parameter* CurrentItem() const override { return list_[position_]; }

 private:
  std::span<generic_parameter* const> list_;
  std::size_t position_ = 0;
};

// A fixed array of parameter slots, some of them empty (a hosted plug-in's parameters); empty
// slots are passed over.
class it_parameter_vst : public ParameterIterator {
 public:
  explicit it_parameter_vst(std::span<generic_parameter* const> slots) : slots_(slots) {}
  void First() override;
  void Next() override;
  bool IsDone() const override { return position_ >= slots_.size(); }
  generic_parameter* CurrentItem() const override { return slots_[position_]; }

 private:
  void SkipEmpty();

  std::span<generic_parameter* const> slots_;
  std::size_t position_ = 0;
};

// A module's plugs in plug order that stand as parameters: inputs, parameter plugs, and the
// outputs that carry a name of their own (row flag IO_RENAMEABLE). Plain outputs and boundary
// plugs (the "Spare" one too) are passed over.
class it_parameter_cug_plugs : public ParameterIterator {
 public:
  explicit it_parameter_cug_plugs(const CUG& module) : module_(module) {}
  void First() override;
  void Next() override;
  bool IsDone() const override;
  generic_parameter* CurrentItem() const override;

 private:
  void SkipUnlisted();

  const CUG& module_;
  std::size_t position_ = 0;
};

// Every child of a container, head to tail.
class it_doc_ob : public GenericIterator<CDocOb> {
 public:
  explicit it_doc_ob(const CContainer& container) : container_(container) {}
  void First() override { position_ = 0; }
  void Next() override { ++position_; }
  bool IsDone() const override;
  CDocOb* CurrentItem() const override;

 private:
  const CContainer& container_;
  std::size_t position_ = 0;
};

// A DSP twin, then its voice clones along the clone chain. GUI, while the engine holds
// the chain unchanged (it is rebuilt only at engine start).
class it_ug_clones : public GenericIterator<ug_base> {
 public:
  explicit it_ug_clones(ug_base* twin) : twin_(twin) {}
  void First() override { current_ = twin_; }
  void Next() override;
  bool IsDone() const override { return current_ == nullptr; }
  ug_base* CurrentItem() const override { return current_; }

 private:
  ug_base* twin_;
  ug_base* current_ = nullptr;
};

// The values and texts of a list spec. Unlike the list-spec functions of utilities.h, item texts
// are trimmed, and an item whose value is -999999 ends the walk. The current item stays valid
// once done (value -999999, text "DONE", or the value past the range's end).
class it_enum_list : public GenericIterator<enum_entry> {
 public:
  explicit it_enum_list(std::string list_spec) : spec_(std::move(list_spec)) {}
  void First() override;
  void Next() override;
  bool IsDone() const override;
  enum_entry* CurrentItem() const override { return &current_; }

 private:
  void ReadNextItem();
  void SetRangeValue(int64_t value);

  std::string spec_;
  std::string rest_;
  bool range_mode_ = false;
  int64_t range_value_ = 0;  // 64-bit so that a range ending at INT32_MAX still terminates
  int32_t range_highest_ = 0;
  mutable enum_entry current_;
};
