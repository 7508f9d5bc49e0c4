#pragma once
// The secondary inputs of the mixing effects: the frame of the node connected at an input slot;
// and the Parameter shapes their settings share.
//
// Threads: engine thread only.
#include <memory>

class Connectable;
class ofFbo;
class Parameter;

// The frame of the start node of the connection at `slot`, or null when the slot is free or the
// node has no frame.
std::shared_ptr<ofFbo> frameAtSlot(Connectable& node, int slot);
// A frame that can be drawn: allocated, with a texture.
bool isDrawable(const std::shared_ptr<ofFbo>& frame);
// An input and an output that are both allocated.
bool canShade(const std::shared_ptr<ofFbo>& input, const std::shared_ptr<ofFbo>& output);

// A Float Parameter with its range.
std::shared_ptr<Parameter> knob(const char* label, float value, float min = 0.0f, float max = 1.0f);
// A Bool Parameter, off unless `isOn`.
std::shared_ptr<Parameter> toggle(const char* label, bool isOn = false);
