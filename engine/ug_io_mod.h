// The DSP side of "IO Mod", the module inside a container whose plugs appear on the container's
// outside. It processes nothing: the container joins its plugs to the outside.
#pragma once

#include <string_view>
#include <vector>

#include "engine/ug_base.h"

class ug_io_mod : public ug_module<ug_io_mod> {
 public:
  static constexpr std::string_view type_name = "IO Mod";
  ug_io_mod();
  void list_interface(std::vector<InterfaceObject>& rows) override;
  void open() override;

 private:
  float* spare_ = nullptr;
};
