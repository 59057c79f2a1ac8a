// Fuzzes the archive reader: any input is read as an object archive of a few test classes; nothing
// may crash, leak or leave a dangling link. A read that succeeds is written again and read back,
// and must then write the same bytes.
//
// The seeds in seeds/fuzz_archive/ come from this file built as a seed writer:
//   g++ -std=c++20 -I. -DRV_FUZZ_ARCHIVE_WRITE_SEEDS tests/fuzz/fuzz_archive.cpp \
//       platform/classlib/*.cpp -o /tmp/seeds && /tmp/seeds tests/fuzz/seeds/fuzz_archive
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/classlib/archive.h"

namespace {

// A node with owned children, one non-owning link, texts and a count.
class FNode : public CObject {
  RV_DECLARE_SERIAL(FNode)
  std::string name;
  int32_t value = 0;
  std::vector<std::unique_ptr<FNode>> children;
  FNode* link = nullptr;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << name << value;
      ar.WriteCount(static_cast<uint32_t>(children.size()));
      for (auto& c : children) ar.WriteObject(c.get());
      ar.WriteObject(link);
    } else {
      ar >> name >> value;
      uint32_t n = ar.ReadCount(2);
      for (uint32_t i = 0; i < n; ++i) children.push_back(ar.ReadOwned<FNode>());
      link = ar.ReadRef<FNode>();
    }
  }
};
RV_IMPLEMENT_SERIAL(FNode, 1)

class FSubNode : public FNode {
  RV_DECLARE_SERIAL(FSubNode)
};
RV_IMPLEMENT_SERIAL(FSubNode, 1)

// Numbers, a text and a raw block with a uint32 length (as imbedded_file stores its bytes).
class FLeaf : public CObject {
  RV_DECLARE_SERIAL(FLeaf)
  uint8_t b = 0;
  uint16_t w = 0;
  float f = 0;
  double d = 0;
  std::string text;
  std::vector<uint8_t> block;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << b << w << f << d << text << static_cast<uint32_t>(block.size());
      ar.Write(block);
    } else {
      uint32_t n;
      ar >> b >> w >> f >> d >> text >> n;
      block = ar.ReadBytes(n);
    }
  }
};
RV_IMPLEMENT_SERIAL(FLeaf, 1)

// Versionable: a field present from schema 2 on, and an owned object of any class.
class FVersioned : public CObject {
  RV_DECLARE_SERIAL(FVersioned)
  int32_t extra = 0;
  std::unique_ptr<CObject> item;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << extra;
      ar.WriteObject(item.get());
    } else {
      if (ar.GetObjectSchema() >= 2) ar >> extra;
      item = ar.ReadOwned<CObject>();
    }
  }
};
RV_IMPLEMENT_SERIAL_VERSIONABLE(FVersioned, 2)

// Owned objects of any class, then links to objects of any class.
class FBag : public CObject {
  RV_DECLARE_SERIAL(FBag)
  std::vector<std::unique_ptr<CObject>> items;
  std::vector<CObject*> links;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(static_cast<uint32_t>(items.size()));
      for (auto& c : items) ar.WriteObject(c.get());
      ar.WriteCount(static_cast<uint32_t>(links.size()));
      for (CObject* l : links) ar.WriteObject(l);
    } else {
      uint32_t n = ar.ReadCount(2);
      for (uint32_t i = 0; i < n; ++i) items.push_back(ar.ReadOwned<CObject>());
      n = ar.ReadCount(2);
      for (uint32_t i = 0; i < n; ++i) links.push_back(ar.ReadRef<CObject>());
    }
  }
};
RV_IMPLEMENT_SERIAL(FBag, 1)

void RegisterOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const CRuntimeClass* c :
         {&FNode::classInfo, &FSubNode::classInfo, &FLeaf::classInfo, &FVersioned::classInfo, &FBag::classInfo})
      classlib::register_class(*c);
  });
}

