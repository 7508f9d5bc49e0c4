#pragma once
// Loads the engine's settings and the workspace at start-up and keeps the settings applied.
namespace EnginePreferences {
// Once, on the thread that sets the engine up, before the engine thread starts.
void setup();
// Restores the remembered audio input (without starting it unless "audio.startOnLaunch" is set).
void applyAudioInput();
// Copies values that older versions kept only in the workspace configuration into the settings.
void migrateLegacySettings();
}  // namespace EnginePreferences
