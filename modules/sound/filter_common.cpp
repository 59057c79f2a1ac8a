/*
 * Hands the module a callback that sizes a shared table before filling it, because the fill
 * functions loop up to GetSize.
 */
#include "modules/sound/filter_common.h"

#include "engine/sample_block.h"
#include "engine/ug_base.h"

const ULookup& shared_filter_table(ug_base& module, const std::string& name, int32_t size, float sample_rate,
                                   filter_table_fill fill) {
  return *module.create_shared_lookup(name, size, [=](ULookup& table) {
    table.SetSize(kFilterTableEntries);
    fill(table, sample_rate);
  });
}
