// The object archive of the patch format: a
// reader (load mode) or a writer (store mode) over a CFile, with the format's primitives and
// object references. The document model serialises itself through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/classlib/file.h"
#include "platform/classlib/object.h"

namespace classlib {

// Thrown by CArchive on a malformed archive (and on a failed write). It never leaves the class
// library's users: read through try_archive / load_object, which turn it into false / null.
class archive_error : public std::exception {
 public:
  enum class reason {
    end_of_file,     // fewer bytes left than the read needs
    bad_length,      // a count or text length beyond the bytes left
    bad_tag,         // an object tag that means nothing here
    bad_index,       // a reference to a load index not yet read
    wrong_kind,      // a class where an object is expected, or an object where a class is
    bad_class_name,  // a class name that is empty or of 64 characters or more
    unknown_class,   // a class name that is not registered
    not_creatable,   // a registered class without a factory (or one that cannot be written)
    bad_schema,      // a stored schema other than the class's, for a class that is not versionable
    wrong_class,     // an object that is not of the class the slot expects
    double_owner,    // an owned slot naming an object that another slot already owns
    too_deep,        // object reads nested beyond CArchive::kMaxDepth
    wrong_mode,      // a read on a writer or a write on a reader
    write_failed,    // the file refused the bytes
    failed_before,   // the archive already failed once; nothing more is read
  };
  explicit archive_error(reason r) : m_reason(r) {}
  reason why() const { return m_reason; }
  const char* what() const noexcept override;

 private:
  reason m_reason;
};

}  // namespace classlib

namespace classlib::detail {
// Called by every CObject's destructor: an archive reading on this thread that loaded the object
// forgets it (its entry becomes dead).
void forget_loaded_object(const CObject* object) noexcept;
}  // namespace classlib::detail

// One archive over one file, used by one thread, reading or writing one stream.
//
// Ownership of loaded objects. A record reads an object it owns with ReadOwned<T>() (a
// unique_ptr) and a link to an object owned elsewhere with ReadRef<T>() (a plain pointer). Every
// object read enters the load table before its own Serialize runs, so its children may refer back
// to it. A new object read through ReadRef is held by the archive until an owned slot claims it:
// a later ReadOwned back-reference to it moves it to that slot. An owned slot may only claim an
// object that the archive holds and whose own record is complete: a back-reference to an object
// already owned, or still being read, is malformed (crafted input cannot make two owners or an
// ownership cycle). Objects still held when the archive is destroyed are deleted then, newest
// first, so links to them must not outlive the archive: load_object refuses such an archive, and
// document readers check GetUnclaimedCount() the same way. Destructors of loaded objects must not
// follow their non-owning links (after a failed read, the targets may be gone already).
//
// Failures. Any malformed input throws classlib::archive_error; a ReadOwned whose new object's
// Serialize throws deletes that object and rethrows. After the first failure every further read
// or write throws too. Callers catch it with classlib::try_archive.
class CArchive {
 public:
  enum Mode { load, store };
  // The writer's text form: 8-bit (the system's own writers) or 16-bit (as in an embedded patch).
  enum class TextForm { narrow, wide };

  static constexpr int kMaxDepth = 256;              // nested object reads
  static constexpr size_t kMaxClassNameLength = 63;  // stored class names

