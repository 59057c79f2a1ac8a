// Document records of the panel controls and hosted plug-ins under the real module registry: a
// container to hold what is read, and records of older file versions built by hand (a module of
// the version's layout with no plugs, then the control part, then the class's own fields).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/control.h"
#include "core/container.h"
#include "core/module_database.h"
#include "platform/os/message_service.h"
#include "registry/startup.h"
#include "tests/core/doc_model_fixture.h"

namespace record_rig {

class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    registry = module_database::acquire("/tmp/ravelcord.so");
    os::clear_recorded_messages();
  }
  void TearDown() override {
    holder.reset();
    module_database::release();
  }

  const Module_Info* type(const std::string& name) const { return registry->find_by_name(name); }
  template <class T>
  T* add(const std::string& type_name) {
    return dynamic_cast<T*>(holder->AddChild(type(type_name)->CreateDocObject()));
  }
  // Writes the object and reads it back under the current version.
  template <class T>
  std::unique_ptr<T> round_trip(const T* object) {
    return doc_test::read_as<T>(classlib::store_object(object), CDocOb::kCurrentFileVersion);
  }
  // Every cut of the record fails cleanly.
  template <class T>
  void expect_every_cut_refused(const std::vector<uint8_t>& record, int32_t version) {
    for (size_t cut = 0; cut < record.size(); ++cut)
      ASSERT_EQ(doc_test::read_as<T>({record.begin(), record.begin() + static_cast<long>(cut)}, version), nullptr)
          << cut;
  }

  module_database* registry = nullptr;
  std::unique_ptr<CContainer> holder = std::make_unique<CContainer>(nullptr);
};

// The module part of a record of file version v (8 and later) with no plugs.
inline doc_test::Bytes& module_head(doc_test::Bytes& b, int32_t v, const Module_Info* type) {
  if (v > 36) {
    if (v >= 79) b.text(type->GetUniqueId());
    else b.i32(type->GetModuleId());
    if (v < 59) b.null();
  } else {
    b.i32(type->GetModuleId()).null().rect(0, 0, 20, 20);  // the old graphic record: no window link
  }
  b.word(0).text("Old").word(0);
  if (v > 36) b.rect(0, 0, 20, 20);
  return b;
}

// The control part of version v holding one value: a text for datatype 1, else the number.
inline doc_test::Bytes& control_head(doc_test::Bytes& b, int32_t v, int32_t datatype, const std::string& value) {
  if (v > 83) b.i32(7);
  if (v <= 18) {
    b.word(1).text(value);
  } else {
    b.i32(1);
    if (datatype == kDatatypeText) b.word(1).text(value);
    if (datatype == kDatatypeList) b.i32(std::stoi(value));
    if (datatype == kDatatypeDouble) {
      const double d = std::stod(value);
      int64_t bits;
      std::memcpy(&bits, &d, 8);
      b.i32(static_cast<int32_t>(bits)).i32(static_cast<int32_t>(bits >> 32));
    }
  }
  b.rect(1, 2, 3, 4);
  if (v > 60) b.text("hint");
  return b;
}

}  // namespace record_rig
