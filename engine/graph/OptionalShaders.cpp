/*
 * Creates, switches, renders and stores the optional effects of one node. Three vectors run in
 * parallel by index: the allowed types, the effects made so far and the saved entries still
 * waiting. `load` fills the waiting entries and `createShader` consumes them, so an effect that
 * was saved switched off costs nothing until it is first needed. `apply` works on a snapshot of
 * the effects, and `serialize` writes effects and waiting entries back in the same positions.
 */
#include "engine/graph/OptionalShaders.h"

#include <nlohmann/json.hpp>

#include "engine/core/Identifiers.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/parameters/Parameter.h"

// Saved arrays are matched by position and their "type" is not read, so inserting or reordering
// here would hand old settings to the wrong effect. The two lists number differently: type 6 is
// index 2 for an effect but index 1 for a source.
const std::vector<ShaderType> optionalShaderTypesForShader{1, 124, 6, 75, 101, 5, 45, 41, 172, 173};
const std::vector<ShaderType> optionalShaderTypesForSource{1, 6, 75, 101, 5, 45, 41, 172, 173};

namespace {

constexpr ShaderType colorMaskType = 45;
constexpr ShaderType lumaMaskType = 41;

// First match by exact name; null when the effect has no settings or no such Parameter, so callers
// check before they write.
std::shared_ptr<Parameter> parameterNamed(Shader& effect, const std::string& name) {
    std::shared_ptr<Settings> settings = effect.settings();
    if (!settings) return nullptr;
    for (const auto& p : settings->parameters) {
        if (p && p->name == name) return p;
    }
    return nullptr;
}

void switchOn(const std::shared_ptr<Parameter>& p) {
    if (p) p->setBoolValue(true);
}

// The second clear decides what stays: black with zero alpha, so nothing an earlier effect left in
// the reused buffer remains.
void clearToTransparent(ofFbo& fbo) {
    fbo.begin();
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
    fbo.end();
}

}  // namespace

// The sizes come from `this->allowedTypes` because the argument of the same name has been moved
// from by then; this needs `allowedTypes` declared before the two vectors.
OptionalShaders::OptionalShaders(std::vector<ShaderType> allowedTypes, bool forSource)
    : allowedTypes(std::move(allowedTypes)),
      forSource(forSource),
      shaders(this->allowedTypes.size()),
      pendingSettings(this->allowedTypes.size()) {}

OptionalShaders::~OptionalShaders() = default;

std::shared_ptr<Shader> OptionalShaders::shaderAt(int32_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    if (index < 0 || static_cast<size_t>(index) >= shaders.size()) return nullptr;
    return shaders[index];
}

// Creates nothing: a slot whose entry is still waiting reports false.
bool OptionalShaders::isEnabled(int32_t index) {
    std::shared_ptr<Shader> effect = shaderAt(index);
    return effect && effect->optionalEnabled;
}

std::string OptionalShaders::nameAt(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= allowedTypes.size()) return {};
    return shaderTypeName(allowedTypes[index]);
}

// The lookup and the creation take the lock separately, so two threads calling this could both
// create; it relies on the engine thread being the only caller.
std::shared_ptr<Shader> OptionalShaders::ensureShader(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= allowedTypes.size()) return nullptr;
    if (auto existing = shaderAt(index)) return existing;
    return createShader(index);
}

// Replaces whatever the slot holds, so callers check the slot first. Presets go in before the
// saved entry, which therefore wins. When the factory returns null the waiting entry is left
// untouched and `serialize` still writes it.
std::shared_ptr<Shader> OptionalShaders::createShader(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= allowedTypes.size()) return nullptr;
    const ShaderType type = allowedTypes[index];
    std::shared_ptr<Shader> effect = ShaderChainerService::getService()->makeShader(type, generateId(), 0);
    if (!effect) return nullptr;
    effect->isOptional = true;

    if (forSource && type == colorMaskType) {
        switchOn(parameterNamed(*effect, "Draw Miss"));
        if (auto color = parameterNamed(*effect, "Color")) color->setColor(0.0f, 0.0f, 0.0f, 1.0f);
        if (auto tolerance = parameterNamed(*effect, "Tolerance")) {
            // All three representations are set to agree: 0.1 truncates to 0 as an integer and,
            // being nonzero, is true as a boolean.
            tolerance->value = 0.1f;
            tolerance->intValue = 0;
            tolerance->boolValue = true;
        }
    } else if (forSource && type == lumaMaskType) {
        switchOn(parameterNamed(*effect, "Draw Input"));
    }

    nlohmann::json pending;
    {
        // The entry is taken out under the lock but applied after its release, since loading
        // settings calls into other services.
        std::lock_guard<std::mutex> lock(mutex);
        pending = std::move(pendingSettings[index]);
        pendingSettings[index] = nullptr;
    }
    if (pending.is_object()) {
        auto enabled = pending.find("enabled");
        if (enabled != pending.end() && enabled->is_boolean()) effect->optionalEnabled = enabled->get<bool>();
        auto settings = pending.find("settings");
        if (settings != pending.end() && effect->settings()) effect->settings()->load(*settings);
    }

    // Stored last, so an `isEnabled` call from another thread cannot find the effect before its
    // presets and saved values are in.
    std::lock_guard<std::mutex> lock(mutex);
    shaders[index] = effect;
    return effect;
}

