#pragma once
// The fixed set of switchable effects a node carries and runs over its own output, and its stored
// form, the "optionalShaders" array (one element per offered type, by position).
//
// Threads: `mutex` guards `shaders` and `pendingSettings`; nameAt and isEnabled may run on any
// thread, everything else on the engine thread. The mutex is never held while an effect renders,
// while settings are applied or while the factory runs.
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/effects/generators/ShaderTypes.h"

class Shader;
class ofFbo;

// The offered types of an effect's set (10) and of a video source's set (9); the position is the
// optional effect's index everywhere.
extern const std::vector<ShaderType> optionalShaderTypesForShader;
extern const std::vector<ShaderType> optionalShaderTypesForSource;

class OptionalShaders {
public:
    OptionalShaders(std::vector<ShaderType> allowedTypes, bool forSource);
    ~OptionalShaders();
    OptionalShaders(const OptionalShaders&) = delete;
    OptionalShaders& operator=(const OptionalShaders&) = delete;

    // The effect created for `index`, or null (also for an index out of range).
    std::shared_ptr<Shader> shaderAt(int32_t index);
    bool isEnabled(int32_t index);
    // The display name of the offered type; empty for an index out of range.
    std::string nameAt(int32_t index) const;
    // The effect of `index`, created on first need; null for an index out of range or a type the
    // factory cannot make.
    std::shared_ptr<Shader> ensureShader(int32_t index);
    // Makes the effect of `index` through the factory, presets it for a source, applies and drops a
    // pending saved entry, and stores it.
    std::shared_ptr<Shader> createShader(int32_t index);
    // Switches the effect of `index` on or off, creating it when needed.
    void toggle(int32_t index);
    std::vector<std::shared_ptr<Shader>> createdShaders();

    // Runs the enabled effects in index order over `frame`, each through the one `scratch` buffer
    // (created or reallocated to the frame's size when needed) and drawn back into `frame`.
    void apply(const std::shared_ptr<ofFbo>& frame, std::shared_ptr<ofFbo>& scratch);

    // Elements by position: an object's boolean "enabled" and its "settings"; non-objects skipped.
    // Disabled elements without an effect wait in `pendingSettings`. A non-array is ignored.
    void load(const nlohmann::json& json);
    // The array, or null when no effect exists and nothing is pending.
    nlohmann::json serialize();
    // Panel hook; nothing calls it.
    void drawSettings() {}

    const std::vector<ShaderType> allowedTypes;
    const bool forSource;
    std::mutex mutex;
    std::vector<std::shared_ptr<Shader>> shaders;  // guarded by mutex; one slot per allowed type
    std::vector<nlohmann::json> pendingSettings;   // guarded by mutex; null when nothing waits
};
