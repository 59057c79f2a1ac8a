#include "controls/osc_sf.h"

RV_IMPLEMENT_SERIAL(Cosc_sf, 1)

std::unique_ptr<CDocOb> Cosc_sf::CreateInstance(const Module_Info* type) { return std::make_unique<Cosc_sf>(type); }
