// Oscillator and driver entries of the flat interface, all on the engine thread (the frame step
// ticks the oscillators and applies the drivers).
#include <cstdlib>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterRange.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/VideoSourceService.h"

namespace {
// The node whose settings carry `settingsId`: effects in creation order, then video sources by id.
std::string connectableIdForSettingsId(const std::string& settingsId) {
    // A linear search, repeated for each listed oscillator that has a target. Effects are tried
    // first, so an effect wins if a source carries the same settings id.
    for (const auto& shader : ShaderChainerService::getService()->allShaders()) {
        auto settings = shader->settings();
        if (settings && settings->settingsId == settingsId) return shader->shaderId;
    }
    for (const auto& source : VideoSourceService::getService()->allVideoSources()) {
        auto settings = source->settings();
        if (settings && settings->settingsId == settingsId) return source->id;
    }
    // An empty string stands for no owner, so the caller can copy the result without a null check.
    return "";
}

float valueOr(const std::shared_ptr<Parameter>& parameter, float fallback) {
    return parameter ? parameter->value : fallback;
}

// Runs `write` on the waveform oscillator of the registered Parameter `paramId`, engine thread.
template <class Write>
void writeWaveform(const char* paramId, Write write) {
    // Tested before the std::string is built, which must not be given null.
    if (!paramId) return;
    // The setter returns before the write happens, so the lambda owns copies of the id and of
    // write; the caller's pointer may be gone by then. The Parameter is looked up when the task
    // runs, and the write is dropped if it is no longer registered.
    postToEngineThread([id = std::string(paramId), write] {
        auto parameter = ParameterService::getService()->parameterForId(id);
        if (!parameter) return;
        // The cast gives null both for a Parameter without an oscillator and for an oscillator of
        // another kind; neither is written.
        auto waveform =
            std::dynamic_pointer_cast<WaveformOscillator>(OscillationService::getService()->oscillatorForParameter(parameter));
        if (waveform) write(*waveform);
    });
}

// Writes `value` with its mirrors into the driver's "shift" or "scale", when there is a driver.
void writeDriverValue(const char* paramId, float value, std::shared_ptr<Parameter> Parameter::*member) {
    // The member pointer picks driverShift or driverScale, which lets both setters share this
    // body. It is applied to *parameter because shared_ptr has no ->* operator.
    if (!paramId) return;
    postToEngineThread([id = std::string(paramId), value, member] {
        auto parameter = ParameterService::getService()->parameterForId(id);
        if (parameter && parameter->driver && (*parameter).*member) setValueInRange(*((*parameter).*member), value);
    });
}
}  // namespace

HLCOscillatorInfo* hlc_get_oscillators(int* count) {
    if (count) *count = 0;
    return runOnEngineThread([count]() -> HLCOscillatorInfo* {
        // Filtered before allocating, so the count covers waveform oscillators alone: three
        // enabled oscillators, one of another kind, give two records. The shared pointers also
        // keep the oscillators alive while the records are filled.
        std::vector<std::shared_ptr<WaveformOscillator>> listed;
        for (const auto& oscillator : OscillationService::getService()->enabledOscillators())
            if (auto waveform = std::dynamic_pointer_cast<WaveformOscillator>(oscillator)) listed.push_back(waveform);
        if (count) *count = static_cast<int>(listed.size());
        auto* records = allocateRecords<HLCOscillatorInfo>(listed.size());
        for (size_t i = 0; records && i < listed.size(); ++i) {
            const WaveformOscillator& oscillator = *listed[i];
            HLCOscillatorInfo& info = records[i];
            // The raw pointer stays valid because the oscillator held in listed owns a reference
            // to its target.
            const Parameter* target = oscillator.target.get();
            info.paramId = copyCString(target ? target->paramId : "");
            info.name = copyCString(target ? target->name : "");
            info.settingsName = copyCString(target ? target->settingsName : "");
            info.ownerId = copyCString(target ? connectableIdForSettingsId(target->settingsId) : "");
            // Constant, because the list was built from the enabled oscillators.
            info.enabled = 1;
            // A missing Parameter reads as frequency 0 and output range 0 to 1. hlc_get_parameters
            // uses other defaults: frequency 1 and the Parameter's own range.
            info.frequency = valueOr(oscillator.frequency, 0.0f);
            info.minOutput = valueOr(oscillator.minOutput, 0.0f);
            info.maxOutput = valueOr(oscillator.maxOutput, 1.0f);
            info.waveShape = oscillator.waveShape ? oscillator.waveShape->intValue : 0;
            // Without a target these three fields keep what the allocation gave them, and the
            // strings above are empty rather than null.
            if (target) {
                info.paramMin = target->min;
                info.paramMax = target->max;
                info.paramValue = target->value;
            }
        }
        return records;
    });
}

