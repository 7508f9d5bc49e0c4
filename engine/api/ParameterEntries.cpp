// Parameter records, parameter setters, favourites and optional effects of the flat interface.
// Every entry works on the engine thread: the frame step's oscillators and drivers write the same
// Parameters, so no entry touches them from the caller's thread. Reads wait for the hand-over;
// setters are queued and return at once.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/NodeLookup.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/effects/mixers/MultiInputShaders.h"
#include "engine/graph/OptionalShaders.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/NumberConversion.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterRange.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/VideoSourceService.h"

// The list from hlc_get_optional_shaders goes back through hlc_free_name_list, so its records must
// keep this size and begin with their string.
static_assert(sizeof(HLCOptionalShaderInfo) == sizeof(HLCNamedIndex), "hlc_free_name_list steps through both");

namespace {
// The optional-effect set of the effect with that id, else of the video source with that id.
OptionalShaders* optionalShadersOf(const std::string& id, std::shared_ptr<Connectable>& holder) {
    // The returned pointer points into the node itself, so holder takes a shared pointer to that
    // node. A caller must keep holder for as long as it uses the set. Effects are tried before
    // sources here, the reverse of findConnectable.
    if (auto shader = ShaderChainerService::getService()->shaderForId(id)) {
        holder = shader;
        return &shader->optionalShaders;
    }
    if (auto source = VideoSourceService::getService()->videoSourceForId(id)) {
        holder = source;
        return &source->optionalShaders;
    }
    return nullptr;
}

// A null node and a node without settings both give an empty list, so callers can loop without
// checks. The list is a copy, though its entries are the live Parameters.
std::vector<std::shared_ptr<Parameter>> parametersOf(const std::shared_ptr<Connectable>& node) {
    std::shared_ptr<Settings> settings = node ? node->settings() : nullptr;
    return settings ? settings->parameters : std::vector<std::shared_ptr<Parameter>>{};
}

// Queues `write` on the registered Parameter `paramId` for the engine thread; nothing for NULL.
// A later write of the same `part` of the parameter (its value, its text) wins over a queued one.
template <class Write>
void writeParameter(const char* paramId, const char* part, Write write) {
    if (!paramId) return;
    // Copied before queuing, because the caller's string may be gone when the task runs.
    const std::string id(paramId);
    // The last argument is the key under which writes replace each other. For the Parameter
    // "gain", the value, int, bool and reset setters all use "parameter-value:gain", while text
    // uses "parameter-text:gain", so a text write does not displace a value write.
    postToEngineThread(
        [id, write] {
            if (auto parameter = ParameterService::getService()->parameterForId(id)) write(*parameter);
        },
        std::string("parameter-") + part + ":" + id);
}

// Skips null entries in the settings' list; null settings simply hold no match.
std::shared_ptr<Parameter> findIn(const std::shared_ptr<Settings>& settings, const std::string& paramId) {
    if (!settings) return nullptr;
    for (const auto& parameter : settings->parameters)
        if (parameter && parameter->paramId == paramId) return parameter;
    return nullptr;
}

// The registry first, then the settings of every video source and of every effect: colours of
// settings that never registered them are reached too.
std::shared_ptr<Parameter> findColorParameter(const std::string& paramId) {
    if (auto parameter = ParameterService::getService()->parameterForId(paramId)) return parameter;
    for (const auto& source : VideoSourceService::getService()->allVideoSources())
        if (auto parameter = findIn(source->settings(), paramId)) return parameter;
    for (const auto& shader : ShaderChainerService::getService()->allShaders())
        if (auto parameter = findIn(shader->settings(), paramId)) return parameter;
    return nullptr;
}

// The record must arrive zeroed. Branches not taken below leave their flags and pointers as they
// were, and hlc_free_parameter_infos frees driverName and midiDescriptor whether or not they were
// set. The shared pointer is passed in because the oscillator lookup needs it.
void fillParameterInfo(HLCParameterInfo& info, const std::shared_ptr<Parameter>& self) {
    const Parameter& parameter = *self;
    info.paramId = copyCString(parameter.paramId);
    info.name = copyCString(parameter.name);
    info.value = parameter.value;
    info.min = parameter.min;
    info.max = parameter.max;
    info.type = parameter.type;
    info.intValue = parameter.intValue;
    info.boolValue = parameter.boolValue ? 1 : 0;
    // Empty text is reported as null, not as an empty string; freeing null later does nothing.
    info.stringValue = parameter.stringValue.empty() ? nullptr : copyCString(parameter.stringValue);
    info.favorited = parameter.favorited ? 1 : 0;
    if (parameter.color) {
        info.r = (*parameter.color)[0];
        info.g = (*parameter.color)[1];
        info.b = (*parameter.color)[2];
        info.a = (*parameter.color)[3];
    }

    // Values reported when there is no waveform oscillator, or when it lacks one of these
    // Parameters: a Parameter ranging from 0 to 10 then shows an output range of 0 to 10.
    info.oscillatorFrequency = 1.0f;
    info.oscillatorMinOutput = parameter.min;
    info.oscillatorMaxOutput = parameter.max;
    auto waveform = std::dynamic_pointer_cast<WaveformOscillator>(
        OscillationService::getService()->oscillatorForParameter(self));
    if (waveform) {
        // Presence and state are separate flags: an oscillator that is switched off still reports
        // its frequency, range and shape.
        info.hasOscillator = 1;
        info.oscillatorEnabled = waveform->enabled && waveform->enabled->boolValue ? 1 : 0;
        if (waveform->frequency) info.oscillatorFrequency = waveform->frequency->value;
        if (waveform->minOutput) info.oscillatorMinOutput = waveform->minOutput->value;
        if (waveform->maxOutput) info.oscillatorMaxOutput = waveform->maxOutput->value;
        // Taken from the float value and bounded to 0 to 255, whereas hlc_get_oscillators reports
        // intValue as it stands.
        if (waveform->waveShape) info.oscillatorWaveShape = clampedInt(waveform->waveShape->value, 0, 255);
    }

    // Reported as they are when no driver is set, and kept for a driver whose shift or scale
    // Parameter is missing.
    info.driverShift = 0.5f;
    info.driverScale = 1.0f;
    if (parameter.driver) {
        info.hasDriver = 1;
        info.driverName = copyCString(parameter.driver->name);
        if (parameter.driverShift) info.driverShift = parameter.driverShift->value;
        if (parameter.driverScale) info.driverScale = parameter.driverScale->value;
    }

    // The flag follows the Parameter's own descriptor, not the MIDI service's table, which is why
    // hlc_remove_midi_binding clears the descriptor too.
    if (!parameter.midiDescriptor.empty()) {
        info.hasMidiBinding = 1;
        info.midiDescriptor = copyCString(parameter.midiDescriptor);
    }
    // hlc_free_parameter_infos passes this count on with the array, so the two must describe the
    // same list.
    info.optionCount = static_cast<int>(parameter.options.size());
    info.options = allocateRecords<char*>(parameter.options.size());
    for (size_t i = 0; info.options && i < parameter.options.size(); ++i)
        info.options[i] = copyCString(parameter.options[i]);
    info.hidden = parameter.hidden ? 1 : 0;
}

HLCParameterInfo* parameterRecords(const std::vector<std::shared_ptr<Parameter>>& parameters, int* count) {
    // Null entries are dropped before counting, so every counted record is a real Parameter: five
    // entries with one null give a count of four.
    std::vector<std::shared_ptr<Parameter>> listed;
    for (const auto& parameter : parameters)
        if (parameter) listed.push_back(parameter);
    if (count) *count = static_cast<int>(listed.size());
    auto* records = allocateRecords<HLCParameterInfo>(listed.size());
    for (size_t i = 0; records && i < listed.size(); ++i) fillParameterInfo(records[i], listed[i]);
    return records;
}

}  // namespace

