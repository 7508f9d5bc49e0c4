#include "engine/core/EnginePreferences.h"

#include "engine/core/ConfigService.h"

void EnginePreferences::setup() { ConfigService::getService()->loadDefault(); }
