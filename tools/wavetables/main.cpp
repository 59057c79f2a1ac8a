// Computes the table oscillators' wavetable sets and the players' interpolation kernel and
// writes them as source files that the sound modules and the engine compile, each value as an
// exact hexadecimal float literal.
//
//   rvwavetables <wavetable source file> <kernel source file>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/lookup_table.h"
#include "modules/sound/wavetable.h"

namespace {

// Writes through a temporary file, renamed at the end; false (reported) on failure.
template <class Write>
bool write_source(const std::string& path, Write write) {
  const std::string temporary = path + ".part";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (!out) {
    std::perror(temporary.c_str());
    return false;
  }
  write(out);
  if (std::fclose(out) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rvwavetables <wavetable source file> <kernel source file>\n");
    return 2;
  }
  oscillator_wavetables tables;
  tables.compute();
  const bool wavetables = write_source(argv[1], [&tables](FILE* out) {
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
  });
  std::vector<float> kernel(kSincTableEntries, 0.0f);
  compute_sinc_interpolation(kernel.data());
  const bool interpolation = write_source(argv[2], [&kernel](FILE* out) {
    std::fprintf(out, "// Written by rvwavetables from compute_sinc_interpolation.\n");
    std::fprintf(out, "#include \"engine/lookup_table.h\"\n\n");
    std::fprintf(out, "const float kStoredSincInterpolation[kSincTableEntries] = {\n    ");
    for (size_t v = 0; v < kernel.size(); ++v)
      std::fprintf(out, "%s%af", v == 0 ? "" : (v % 8 == 0 ? ",\n    " : ", "), kernel[v]);
    std::fprintf(out, "};\n");
  });
  return wavetables && interpolation ? 0 : 1;
}