HLCParameterInfo* hlc_get_parameters(const char* id, int* count) {
    if (count) *count = 0;
    if (!id) return nullptr;
    // Lookup and copying happen in one run on the engine thread, so the frame step cannot change
    // the values in between. An unknown id ends up as an empty list with a count of 0.
    return runOnEngineThread(
        [node = std::string(id), count] { return parameterRecords(parametersOf(findConnectable(node)), count); });
}

// Strings and option arrays are reached through the records, so they go first and the array last.
// The count must be the one that came with the records.
void hlc_free_parameter_infos(HLCParameterInfo* records, int count) {
    if (!records) return;
    for (int i = 0; i < count; ++i) {
        HLCParameterInfo& info = records[i];
        for (char* text : {info.paramId, info.name, info.stringValue, info.driverName, info.midiDescriptor})
            std::free(text);
        hlc_free_string_array(info.options, info.optionCount);
    }
    std::free(records);
}

HLCOptionalShaderInfo* hlc_get_optional_shaders(const char* id, int* count) {
    if (count) *count = 0;
    if (!id) return nullptr;
    return runOnEngineThread([node = std::string(id), count]() -> HLCOptionalShaderInfo* {
        // Keeps the node alive while set, a pointer into it, is in use.
        std::shared_ptr<Connectable> holder;
        OptionalShaders* set = optionalShadersOf(node, holder);
        if (!set) return nullptr;
        // One record per allowed type, enabled or not. The index in each record is the one that
        // hlc_toggle_optional_shader and hlc_get_optional_shader_parameters take.
        size_t slots = set->allowedTypes.size();
        if (count) *count = static_cast<int>(slots);
        auto* records = allocateRecords<HLCOptionalShaderInfo>(slots);
        for (size_t i = 0; records && i < slots; ++i) {
            records[i].name = copyCString(set->nameAt(static_cast<int32_t>(i)));
            records[i].enabled = set->isEnabled(static_cast<int32_t>(i));
            records[i].index = static_cast<int>(i);
        }
        return records;
    });
}

