#include "modules/sound/filter_common.h"

#include <atomic>
#include <mutex>
#include <string>

#include "engine/sample_block.h"
#include "engine/ug_base.h"

namespace {

constexpr int32_t kSharedTableEntries = 514;

// One table of the process-wide list. Nodes are added at the head and never unlinked or freed,
// so readers walk the list without the lock.
struct shared_table_node {
  std::string name;
  int32_t size;
  ULookup table;
  const shared_table_node* next;
};
std::mutex shared_tables_lock;  // held only by writers
std::atomic<const shared_table_node*> shared_tables{nullptr};

const ULookup* find_shared_table(std::string_view name, int32_t size) {
  for (const shared_table_node* n = shared_tables.load(std::memory_order_acquire); n; n = n->next)
    if (n->size == size && n->name == name) return &n->table;
  return nullptr;
}

}  // namespace

const ULookup& shared_filter_table(std::string_view name, int32_t size, float sample_rate,
                                   filter_table_fill fill) {
  if (const ULookup* t = find_shared_table(name, size)) return *t;
  std::lock_guard guard(shared_tables_lock);
  if (const ULookup* t = find_shared_table(name, size)) return *t;
  auto* node = new shared_table_node{std::string(name), size, {}, shared_tables.load(std::memory_order_relaxed)};
  node->table.SetSize(kSharedTableEntries);
  fill(node->table, sample_rate);
  node->table.SetFilled(true);
  shared_tables.store(node, std::memory_order_release);
  return node->table;
}

int32_t table_size_for_rate(float sample_rate) {
  return sample_rate > 0.0f && sample_rate < 2147483520.0f ? static_cast<int32_t>(sample_rate) : 0;
}

