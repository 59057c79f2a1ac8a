// Module types, a registry and containers standing in for the module registry and CContainer,
// so that the document objects can be tested before those exist.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/cug.h"
#include "core/doc_ob.h"
#include "core/plug.h"
#include "core/wire.h"
#include "engine/interface_object.h"
#include "platform/classlib/archive.h"
#include "platform/os/message_service.h"

namespace doc_test {

// One plug of a test type. The defaulted fields come last, so a list such as {"Pitch", DR_IN,
// DT_DOUBLE, "5"} can stop as soon as the rest is plain.
struct Row {
  std::string name;
  int32_t direction;
  int32_t datatype;
  std::string default_text = "";
  std::string list_text = "";
  int32_t flags = 0;
};

class FakeType : public Module_Info {
 public:
  // Turns the rows into interface objects in the order given, so a plug's row index is its
  // position in the list. A type without rows gets an empty list.
  FakeType(const std::string& name, int32_t id, int32_t flags, const std::vector<Row>& rows)
      : Module_Info(module_type_row{name.c_str(), "", 0, 0, nullptr, nullptr, flags, ""}, id) {
    std::vector<InterfaceObject> plugs;
    for (const Row& r : rows)
      plugs.push_back(plug_row(r.name)
                          .kind(r.direction, r.datatype)
                          .value(r.default_text)
                          .list(r.list_text)
                          .flags(r.flags)
                          .help("about " + r.name));
    ListPlugsAs(std::move(plugs));
  }
};

// For the spare rows, which make further plugs of themselves and let these be named.
constexpr int32_t kSpareFlags = kPlugNameable | kPlugAutoDuplicate;

// Lookups over a list of test types; index = module id.
class TypeListLookup : public module_type_lookup {
 public:
  // Gives null for an index on either side of the list. The size is cast to signed, since
  // otherwise -1 would be compared as a huge unsigned number.
  const Module_Info* at_index(int32_t index) const override {
    return index >= 0 && index < static_cast<int32_t>(types_.size()) ? types_[index].get() : nullptr;
  }
  // The first match in list order wins, and an unknown id gives null.
  const Module_Info* find_by_id_string(const std::string& id) const override {
    for (const auto& t : types_)
      if (t->GetUniqueId() == id) return t.get();
    return nullptr;
  }
  const Module_Info* find_by_name(const std::string& name) const override {
    for (const auto& t : types_)
      if (t->GetName() == name) return t.get();
    return nullptr;
  }

