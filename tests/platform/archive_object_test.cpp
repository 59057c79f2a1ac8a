// Object references, the run-time class registry and the ownership rules of the archive reader.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/classlib/archive.h"

namespace archive_object_test {

using classlib::archive_error;
using Bytes = std::vector<uint8_t>;
using Reason = archive_error::reason;

namespace {

int g_live = 0;  // test objects alive: every test ends with none

// Counts constructions against destructions. Copying is forbidden, as a copy would be destroyed
// without having been counted and would upset the balance.
struct Counted {
  Counted() { ++g_live; }
  ~Counted() { --g_live; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};

// A node with owned children and non-owning links.
class TNode : public CObject, Counted {
  RV_DECLARE_SERIAL(TNode)
  std::string name;
  int32_t value = 0;
  // Ownership runs down through the children alone. Links may point anywhere in the graph, even to
  // the node itself or its parent, and do not keep their target alive.
  std::vector<std::unique_ptr<TNode>> children;
  std::vector<TNode*> links;

  TNode* Add(std::unique_ptr<TNode> child) {
    children.push_back(std::move(child));
    // The pointer stays valid as more children are added: the vector moves its unique_ptrs, not
    // the nodes.
    return children.back().get();
  }
  // Children come before links in the record. A link to a child or its descendants is thus
  // normally a short reference to an object already read; one met first under a link is written
  // out in full there.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << name << value;
      ar.WriteCount(static_cast<uint32_t>(children.size()));
      for (auto& c : children) ar.WriteObject(c.get());
      ar.WriteCount(static_cast<uint32_t>(links.size()));
      for (TNode* l : links) ar.WriteObject(l);
    } else {
      ar >> name >> value;
      // The 2 is the least number of bytes an entry takes, the size of a plain tag. It lets the
      // reader refuse a count that cannot fit in the bytes left before anything is built.
      uint32_t n = ar.ReadCount(2);
      for (uint32_t i = 0; i < n; ++i) children.push_back(ar.ReadOwned<TNode>());
      n = ar.ReadCount(2);
      // A reference leaves ownership open: if no owned slot takes the object, the archive keeps
      // it.
      for (uint32_t i = 0; i < n; ++i) links.push_back(ar.ReadRef<TNode>());
    }
  }
};
RV_IMPLEMENT_SERIAL(TNode, 1)

class TSubNode : public TNode {
  // Adds no data to TNode, so its records differ in the class tag alone and show that the dynamic
  // type survives.
  RV_DECLARE_SERIAL(TSubNode)
};
RV_IMPLEMENT_SERIAL(TSubNode, 1)

// Reads a name, then fails as a record might on bad data of its own.
class TThrows : public TNode {
  RV_DECLARE_SERIAL(TThrows)
  void Serialize(CArchive& ar) override {
    ar >> name;
    // Not an archive_error, so it shows how the reader treats exceptions that are not its own.
    throw std::runtime_error("record refuses");
  }
};
RV_IMPLEMENT_SERIAL(TThrows, 1)

class TOther : public CObject, Counted {
  RV_DECLARE_SERIAL(TOther)
  int32_t x = 0;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << x;
    else ar >> x;
  }
};
RV_IMPLEMENT_SERIAL(TOther, 1)

// Versionable, as CContainer and CPlug2: any stored schema, which the record can see.
class TVersioned : public CObject, Counted {
  RV_DECLARE_SERIAL(TVersioned)
  uint32_t seenSchema = 0;
  // Keeps -1 when the stored schema is below 2, which shows that the field was not read.
  int32_t extra = -1;
  void Serialize(CArchive& ar) override {
    seenSchema = ar.GetObjectSchema();
    if (ar.IsStoring()) ar << extra;
    else if (seenSchema >= 2) ar >> extra;
  }
};
// The 3 is the schema written; unlike the classes registered with a plain schema, a different
// stored one is no error.
RV_IMPLEMENT_SERIAL_VERSIONABLE(TVersioned, 3)

