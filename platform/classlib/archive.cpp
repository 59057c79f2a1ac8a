/*
 * Reads and writes values and whole object graphs in the MFC archive layout, low byte first. Each
 * new class and each new object takes the next number as it comes up, in the same order both ways,
 * and later mentions are written as that number alone. ReadObject resolves a tag, and
 * ReadNewObject builds the object and calls its Serialize, which can come back here for its
 * children. Objects first met through a link slot are held by the archive until an owning slot
 * claims them. Fail marks the archive as failed before it throws, and reads and writes after that
 * throw again.
 */
#include "platform/classlib/archive.h"

#include <bit>
#include <cstring>

#include "platform/classlib/text.h"

using classlib::archive_error;
using reason = archive_error::reason;

namespace {

// Small references are one word: 0x0002 is object 2 and 0x8001 a new object of class 1. The word
// 0x7FFF announces a 32-bit index whose top bit marks a class.
constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint16_t kWideMarker = 0xFFFE;

}  // namespace

const char* archive_error::what() const noexcept {
  switch (m_reason) {
    case reason::end_of_file: return "archive: unexpected end of file";
    case reason::bad_length: return "archive: count or length beyond the bytes left";
    case reason::bad_tag: return "archive: bad object tag";
    case reason::bad_index: return "archive: reference to a load index not yet read";
    case reason::wrong_kind: return "archive: class and object references mixed up";
    case reason::bad_class_name: return "archive: bad class name";
    case reason::unknown_class: return "archive: unknown class";
    case reason::not_creatable: return "archive: class cannot be created";
    case reason::bad_schema: return "archive: wrong schema";
    case reason::wrong_class: return "archive: object of an unexpected class";
    case reason::double_owner: return "archive: object owned twice";
    case reason::too_deep: return "archive: objects nested too deeply";
    case reason::wrong_mode: return "archive: wrong mode";
    case reason::write_failed: return "archive: write failed";
    case reason::failed_before: return "archive: already failed";
  }
  return "archive: error";
}

namespace {
// The archives reading on this thread, innermost last.
thread_local std::vector<CArchive*> loading_archives;
}  // namespace

// A later reference to the object's number then fails with bad_index, and the destructor leaves
// the object alone. The list is per thread, so this reaches only the archives loading on the
// calling thread.
void classlib::detail::forget_loaded_object(const CObject* object) noexcept {
  for (CArchive* ar : loading_archives) {
    auto found = ar->m_loadedObjects.find(object);
    if (found == ar->m_loadedObjects.end()) continue;
    CArchive::Entry& e = ar->m_load[found->second];
    e.state = CArchive::State::dead;
    e.object = nullptr;
    ar->m_loadedObjects.erase(found);
  }
}

CArchive::CArchive(CFile& file, Mode mode) : m_file(file), m_memory(dynamic_cast<CMemFile*>(&file)), m_mode(mode) {
  if (mode == load) {
    uint64_t len = file.GetLength();
    uint64_t pos = file.GetPosition();
    // Each read is checked against this count and taken off it; a position past the end gives 0
    // rather than a wrapped difference.
    m_left = pos < len ? len - pos : 0;
    m_load.push_back({State::dead, nullptr, 0, nullptr});  // index 0: null
    loading_archives.push_back(this);
  }
}

// An archive that loads has to be destroyed on the thread that made it, as loading_archives is per
// thread. It leaves that list after the deletes, so an object forgotten during them is marked dead
// and the loop passes it by.
CArchive::~CArchive() {
  // Newest first, so that an object still held goes before the objects it was read after.
  for (size_t i = m_load.size(); i-- > 1;) {
    Entry& e = m_load[i];
    if (e.state == State::held || e.state == State::held_busy) delete e.object;
  }
  if (m_mode == load) std::erase(loading_archives, this);
}

void CArchive::Fail(reason r) {
  m_failed = true;
  throw archive_error(r);
}

void CArchive::NeedLoad() {
  if (m_failed) throw archive_error(reason::failed_before);
  if (m_mode != load) Fail(reason::wrong_mode);
}

void CArchive::NeedStore() {
  if (m_failed) throw archive_error(reason::failed_before);
  if (m_mode != store) Fail(reason::wrong_mode);
}

// ---- Reading

void CArchive::ReadRaw(void* buffer, size_t n) {
  NeedLoad();
  if (n > m_left) Fail(reason::end_of_file);
  if (n == 0) return;
  if ((m_memory != nullptr ? m_memory->Read(buffer, n) : m_file.Read(buffer, n)) != n) Fail(reason::end_of_file);
  m_left -= n;
}

