#include "controls/gen_prog.h"

#include "platform/classlib/archive.h"

RV_IMPLEMENT_SERIAL(Ctl_GenProg, 1)

Ctl_GenProg::Ctl_GenProg(const Module_Info* type)
    : Ctl_SelfDrawing(type), capture_(kFrames * kBands, 0.0f), reference_(kFrames * kBands, 0.0f) {
  SetDatatype(kDatatypeDouble);
  fitness_.fill(kUntested);
  // Fitness colours from dark to bright; each channel keeps its low 8 bits.
  const auto low8 = [](int value) { return static_cast<uint8_t>(value & 0xFF); };
  for (int i = 0; i < 50; ++i) {
    palette_[i] = {low8((8800 + 68 * i) / 50), low8((100 + 232 * i) / 50), low8((1450 - i) / 50)};
    palette_[50 + i] = {low8((12200 + 47 * i) / 50), low8((11700 + 21 * i) / 50), low8((1400 + 52 * i) / 50)};
  }
}

std::unique_ptr<CDocOb> Ctl_GenProg::CreateInstance(const Module_Info* type) {
  return std::make_unique<Ctl_GenProg>(type);
}

float Ctl_GenProg::GetFitness(int individual) const {
  return individual >= 0 && individual < kPopulationSize ? fitness_[individual] : kUntested;
}