 protected:
  // Open to derived registries, which add types of their own. A type's position must equal the id
  // it was made with, so types are only appended. The pointers to them stay good when the vector
  // grows.
  std::vector<std::unique_ptr<Module_Info>> types_;
};

// Registry index = module id.
class FakeRegistry : public TypeListLookup {
 public:
  // The order of the calls sets the ids: Line is 0, Osc is 1, and Soundfont Player is 10. A
  // derived registry continues at 11, so a type put in between would move all the ids after it.
  FakeRegistry() {
    add("Line", 0, {});
    add("Osc", 0,
        {{"Pitch", DR_IN, DT_DOUBLE, "5"},
         {"Audio In", DR_IN, DT_FSAMPLE, "0"},
         {"Wave", DR_IN, DT_ENUM, "0", "Sine,Saw"},
         {"Midi In", DR_IN, DT_MIDI},
         {"Audio Out", DR_OUT, DT_FSAMPLE},
         {"Range", DR_PARAMETER, DT_ENUM, "1", "range 1,200"}});
    add("List Entry", 0, {{"Choice", DR_OUT, DT_ENUM, "0", "", kPlugSettableOutput}});
    // The duplicating row stands last here, so further plugs come after those of the fixed rows.
    add("Switch (Many->1)", 0,
        {{"Choice", DR_IN, DT_ENUM, "0", "A,B"},
         {"Out", DR_OUT, DT_FSAMPLE},
         {"Spare", DR_IN, DT_FSAMPLE, "0", "", kSpareFlags}});
    // The one type here with a type flag. Its only row is a boundary row that duplicates itself.
    add("IO Mod", kTypeIoModule, {{"Spare", DR_CONTAINER_IO, DT_FSAMPLE, "", "", kSpareFlags}});
    add("Container", 0,
        {{"A", DR_IN, DT_DOUBLE},
         {"B", DR_IN, DT_DOUBLE},
         {"Old", DR_IN, DT_DOUBLE},
         {"Spare", DR_CONTAINER_IO, DT_FSAMPLE, "", "", kSpareFlags}});
    add("Patch Select", 0,
        {{"P0", DR_IN, DT_DOUBLE},
         {"P1", DR_IN, DT_DOUBLE},
         {"P2", DR_IN, DT_DOUBLE},
         {"P3", DR_IN, DT_DOUBLE},
         {"P4", DR_IN, DT_DOUBLE}});
    add("VCA", 0, {{"Response Curve", DR_IN, DT_ENUM, "0", "Lin,Log"}, {"Gain", DR_IN, DT_DOUBLE, "5"}});
    add("Switch2", 0, {{"In 1", DR_IN, DT_FSAMPLE}, {"In 2", DR_IN, DT_FSAMPLE}, {"Out", DR_OUT, DT_FSAMPLE}});
    add("Sample Player obsolete", 0, {{"Gate", DR_IN, DT_DOUBLE}, {"Out", DR_OUT, DT_FSAMPLE}});
    add("Soundfont Player", 0, {{"Gate", DR_IN, DT_DOUBLE, "0"}, {"Out", DR_OUT, DT_FSAMPLE}});
  }
  // Makes a plain CUG whatever the type, Container included. An unknown name gives null.
  std::unique_ptr<CDocOb> create_doc_object_by_name(const std::string& name) const override {
    const Module_Info* t = find_by_name(name);
    return t ? std::make_unique<CUG>(t) : nullptr;
  }
  const Module_Info* type(const std::string& name) const { return find_by_name(name); }

 private:
  void add(const std::string& name, int32_t flags, const std::vector<Row>& rows) {
    // The size is read before the new type goes in, so it is the index the type will have.
    types_.push_back(std::make_unique<FakeType>(name, static_cast<int32_t>(types_.size()), flags, rows));
  }
};

// A container module holding its children, as CContainer will: wires at the tail, destroyed first.
class FakeContainer : public CUG, public ContainerServices {
 public:
  explicit FakeContainer(const Module_Info* type = nullptr) : CUG(type) {}
  ~FakeContainer() override {
    while (!children.empty()) {
      // The child leaves the list before it is destroyed. If its destructor calls back into the
      // container, it finds a list without the dying object and no iterator in use.
      std::unique_ptr<CDocOb> child = std::move(children.back());
      children.pop_back();
      child.reset();
    }
  }

  CContainer* AsContainer() override { return nullptr; }
  CUG* AsModule() override { return this; }
  // Hands ownership to the caller, or null when the child is not held here.
  std::unique_ptr<CDocOb> RemoveChild(CDocOb* child) override {
    auto at = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == child; });
    if (at == children.end()) return nullptr;
    std::unique_ptr<CDocOb> taken = std::move(*at);
    children.erase(at);
    // Sent after the child has left the list but while the local pointer keeps it alive, so
    // watchers may still look at it.
    NotifyAll(kNotifyRemoving, reinterpret_cast<intptr_t>(child));
    return taken;
  }
  CLine2* AddLine(CPlug2* a, CPlug2* b) override {
    auto wire = std::make_unique<CLine2>(a, b);
    CLine2* made = wire.get();
    // Wires go to the tail and other children to the front. The destructor works from the tail, so
    // wires go before the modules they join.
    children.push_back(std::move(wire));
    ++lines_added;
    return made;
  }
  CUG* GetIOModule() override { return io_module; }
  CDocOb* AddChild(std::unique_ptr<CDocOb> child) override { return Add(std::move(child)); }
  // With a null exception, every child is set.
  void SelectAllChildren(bool select, CDocOb* except) override {
    for (auto& c : children)
      if (c.get() != except) c->SetSelected(select, false);
  }

  template <class T = CUG>
  T* Add(std::unique_ptr<T> child) {
    // The plain pointer is taken before the move, which empties the unique_ptr.
    T* added = child.get();
    child->SetContainer(this);
    // Adding A, then B, then a wire W leaves B, A, W.
    children.insert(children.begin(), std::move(child));
    return added;
  }
  CUG* AddModule(const Module_Info* type) { return Add(std::make_unique<CUG>(type)); }
  // Compares addresses only and does not follow the pointer, so a test may ask about an object
  // that is already destroyed.
  bool Holds(const CDocOb* object) const {
    return std::any_of(children.begin(), children.end(), [&](const auto& c) { return c.get() == object; });
  }
  size_t WireCount() const {
    return std::count_if(children.begin(), children.end(),
                         [](const auto& c) { return dynamic_cast<CLine2*>(c.get()) != nullptr; });
  }

  std::vector<std::unique_ptr<CDocOb>> children;
  // Not owned. It is null until a test sets it.
  CUG* io_module = nullptr;
  // Counts wires made by AddLine and does not go down when one is removed.
  int lines_added = 0;
};