// Owned objects of any class, then links to nodes.
class TBag : public CObject, Counted {
  RV_DECLARE_SERIAL(TBag)
  std::vector<std::unique_ptr<CObject>> items;
  std::vector<TNode*> links;
  uint32_t schemaBefore = 0, schemaAfter = 0;
  void Serialize(CArchive& ar) override {
    // Taken before and after the items: reading an item puts its own schema in force, and the
    // bag's must be back afterwards.
    schemaBefore = ar.GetObjectSchema();
    if (ar.IsStoring()) {
      ar.WriteCount(static_cast<uint32_t>(items.size()));
      for (auto& c : items) ar.WriteObject(c.get());
      ar.WriteCount(static_cast<uint32_t>(links.size()));
      for (TNode* l : links) ar.WriteObject(l);
    } else {
      uint32_t n = ar.ReadCount(2);
      for (uint32_t i = 0; i < n; ++i) items.push_back(ar.ReadOwned<CObject>());
      n = ar.ReadCount(2);
      for (uint32_t i = 0; i < n; ++i) links.push_back(ar.ReadRef<TNode>());
    }
    schemaAfter = ar.GetObjectSchema();
  }
};
RV_IMPLEMENT_SERIAL(TBag, 1)

const CRuntimeClass kAbstract = {"TAbstract", 1, false, nullptr};

class Archive : public ::testing::Test {
 protected:
  // Runs before each test; registering the same class object again succeeds, so the repetition
  // does no harm. The count starts from 0 so that a leak in one test is not blamed on the next.
  void SetUp() override {
    for (const CRuntimeClass* c : {&TNode::classInfo, &TSubNode::classInfo, &TThrows::classInfo,
                                   &TOther::classInfo, &TVersioned::classInfo, &TBag::classInfo, &kAbstract})
      ASSERT_TRUE(classlib::register_class(*c));
    g_live = 0;
  }
  // Checked once the locals of the test body are gone, archives included, so objects the archive
  // still held must have been deleted by then.
  void TearDown() override { EXPECT_EQ(g_live, 0) << "test objects leaked or freed twice"; }
};

