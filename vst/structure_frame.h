// A container's structure view in a frame over the editor's panel: the frame's client area holds
// a view host in which the container builds its structure view, inside a scroll frame. The panel
// owns the frame; closing it or the editor takes the view down. GUI thread only.
#pragma once

#include <string>

class CDocOb;
class RvPanel;

// False for an object that has no structure view (anything but a container).
bool open_structure_frame(RvPanel& panel, CDocOb& object, const std::string& title);