// Holds document objects in one archive record and serves as their container once read, as a
// container's child list does; wires at the tail, destroyed first.
class RecordHolder : public CObject, public ContainerServices {
  RV_DECLARE_SERIAL(RecordHolder)

 public:
  ~RecordHolder() override {
    while (!objects.empty()) {
      std::unique_ptr<CDocOb> last = std::move(objects.back());
      // As in FakeContainer, the object is off the list before its destructor runs.
      objects.pop_back();
      last.reset();
    }
  }
  // The record is a count followed by that many objects. RecordView writes the same layout, so a
  // change here has to be made there too.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(static_cast<uint32_t>(objects.size()));
      for (const auto& o : objects) ar.WriteObject(o.get());
      return;
    }
    const uint32_t count = ar.ReadCount(2);
    for (uint32_t i = 0; i < count; ++i) objects.push_back(ar.ReadOwned<CDocOb>());
    // A second pass, so that SetContainer runs only when all the objects of the record are in the
    // list. An entry can be null and is then passed over.
    for (auto& o : objects)
      if (o) o->SetContainer(this);
  }
  template <class T>
  T* at(size_t i) const {
    // An index past the end throws, while an object of another class, or a null entry, gives null.
    return dynamic_cast<T*>(objects.at(i).get());
  }

  CContainer* AsContainer() override { return nullptr; }
  CUG* AsModule() override { return nullptr; }
  // Like FakeContainer's, but without a notification, since the holder is not a module.
  std::unique_ptr<CDocOb> RemoveChild(CDocOb* child) override {
    auto at = std::find_if(objects.begin(), objects.end(), [&](const auto& c) { return c.get() == child; });
    if (at == objects.end()) return nullptr;
    std::unique_ptr<CDocOb> taken = std::move(*at);
    objects.erase(at);
    return taken;
  }
  CLine2* AddLine(CPlug2* a, CPlug2* b) override {
    auto wire = std::make_unique<CLine2>(a, b);
    CLine2* made = wire.get();
    objects.push_back(std::move(wire));
    return made;
  }
  CUG* GetIOModule() override { return nullptr; }
  CDocOb* AddChild(std::unique_ptr<CDocOb> child) override {
    child->SetContainer(this);
    // Placed in front to keep the wires at the tail.
    objects.insert(objects.begin(), std::move(child));
    return objects.front().get();
  }

  std::vector<std::unique_ptr<CDocOb>> objects;
};

// Reads one object under a read scope of the given file version; null when the read fails.
template <class T>
std::unique_ptr<T> read_as(const std::vector<uint8_t>& bytes, int32_t version) {
  // The version reaches the objects through this scope and not through an argument, so it must
  // outlive the load.
  CDocOb::ReadScope scope(version);
  return classlib::load_object<T>(bytes, true);
}

