/*
 * Keeps oscillators in two containers: a map by paramId for lookup, saving and loading, and a list
 * of active ones that update walks. setOscillatorEnabled changes the "enabled" flag and the list
 * together, so switching goes through it rather than through the flag alone. loadConfig creates no
 * oscillators: it fills in those already registered, so they have to be added before a workspace
 * section is loaded.
 */
#include "engine/parameters/OscillationService.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/EngineHooks.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterRange.h"

namespace {

// Loaded oscillator values set only `value`, as the oscillator reads nothing else of them; a value
// beyond the range is brought into it like every loaded value.
void loadValue(Parameter& p, float x) {
    // The finite test also covers the amp and shift arithmetic in loadConfig, where two finite
    // floats can overflow to infinity; the old value then stays.
    if (std::isfinite(x)) p.value = clampToRange(p, x);
}

}  // namespace

OscillationService* OscillationService::getService() {
    return serviceInstance<OscillationService>();
}

void OscillationService::addOscillator(const std::shared_ptr<Oscillator>& osc) {
    if (!osc || !osc->target) return;
    oscillators[osc->target->paramId] = osc;
    // The search keeps an oscillator that is added again from being listed twice and so ticked
    // twice a frame.
    if (osc->enabled && osc->enabled->boolValue &&
        std::find(activeOscillators.begin(), activeOscillators.end(), osc) == activeOscillators.end()) {
        activeOscillators.push_back(osc);
    }
}

std::shared_ptr<Oscillator> OscillationService::oscillatorForParameter(const std::shared_ptr<Parameter>& p) const {
    if (!p) return nullptr;
    auto found = oscillators.find(p->paramId);
    return found == oscillators.end() ? nullptr : found->second;
}

// Enabling an oscillator that is already listed keeps its place in the tick order. This changes
// activeOscillators, so it must not be called from a tick: update is iterating over that vector
// then.
void OscillationService::setOscillatorEnabled(const std::shared_ptr<Oscillator>& osc, bool isOn) {
    if (!osc) return;
    osc->enabled->boolValue = isOn;
    auto listed = std::find(activeOscillators.begin(), activeOscillators.end(), osc);
    if (isOn && listed == activeOscillators.end()) activeOscillators.push_back(osc);
    if (!isOn && listed != activeOscillators.end()) activeOscillators.erase(listed);
}

void OscillationService::removeOscillators(const std::vector<std::shared_ptr<Parameter>>& removed) {
    for (const auto& p : removed) {
        if (!p) continue;
        auto found = oscillators.find(p->paramId);
        // Only p's own oscillator: another Parameter's may be held under the same id.
        if (found == oscillators.end() || !found->second || found->second->target != p) continue;
        // Disabling comes before the erase, since found->second refers into the map node that the
        // erase destroys.
        setOscillatorEnabled(found->second, false);
        oscillators.erase(found);
    }
}

// Expects p->paramId to hold the new id already, which is why the old one is passed in. The active
// list holds pointers, not ids, and needs no change.
void OscillationService::rekeyOscillator(const std::string& oldId, const std::shared_ptr<Parameter>& p) {
    auto found = oscillators.find(oldId);
    if (!p || found == oscillators.end() || !found->second || found->second->target != p) return;
    // A copy, so the oscillator outlives the erase of its map entry.
    auto osc = found->second;
    oscillators.erase(found);
    oscillators[p->paramId] = osc;
}

void OscillationService::toggleOscillatorSelection(const std::shared_ptr<Oscillator>& osc,
                                                   const std::shared_ptr<Parameter>&) {
    if (osc == selectedOscillator) {
        selectedOscillator.reset();
        return;
    }
    // The previously selected oscillator stays enabled; only the selection moves on.
    selectedOscillator = osc;
    setOscillatorEnabled(osc, true);
    markWorkspaceDirty();
}

// Goes by the flag of each registered oscillator, not by activeOscillators.
std::set<std::shared_ptr<Oscillator>> OscillationService::enabledOscillators() const {
    std::set<std::shared_ptr<Oscillator>> enabled;
    for (const auto& [paramId, osc] : oscillators) {
        if (osc && osc->enabled->boolValue) enabled.insert(osc);
    }
    return enabled;
}

void OscillationService::update() {
    if (!LayoutStateService::getService()->oscillationEnabled) return;
    for (const auto& osc : activeOscillators) osc->tick();
}

nlohmann::json OscillationService::config() {
    nlohmann::json section = nlohmann::json::object();
    for (const auto& [paramId, osc] : oscillators) {
        // The type test is what makes the static_cast below valid.
        if (!osc || !osc->enabled->boolValue || osc->type() != OscillatorType_Waveform) continue;
        const auto& wave = static_cast<const WaveformOscillator&>(*osc);
        section[osc->target->paramId] = {{"freq", wave.frequency->value},
                                         {"minOutput", wave.minOutput->value},
                                         {"maxOutput", wave.maxOutput->value}};
    }
    return section;
}

void OscillationService::loadConfig(const nlohmann::json& section) {
    if (!section.is_object()) return;
    // Converted whole first, so a wrongly typed member changes nothing.
    // As doubles: a number no float holds is skipped below instead of converted.
    auto entries = section.get<std::map<std::string, std::map<std::string, double>>>();
    for (const auto& entry : entries) {
        const std::string& paramId = entry.first;
        const std::map<std::string, double>& values = entry.second;
        // An id with no registered oscillator is logged and skipped, and the remaining entries
        // still load.
        auto found = oscillators.find(paramId);
        if (found == oscillators.end() || !found->second) {
            logMessage("Couldn't find %s", paramId.c_str());
            continue;
        }
        if (found->second->type() != OscillatorType_Waveform) continue;
        auto wave = std::static_pointer_cast<WaveformOscillator>(found->second);
        std::map<std::string, float> held;
        // Returns a pointer into `held`. Map nodes do not move, so `freq` stays valid while later
        // reads add other keys, and reading a key again just rewrites the same slot.
        auto read = [&](const char* key) -> const float* {
            auto member = values.find(key);
            if (member == values.end()) return nullptr;
            // Written as a negated comparison so that NaN is rejected along with numbers such as
            // 1e39.
            if (!(std::fabs(member->second) <= std::numeric_limits<float>::max())) {
                logMessage("Oscillator %s: skipping \"%s\", no float holds it", paramId.c_str(), key);
                return nullptr;
            }
            held[key] = static_cast<float>(member->second);
            return &held[key];
        };
        const float* freq = read("freq");
        // A missing or skipped frequency loads as 0, not as the constructor's 1.
        loadValue(*wave->frequency, freq ? *freq : 0.0f);
        // The outputs are set only as a pair; with just one of them present, the amp and shift
        // form is tried, and failing that both stay as they were.
        if (read("minOutput") && read("maxOutput")) {
            loadValue(*wave->minOutput, *read("minOutput"));
            loadValue(*wave->maxOutput, *read("maxOutput"));
        } else if (read("amp") && read("shift")) {
            float amp = *read("amp");
            float shift = *read("shift");
            // The older form spans 0.3 * amp on either side of shift: amp 1 and shift 0.5 give 0.2
            // and 0.8. A negative amp swaps the two, which tick allows by sorting them.
            loadValue(*wave->minOutput, shift - amp * 0.3f);
            loadValue(*wave->maxOutput, amp * 0.3f + shift);
        }
        // Being in the section means enabled, as config writes no others. Oscillators absent from
        // the section are not switched off here.
        setOscillatorEnabled(wave, true);
    }
}
