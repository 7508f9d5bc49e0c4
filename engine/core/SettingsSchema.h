#pragma once
// The fixed list of application settings, in the order the settings dialog shows them.
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/SettingDescriptor.h"

// Builds the whole schema; the settings store calls it once.
std::vector<SettingDescriptor> buildSettingsSchema();

// Values of "output.resolution" for the output resolution presets 0 to 6, in index order.
constexpr std::array<std::string_view, 7> resolutionPresetNames = {"240p", "360p", "480p", "720p",
                                                                   "1080p", "1440p", "4k"};