// Hand-built archives.
struct B {
  // Each call appends to these bytes and returns the builder, so a record reads as one chain in
  // stored order.
  Bytes v;
  B& b(uint8_t x) {
    v.push_back(x);
    return *this;
  }
  // Low byte first: 0x8001 is stored as 01 80. d() does the same with its two halves.
  B& w(uint16_t x) { return b(uint8_t(x)).b(uint8_t(x >> 8)); }
  B& d(uint32_t x) { return w(uint16_t(x)).w(uint16_t(x >> 16)); }
  B& text(const std::string& s) {  // short 8-bit text
    // One length byte with no terminator, for names below 255 characters: 0xFF in this place
    // announces a longer length field.
    b(uint8_t(s.size()));
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
  B& newClass(const std::string& name, uint16_t schema = 1) {
    // The tag 0xFFFF introduces a class not seen before, followed by its schema, the length of its
    // name and the name. The object's own data comes straight after.
    w(0xFFFF).w(schema).w(uint16_t(name.size()));
    v.insert(v.end(), name.begin(), name.end());
    return *this;
  }
  // The head of a node record: name, value, children count (children and links follow).
  B& node(const std::string& name, int32_t value, uint16_t children) {
    return text(name).d(uint32_t(value)).w(children);
  }
  // A whole record: a node with no children and no links.
  B& leaf(const std::string& name = "") { return node(name, 0, 0).w(0); }
};

// Lets an archive_error out, whereas classlib::store_object answers a failure with empty bytes.
Bytes Store(const CObject* o, CArchive::TextForm form = CArchive::TextForm::narrow) {
  CMemFile f;
  CArchive ar(f, CArchive::store);
  ar.SetTextForm(form);
  ar.WriteObject(o);
  return f.TakeData();
}

// The reason reading a TNode from `bytes` fails (nullopt when it succeeds); the archive is gone
// when it returns, so the fixture sees any leak.
std::optional<Reason> ReadFails(const Bytes& bytes) {
  CMemFile f(bytes);
  try {
    CArchive ar(f, CArchive::load);
    // Declared after the archive, so the root goes first and the archive then deletes whatever it
    // still holds unclaimed.
    std::unique_ptr<TNode> root = ar.ReadOwned<TNode>();
  } catch (const archive_error& e) {
    return e.why();
  }
  return std::nullopt;
}

// r {children a -> r, b: TSubNode -> a, null} -> b
Bytes HandBuiltTree() {
  // Classes and objects share one numbering, in the order they are met, starting at 1; 0 is null.
  // The high bit of a tag marks a class: 0x8001 means a new object of class 1, while 0x0002 refers
  // back to object 2.
  B x;
  x.newClass("TNode").node("r", 7, 2);                              // class 1, object 2
  x.w(0x8001).node("a", 1, 0).w(1).w(0x0002);                       // object 3, links to r
  x.newClass("TSubNode").node("b", 2, 0).w(2).w(0x0003).w(0x0000);  // class 4, object 5
  // The link list of r itself, which closes its record after both children: one link, to b.
  x.w(1).w(0x0005);
  return x.v;
}

TEST_F(Archive, ReadsHandBuiltObjectReferences) {
  Bytes bytes = HandBuiltTree();
  CMemFile f(bytes);
  CArchive ar(f, CArchive::load);
  std::unique_ptr<TNode> r = ar.ReadOwned<TNode>();
  ASSERT_TRUE(r);
  EXPECT_EQ(ar.GetBytesLeft(), 0u);
  // Each object read was taken by an owned slot, so the archive has none left to delete.
  EXPECT_EQ(ar.GetUnclaimedCount(), 0u);
  EXPECT_EQ(r->name, "r");
  EXPECT_EQ(r->value, 7);
  ASSERT_EQ(r->children.size(), 2u);
  TNode* a = r->children[0].get();
  TNode* b = r->children[1].get();
  EXPECT_EQ(a->name, "a");
  EXPECT_EQ(typeid(*a), typeid(TNode));
  EXPECT_EQ(typeid(*b), typeid(TSubNode));
  EXPECT_EQ(a->links, std::vector<TNode*>{r.get()});
  EXPECT_EQ(b->links, (std::vector<TNode*>{a, nullptr}));
  EXPECT_EQ(r->links, std::vector<TNode*>{b});
  EXPECT_EQ(g_live, 3);
}

TEST_F(Archive, WritesNewClassKnownClassAndBackReferenceTags) {
  auto r = std::make_unique<TNode>();
  r->name = "r";
  r->value = 7;
  TNode* a = r->Add(std::make_unique<TNode>());
  a->name = "a";
  a->value = 1;
  a->links.push_back(r.get());
  TNode* b = r->Add(std::make_unique<TSubNode>());
  b->name = "b";
  b->value = 2;
  b->links = {a, nullptr};
  r->links.push_back(b);
  // Compared byte for byte with the hand-built archive, so the numbering and the choice of tags
  // have to match, not just the graph. Null is the tag 0 with no record.
  EXPECT_EQ(Store(r.get()), HandBuiltTree());
  EXPECT_EQ(Store(nullptr), (Bytes{0, 0}));
}

TEST_F(Archive, RoundTripsInBothTextForms) {
  auto r = std::make_unique<TNode>();
  // At 302 bytes the name is too long for a single length byte, and its last two lie outside
  // ASCII, so both text forms have to carry more than short plain text.
  r->name = std::string(300, 'n') + "\xE9\x80";
  TNode* a = r->Add(std::make_unique<TNode>());
  a->name = "";
  a->value = -5;
  // A repeated link and a link to the root itself: both must come back as the same pointers, not
  // as copies.
  r->links = {a, r.get(), a};
  for (auto form : {CArchive::TextForm::narrow, CArchive::TextForm::wide}) {
    Bytes bytes = classlib::store_object(r.get(), form == CArchive::TextForm::wide);
    ASSERT_FALSE(bytes.empty());
    std::unique_ptr<TNode> back = classlib::load_object<TNode>(bytes, true);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, r->name);
    ASSERT_EQ(back->children.size(), 1u);
    EXPECT_EQ(back->children[0]->value, -5);
    TNode* ba = back->children[0].get();
    EXPECT_EQ(back->links, (std::vector<TNode*>{ba, back.get(), ba}));
    // Reading again and writing gives the same bytes.
    EXPECT_EQ(classlib::store_object(back.get(), form == CArchive::TextForm::wide), bytes);
  }
}

