#pragma once
// The choice names that several effects share; a Parameter's value is an index into its list.
// Built during static initialisation and never written after: any thread may read them. A
// Parameter takes a copy of a list into its own `options`.
#include <string>
#include <vector>

extern const std::vector<std::string> BlendModeNames;           // 14: "Mix" .. "Linear Burn"
extern const std::vector<std::string> MaskSourceModeNames;      // "Luma", "Color Key", "Match Blend"
extern const std::vector<std::string> MaskOutputModeNames;      // "Mask", "Blend"
extern const std::vector<std::string> MaskLumaMetricNames;      // 5 entries
extern const std::vector<std::string> MaskColorKeyMetricNames;  // 4 entries
extern const std::vector<std::string> MaskMatchMetricNames;     // 4 entries
extern const std::vector<std::string> MaskFillSourceNames;      // "Input A", "Input B", "Transparent"
extern const std::vector<std::string> MatchBlendMetricNames;    // the MatchBlend effect's own copy
