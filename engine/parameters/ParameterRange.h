#pragma once
// The writes of people, controllers and files (the flat interface, workspace loading, MIDI and its
// smoothing, the engine-side controls): the mirror rule of Parameter after clamping into its range,
// so that no knob holds a value its effect was never made for. The engine's own bookkeeping
// (analysis features, selectors, indices) writes through Parameter's plain setters.
//
// Threads: as Parameter (engine thread).
#include <cstdint>

class Parameter;

// x within [min, max] (min wins when min > max); a choice's range reaches its last option. Colour
// and text Parameters keep x: their range was never declared.
float clampToRange(const Parameter& parameter, float x);
// n within the range; a bound between two integers gives the nearest whole number inside it (a
// range that holds none gives that bound truncated, outside the range).
int32_t wholeInRange(const Parameter& parameter, int32_t n);
// False for NaN and infinities, which change nothing.
bool setValueInRange(Parameter& parameter, float x);
// wholeInRange(n) by the integer rule; a range that holds no whole number (0.001 to 0.1) gets its
// nearer bound by the float rule, so the value stays inside and the integer mirror is its truncation.
void setIntValueInRange(Parameter& parameter, int32_t n);