// Serves the lists of optional effects, audio drivers and MIDI inputs. The static_asserts beside
// the latter's and the optional effects' getters guard the common size this stepping relies on.
void hlc_free_name_list(void* records, int count) {
    if (!records) return;
    // Every record freed here begins with its string and has the size of HLCNamedIndex.
    auto* list = static_cast<HLCNamedIndex*>(records);
    for (int i = 0; i < count; ++i) std::free(list[i].name);
    std::free(records);
}

HLCParameterInfo* hlc_get_optional_shader_parameters(const char* id, int index, int* count) {
    if (count) *count = 0;
    if (!id) return nullptr;
    return runOnEngineThread([node = std::string(id), index, count]() -> HLCParameterInfo* {
        std::shared_ptr<Connectable> holder;
        OptionalShaders* set = optionalShadersOf(node, holder);
        if (!set) return nullptr;
        // Checked before the set is asked for the slot: with four allowed types, index 3 passes
        // while 4 and -1 are logged and give null.
        if (index < 0 || index >= static_cast<int>(set->allowedTypes.size())) {
            ofLogWarning("Bridge") << "No optional effect " << index << " on " << node;
            return nullptr;
        }
        std::shared_ptr<Shader> effect = set->ensureShader(index);
        // The count is written by parameterRecords, so without an effect it stays at the 0 set on
        // entry.
        return effect ? parameterRecords(parametersOf(effect), count) : nullptr;
    });
}

