// Fuzzes the RIFF chunk reader: any input is walked for the chunks of a WAV file and of a
// SoundFont bank; nothing may crash, hang or read past the input, and every chunk handed out
// must fit inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "modules/sound/riff_file.h"
#include "platform/classlib/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemFile file(std::span<const uint8_t>(data, size));
  CRiffFile reader;
  uint32_t form = 0;
  if (reader.OpenFile(file, form) != 0) return 0;
  struct wanted {
    const char* list;
    const char* id;
    int32_t element_size;
    std::vector<uint8_t> bytes;
    int32_t count = -1;
    int32_t offset = -1;
  } rows[] = {{"WAVE", "fmt ", 16, {}}, {"WAVE", "data", 2, {}},  {"sdta", "smpl", 2, {}},
              {"pdta", "phdr", 38, {}}, {"pdta", "shdr", 46, {}}, {"INFO", "ifil", 4, {}}};
  for (wanted& w : rows) {
    riff_match m;
    m.label = w.id;
    m.list_type = riff_fourcc(w.list);
    m.chunk_id = riff_fourcc(w.id);
    m.data_out = &w.bytes;
    m.count_out = &w.count;
    m.element_size = w.element_size;
    m.offset_out = &w.offset;
    reader.AddMatch(m);
  }
  reader.ReadMatches();
  for (const wanted& w : rows) {
    if (w.offset < 0) continue;
    // A chunk handed out lies inside the input, and its count matches its bytes.
    if (static_cast<size_t>(w.offset) + w.bytes.size() > size) std::abort();
    if (!w.bytes.empty() && static_cast<size_t>(w.count) != w.bytes.size() / static_cast<size_t>(w.element_size))
      std::abort();
  }
  return 0;
}
