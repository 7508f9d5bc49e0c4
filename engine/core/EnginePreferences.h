#pragma once
// Loads the engine's settings and the workspace at start-up and keeps them applied.
namespace EnginePreferences {
void setup();
}