void CArchive::Read(void* buffer, size_t n) { ReadRaw(buffer, n); }

void CArchive::RequireBytesLeft(size_t n) {
  NeedLoad();
  if (n > m_left) Fail(reason::bad_length);
}

std::vector<uint8_t> CArchive::ReadBytes(size_t n) {
  RequireBytesLeft(n);  // before allocating
  std::vector<uint8_t> out(n);
  ReadRaw(out.data(), n);
  return out;
}

uint8_t CArchive::ReadByte() {
  uint8_t b[1];
  ReadFixed(b);
  return b[0];
}

uint16_t CArchive::ReadWord() {
  uint8_t b[2];
  ReadFixed(b);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t CArchive::ReadUInt32() {
  uint8_t b[4];
  ReadFixed(b);
  // The casts come before the shifts because a byte of 0x80 or more moved up 24 bits would not fit
  // an int.
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

int32_t CArchive::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

float CArchive::ReadFloat() {
  uint32_t bits = ReadUInt32();
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

double CArchive::ReadDouble() {
  uint64_t lo = ReadUInt32();
  uint64_t hi = ReadUInt32();
  uint64_t bits = lo | (hi << 32);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

uint32_t CArchive::ReadCount(uint32_t minBytesPerElement) {
  uint32_t count = ReadWord();
  if (count == 0xFFFF) count = ReadUInt32();
  // The product is 64 bits wide and cannot wrap: 0x40000000 elements of 4 bytes are 2^32 bytes,
  // not 0. A minimum of 0 leaves the count unchecked.
  if (uint64_t(count) * minBytesPerElement > m_left) Fail(reason::bad_length);
  return count;
}

std::string CArchive::ReadString() {
  // The length, as MFC reads it: BYTE; 0xFF -> WORD; WORD 0xFFFE marks 16-bit characters and the
  // length starts again with a BYTE; WORD 0xFFFF -> uint32.
  bool wide = false;
  uint64_t length = ReadByte();
  if (length == 0xFF) {
    uint32_t w = ReadWord();
    if (w == kWideMarker) {
      wide = true;
      length = ReadByte();
      if (length == 0xFF) w = ReadWord();
    }
    // Still 0xFF here means that a word followed, straight away or after the marker. A narrow text
    // of 300 characters starts with FF 2C 01, a wide one of 5 with FF FE FF 05.
    if (length == 0xFF) length = w == 0xFFFF ? ReadUInt32() : w;
  }
  uint64_t bytes = wide ? length * 2 : length;
  if (bytes > m_left) Fail(reason::bad_length);
  if (!wide) {
    std::string s(static_cast<size_t>(length), '\0');
    ReadRaw(s.data(), s.size());
    return s;
  }
  // The units are stored low byte first. The names and texts of a patch are short: those are read
  // into the stack rather than a string of their own.
  constexpr size_t kShortUnits = 128;
  char16_t short_units[kShortUnits];
  std::u16string long_units;
  char16_t* units = short_units;
  if (length > kShortUnits) {
    long_units.resize(static_cast<size_t>(length));
    units = long_units.data();
  }
  ReadRaw(units, static_cast<size_t>(bytes));
  if constexpr (std::endian::native == std::endian::big)
    for (char16_t& u : std::span(units, static_cast<size_t>(length)))
      u = static_cast<char16_t>((u >> 8) | (u << 8));
  return classlib::utf16_to_win1252({units, static_cast<size_t>(length)});
}

// Counts the objects read through link slots that no owning slot has claimed; the destructor
// deletes these.
size_t CArchive::GetUnclaimedCount() const {
  size_t n = 0;
  for (const Entry& e : m_load)
    if (e.state == State::held || e.state == State::held_busy) ++n;
  return n;
}

// An owning slot hands the object over to the caller, which can happen once per object; a link
// slot returns a pointer the caller does not own. Either returns null for a stored null.
CObject* CArchive::ReadObject(Slot slot, KindCheck isKind) {
  NeedLoad();
  uint16_t tag = ReadWord();
  if (tag == kNullTag) return nullptr;

  // Tested ahead of the class bit, which 0xFFFF has set as well.
  if (tag == kNewClassTag) {
    uint16_t schema = ReadWord();
    uint16_t nameLength = ReadWord();
    if (nameLength == 0 || nameLength > kMaxClassNameLength) Fail(reason::bad_class_name);
    char name[kMaxClassNameLength];
    ReadRaw(name, nameLength);
    const CRuntimeClass* cls = CRuntimeClass::FromName(std::string_view(name, nameLength));
    if (!cls) Fail(reason::unknown_class);
    if (!cls->m_bVersionable && schema != cls->m_wSchema) Fail(reason::bad_schema);
    if (!cls->m_pfnCreateObject) Fail(reason::not_creatable);
    // The class takes its number before its object does: at the start of an archive they are 1 and
    // 2.
    m_load.push_back({State::cls, cls, schema, nullptr});
    return ReadNewObject(static_cast<uint32_t>(m_load.size() - 1), slot, isKind);
  }

  uint32_t index;
  bool isClass;
  if (tag == kBigObjectTag) {
    uint32_t big = ReadUInt32();
    isClass = (big & kBigClassTag) != 0;
    index = big & ~kBigClassTag;
  } else {
    isClass = (tag & kClassTag) != 0;
    index = tag & ~uint32_t(kClassTag);
  }
  if (index == 0) {
    if (isClass) Fail(reason::bad_tag);  // "class 0" names nothing
    return nullptr;                      // the escaped form of null
  }
  if (index >= m_load.size()) Fail(reason::bad_index);
  if (isClass) {
    if (m_load[index].state != State::cls) Fail(reason::wrong_kind);
    return ReadNewObject(index, slot, isKind);
  }

  Entry& e = m_load[index];
  if (e.state == State::cls) Fail(reason::wrong_kind);
  if (e.state == State::dead) Fail(reason::bad_index);
  // Checked before the claim, so a held object that is refused stays held and the destructor still
  // deletes it.
  if (!isKind(e.object)) Fail(reason::wrong_class);
  if (slot == Slot::link) return e.object;
  if (e.state != State::held) Fail(reason::double_owner);  // owned, or its record still being read
  e.state = State::owned;
  return e.object;
}

CObject* CArchive::ReadNewObject(uint32_t classIndex, Slot slot, KindCheck isKind) {
  // Copied out because nested reads append to m_load and can move its entries; for the same reason
  // the new entry is reached by index below.
  const CRuntimeClass* cls = m_load[classIndex].cls;
  uint32_t schema = m_load[classIndex].schema;
  if (m_depth >= kMaxDepth) Fail(reason::too_deep);

  std::unique_ptr<CObject> object;
  try {
    object.reset(cls->CreateObject());
  } catch (...) {
    m_failed = true;
    throw;
  }
  if (!object) Fail(reason::not_creatable);
  if (!isKind(object.get())) Fail(reason::wrong_class);

  // Entered before its Serialize, so that its children can refer back to it.
  size_t index = m_load.size();
  CObject* raw = object.get();
  // An owned object counts as owned from the start, so a child that claims its own parent fails
  // with double_owner. A held_busy one can be linked to but not claimed until its record is
  // complete.
  m_load.push_back({slot == Slot::owned ? State::owned : State::held_busy, nullptr, 0, raw});
  m_loadedObjects[raw] = static_cast<uint32_t>(index);
  if (slot == Slot::link) object.release();  // the archive holds it from here on

  // Each nested object sets its own schema, so the outer one's must be back when the outer
  // Serialize goes on.
  uint32_t outerSchema = m_schema;
  m_schema = schema;
  ++m_depth;
  try {
    raw->Serialize(*this);
  } catch (...) {
    m_failed = true;
    m_schema = outerSchema;
    --m_depth;
    if (slot == Slot::owned) m_load[index].state = State::dead;  // `object` deletes it
    throw;
  }
  --m_depth;
  m_schema = outerSchema;
  if (m_failed) throw archive_error(reason::failed_before);  // a record that swallowed an error
  if (slot == Slot::link) m_load[index].state = State::held;
  return slot == Slot::owned ? object.release() : raw;
}

// ---- Writing

void CArchive::WriteRaw(const void* buffer, size_t n) {
  NeedStore();
  if (n != 0 && !m_file.Write(buffer, n)) Fail(reason::write_failed);
}

void CArchive::Write(const void* buffer, size_t n) { WriteRaw(buffer, n); }

void CArchive::WriteByte(uint8_t value) { WriteRaw(&value, 1); }

void CArchive::WriteWord(uint16_t value) {
  uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
  WriteRaw(b, 2);
}

void CArchive::WriteUInt32(uint32_t value) {
  uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  WriteRaw(b, 4);
}

void CArchive::WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }

void CArchive::WriteFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  WriteUInt32(bits);
}

void CArchive::WriteDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  WriteUInt32(static_cast<uint32_t>(bits));
  WriteUInt32(static_cast<uint32_t>(bits >> 32));
}

void CArchive::WriteCount(uint32_t count) {
  // 0xFFFF is the escape, so a count of 65534 takes two bytes and 65535 takes six.
  if (count < 0xFFFF) {
    WriteWord(static_cast<uint16_t>(count));
  } else {
    WriteWord(0xFFFF);
    WriteUInt32(count);
  }
}

void CArchive::WriteString(std::string_view text, TextForm form) {
  NeedStore();
  if (text.size() > 0xFFFFFFFFu) Fail(reason::bad_length);
  uint32_t length = static_cast<uint32_t>(text.size());
  if (form == TextForm::wide) {
    WriteByte(0xFF);
    WriteWord(kWideMarker);
  }
  if (length < 0xFF) {
    // The words 0xFFFE and 0xFFFF have other meanings here, so a length of 65534 already takes the
    // 32-bit form.
    WriteByte(static_cast<uint8_t>(length));
  } else if (length < kWideMarker) {
    WriteByte(0xFF);
    WriteWord(static_cast<uint16_t>(length));
  } else {
    WriteByte(0xFF);
    WriteWord(0xFFFF);
    WriteUInt32(length);
  }
  if (form == TextForm::narrow) {
    WriteRaw(text.data(), text.size());
    return;
  }
  // The length went out before this conversion, so the record depends on getting one 16-bit unit
  // for each byte of text.
  std::u16string units = classlib::win1252_to_utf16(text);
  std::vector<uint8_t> raw(units.size() * 2);
  for (size_t i = 0; i < units.size(); ++i) {
    raw[2 * i] = uint8_t(units[i]);
    raw[2 * i + 1] = uint8_t(units[i] >> 8);
  }
  WriteRaw(raw.data(), raw.size());
}

void CArchive::WriteIndex(uint32_t index, uint32_t bigFlag, uint16_t smallFlag) {
  // Class 5 becomes the word 0x8005; class 40000 becomes 0x7FFF and then 0x80009C40. Index 0x7FFF
  // itself takes the long form, as its word is the escape.
  if (index < kBigObjectTag) {
    WriteWord(static_cast<uint16_t>(index | smallFlag));
  } else {
    WriteWord(kBigObjectTag);
    WriteUInt32(index | bigFlag);
  }
}

void CArchive::WriteObject(const CObject* object) {
  NeedStore();
  if (!object) {
    WriteWord(kNullTag);
    return;
  }
  if (auto it = m_storedObjects.find(object); it != m_storedObjects.end()) {
    WriteIndex(it->second, 0, 0);
    return;
  }
  const CRuntimeClass* cls = object->GetRuntimeClass();
  if (!cls || !cls->m_pfnCreateObject || !cls->m_lpszClassName) Fail(reason::not_creatable);
  // Up to two numbers are taken below: from a count of 0x7FFFFFFE a new class gets that and its
  // object 0x7FFFFFFF, the last one that leaves bit 31 free for the class flag.
  if (m_mapCount >= kBigClassTag - 1) Fail(reason::bad_index);
  if (auto it = m_storedClasses.find(cls); it != m_storedClasses.end()) {
    WriteIndex(it->second, kBigClassTag, kClassTag);
  } else {
    size_t nameLength = std::strlen(cls->m_lpszClassName);
    if (nameLength == 0 || nameLength > kMaxClassNameLength) Fail(reason::bad_class_name);
    WriteWord(kNewClassTag);
    WriteWord(cls->m_wSchema);
    WriteWord(static_cast<uint16_t>(nameLength));
    WriteRaw(cls->m_lpszClassName, nameLength);
    m_storedClasses.emplace(cls, m_mapCount++);
  }
  // Entered before Serialize, so that a child pointing back to this object writes its number
  // instead of storing it again without end.
  m_storedObjects.emplace(object, m_mapCount++);

  uint32_t outerSchema = m_schema;
  m_schema = cls->m_wSchema;
  try {
    const_cast<CObject*>(object)->Serialize(*this);  // Serialize serves both directions, as in MFC
  } catch (...) {
    m_failed = true;
    m_schema = outerSchema;
    throw;
  }
  m_schema = outerSchema;
}

// An empty result means failure: a null object still gives the two bytes of the null tag.
std::vector<uint8_t> classlib::store_object(const CObject* object, bool wideTexts) noexcept {
  std::vector<uint8_t> bytes;
  bool ok = try_archive([&] {
    CMemFile file;
    CArchive ar(file, CArchive::store);
    ar.SetTextForm(wideTexts ? CArchive::TextForm::wide : CArchive::TextForm::narrow);
    ar.WriteObject(object);
    // WriteRaw passes its bytes straight to the file, so none are waiting in the archive at this
    // point.
    bytes = file.TakeData();
  });
  return ok ? bytes : std::vector<uint8_t>{};
}
