#pragma once
// Finds the audio feature that a saved driver names, by the id of the audio source that owns it and
// the feature's name ("Loudness", "Lows", ...). The audio service installs the lookup when it creates
// its sources; Parameter::load uses it to drive a loaded Parameter again.
//
// Threads: engine thread (installed while the engine is set up).
#include <functional>
#include <memory>
#include <string>

class Parameter;

using DriverLookup = std::function<std::shared_ptr<Parameter>(const std::string& sourceId, const std::string& name)>;

void setDriverLookup(DriverLookup lookup);
// Null without a lookup or when it finds nothing.
std::shared_ptr<Parameter> findDriver(const std::string& sourceId, const std::string& name);
