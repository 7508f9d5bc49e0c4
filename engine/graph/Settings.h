#pragma once
// The knobs of a graph node: its Parameters and oscillators, registered with their services, and
// their one stored form, the settings JSON {"param": {...}, "osc": {...}}.
//
// Threads: no lock; load, serialize and registerParameters run on the engine thread.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/ObjectRegistry.h"

class Oscillator;
class Parameter;

class Settings {
public:
    // `settingsId` is a new generateId text; it is never loaded from JSON.
    explicit Settings(std::string name = "None");
    virtual ~Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Registers every Parameter (stamping it with this settings' name and id), then every oscillator.
    virtual void registerParameters();
    // Takes the oscillators of `parameters` and then `parameters` out of their services.
    void unregisterParameters();
    // "param": each Parameter's JSON under its name; "osc": each enabled oscillator's JSON under its
    // target's name. A later entry with the same name overwrites an earlier one.
    virtual nlohmann::json serialize();
    // A non-object does nothing. An object without both "param" and "osc" objects logs
    // "Invalid JSON format for Settings" and applies nothing. Listed Parameters are loaded by name
    // (a loaded "paramId" rekeys the parameter and oscillation services, a MIDI descriptor is bound
    // again); an "osc" entry under a loaded Parameter's name loads that oscillator and switches it on.
    // Unmentioned Parameters and oscillators keep their state.
    virtual void load(nlohmann::json json);

    std::vector<std::shared_ptr<Oscillator>> oscillators;
    std::vector<std::shared_ptr<Parameter>> parameters;  // in the order the node lists them
    std::string name;
    std::string settingsId;

    LifetimeTracker lifetime;
};

// The oscillator JSON: each Parameter of the oscillator's own list whose value differs from its
// default, under its name. Wave shape and the "enabled" switch are not part of it.
nlohmann::json serializeOscillator(const Oscillator& osc);
// Loads each Parameter of the oscillator's own list that `json` holds as an object under its name.
void loadOscillator(Oscillator& osc, const nlohmann::json& json);

// The base of every effect's settings. Its five Parameters are not in `parameters`: the derived
// class assigns its own lists and then calls load and registerParameters again.
class ShaderSettings : public Settings {
public:
    ShaderSettings(std::string shaderId, nlohmann::json json, std::string name);
    ~ShaderSettings() override = default;

    std::string shaderId;
    std::shared_ptr<Parameter> x;                       // "x", hidden: node position in the graph view
    std::shared_ptr<Parameter> y;                       // "y", hidden
    std::shared_ptr<Parameter> backgroundColor;         // "Background Color"
    std::shared_ptr<Parameter> backgroundColorEnabled;  // "Background Color Enabled"
    std::shared_ptr<Parameter> selector;                // "Selector": the effect's ShaderType
};
