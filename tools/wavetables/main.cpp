// Computes the table oscillators' wavetable sets and writes them as a source file that the sound
// modules compile, each value as an exact hexadecimal float literal.
//
//   rvwavetables <source file>
#include <cstdio>
#include <string>

#include "modules/sound/wavetable.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rvwavetables <source file>\n");
    return 2;
  }
  oscillator_wavetables tables;
  tables.compute();
  const std::string path = argv[1];
  const std::string temporary = path + ".part";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) {
    std::perror(temporary.c_str());
    return 1;
  }
  std::fprintf(out, "// Written by rvwavetables from oscillator_wavetables::compute.\n");
  std::fprintf(out, "#include \"modules/sound/wavetable_stored.h\"\n\n");
  std::fprintf(out, "const stored_wavetable kStoredWavetables[] = {\n");
  std::string counts;
  for (const wavetable_set* set : tables.sets()) {
    counts += (counts.empty() ? "" : ", ") + std::to_string(set->size());
    for (const auto& table : *set) {
      std::fprintf(out, "    {{%uu, %uu, %uu},\n     {", table->selector[0], table->selector[1],
                   table->selector[2]);
      for (int32_t v = 0; v < kWavetableEntries; ++v)
        std::fprintf(out, "%s%af", v == 0 ? "" : (v % 8 == 0 ? ",\n      " : ", "), table->GetValue(v));
      std::fprintf(out, "}},\n");
    }
  }
  std::fprintf(out, "};\n\nconst int32_t kStoredWavetableCounts[4] = {%s};\n", counts.c_str());
  if (std::fclose(out) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  return 0;
}
