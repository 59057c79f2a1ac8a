// Run-time classes of the class library: serialisable objects created by class name. The registry
// is process-wide and shared by every plug-in instance in the process.
#pragma once

#include <cstdint>
#include <string_view>

class CArchive;
class CObject;

// What the archive needs to know of a serialisable class: its name (at most 63 characters), its
// schema, whether any stored schema is accepted (versionable, as CContainer and CPlug2 are) or
// only its own, and how to make an empty object of it (null: the class cannot be read).
struct CRuntimeClass {
  const char* m_lpszClassName;
  uint16_t m_wSchema;
  bool m_bVersionable;
  CObject* (*m_pfnCreateObject)();

  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  // The registered class of that name, or null.
  static const CRuntimeClass* FromName(std::string_view name);
};

// Base of every serialisable object. Serialize reads or writes the object's own record.
class CObject {
 public:
  // Tells the archives reading on this thread that the object is gone, so that a later reference
  // to it fails the read instead of reaching freed memory.
  virtual ~CObject();
  virtual void Serialize(CArchive& ar) {}
  // CObject's own class is not creatable: an archive never makes a bare CObject.
  virtual const CRuntimeClass* GetRuntimeClass() const;

  static const CRuntimeClass classCObject;
};

namespace classlib {

// Enters a class in the process-wide registry; call it at start-up for every class a patch may
// hold (explicit, because a static library drops unreferenced static initialisers). Registering
// the same class again does nothing. False when the name is empty, 64 characters or longer, or
// already taken by another class. Safe from any thread.
bool register_class(const CRuntimeClass& cls);

}  // namespace classlib

// Declares a serialisable class's run-time class; put it in the class body. Pair it with
// RV_IMPLEMENT_SERIAL or RV_IMPLEMENT_SERIAL_VERSIONABLE in the .cpp file, and register
// `&cls::classInfo` with classlib::register_class at start-up. The class needs a default
// constructor (it may be private); the stored class name is `cls` spelled as written.
// Like MFC's DECLARE_SERIAL, it leaves the access public.
#define RV_DECLARE_SERIAL(cls)          \
 public:                                \
  static const CRuntimeClass classInfo; \
  static CObject* CreateObject();       \
  const CRuntimeClass* GetRuntimeClass() const override { return &classInfo; }

// A class whose records carry exactly this schema (every class but the versionable ones).
#define RV_IMPLEMENT_SERIAL(cls, schema) RV_IMPLEMENT_SERIAL_IMPL_(cls, schema, false)
// A class that accepts any stored schema; its Serialize reads it with CArchive::GetObjectSchema.
#define RV_IMPLEMENT_SERIAL_VERSIONABLE(cls, schema) RV_IMPLEMENT_SERIAL_IMPL_(cls, schema, true)

#define RV_IMPLEMENT_SERIAL_IMPL_(cls, schema, versionable) \
  CObject* cls::CreateObject() { return new cls; }          \
  const CRuntimeClass cls::classInfo = {#cls, static_cast<uint16_t>(schema), versionable, &cls::CreateObject};
