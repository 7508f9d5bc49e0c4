#pragma once
// Registers every oscillator under its target's paramId, keeps the enabled ones in the order they
// were enabled and ticks them once per frame while the layout's oscillation switch is on. Owns the
// "osc" section of the workspace configuration (enabled waveform oscillators only).
//
// Threads: no lock; every operation runs on the engine thread.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/ConfigurableService.h"

class Oscillator;
class Parameter;

// Engine service; created on first use by getService and never destroyed.
class OscillationService : public ConfigurableService {
public:
    static OscillationService* getService();

    // Stores osc under its target's paramId (replacing any there); an enabled osc becomes active.
    void addOscillator(const std::shared_ptr<Oscillator>& osc);
    // Null when p has no oscillator.
    std::shared_ptr<Oscillator> oscillatorForParameter(const std::shared_ptr<Parameter>& p) const;
    // Sets only the boolValue of osc's "enabled" and lists or unlists osc as active.
    void setOscillatorEnabled(const std::shared_ptr<Oscillator>& osc, bool isOn);
    // Disables and unregisters the oscillator of each Parameter.
    void removeOscillators(const std::vector<std::shared_ptr<Parameter>>& removed);
    // After p took a paramId from a file: moves p's oscillator from `oldId` to p's current id.
    void rekeyOscillator(const std::string& oldId, const std::shared_ptr<Parameter>& p);
    // Selecting enables osc and flags the workspace configuration as changed; selecting the selected
    // oscillator again only clears the selection. `target` is not used.
    void toggleOscillatorSelection(const std::shared_ptr<Oscillator>& osc, const std::shared_ptr<Parameter>& target);
    // The registered oscillators whose "enabled" boolValue is set, ordered by address.
    std::set<std::shared_ptr<Oscillator>> enabledOscillators() const;

    // Once per frame step, before ParameterService::update: ticks the active oscillators in order.
    void update();

    nlohmann::json config() override;
    // A non-object does nothing. Members that are not objects of numbers raise nlohmann's type error
    // before anything changes. Reads {"freq", "minOutput", "maxOutput"} or the older {"amp", "shift"}.
    void loadConfig(const nlohmann::json& section) override;

    // Engine thread only, like everything here.
    std::shared_ptr<Oscillator> selectedOscillator;
    std::map<std::string, std::shared_ptr<Oscillator>> oscillators;
    std::vector<std::shared_ptr<Oscillator>> activeOscillators;

private:
    OscillationService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
