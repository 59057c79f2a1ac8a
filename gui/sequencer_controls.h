// The widgets of a sequencer's edit fields: the editor of the step and drum sequencers builds its
// cells from them. The default widget maker hands every sequencer field here.
#pragma once

class CVisualOb;
class parameter_sequencer;

// The field's widget, marked owned by the visual it is added to: a latching "button" for a drum
// step, a text button with the row's name for a drum row, an edit box (with an up-down for
// "StepNum", "Bar" and "Pattern") for the number and note fields, a drop-down list for "Mode",
// the "led" light for "Beat" and a latching "button_sm" for "Slide".
CVisualOb* make_sequencer_control(parameter_sequencer& field);
