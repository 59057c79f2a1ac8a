// The iterators over a visual's children: the one interface that layouts, decorators and leaves
// answer, whatever they keep their children in.
#pragma once

#include <cstddef>
#include <vector>

class CVisualOb;

// Walks, adds and removes the children of a node, whatever the node keeps them in. The head is
// the front. Deleting an iterator never touches the items.
class it_visual_ob {
 public:
  virtual ~it_visual_ob() = default;
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool IsDone() const = 0;
  virtual CVisualOb* current_item() const = 0;
  // Removes the current item, moves to the next one and answers the removed item.
  virtual CVisualOb* remove_current() = 0;
  // Makes the item current; false (and no current item) when it is absent.
  virtual bool find(CVisualOb* item) = 0;
  virtual void add_head(CVisualOb* item) = 0;
  virtual void add_tail(CVisualOb* item) = 0;
  // Before the current item; at the front when there is none.
  virtual void insert_before(CVisualOb* item) = 0;
  virtual void last() = 0;
  virtual void prev() = 0;
};

// Over a list that a container keeps.
class it_visual_ob_list : public it_visual_ob {
 public:
  explicit it_visual_ob_list(std::vector<CVisualOb*>& list) : list_(list) {}
  void First() override { at_ = 0; }
  void Next() override;
  bool IsDone() const override { return at_ >= list_.size(); }
  CVisualOb* current_item() const override { return IsDone() ? nullptr : list_[at_]; }
  CVisualOb* remove_current() override;
  bool find(CVisualOb* item) override;
  void add_head(CVisualOb* item) override;
  void add_tail(CVisualOb* item) override { list_.push_back(item); }
  void insert_before(CVisualOb* item) override;
  void last() override { at_ = list_.empty() ? kNone : list_.size() - 1; }
  void prev() override;

 protected:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<CVisualOb*>& list_;
  std::size_t at_ = kNone;
};

// Over the one slot of a decorator; adding replaces what it holds.
class it_visual_ob_single : public it_visual_ob {
 public:
  explicit it_visual_ob_single(CVisualOb*& slot) : slot_(slot) {}
  void First() override { current_ = true; }
  void Next() override { current_ = false; }
  bool IsDone() const override { return !slot_ || !current_; }
  CVisualOb* current_item() const override { return IsDone() ? nullptr : slot_; }
  CVisualOb* remove_current() override;
  bool find(CVisualOb* item) override;
  void add_head(CVisualOb* item) override { slot_ = item; }
  void add_tail(CVisualOb* item) override { slot_ = item; }
  void insert_before(CVisualOb*) override {}
  void last() override { First(); }
  void prev() override { Next(); }

 private:
  CVisualOb*& slot_;
  bool current_ = false;
};

// Leaves have no children.
class it_visual_ob_list_empty : public it_visual_ob {
 public:
  void First() override {}
  void Next() override {}
  bool IsDone() const override { return true; }
  CVisualOb* current_item() const override { return nullptr; }
  CVisualOb* remove_current() override { return nullptr; }
  bool find(CVisualOb*) override { return false; }
  void add_head(CVisualOb*) override {}
  void add_tail(CVisualOb*) override {}
  void insert_before(CVisualOb*) override {}
  void last() override {}
  void prev() override {}
};