  CArchive(CFile& file, Mode mode);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return m_mode == load; }
  bool IsStoring() const { return m_mode == store; }
  CFile& GetFile() const { return m_file; }
  // Bytes not yet read (load mode): every length and count is checked against it.
  uint64_t GetBytesLeft() const { return m_left; }

  void SetTextForm(TextForm form) { m_textForm = form; }

  // The stored schema of the object whose Serialize is running (innermost), as MFC's
  // GetObjectSchema; in store mode the schema being written. 0xFFFFFFFF outside any Serialize.
  uint32_t GetObjectSchema() const { return m_schema; }

  // ---- Reading (load mode). Each throws archive_error on a malformed archive.
  uint8_t ReadByte();
  uint16_t ReadWord();
  int32_t ReadInt32();
  uint32_t ReadUInt32();
  float ReadFloat();
  double ReadDouble();
  // A count: WORD, or 0xFFFF then uint32. Refused when count * minBytesPerElement exceeds the
  // bytes left (pass 0 for elements that may take no bytes).
  uint32_t ReadCount(uint32_t minBytesPerElement = 1);
  // A text in either form; the 16-bit form is converted to Windows-1252.
  std::string ReadString();
  // Raw bytes: exactly n, or archive_error.
  void Read(void* buffer, size_t n);
  std::vector<uint8_t> ReadBytes(size_t n);
  // Fails the archive as ReadBytes would when fewer than n bytes are left: for a reader that
  // makes its own room for them, before it allocates.
  void RequireBytesLeft(size_t n);

  // An object reference into a slot that owns it (null for the null tag).
  template <class T = CObject>
  std::unique_ptr<T> ReadOwned() {
    return std::unique_ptr<T>(dynamic_cast<T*>(ReadObject(Slot::owned, &IsKind<T>)));
  }
  // An object reference into a non-owning link (null for the null tag).
  template <class T = CObject>
  T* ReadRef() {
    return dynamic_cast<T*>(ReadObject(Slot::link, &IsKind<T>));
  }

  // Objects read through ReadRef that no owned slot has claimed (yet).
  size_t GetUnclaimedCount() const;

  // ---- Writing (store mode). Each throws archive_error when the file refuses the bytes.
  void WriteByte(uint8_t value);
  void WriteWord(uint16_t value);
  void WriteInt32(int32_t value);
  void WriteUInt32(uint32_t value);
  void WriteFloat(float value);
  void WriteDouble(double value);
  void WriteCount(uint32_t count);  // below 0xFFFF a WORD, else 0xFFFF then uint32
  void WriteString(std::string_view text) { WriteString(text, m_textForm); }
  void WriteString(std::string_view text, TextForm form);
  void Write(const void* buffer, size_t n);
  void Write(std::span<const uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
  // Null, a back-reference to an object already written, or its class (new or known) and then
  // the object itself through its Serialize. Owned children and links are written alike.
  void WriteObject(const CObject* object);

  // MFC-style streaming of the primitives, for records that read and write the same fields.
  CArchive& operator<<(uint8_t v) {
    WriteByte(v);
    return *this;
  }
  CArchive& operator<<(uint16_t v) {
    WriteWord(v);
    return *this;
  }
  CArchive& operator<<(int32_t v) {
    WriteInt32(v);
    return *this;
  }
  CArchive& operator<<(uint32_t v) {
    WriteUInt32(v);
    return *this;
  }
  CArchive& operator<<(float v) {
    WriteFloat(v);
    return *this;
  }
  CArchive& operator<<(double v) {
    WriteDouble(v);
    return *this;
  }
  CArchive& operator<<(std::string_view v) {
    WriteString(v);
    return *this;
  }
  CArchive& operator>>(uint8_t& v) {
    v = ReadByte();
    return *this;
  }
  CArchive& operator>>(uint16_t& v) {
    v = ReadWord();
    return *this;
  }
  CArchive& operator>>(int32_t& v) {
    v = ReadInt32();
    return *this;
  }
  CArchive& operator>>(uint32_t& v) {
    v = ReadUInt32();
    return *this;
  }
  CArchive& operator>>(float& v) {
    v = ReadFloat();
    return *this;
  }
  CArchive& operator>>(double& v) {
    v = ReadDouble();
    return *this;
  }
  CArchive& operator>>(std::string& v) {
    v = ReadString();
    return *this;
  }

 private:
  enum class Slot { owned, link };
  enum class State : uint8_t { cls, held, held_busy, owned, dead };
  struct Entry {
    State state;
    const CRuntimeClass* cls;  // the class (class entries)
    uint32_t schema;           // the stored schema (class entries)
    CObject* object;           // the object (object entries)
  };
  using KindCheck = bool (*)(const CObject*);
  template <class T>
  static bool IsKind(const CObject* o) {
    return dynamic_cast<const T*>(o) != nullptr;
  }

  [[noreturn]] void Fail(classlib::archive_error::reason r);
  void ReadRaw(void* buffer, size_t n);
  // ReadRaw of a few bytes: straight from a memory file that holds them, else through ReadRaw.
  template <size_t N>
  void ReadFixed(uint8_t (&bytes)[N]) {
    if (m_memory != nullptr && !m_failed && m_mode == load && N <= m_left && m_memory->ReadAll(bytes, N)) {
      m_left -= N;
      return;
    }
    ReadRaw(bytes, N);
  }
  void WriteRaw(const void* buffer, size_t n);
  void NeedLoad();
  void NeedStore();
  void WriteIndex(uint32_t index, uint32_t bigFlag, uint16_t smallFlag);
  CObject* ReadObject(Slot slot, KindCheck isKind);
  CObject* ReadNewObject(uint32_t classIndex, Slot slot, KindCheck isKind);

  CFile& m_file;
  CMemFile* m_memory;  // m_file, when it is a memory file: read without a virtual call
  Mode m_mode;
  TextForm m_textForm = TextForm::narrow;
  bool m_failed = false;
  uint64_t m_left = 0;
  uint32_t m_schema = 0xFFFFFFFF;
  int m_depth = 0;
  std::vector<Entry> m_load;  // load index -> entry; index 0 is null
  uint32_t m_mapCount = 1;    // store: next load index
  std::unordered_map<const CObject*, uint32_t> m_storedObjects;
  std::unordered_map<const CRuntimeClass*, uint32_t> m_storedClasses;
  // load: object -> load index, so that an object its owner deletes during the read is marked dead
  std::unordered_map<const CObject*, uint32_t> m_loadedObjects;

  friend void classlib::detail::forget_loaded_object(const CObject* object) noexcept;
};

namespace classlib {

// Runs a read or write through an archive; false when it threw (a malformed archive, a failed
// allocation, anything else), so that no exception travels further up, towards the VST interface.
template <class Fn>
bool try_archive(Fn&& fn) noexcept {
  try {
    fn();
    return true;
  } catch (...) {
    return false;
  }
}

// Reads one owned object of class T from bytes; null when the archive is malformed, the object
// is not a T, or a link read on the way was never claimed by an owned slot.
template <class T = CObject>
std::unique_ptr<T> load_object(std::span<const uint8_t> bytes, bool mustUseAllBytes = false) noexcept {
  std::unique_ptr<T> result;
  bool ok = try_archive([&] {
    CMemFile file(bytes);
    CArchive ar(file, CArchive::load);
    std::unique_ptr<T> object = ar.template ReadOwned<T>();
    if (ar.GetUnclaimedCount() != 0 || (mustUseAllBytes && ar.GetBytesLeft() != 0)) return;
    result = std::move(object);
  });
  return ok ? std::move(result) : nullptr;
}

// Writes one object (8-bit texts unless wide) to a new byte block; empty when writing failed.
std::vector<uint8_t> store_object(const CObject* object, bool wideTexts = false) noexcept;

}  // namespace classlib