void hlc_free_oscillators(HLCOscillatorInfo* records, int count) {
    if (!records) return;
    for (int i = 0; i < count; ++i) {
        for (char* text : {records[i].paramId, records[i].name, records[i].settingsName, records[i].ownerId})
            std::free(text);
    }
    std::free(records);
}

// Skips writeWaveform on purpose of scope: switching on or off applies to any kind of oscillator,
// so there is no cast, and the change goes through the service.
void hlc_set_oscillator_enabled(const char* paramId, bool enabled) {
    if (!paramId) return;
    postToEngineThread([id = std::string(paramId), enabled] {
        auto parameter = ParameterService::getService()->parameterForId(id);
        if (!parameter) return;
        OscillationService* service = OscillationService::getService();
        if (auto oscillator = service->oscillatorForParameter(parameter)) service->setOscillatorEnabled(oscillator, enabled);
    });
}

// This setter and the three below go through the range helper of the Parameter they write, and do
// nothing if the oscillator lacks that Parameter.
void hlc_set_oscillator_frequency(const char* paramId, float value) {
    writeWaveform(paramId, [value](WaveformOscillator& o) {
        if (o.frequency) setValueInRange(*o.frequency, value);
    });
}

void hlc_set_oscillator_min_output(const char* paramId, float value) {
    writeWaveform(paramId, [value](WaveformOscillator& o) {
        if (o.minOutput) setValueInRange(*o.minOutput, value);
    });
}

void hlc_set_oscillator_max_output(const char* paramId, float value) {
    writeWaveform(paramId, [value](WaveformOscillator& o) {
        if (o.maxOutput) setValueInRange(*o.maxOutput, value);
    });
}

// The shape is passed as a float because the range helper takes one; hlc_get_oscillators reads it
// back as intValue.
void hlc_set_oscillator_wave_shape(const char* paramId, int shape) {
    writeWaveform(paramId, [shape](WaveformOscillator& o) {
        if (o.waveShape) setValueInRange(*o.waveShape, static_cast<float>(shape));
    });
}

HLCNamedIndex* hlc_get_audio_drivers(int* count) {
    if (count) *count = 0;
    return runOnEngineThread([count]() -> HLCNamedIndex* {
        // Holding the shared pointer keeps the source, and the driver list referenced below, alive
        // until the records are filled. With no current source the result is null and the count 0.
        std::shared_ptr<AudioSource> source = AudioSourceService::getService()->currentSource;
        if (!source) return nullptr;
        const auto& drivers = source->features.drivers;
        if (count) *count = static_cast<int>(drivers.size());
        auto* records = allocateRecords<HLCNamedIndex>(drivers.size());
        for (size_t i = 0; records && i < drivers.size(); ++i) {
            // A null driver keeps its slot with an empty name, so index stays the position in the
            // source's driver list.
            records[i].name = copyCString(drivers[i] ? drivers[i]->name : "");
            records[i].index = static_cast<int>(i);
        }
        return records;
    });
}

// Waits for the engine thread, unlike the shift and scale setters, which are queued and write only
// when the Parameter has a driver. Once this returns after a match, a shift sent next can find the
// driver.
void hlc_set_parameter_driver(const char* paramId, const char* driverName) {
    if (!paramId || !driverName) return;
    runOnEngineThread([id = std::string(paramId), name = std::string(driverName)] {
        auto parameter = ParameterService::getService()->parameterForId(id);
        std::shared_ptr<AudioSource> source = AudioSourceService::getService()->currentSource;
        if (!parameter || !source) return;
        // Names are compared exactly and the first match wins. With no match the loop ends without
        // a change, so the Parameter keeps the driver it had.
        for (const auto& driver : source->features.drivers) {
            if (driver && driver->name == name) {
                parameter->setDriver(driver);
                return;
            }
        }
    });
}

void hlc_set_parameter_driver_shift(const char* paramId, float value) {
    writeDriverValue(paramId, value, &Parameter::driverShift);
}

void hlc_set_parameter_driver_scale(const char* paramId, float value) {
    writeDriverValue(paramId, value, &Parameter::driverScale);
}

void hlc_remove_parameter_driver(const char* paramId) {
    if (!paramId) return;
    runOnEngineThread([id = std::string(paramId)] {
        if (auto parameter = ParameterService::getService()->parameterForId(id)) parameter->removeDriver();
    });
}
