#pragma once
// The fixed list of application settings, in the order the settings dialog shows them.
#include <vector>

#include "engine/core/SettingDescriptor.h"

// Builds the whole schema; the settings store calls it once.
std::vector<SettingDescriptor> buildSettingsSchema();
