// Every built-in module type with a DSP class, checked from its own rows: the plug numbers its rows
// declare are where they stand, with none left out, and its voice copies are of its class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/module_info.h"
#include "engine/interface_object.h"
#include "engine/ug_base.h"
#include "registry/startup.h"

namespace plug_numbers_test {

namespace {

// Every type the table registers with a DSP class; the tests fail when there is none.
std::vector<const module_type_row*> registered_dsp_types() {
  std::vector<const module_type_row*> found;
  for (const module_type_row* row = registry_module_table(); std::string(row->name) != "***"; ++row)
    if (row->factory) found.push_back(row);
  return found;
}

std::vector<InterfaceObject> rows_of(const module_type_row& type) {
  std::unique_ptr<ug_base> made(type.factory());
  std::vector<InterfaceObject> rows;
  made->list_interface(rows);
  return rows;
}

TEST(ModuleKit, EveryFactoryMakesOneClassForTheTypeAndItsVoices) {
  const std::vector<const module_type_row*> types = registered_dsp_types();
  ASSERT_GT(types.size(), 80u);
  for (const module_type_row* row : types) {
    SCOPED_TRACE(row->name);
    std::unique_ptr<ug_base> made(row->factory());
    ASSERT_NE(made, nullptr);
    std::unique_ptr<ug_base> copy(made->new_instance());
    ASSERT_NE(copy, nullptr);
    const ug_base& original = *made;
    const ug_base& voice_copy = *copy;
    EXPECT_EQ(typeid(voice_copy), typeid(original)) << "a voice copy of another class";
  }
}

TEST(ModuleKit, EveryDeclaredPlugNumberIsItsRowsPosition) {
  size_t numbered_types = 0;
  for (const module_type_row* row : registered_dsp_types()) {
    const std::vector<InterfaceObject> rows = rows_of(*row);
    const int32_t wrong = find_misnumbered_row(rows);
    if (wrong >= 0) {
      ADD_FAILURE() << "\"" << row->name << "\": row " << wrong << " \"" << rows[wrong].GetName()
                    << "\" declares plug number " << rows[wrong].GetPlugNumber()
                    << (rows[wrong].GetPlugNumber() == wrong ? " behind a template row" : "");
    }
    // A type whose code reaches its plugs by number numbers every plug, so that a row added
    // without one cannot go unchecked; a template row makes no plug of its own.
    bool any = false;
    for (const InterfaceObject& r : rows) any = any || r.GetPlugNumber() >= 0;
    if (!any) continue;
    ++numbered_types;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].GetPlugNumber() < 0 && !(rows[i].GetFlags() & IO_TEMPLATE))
        ADD_FAILURE() << "\"" << row->name << "\": row " << i << " \"" << rows[i].GetName()
                      << "\" declares no plug number";
  }
  EXPECT_GT(numbered_types, 0u);
}

TEST(ModuleKit, EveryRowHasADirectionAndADatatype) {
  for (const module_type_row* row : registered_dsp_types()) {
    SCOPED_TRACE(row->name);
    for (const InterfaceObject& r : rows_of(*row)) {
      SCOPED_TRACE(r.GetName());
      EXPECT_FALSE(r.GetName().empty());
      EXPECT_GE(r.GetDirection(), DR_IN);
      EXPECT_LE(r.GetDirection(), DR_PARAMETER);
      EXPECT_GE(r.GetDatatype(), DT_ENUM);
      EXPECT_LE(r.GetDatatype(), DT_FLOAT);
    }
  }
}

}  // namespace

}  // namespace plug_numbers_test