TEST_F(Archive, IndexesEscapeAt7FFF) {
  // Load indexes: class TNode 1, the root 2, child i 3 + i; then class TSubNode 0x8000 and two
  // objects of it, the second with a known-class tag past 0x7FFF.
  const size_t plain = 0x7FFD;
  auto r = std::make_unique<TNode>();
  for (size_t i = 0; i < plain; ++i) r->Add(std::make_unique<TNode>());
  TNode* sub1 = r->Add(std::make_unique<TSubNode>());
  TNode* sub2 = r->Add(std::make_unique<TSubNode>());
  // Index n belongs to children[n - 3]. These two lie on either side of the limit: 0x7FFE still
  // fits a short tag, while 0x7FFF is the escape mark itself and needs the long form.
  TNode* at7FFE = r->children[0x7FFE - 3].get();
  TNode* at7FFF = r->children[0x7FFF - 3].get();
  r->links = {at7FFE, at7FFF, sub2, sub1};
  Bytes bytes = Store(r.get());

  // The offset of the second TSubNode: 11 bytes of new class tag for TNode, 7 of the root's head,
  // 11 for each plain child (tag 2, record 9), 14 of new class tag for TSubNode and 9 for the
  // first record.
  const size_t secondSub = 11 + 7 + plain * 11 + 14 + 9;
  // The escape 0x7FFF, then 0x80008000 low byte first: the class bit, now in bit 31, and the class
  // index 0x8000.
  EXPECT_EQ(Bytes(bytes.begin() + secondSub, bytes.begin() + secondSub + 6),
            (Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80}));
  // Four links: 0x7FFE in two bytes, then 0x7FFF, 0x8002 and 0x8001, each as the escape and four
  // bytes.
  Bytes tail = {0x04, 0x00, 0xFE, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00, 0xFF,
                0x7F, 0x02, 0x80, 0x00, 0x00, 0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00};
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(Bytes(bytes.end() - tail.size(), bytes.end()), tail);

  std::unique_ptr<TNode> back = classlib::load_object<TNode>(bytes, true);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->children.size(), plain + 2);
  EXPECT_EQ(back->links[0], back->children[0x7FFE - 3].get());
  EXPECT_EQ(back->links[1], back->children[0x7FFF - 3].get());
  EXPECT_EQ(back->links[2], back->children[plain + 1].get());
  EXPECT_EQ(back->links[3], back->children[plain].get());
  const TNode& linked = *back->links[2];
  EXPECT_EQ(typeid(linked), typeid(TSubNode));
}

// The writer uses the long form from 0x7FFF on, but the reader takes it for an index of any size.
// Here class 1, null and the objects 3 and 2 all come through the escape.
TEST_F(Archive, ReadsEscapedTagsForSmallIndexes) {
  B x;
  x.newClass("TNode").node("r", 0, 2);
  x.w(0x7FFF).d(0x80000001).leaf();  // known class 1 through the escape
  x.w(0x7FFF).d(0x00000000);         // null through the escape
  x.w(2).w(0x7FFF).d(0x00000003).w(0x7FFF).d(0x00000002);
  std::unique_ptr<TNode> r = classlib::load_object<TNode>(x.v, true);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->children.size(), 2u);
  EXPECT_EQ(r->children[1], nullptr);
  EXPECT_EQ(r->links, (std::vector<TNode*>{r->children[0].get(), r.get()}));
}