void hlc_toggle_optional_shader(const char* id, int index) {
    if (!id) return;
    // Queued without a key, so each toggle runs; a bad index shows up in the log and not to the
    // caller, who has already returned.
    postToEngineThread([node = std::string(id), index] {
        std::shared_ptr<Connectable> holder;
        OptionalShaders* set = optionalShadersOf(node, holder);
        if (!set) return;
        if (index < 0 || index >= static_cast<int>(set->allowedTypes.size())) {
            ofLogWarning("Bridge") << "No optional effect " << index << " on " << node;
            return;
        }
        set->toggle(index);
    });
}

void hlc_set_parameter_value(const char* paramId, float value) {
    writeParameter(paramId, "value", [value](Parameter& p) { setValueInRange(p, value); });
}

// The value is handed over as an int: going through the float setter would turn 16777217 into
// 16777216.
void hlc_set_parameter_int(const char* paramId, int value) {
    writeParameter(paramId, "value", [value](Parameter& p) { setIntValueInRange(p, value); });
}

void hlc_set_parameter_bool(const char* paramId, bool value) {
    writeParameter(paramId, "value", [value](Parameter& p) { p.setBoolValue(value); });
}

void hlc_set_parameter_string(const char* paramId, const char* text) {
    // Null text is ignored, but an empty string is written and clears the text, which
    // fillParameterInfo then reports as null.
    if (!text) return;
    writeParameter(paramId, "text", [text = std::string(text)](Parameter& p) { p.stringValue = text; });
}

// Does not use writeParameter, which looks in the registry alone; findColorParameter also searches
// the nodes' settings. The separate key keeps a colour write from displacing a queued value write.
void hlc_set_parameter_color(const char* paramId, float r, float g, float b, float a) {
    if (!paramId) return;
    const std::string id(paramId);
    postToEngineThread([id, r, g, b, a] {
        if (auto parameter = findColorParameter(id)) parameter->setColor(r, g, b, a);
    }, "parameter-color:" + id);
}

// Shares the "value" key with the setters above, so a reset takes the place of a value still
// waiting in the queue, and a value sent after it takes the place of the reset.
void hlc_reset_parameter(const char* paramId) {
    writeParameter(paramId, "value", [](Parameter& p) { p.resetValue(); });
}

void hlc_reset_connectable_parameters(const char* id) {
    if (!id) return;
    postToEngineThread([node = std::string(id)] {
        // Held in a variable because it is needed twice. The equal share is requested after the
        // loop, since the loop has just put the weights back to their defaults.
        const std::shared_ptr<Connectable> connectable = findConnectable(node);
        for (const auto& parameter : parametersOf(connectable))
            if (parameter) parameter->resetValue();
        // Multi-Mix's weights default to 0, which blends nothing: its starting look is the equal share.
        if (auto mix = std::dynamic_pointer_cast<MultiMixShader>(connectable)) mix->shareOutEquallyNextFrame();
    });
}

// Queued without a key on purpose of counting: two quick toggles must both run to cancel out, and
// letting the later one replace the earlier would leave a single flip.
void hlc_toggle_parameter_favorite(const char* paramId) {
    if (!paramId) return;
    postToEngineThread([id = std::string(paramId)] {
        ParameterService* service = ParameterService::getService();
        std::shared_ptr<Parameter> parameter = service->parameterForId(id);
        if (!parameter) return;
        // The flag decides the direction and changes together with the service's list, so the
        // favourited state in a parameter record matches that list.
        if (parameter->favorited) {
            service->removeFavorite(parameter);
            parameter->favorited = false;
        } else {
            service->addFavorite(parameter);
            parameter->favorited = true;
        }
    });
}

// Waits for the engine thread, unlike the toggle for a single Parameter. The type number is passed
// to the service unchecked by this entry.
void hlc_toggle_favorite_shader_type(int shaderType) {
    runOnEngineThread([shaderType] { ParameterService::getService()->toggleFavoriteShaderType(shaderType); });
}

void hlc_toggle_favorite_source_type(int sourceType) {
    runOnEngineThread([sourceType] { ParameterService::getService()->toggleFavoriteSourceType(sourceType); });
}
