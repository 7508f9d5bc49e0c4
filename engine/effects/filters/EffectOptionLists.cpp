/*
 * Defines the shared lists of choice names as plain constant data, with no logic of its own.
 */
#include "engine/effects/filters/EffectOptionLists.h"

// Position is meaning: value 2 is "Screen", so inserting a name before it would make a stored 2
// select something else. Append new names at the end.
const std::vector<std::string> BlendModeNames{
    "Mix",     "Multiply",   "Screen",     "Darken",      "Lighten",      "Difference", "Exclusion",
    "Overlay", "Hard Light", "Soft Light", "Color Dodge", "Linear Dodge", "Burn",       "Linear Burn",
};
const std::vector<std::string> MaskSourceModeNames{"Luma", "Color Key", "Match Blend"};
const std::vector<std::string> MaskOutputModeNames{"Mask", "Blend"};
const std::vector<std::string> MaskLumaMetricNames{"Brightness", "Saturation", "Red", "Green", "Blue"};
const std::vector<std::string> MaskColorKeyMetricNames{"YUV Chroma", "RGB", "Hue", "Saturation"};
const std::vector<std::string> MaskMatchMetricNames{"RGB Distance", "Luminance", "Hue", "Saturation"};
const std::vector<std::string> MaskFillSourceNames{"Input A", "Input B", "Transparent"};
const std::vector<std::string> MatchBlendMetricNames{"RGB Distance", "Luminance", "Hue", "Saturation"};