TEST_F(Archive, VersionableClassesAcceptAnyStoredSchema) {
  TVersioned v;
  v.extra = 42;
  Bytes bytes = Store(&v);
  // New class tag, the class's schema 3, and 10 for the length of "TVersioned".
  Bytes head = {0xFF, 0xFF, 0x03, 0x00, 0x0A, 0x00};
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), head);
  EXPECT_EQ(v.seenSchema, 3u);

  // An older schema, the current one and one beyond it. Schema 1 has no extra field, so its
  // archive ends with the class name.
  for (uint16_t schema : {uint16_t(1), uint16_t(3), uint16_t(93)}) {
    B x;
    x.newClass("TVersioned", schema);
    if (schema >= 2) x.d(42);
    std::unique_ptr<TVersioned> back = classlib::load_object<TVersioned>(x.v, true);
    ASSERT_TRUE(back) << schema;
    EXPECT_EQ(back->seenSchema, schema);
    EXPECT_EQ(back->extra, schema >= 2 ? 42 : -1);
  }
}

TEST_F(Archive, SchemaIsThatOfTheInnermostRecord) {
  B x;
  // The bag is object 2, and TVersioned is class 3 with the stored schema 7. The second item names
  // class 3 by its tag, which carries no schema, so the 7 has to be remembered with the class.
  x.newClass("TBag").w(2).newClass("TVersioned", 7).d(1).w(0x8003).d(2).w(0);
  std::unique_ptr<TBag> bag = classlib::load_object<TBag>(x.v, true);
  ASSERT_TRUE(bag);
  EXPECT_EQ(bag->schemaBefore, 1u);
  EXPECT_EQ(bag->schemaAfter, 1u);
  ASSERT_EQ(bag->items.size(), 2u);
  EXPECT_EQ(static_cast<TVersioned*>(bag->items[1].get())->seenSchema, 7u);  // known class keeps it
  CMemFile f(x.v);
  CArchive ar(f, CArchive::load);
  // Outside any record there is no schema, which this value stands for.
  EXPECT_EQ(ar.GetObjectSchema(), 0xFFFFFFFFu);
}

TEST_F(Archive, ALinkReadFirstIsClaimedByALaterOwnedSlot) {
  // r {a -> (new b), back-reference b}: the archive holds b until r's second child slot claims it.
  B x;
  x.newClass("TNode").node("r", 0, 2);
  // Object a is 3, and its link brings in b as object 4. The next line fills the second child slot
  // of r with a reference to 4 and gives r no links.
  x.w(0x8001).node("a", 0, 0).w(1).w(0x8001).leaf("b");
  x.w(0x0004).w(0);
  Bytes bytes = x.v;
  std::unique_ptr<TNode> r = classlib::load_object<TNode>(bytes, true);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->children.size(), 2u);
  EXPECT_EQ(r->children[1]->name, "b");
  EXPECT_EQ(r->children[0]->links[0], r->children[1].get());
  // Deletes b once, through its owner: the archive let go of it when the slot claimed it.
  r.reset();
  EXPECT_EQ(g_live, 0);
  // Writing it again puts b first where it is first met, as a link; the bytes are the same.
  std::unique_ptr<TNode> again = classlib::load_object<TNode>(bytes);
  EXPECT_EQ(Store(again.get()), bytes);
}

namespace {
// Reads an owned node and drops it at once, as a record may drop what it judges invalid, then
// reads a link.
class TDropper : public CObject, Counted {
  RV_DECLARE_SERIAL(TDropper)
 public:
  TNode* link = nullptr;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) return;
    // The object is gone, but its index has been given out. The archive has to learn of the
    // deletion, or the link read next would point to freed memory.
    ar.ReadOwned<TNode>().reset();
    link = ar.ReadRef<TNode>();
  }
};
RV_IMPLEMENT_SERIAL(TDropper, 1)
}  // namespace

TEST_F(Archive, AReferenceToAnObjectItsOwnerDeletedFailsTheRead) {
  // Not among the classes the fixture registers, so the test adds it itself.
  classlib::register_class(TDropper::classInfo);
  B x;
  x.newClass("TDropper");               // class 1, object 2
  x.newClass("TNode").leaf("dropped");  // class 3, object 4
  x.w(0x0004);                          // a link to the dropped node
  CMemFile f(x.v);
  std::optional<Reason> why;
  try {
    CArchive ar(f, CArchive::load);
    ar.ReadOwned<TDropper>();
  } catch (const archive_error& e) {
    why = e.why();
  }
  // A deleted object's index fails like one that was never given out.
  EXPECT_EQ(why, Reason::bad_index);
  EXPECT_EQ(g_live, 0);
}

