#include <gtest/gtest.h>

#include "core/application.h"
#include "engine/audio_master.h"
#include "engine/lookup_table.h"
#include "tests/engine/test_modules.h"

namespace {
class test_app : public CRavelcordAppBase {
 public:
  CRavelcordDocBase* GetDocument() override { return nullptr; }
};
}  // namespace

TEST(LookupTable, RegistrySharesByNameAndMarksAnotherSizeForRefilling) {
  test_app app;
  LookupTableRegistry& tables = app.GetLookupTables();
  ULookup* first = tables.Get<ULookup>("pitch", 44100);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->IsFilled());
  first->SetFilled(true);

  EXPECT_EQ(tables.Get<ULookup>("pitch", 44100), first);
  EXPECT_TRUE(first->IsFilled());
  EXPECT_EQ(tables.Get<ULookup>("pitch", 48000), first);
  EXPECT_FALSE(first->IsFilled());

  LookupTable* other_case = tables.Get<ULookup_Integer>("Pitch", 44100);
  EXPECT_NE(other_case, static_cast<LookupTable*>(first));
}

TEST(LookupTable, ModulesShareTheTablesOfTheirEngineOnly) {
  TestMaster master;
  auto first = make_module<TestSource>(master);
  auto second = make_module<TestSource>(master);
  ULookup* table = first->create_shared_lookup("curve", -1);
  EXPECT_EQ(table, master.tables.Get<ULookup>("curve", -1));
  EXPECT_EQ(second->create_shared_lookup("curve", -1), table);
  // The same name as an integer table is another table.
  ULookup_Integer* integer = second->create_shared_lookup_int("curve", -1);
  EXPECT_NE(static_cast<LookupTable*>(integer), table);
  EXPECT_EQ(first->create_shared_lookup_int("curve", -1), integer);

  const float* kernel = first->get_sinc_table();
  ULookup* sinc = master.tables.Get<ULookup>(kSincTableName, -1);
  EXPECT_TRUE(sinc->IsFilled());
  EXPECT_EQ(kernel, sinc->GetEntries());
  EXPECT_EQ(second->get_sinc_table(), kernel);  // filled once

  TestMaster other;
  auto elsewhere = make_module<TestSource>(other);
  EXPECT_NE(elsewhere->create_shared_lookup("curve", -1), table);
}

TEST(LookupTable, AnApplicationsEngineUsesTheApplicationsRegistry) {
  test_app app;
  RvAudioMaster with_app(&app);
  EXPECT_EQ(&with_app.GetLookupTables(), &app.GetLookupTables());
  EXPECT_EQ(app.GetLookupTables().Get<ULookup_Integer>("pitch", 1), with_app.GetLookupTables().Get<ULookup_Integer>("pitch", 1));
  RvAudioMaster alone(nullptr);
  EXPECT_NE(&alone.GetLookupTables(), &app.GetLookupTables());
}

TEST(LookupTable, ValuesInterpolateAndFlushTinyNumbers) {
  ULookup table;
  table.SetSize(4);
  for (int i = 0; i < 4; ++i) table.SetValue(i, static_cast<float>(i * i));
  EXPECT_FLOAT_EQ(table.GetValueInterpolated(-3.0f), 0.0f);
  EXPECT_FLOAT_EQ(table.GetValueInterpolated(2.25f), 0.75f * 4.0f + 0.25f * 9.0f);
  table.SetValue(1, 1e-25f);
  EXPECT_EQ(table.GetValue(1), 0.0f);
  table.SetValue(1, -2e-20f);
  EXPECT_EQ(table.GetValue(1), -2e-20f);
}

TEST(LookupTable, FastIntegerInterpolationUsesA14BitFraction) {
  ULookup_Integer table;
  table.SetSize(514);
  for (int i = 0; i < 514; ++i) table.SetValue(i, i * 1000);
  EXPECT_EQ(table.GetValueFast(0.0f), 0);
  EXPECT_EQ(table.GetValueFast(0.5f), 256000);
  // Halfway between entries 1 and 2.
  EXPECT_EQ(table.GetValueFast(1.5f / 512.0f), 1500);
}

TEST(LookupTable, SincKernelRowsAreNormalisedAndRowZeroIsTheIdentity) {
  ULookup table;
  fill_sinc_interpolation(table);
  EXPECT_TRUE(table.IsFilled());
  EXPECT_EQ(table.GetSize(), 320);
  for (int r = 0; r < kSincRows; ++r) {
    double sum = 0;
    for (int j = 0; j < kSincTaps; ++j) sum += table.GetValue(8 * r + j);
    EXPECT_NEAR(sum, 1.0, 1e-6) << "row " << r;
  }
  for (int j = 0; j < kSincTaps; ++j) EXPECT_NEAR(table.GetValue(j), j == 3 ? 1.0f : 0.0f, 1e-6) << j;
  // The last row is row 0 moved on by one tap: its peak sits at tap 4.
  EXPECT_NEAR(table.GetValue(256 + 4), 1.0f, 1e-6);
  // Half-way rows are symmetric about the centre.
  EXPECT_NEAR(table.GetValue(8 * 16 + 3), table.GetValue(8 * 16 + 4), 1e-6);
}