// Touches every object reachable from `o`, links included, so that a dangling link shows.
size_t Walk(const CObject* o, int depth) {
  if (!o || depth > 2 * CArchive::kMaxDepth) return 0;
  size_t n = o->GetRuntimeClass()->m_wSchema;
  if (auto* node = dynamic_cast<const FNode*>(o)) {
    if (node->link) n += node->link->name.size() + node->link->GetRuntimeClass()->m_wSchema;
    for (auto& c : node->children) n += Walk(c.get(), depth + 1);
  } else if (auto* bag = dynamic_cast<const FBag*>(o)) {
    for (auto& c : bag->items) n += Walk(c.get(), depth + 1);
    for (CObject* l : bag->links)
      if (l) n += l->GetRuntimeClass()->m_wSchema;
  } else if (auto* v = dynamic_cast<const FVersioned*>(o)) {
    n += Walk(v->item.get(), depth + 1);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterOnce();
  std::unique_ptr<CObject> root = classlib::load_object<CObject>({data, size});
  if (!root) return 0;
  volatile size_t sink = Walk(root.get(), 0);
  (void)sink;
  for (bool wide : {false, true}) {
    std::vector<uint8_t> once = classlib::store_object(root.get(), wide);
    if (once.empty()) __builtin_trap();
    std::unique_ptr<CObject> back = classlib::load_object<CObject>(once, true);
    if (!back) __builtin_trap();
    if (classlib::store_object(back.get(), wide) != once) __builtin_trap();
  }
  return 0;
}

#ifdef RV_FUZZ_ARCHIVE_WRITE_SEEDS
namespace {
void WriteSeed(const std::string& path, const CObject* o, bool wide) {
  std::vector<uint8_t> bytes = classlib::store_object(o, wide);
  CDiskFile f;
  if (!f.Open(path, CDiskFile::OpenMode::write) || !f.Write(bytes.data(), bytes.size()) || !f.Close())
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
  if (LLVMFuzzerTestOneInput(bytes.data(), bytes.size()) != 0 || !classlib::load_object<CObject>(bytes))
    std::fprintf(stderr, "seed %s does not read back\n", path.c_str());
}
}  // namespace

int main(int argc, char** argv) {
  RegisterOnce();
  std::string dir = argc > 1 ? argv[1] : ".";
  // A tree of nodes with links up, across and to a node read later.
  auto tree = std::make_unique<FNode>();
  tree->name = "root";
  tree->value = 93;
  for (int i = 0; i < 3; ++i) {
    auto c = std::make_unique<FNode>();
    c->name = "child " + std::to_string(i);
    c->link = tree.get();
    tree->children.push_back(std::move(c));
  }
  tree->children.push_back(std::make_unique<FSubNode>());
  tree->children[3]->name = "sub \xE9\x80";
  tree->children[0]->link = tree->children[3].get();
  tree->link = tree->children[2].get();
  WriteSeed(dir + "/tree_narrow.bin", tree.get(), false);
  WriteSeed(dir + "/tree_wide.bin", tree.get(), true);
  // A bag of every class: a leaf, a versionable object holding a node, links to them.
  auto bag = std::make_unique<FBag>();
  auto leaf = std::make_unique<FLeaf>();
  leaf->b = 7;
  leaf->w = 0x1234;
  leaf->f = 0.5f;
  leaf->d = -1.25;
  leaf->text = std::string(300, 'x');
  leaf->block = {1, 2, 3, 4, 5};
  auto ver = std::make_unique<FVersioned>();
  ver->extra = 42;
  auto inner = std::make_unique<FNode>();
  inner->name = "inner";
  FNode* innerRaw = inner.get();
  ver->item = std::move(inner);
  bag->links = {leaf.get(), innerRaw, nullptr};
  bag->items.push_back(std::move(leaf));
  bag->items.push_back(std::move(ver));
  bag->items.push_back(std::make_unique<FLeaf>());
  WriteSeed(dir + "/bag.bin", bag.get(), true);
  return 0;
}
#endif