TEST_F(Archive, UnclaimedLinksAreDeletedWithTheArchive) {
  B x;
  x.newClass("TNode").node("r", 0, 0).w(1).w(0x8001).leaf("orphan");
  {
    CMemFile f(x.v);
    CArchive ar(f, CArchive::load);
    std::unique_ptr<TNode> r = ar.ReadOwned<TNode>();
    ASSERT_TRUE(r);
    // No child slot takes the linked node, so the archive remains its owner. The link in r is good
    // only while the archive exists, hence the inner block.
    EXPECT_EQ(ar.GetUnclaimedCount(), 1u);
    EXPECT_EQ(r->links[0]->name, "orphan");
    EXPECT_EQ(g_live, 2);
  }
  EXPECT_EQ(g_live, 0);
  EXPECT_EQ(classlib::load_object<TNode>(x.v), nullptr);  // the helper refuses dangling links
}

TEST_F(Archive, ARecordThatThrowsIsDeleted) {
  B x;
  x.newClass("TNode").node("r", 0, 1).newClass("TThrows").text("t");
  CMemFile f(x.v);
  {
    CArchive ar(f, CArchive::load);
    // The exception reaches the caller as it was thrown, after the failing record and the root
    // around it have been deleted.
    EXPECT_THROW(ar.ReadOwned<TNode>(), std::runtime_error);
    EXPECT_EQ(g_live, 0);
    try {
      ar.ReadOwned<TNode>();
    } catch (const archive_error& e) {
      // The failure left the position in the middle of a record, so the archive refuses further
      // reads instead of taking the rest for a new object.
      EXPECT_EQ(e.why(), Reason::failed_before);
    }
  }
  // The helper turns an exception of the record, too, into a null result.
  EXPECT_EQ(classlib::load_object<TNode>(x.v), nullptr);
  // The same record under a link is held by the archive and deleted with it.
  B y;
  y.newClass("TNode").node("r", 0, 0).w(1).newClass("TThrows").text("t");
  EXPECT_EQ(classlib::load_object<TNode>(y.v), nullptr);
}

struct MalformedCase {
  // Names the row in the failure message.
  const char* what;
  Bytes bytes;
  Reason reason;
};

Bytes Chain(int depth) {  // nodes nested `depth` deep, each the only child of the one above
  B x;
  // Each head announces one child, apart from the innermost, which has none.
  x.newClass("TNode").node("", 0, depth > 1 ? 1 : 0);
  for (int i = 1; i < depth; ++i) x.w(0x8001).node("", 0, i + 1 < depth ? 1 : 0);
  // Links follow children, so the link counts close the records from the inside out, one for each
  // level. Chain(2) is head, head, 0, 0.
  for (int i = 0; i < depth; ++i) x.w(0);
  return x.v;
}

