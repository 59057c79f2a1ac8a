#include "modules/sound/filter_common.h"

#include "engine/sample_block.h"
#include "engine/ug_base.h"

namespace {

constexpr int32_t kSharedTableEntries = 514;

}  // namespace

const ULookup& shared_filter_table(ug_base& module, const std::string& name, int32_t size, float sample_rate,
                                   filter_table_fill fill) {
  return *module.create_shared_lookup(name, size, [=](ULookup& table) {
    table.SetSize(kSharedTableEntries);
    fill(table, sample_rate);
  });
}
