// Checking a module's plug list against the table of its rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/interface_object.h"
#include "engine/ug_base.h"

struct expected_plug_row {
  const char* name;
  int32_t direction, datatype;
  const char* value;
  const char* list;
  int32_t flags;
  const char* help = nullptr;  // null: not checked
};

// The module lists exactly these plugs, in this order.
inline void expect_plug_rows(ug_base& module, const std::vector<expected_plug_row>& expected) {
  std::vector<InterfaceObject> rows;
  module.list_interface(rows);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(rows[i].GetName(), expected[i].name);
    EXPECT_EQ(rows[i].GetDirection(), expected[i].direction);
    EXPECT_EQ(rows[i].GetDatatype(), expected[i].datatype);
    EXPECT_EQ(rows[i].GetDefault(), expected[i].value);
    EXPECT_EQ(rows[i].GetListText(), expected[i].list);
    EXPECT_EQ(rows[i].GetFlags(), expected[i].flags);
    if (expected[i].help) {
      EXPECT_EQ(rows[i].GetComment(), expected[i].help);
    }
  }
}