// Each row breaks one rule and names the reason expected. Most begin with a TNode root, which
// takes indexes 1 for its class and 2 for itself. So 0x0005 points ahead, 0x0001 is a class where
// an object is due, and 0x8002 an object where a class is due.
TEST_F(Archive, MalformedArchivesFailCleanly) {
  // 63 characters is the longest class name allowed: that one fails as unknown, the other as a bad
  // name.
  const std::string name63(63, 'A'), name64(64, 'A');
  const MalformedCase cases[] = {
      {"empty", {}, Reason::end_of_file},
      {"class tag of index 0", B().w(0x8000).v, Reason::bad_tag},
      {"escaped class tag of index 0", B().w(0x7FFF).d(0x80000000).v, Reason::bad_tag},
      {"unknown class", B().newClass("TNope").leaf().v, Reason::unknown_class},
      {"unknown class of 63 characters", B().newClass(name63).v, Reason::unknown_class},
      {"class name of 64 characters", B().newClass(name64).v, Reason::bad_class_name},
      {"empty class name", B().newClass("").v, Reason::bad_class_name},
      {"class name cut short", B().w(0xFFFF).w(1).w(5).b('T').v, Reason::end_of_file},
      {"wrong schema", B().newClass("TNode", 2).leaf().v, Reason::bad_schema},
      {"class without a factory", B().newClass("TAbstract").v, Reason::not_creatable},
      {"forward reference to an object", B().newClass("TNode").node("", 0, 1).w(0x0005).v, Reason::bad_index},
      {"forward reference to a class", B().newClass("TNode").node("", 0, 1).w(0x8009).v, Reason::bad_index},
      {"escaped forward reference", B().newClass("TNode").node("", 0, 1).w(0x7FFF).d(100).v, Reason::bad_index},
      {"reference to itself at the top", B().w(0x0001).v, Reason::bad_index},
      {"class where an object is expected", B().newClass("TNode").node("", 0, 1).w(0x0001).v, Reason::wrong_kind},
      {"object where a class is expected", B().newClass("TNode").node("", 0, 1).w(0x8002).v, Reason::wrong_kind},
      {"escaped object where a class is expected", B().newClass("TNode").node("", 0, 1).w(0x7FFF).d(0x80000002).v,
       Reason::wrong_kind},
      {"count beyond the bytes left", B().newClass("TNode").text("").d(0).w(0xFFFF).d(1000000).v,
       Reason::bad_length},
      {"link count beyond the bytes left", B().newClass("TNode").node("", 0, 0).w(3).w(0).v, Reason::bad_length},
      {"text beyond the bytes left", B().newClass("TNode").b(0xFF).w(0x1000).b('x').v, Reason::bad_length},
      {"nesting 257 deep", Chain(257), Reason::too_deep},
      {"new object of another class", B().newClass("TOther").d(1).v, Reason::wrong_class},
      {"new child of another class", B().newClass("TNode").node("", 0, 1).newClass("TOther").d(1).v,
       Reason::wrong_class},
      {"owned twice", B().newClass("TNode").node("", 0, 2).w(0x8001).leaf().w(0x0003).v, Reason::double_owner},
      {"child owns its parent being read",
       B().newClass("TNode").node("", 0, 1).w(0x8001).node("", 0, 1).w(0x0002).v, Reason::double_owner},
      {"linked object owns itself while read",
       B().newClass("TNode").node("", 0, 1).w(0x8001).node("", 0, 0).w(1).w(0x8001).node("", 0, 1).w(0x0004).v,
       Reason::double_owner},
      {"linked object claimed twice",
       B().newClass("TNode").node("", 0, 3).w(0x8001).node("", 0, 0).w(1).w(0x8001).leaf().w(4).w(4).v,
       Reason::double_owner},
  };
  for (const MalformedCase& c : cases) {
    // Reads each row twice: the archive itself gives the reason, and the helper has to answer
    // null. Neither may leave an object behind, even when the fault comes deep inside a graph
    // partly built.
    EXPECT_EQ(ReadFails(c.bytes), c.reason) << c.what;
    EXPECT_EQ(g_live, 0) << c.what;
    EXPECT_EQ(classlib::load_object<TNode>(c.bytes), nullptr) << c.what;
    EXPECT_EQ(g_live, 0) << c.what;
  }
  // The deepest nesting allowed, one less than the row that fails, so the limit is fixed from both
  // sides.
  EXPECT_EQ(ReadFails(Chain(256)), std::nullopt);
}

TEST_F(Archive, ABackReferenceOfAnotherClassIsRefused) {
  // The bag owns a TOther (object 4); a link to it where a TNode is expected is malformed.
  B x;
  x.newClass("TBag").w(1).newClass("TOther").d(5).w(1).w(0x0004);
  CMemFile f(x.v);
  try {
    CArchive ar(f, CArchive::load);
    ar.ReadOwned<TBag>();
    FAIL();
  } catch (const archive_error& e) {
    EXPECT_EQ(e.why(), Reason::wrong_class);
  }
  // The type asked for is checked at the top as well: a bag is no TNode, though the same bytes
  // load as a CObject.
  EXPECT_EQ(classlib::load_object<TNode>(B().newClass("TBag").w(0).w(0).v), nullptr);
  EXPECT_TRUE(classlib::load_object<CObject>(B().newClass("TBag").w(0).w(0).v));
}