void OptionalShaders::toggle(int32_t index) {
    // A waiting entry with "enabled" false is created switched off with its saved settings, then
    // flipped on here.
    if (auto effect = ensureShader(index)) effect->optionalEnabled = !effect->optionalEnabled;
}

std::vector<std::shared_ptr<Shader>> OptionalShaders::createdShaders() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::shared_ptr<Shader>> created;
    for (const auto& effect : shaders) {
        if (effect) created.push_back(effect);
    }
    return created;
}

void OptionalShaders::apply(const std::shared_ptr<ofFbo>& frame, std::shared_ptr<ofFbo>& scratch) {
    if (!frame) return;
    // Iterating over a copy keeps the mutex free during rendering and the effects alive until the
    // loop ends.
    for (const auto& effect : createdShaders()) {
        if (!effect->optionalEnabled) continue;
        const int width = frame->getWidth();
        const int height = frame->getHeight();
        if (!scratch) scratch = std::make_shared<ofFbo>();
        if (!scratch->isAllocated() || scratch->getWidth() != width || scratch->getHeight() != height)
            scratch->allocate(width, height, GL_RGBA, 0);
        clearToTransparent(*scratch);
        effect->shade(frame, scratch);
        // The frame is emptied before the result is drawn back; otherwise the old picture could
        // show through where the result is transparent. The next effect then reads this result as
        // its input.
        frame->begin();
        ofClear(0, 0, 0, 255);
        ofClear(0, 0, 0, 0);
        scratch->draw(0, 0, static_cast<float>(frame->getWidth()), static_cast<float>(frame->getHeight()));
        frame->end();
    }
}

void OptionalShaders::load(const nlohmann::json& json) {
    if (!json.is_array()) return;
    // Surplus elements are ignored, and slots beyond a shorter array keep their state.
    for (size_t i = 0; i < json.size() && i < allowedTypes.size(); ++i) {
        const nlohmann::json& element = json[i];
        if (!element.is_object()) continue;
        auto enabledMember = element.find("enabled");
        const bool isOn = enabledMember != element.end() && enabledMember->is_boolean() && enabledMember->get<bool>();
        const auto index = static_cast<int32_t>(i);
        if (auto effect = shaderAt(index)) {
            effect->optionalEnabled = isOn;
            auto settings = element.find("settings");
            if (settings != element.end() && effect->settings()) effect->settings()->load(*settings);
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Must come before `createShader`, which picks its settings up from this slot.
            pendingSettings[i] = element;
        }
        if (isOn) createShader(index);
    }
}

nlohmann::json OptionalShaders::serialize() {
    // Held for the whole walk, and the mutex is not recursive: nothing called from here may come
    // back into this object's locking methods.
    std::lock_guard<std::mutex> lock(mutex);
    nlohmann::json array = nlohmann::json::array();
    bool hasContent = false;
    for (size_t i = 0; i < allowedTypes.size(); ++i) {
        if (const auto& effect = shaders[i]) {
            std::shared_ptr<Settings> settings = effect->settings();
            array.push_back({{"type", effect->type()},
                             {"enabled", effect->optionalEnabled},
                             {"settings", settings ? settings->serialize() : nlohmann::json::object()}});
            hasContent = true;
        } else if (pendingSettings[i].is_object()) {
            // Written back unchanged, so settings of an effect nobody has opened survive loading
            // and saving.
            array.push_back(pendingSettings[i]);
            hasContent = true;
        } else {
            // A placeholder keeps later elements at their index.
            array.push_back({{"type", allowedTypes[i]}, {"enabled", false}});
        }
    }
    return hasContent ? array : nlohmann::json();
}