// Hand-built archive bytes, for records of old file versions. Load indexes count from 1, one for
// every new class and one for every new object.
class Bytes {
 public:
  Bytes() : ar_(file_, CArchive::store) {}
  // Writes the new-class tag, the schema, the length of the name and the name without a
  // terminator. This uses up two load indexes: the first call makes class 1 and object 2.
  Bytes& new_object(const char* class_name, uint16_t schema = 1) {
    ar_.WriteWord(0xFFFF);
    ar_.WriteWord(schema);
    ar_.WriteWord(static_cast<uint16_t>(std::strlen(class_name)));
    ar_.Write(class_name, std::strlen(class_name));
    return *this;
  }
  // The high bit marks a class already seen: class 5 is written as 0x8005. Only the object takes a
  // new index.
  Bytes& known_class_object(uint16_t class_index) { return word(static_cast<uint16_t>(0x8000 | class_index)); }
  // Points back to an object already in the record and takes no index of its own.
  Bytes& ref(uint16_t object_index) { return word(object_index); }
  // Index 0 stands for no object, which is why the indexes count from 1.
  Bytes& null() { return word(0); }
  Bytes& word(uint16_t w) {
    ar_.WriteWord(w);
    return *this;
  }
  Bytes& i32(int32_t v) {
    ar_.WriteInt32(v);
    return *this;
  }
  Bytes& text(const std::string& t) {
    ar_.WriteString(t);
    return *this;
  }
  Bytes& rect(int32_t l, int32_t t, int32_t r, int32_t b) { return i32(l).i32(t).i32(r).i32(b); }
  // Returns a copy of what has been written, and the builder keeps its own bytes.
  std::vector<uint8_t> take() {
    auto d = file_.GetData();
    return {d.begin(), d.end()};
  }

 private:
  // Must be declared before the archive, which is constructed on it.
  CMemFile file_;
  CArchive ar_;
};

class DocModel : public ::testing::Test {
 protected:
  // Classes are registered first, because records name them and the reader has to find them.
  // RecordHolder exists only in the tests, so it is added by hand. A derived fixture can set
  // another lookup after calling this.
  void SetUp() override {
    register_document_object_classes();
    classlib::register_class(RecordHolder::classInfo);
    set_module_type_lookup(&registry);
    os::clear_recorded_messages();
  }
  void TearDown() override {
    // The registry dies with the fixture, so the global pointer to it must not stay behind.
    set_module_type_lookup(nullptr);
    // This list is global too, and entries left in it would reach the next test.
    legacy_wire_list().clear();
  }
  const Module_Info* type(const std::string& name) const { return registry.type(name); }
  // Gives an empty string when nothing has been recorded.
  static std::string last_message() {
    auto m = os::recorded_messages();
    return m.empty() ? std::string() : m.back();
  }

  FakeRegistry registry;
};

}  // namespace doc_test

namespace doc_test {

// Writes a container's children as one RecordHolder record, without taking them over.
class RecordView : public CObject {
 public:
  explicit RecordView(std::vector<const CDocOb*> objects) : objects_(std::move(objects)) {}
  // Reports the holder's class, so the record is stored under that name and reads back as a
  // RecordHolder that owns its objects.
  const CRuntimeClass* GetRuntimeClass() const override { return &RecordHolder::classInfo; }
  // Has no reading branch, so a view serves for storing only.
  void Serialize(CArchive& ar) override {
    ar.WriteCount(static_cast<uint32_t>(objects_.size()));
    for (const CDocOb* o : objects_) ar.WriteObject(o);
  }

 private:
  // Borrowed pointers: the objects must live until the record has been stored.
  std::vector<const CDocOb*> objects_;
};

inline std::vector<uint8_t> store_objects(std::vector<const CDocOb*> objects, bool wide) {
  RecordView view(std::move(objects));
  return classlib::store_object(&view, wide);
}

// Keeps the order of the children, so the wires come after the modules in the record and again at
// the tail of the holder that reads it.
inline std::vector<uint8_t> store_children(const FakeContainer& c, bool wide) {
  std::vector<const CDocOb*> objects;
  for (const auto& o : c.children) objects.push_back(o.get());
  return store_objects(std::move(objects), wide);
}

}  // namespace doc_test