TEST_F(Archive, EveryTruncationOfAValidArchiveFails) {
  Bytes full = HandBuiltTree();
  // Cuts at each length from 0 to one byte short of the whole, so every field of the format is
  // broken off once.
  for (size_t n = 0; n < full.size(); ++n) {
    Bytes cut(full.begin(), full.begin() + n);
    auto r = ReadFails(cut);
    ASSERT_TRUE(r.has_value()) << n;
    // Which of the two depends on the place: a field that runs out gives end_of_file, and a length
    // or count larger than the rest gives bad_length.
    EXPECT_TRUE(*r == Reason::end_of_file || *r == Reason::bad_length) << n;
    EXPECT_EQ(g_live, 0) << n;
  }
}

TEST_F(Archive, ObjectsThatCannotBeReadAreNotWritten) {
  TBag bag;
  // A plain CObject cannot be created by name on reading, so storing it is refused at once instead
  // of giving an archive that cannot be loaded.
  bag.items.push_back(std::make_unique<CObject>());
  // The helper reports the failure as empty bytes; the archive used directly, below, throws and
  // gives the reason.
  EXPECT_TRUE(classlib::store_object(&bag).empty());
  CMemFile f;
  CArchive ar(f, CArchive::store);
  try {
    ar.WriteObject(&bag);
    FAIL();
  } catch (const archive_error& e) {
    EXPECT_EQ(e.why(), Reason::not_creatable);
  }
}

// The class object itself counts, not its contents: registering the same one again succeeds, while
// a second one of the same name is refused and the first stays in place.
TEST(ClassLibRegistry, RegistersByNameOnce) {
  // Static, as the registry hands out the address of the object registered and so needs it to
  // outlive the test.
  static const CRuntimeClass a = {"TRegA", 1, false, [] { return new CObject; }};
  static const CRuntimeClass a2 = {"TRegA", 1, false, [] { return new CObject; }};
  // One character over the limit for class names.
  static const std::string longName(64, 'L');
  static const CRuntimeClass tooLong = {longName.c_str(), 1, false, nullptr};
  static const CRuntimeClass empty = {"", 1, false, nullptr};
  EXPECT_TRUE(classlib::register_class(a));
  EXPECT_TRUE(classlib::register_class(a));
  EXPECT_FALSE(classlib::register_class(a2));
  EXPECT_FALSE(classlib::register_class(tooLong));
  EXPECT_FALSE(classlib::register_class(empty));
  EXPECT_EQ(CRuntimeClass::FromName("TRegA"), &a);
  EXPECT_EQ(CRuntimeClass::FromName("TRegB"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(longName), nullptr);
}

TEST(ClassLibRegistry, IsSafeForConcurrentInstances) {
  // Built before the classes, which point into these strings; the vector must not change
  // afterwards.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 0; i < 64; ++i) n.push_back("TConc" + std::to_string(i));
    return n;
  }();
  static const std::vector<CRuntimeClass> classes = [] {
    std::vector<CRuntimeClass> c;
    for (int i = 0; i < 64; ++i) c.push_back({names[i].c_str(), 1, false, nullptr});
    return c;
  }();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // Each thread registers all 64 classes but starts 16 further on than the one before, so the
      // same classes are registered from several threads while others are looked up.
      for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(classlib::register_class(classes[(i + t * 16) % 64]));
        // Steps of 7 modulo 64 reach each name once, out of step with the registering. The result
        // is not checked, as the class may not be registered yet.
        CRuntimeClass::FromName(names[(i * 7) % 64]);
      }
    });
  for (auto& th : threads) th.join();
  // With all threads joined, each name has to lead to its own class object, none lost or mixed up.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(CRuntimeClass::FromName(names[i]), &classes[i]);
}

}  // namespace

}  // namespace archive_object_test
