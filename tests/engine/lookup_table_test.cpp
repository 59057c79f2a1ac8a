/*
 * Covers the lookup tables that modules use for curves and the sinc kernel: how they are shared
 * and freed, and how their values are read. An application's registry hands out raw pointers,
 * while a process-wide store lets several applications hold the same table. A table is filled by
 * the callback of whichever caller first needs it, so the tests count fill calls and pass
 * differing values to reveal a wrong refill. Table names differ between tests because the store
 * outlives each one. The later tests work on tables directly and check interpolation, rounding of
 * tiny values and the kernel's entries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "core/application.h"
#include "engine/audio_master.h"
#include "engine/lookup_table.h"
#include "tests/engine/test_modules.h"

namespace lookup_table_test {

namespace {
class test_app : public CRavelcordAppBase {
 public:
  CRavelcordDocBase* GetDocument() override { return nullptr; }
};
}  // namespace

// A fill that counts its calls and writes its size's value into a one-entry table.
struct counting_fill {
  int calls = 0;
  // The returned function keeps a pointer to this object, so the object must outlive each use of
  // it.
  std::function<void(ULookup&)> at(float value) {
    return [this, value](ULookup& t) {
      ++calls;
      t.SetSize(1);
      t.SetValue(0, value);
    };
  }
};

TEST(LookupTable, ApplicationsShareATableByNameKindAndSize) {
  counting_fill fill;
  test_app first_app, second_app;
  ULookup* first = first_app.GetLookupTables().Get<ULookup>("test pitch", 44100, fill.at(1.0f));
  ASSERT_TRUE(first->IsFilled());
  // The 9.0 would show up in the table if this lookup filled it again; the same pointer and a
  // count of one rule that out.
  EXPECT_EQ(second_app.GetLookupTables().Get<ULookup>("test pitch", 44100, fill.at(9.0f)), first);
  EXPECT_EQ(first_app.GetLookupTables().Get<ULookup>("test pitch", 44100, fill.at(9.0f)), first);
  EXPECT_EQ(fill.calls, 1);

  // Another size is another table, and the one filled before keeps its entries.
  ULookup* other = second_app.GetLookupTables().Get<ULookup>("test pitch", 48000, fill.at(2.0f));
  EXPECT_NE(other, first);
  EXPECT_EQ(other->GetValue(0), 2.0f);
  EXPECT_EQ(first->GetValue(0), 1.0f);
  EXPECT_EQ(first_app.GetLookupTables().Get<ULookup>("test pitch", 44100, fill.at(9.0f)), first);

  // Another kind or another case of the name is another table too.
  LookupTable* integer =
      first_app.GetLookupTables().Get<ULookup_Integer>("test pitch", 44100, [](ULookup_Integer&) {});
  EXPECT_NE(integer, static_cast<LookupTable*>(first));
  EXPECT_NE(first_app.GetLookupTables().Get<ULookup>("Test pitch", 44100, fill.at(3.0f)), first);
  // Three counted fills: 44100, 48000 and the capitalised name. The integer table has its own
  // empty fill, which is not counted.
  EXPECT_EQ(fill.calls, 3);
}

TEST(LookupTable, ATableIsFreedWithItsLastHolderAndRefilledByTheNext) {
  counting_fill fill;
  std::weak_ptr<ULookup> watch;
  {
    test_app first_app;
    ULookup* held = first_app.GetLookupTables().Get<ULookup>("test curve", -1, fill.at(1.0f));
    {
      test_app second_app;
      second_app.GetLookupTables().Get<ULookup>("test curve", -1, fill.at(1.0f));
      // The store returns shared ownership, but that temporary ends with the statement and leaves
      // a weak reference. The test can thus watch the table's lifetime without prolonging it.
      watch = shared_table_store::process().Get<ULookup>("test curve", -1, fill.at(1.0f));
      EXPECT_EQ(watch.lock().get(), held);
    }
    EXPECT_FALSE(watch.expired());  // the first application still holds it
  }
  EXPECT_TRUE(watch.expired());
  // Three lookups have shared a single fill so far. The next application finds the table gone and
  // has to fill it anew, which brings the count to two.
  EXPECT_EQ(fill.calls, 1);
  test_app later;
  EXPECT_EQ(later.GetLookupTables().Get<ULookup>("test curve", -1, fill.at(1.0f))->GetValue(0), 1.0f);
  EXPECT_EQ(fill.calls, 2);
}

TEST(LookupTable, AFillThatThrowsLeavesTheTableForTheNextUser) {
  test_app app;
  const auto failing = [](ULookup&) { throw std::bad_alloc(); };
  // The exception passes through to the caller, and the table must not be left marked as filled or
  // locked. Otherwise the next lookup would return an empty table or wait for a fill that has
  // ended.
  EXPECT_THROW(app.GetLookupTables().Get<ULookup>("test failing", -1, failing), std::bad_alloc);
  counting_fill fill;
  EXPECT_EQ(app.GetLookupTables().Get<ULookup>("test failing", -1, fill.at(4.0f))->GetValue(0), 4.0f);
  EXPECT_EQ(fill.calls, 1);
}

TEST(LookupTable, InstancesOpeningAtOnceFillATableOnceAndReadItWhole) {
  std::atomic<int> calls{0};
  const auto slow_fill = [&calls](ULookup& t) {
    ++calls;
    t.SetSize(514);
    // The pause sits between sizing and writing, so a thread that was handed the table too early
    // would most likely read entry 513 before it holds 513.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int32_t i = 0; i < 514; ++i) t.SetValue(i, static_cast<float>(i));
  };
  constexpr int kInstances = 4;
  std::vector<const ULookup*> seen(kInstances);
  std::vector<float> last(kInstances);
  {
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<test_app>> apps;
    // The applications are all in place before a thread starts, because adding to the vector may
    // move its elements while another thread reads them.
    for (int i = 0; i < kInstances; ++i) apps.push_back(std::make_unique<test_app>());
    for (int i = 0; i < kInstances; ++i) {
      threads.emplace_back([&, i] {
        const ULookup* t = apps[i]->GetLookupTables().Get<ULookup>("test slow", 7, slow_fill);
        seen[i] = t;
        // The value is copied while this thread's application still holds the table; the
        // applications are gone once the scope closes. Each thread writes its own elements, so the
        // vectors need no lock.
        last[i] = t->GetValue(513);
      });
    }
    for (std::thread& t : threads) t.join();
  }
  EXPECT_EQ(calls.load(), 1);
  for (int i = 0; i < kInstances; ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(last[i], 513.0f);
  }
}

TEST(LookupTable, ModulesTakeTheirEnginesTablesAndTheSincKernelIsFilledOnce) {
  TestMaster master;
  auto first = make_module<TestSource>(master);
  auto second = make_module<TestSource>(master);
  counting_fill fill;
  // Both modules belong to one master, so the second call must find the first one's table instead
  // of running its fill.
  ULookup* table = first->create_shared_lookup("test module curve", -1, fill.at(1.0f));
  EXPECT_EQ(second->create_shared_lookup("test module curve", -1, fill.at(1.0f)), table);
  EXPECT_EQ(fill.calls, 1);

  const float* kernel = first->get_sinc_table();
  EXPECT_EQ(second->get_sinc_table(), kernel);
  EXPECT_EQ(kernel[3], 1.0f);  // row 0 is the identity
}

TEST(LookupTable, AnApplicationsEngineUsesTheApplicationsRegistry) {
  test_app app;
  RvAudioMaster with_app(&app);
  EXPECT_EQ(&with_app.GetLookupTables(), &app.GetLookupTables());
  // Without an application the master has to provide a registry of its own.
  RvAudioMaster alone(nullptr);
  EXPECT_NE(&alone.GetLookupTables(), &app.GetLookupTables());
}

TEST(LookupTable, ASampleRatesSizeKeepsItsFraction) {
  // Cutting the rate to a whole number would give 44100 and 44100.5 the same key, and one would
  // then be served a table computed for the other.
  EXPECT_NE(table_size_for_rate(44100.0f), table_size_for_rate(44100.5f));
  EXPECT_NE(table_size_for_rate(44100.0f), table_size_for_rate(48000.0f));
  EXPECT_GT(table_size_for_rate(1e-30f), 0);
  // Rates that are zero, negative, infinite or not a number share the result 0, while even a tiny
  // positive rate must stay above it.
  for (float none : {0.0f, -44100.0f, std::numeric_limits<float>::infinity(), std::nanf("")})
    EXPECT_EQ(table_size_for_rate(none), 0) << none;
}

TEST(LookupTable, ValuesInterpolateAndFlushTinyNumbers) {
  ULookup table;
  table.SetSize(4);
  for (int i = 0; i < 4; ++i) table.SetValue(i, static_cast<float>(i * i));
  // An index below the table reads the first entry. Index 2.25 blends entries 2 and 3, which are 4
  // and 9, into 5.25.
  EXPECT_FLOAT_EQ(table.GetValueInterpolated(-3.0f), 0.0f);
  EXPECT_FLOAT_EQ(table.GetValueInterpolated(2.25f), 0.75f * 4.0f + 0.25f * 9.0f);
  // Values very close to zero are stored as zero, which keeps slow denormal arithmetic out of
  // later processing. The test goes by magnitude, so -2e-20 is kept although it is below zero.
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
  // The argument is scaled by 512: 0.5 lands on entry 256, which holds 256000. In the next check
  // 1.5 / 512 lands halfway between 1000 and 2000.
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
    // Row r starts at entry 8 * r. Its taps must add up to 1, or interpolating a constant signal
    // would change its level.
    for (int j = 0; j < kSincTaps; ++j) sum += table.GetValue(8 * r + j);
    EXPECT_NEAR(sum, 1.0, 1e-6) << "row " << r;
  }
  for (int j = 0; j < kSincTaps; ++j) EXPECT_NEAR(table.GetValue(j), j == 3 ? 1.0f : 0.0f, 1e-6) << j;
  // The last row is row 0 moved on by one tap: its peak sits at tap 4.
  EXPECT_NEAR(table.GetValue(256 + 4), 1.0f, 1e-6);
  // Half-way rows are symmetric about the centre.
  EXPECT_NEAR(table.GetValue(8 * 16 + 3), table.GetValue(8 * 16 + 4), 1e-6);
  // The entries compiled in are the definition's, bit for bit.
  std::vector<float> computed(kSincTableEntries, 0.0f);
  compute_sinc_interpolation(computed.data());
  // Comparing bit patterns allows no tolerance and also tells 0.0 from -0.0, which an ordinary
  // float comparison would treat as equal.
  for (int i = 0; i < kSincTableEntries; ++i)
    ASSERT_EQ(std::bit_cast<uint32_t>(table.GetValue(i)), std::bit_cast<uint32_t>(computed[i])) << "entry " << i;
}

}  // namespace lookup_table_test
