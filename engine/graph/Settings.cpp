/*
 * Moves a node's Parameters and oscillators to and from JSON and enters them in the shared
 * parameter and oscillation services. The stored form has two objects, "param" and "osc", both
 * keyed by Parameter name; an oscillator is found through the name of its target. Loading may
 * change a Parameter's id, so `load` also moves the services' entries to the new id.
 */
#include "engine/graph/Settings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Identifiers.h"
#include "engine/core/Logging.h"
#include "engine/parameters/MidiService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"

Settings::Settings(std::string name) : name(std::move(name)), settingsId(generateId()) {
    lifetime.track("Settings");
}

// Puts the Parameters and oscillators into their services and stamps each Parameter with the name
// and id of this group.
void Settings::registerParameters() {
    ParameterService* parameterService = ParameterService::getService();
    for (const auto& p : parameters) {
        if (!p) continue;
        parameterService->addParameter(p);
        p->settingsName = name;
        p->settingsId = settingsId;
    }
    OscillationService* oscillationService = OscillationService::getService();
    for (const auto& osc : oscillators) {
        if (osc) oscillationService->addOscillator(osc);
    }
}

// Oscillators are removed by the Parameters they drive, not through the `oscillators` list.
void Settings::unregisterParameters() {
    OscillationService::getService()->removeOscillators(parameters);
    ParameterService::getService()->removeParameters(parameters);
}

nlohmann::json Settings::serialize() {
    nlohmann::json json = {{"param", nlohmann::json::object()}, {"osc", nlohmann::json::object()}};
    for (const auto& p : parameters) {
        // The name is the key, so names must be unique within one Settings: a second Parameter of
        // the same name would overwrite the first one's entry.
        if (p) json["param"][p->name] = p->serialize();
    }
    for (const auto& osc : oscillators) {
        // Only an oscillator that is switched on is stored; the values of one that is off are not
        // kept.
        if (osc && osc->target && osc->enabled && osc->enabled->boolValue)
            json["osc"][osc->target->name] = serializeOscillator(*osc);
    }
    return json;
}

// Both "param" and "osc" must be objects, even if empty, or nothing is loaded. Stored names
// without a matching Parameter are skipped, and Parameters without a stored entry keep their
// values.
void Settings::load(nlohmann::json json) {
    if (!json.is_object()) return;
    auto param = json.find("param");
    auto osc = json.find("osc");
    if (param == json.end() || !param->is_object() || osc == json.end() || !osc->is_object()) {
        logMessage("Invalid JSON format for Settings");
        return;
    }
    for (const auto& [key, value] : param->items()) {
        std::shared_ptr<Parameter> p;
        for (const auto& candidate : parameters) {
            if (candidate && candidate->name == key) {
                p = candidate;
                break;
            }
        }
        if (!p) continue;

        // Remembered because `p->load` can replace the id, while the services still know the
        // Parameter under the old one.
        const std::string oldId = p->paramId;
        p->load(value);
        if (p->paramId != oldId) {
            // One id, one Parameter: a second holder (a pasted strand, a hand-edited file) would
            // leave one unreachable, and removing either would take the other's entry.
            auto holder = ParameterService::getService()->parameterForId(p->paramId);
            // No holder, or the Parameter itself as holder, is no conflict and the loaded id
            // stays.
            if (holder && holder != p) {
                const std::string taken = p->paramId;
                p->paramId = makeParameterId(p->name);
                logMessage("Parameter %s: paramId %s is already in use, using %s", p->name.c_str(), taken.c_str(),
                           p->paramId.c_str());
            }
        }
        // Compared again because the id may have changed twice: from the old one to the stored
        // one, then to a new one on a conflict. Only the final id reaches the services.
        if (p->paramId != oldId) {
            ParameterService::getService()->rekeyParameter(oldId, p);
            OscillationService::getService()->rekeyOscillator(oldId, p);
        }
        if (!p->midiDescriptor.empty()) MidiService::getService()->restoreAssignment(p, p->midiDescriptor);

        auto stored = osc->find(p->name);
        // Without a stored entry the oscillator is left as it is; loading does not switch a
        // running one off.
        if (stored == osc->end() || !stored->is_object()) continue;
        for (const auto& candidate : oscillators) {
            if (!candidate || !candidate->target || candidate->target->name != p->name) continue;
            loadOscillator(*candidate, *stored);
            // `serialize` stores only oscillators that are on, so the presence of an entry is what
            // switches this one on.
            candidate->enabled->setBoolValue(true);
            // Settings loaded into a registered node: the service must tick it now, not after the
            // next registration.
            OscillationService* service = OscillationService::getService();
            if (service->oscillatorForParameter(candidate->target) == candidate)
                service->setOscillatorEnabled(candidate, true);
            break;
        }
    }
}

// Stores only what differs from the default: an oscillator with everything at its default gives an
// empty object, which `load` still takes as switched on.
nlohmann::json serializeOscillator(const Oscillator& osc) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& p : osc.parameters) {
        // A NaN compares unequal, so it counts as changed.
        if (p && !(p->value == p->defaultValue)) json[p->name] = p->serialize();
    }
    return json;
}

// Parameters missing from the JSON keep their present value; they are not reset to the default.
void loadOscillator(Oscillator& osc, const nlohmann::json& json) {
    if (!json.is_object()) return;
    for (const auto& p : osc.parameters) {
        if (!p) continue;
        auto stored = json.find(p->name);
        if (stored != json.end() && stored->is_object()) p->load(*stored);
    }
}

// A null `json` passes silently, because `load` returns before its log message for anything but an
// object; an object lacking "param" or "osc" is logged.
ShaderSettings::ShaderSettings(std::string shaderId, nlohmann::json json, std::string name)
    : Settings(std::move(name)),
      shaderId(std::move(shaderId)),
      x(std::make_shared<Parameter>("x", 0.0f, 0.0f, 10000.0f, ParameterType_Float)),
      y(std::make_shared<Parameter>("y", 0.0f, 0.0f, 10000.0f, ParameterType_Float)),
      backgroundColor(std::make_shared<Parameter>("Background Color", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      backgroundColorEnabled(
          std::make_shared<Parameter>("Background Color Enabled", 0.0f, 0.0f, 1.0f, ParameterType_Bool)),
      selector(std::make_shared<Parameter>("Selector", 0.0f, 0.0f, 1.0f, ParameterType_Int)) {
    x->hidden = true;
    y->hidden = true;
    // The lists are still empty: this only reports a malformed object; the derived class loads.
    load(std::move(json));
    registerParameters();
}
