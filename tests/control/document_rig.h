// A fixture for tests of document modules: the module types registered, and a container that
// holds the modules a test makes by type name, both gone after the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/container.h"
#include "core/module_database.h"
#include "registry/startup.h"

class DocumentRig : public ::testing::Test {
 protected:
  void SetUp() override {
    register_serialisable_classes();
    registry = module_database::acquire("/tmp/ravelcord.so");
  }
  void TearDown() override {
    holder.reset();
    module_database::release();
  }

  // A new module of the type, added to the holder; null (and a failure) when it is no T.
  template <class T>
  T* add(const char* type_name) {
    auto* made = dynamic_cast<T*>(holder->AddChild(registry->create_doc_object_by_name(type_name)));
    EXPECT_NE(made, nullptr) << type_name;
    return made;
  }

  module_database* registry = nullptr;
  std::unique_ptr<CContainer> holder = std::make_unique<CContainer>(nullptr);
};
