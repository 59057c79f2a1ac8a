// The default widget of a parameter by its datatype, as property pages show it: a drop-down list
// for a list, an edit box with an up-down for a "range" list, an edit box (with a browse button
// for a file name) or a label for the others. The registry installs it as the parameter's maker.
#pragma once

#include <string>

class CVisualOb;
class generic_parameter;

CVisualOb* make_default_control(generic_parameter& parameter);
// The drop-down list's width in characters: its longest item as the list spec writes it (an
// equals sign and value included), at least 2 and at most 12.
int list_width_chars(const std::string& list_spec);
