// "Sample Player obsolete": the SoundFont player of old patches. It parses MIDI like every note
// source and keeps its file name, but plays nothing. The container's voice that holds an
// instance owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/control/ug_notesource.h"

class ug_sample_player : public ug_module<ug_sample_player, ug_notesource> {
 public:
  enum : int32_t { PN_FILE_NAME = 2, PN_LEFT_OUT = 3, PN_RIGHT_OUT = 4 };

  void list_interface(std::vector<InterfaceObject>& rows) override;

  std::string file_name;

 private:
  float* left_ = nullptr;
  float* right_ = nullptr;
};
