#pragma once
// The generator source (kind 4): one generator effect, chosen by its generator index, renders a new
// picture every engine frame, which becomes the source's frame. The generator is no node of the
// graph: it is reached through its source, whose settings() are the generator's.
//
// An index without a generator (27, 45, 76, any index outside 0..104, or one whose class this build
// lacks) gives a source without one: it loads no settings, saves none, and its frame is transparent.
//
// Threads: engine thread only, inside the engine's GL context.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/ObjectRegistry.h"
#include "engine/effects/generators/ShaderTypes.h"
#include "engine/sources/VideoSource.h"

class ofFbo;
class Shader;

class ShaderSource : public VideoSource {
public:
    // Named after the index's display name; builds the generator and runs its setup (loading its
    // program), but allocates no frame buffer: setup does.
    ShaderSource(std::string id, ShaderSourceType shaderSourceType);
    ~ShaderSource() override;

    void drawSettings() override;
    // The generator's setup, then `fbo` and `canvas` allocated at the output resolution (RGBA) and
    // filled with opaque black.
    void setup() override;
    // Renders the generator into `canvas` (cleared to transparent black first) and copies it into
    // `fbo`; runs setup first when `fbo` no longer has the output resolution.
    void saveFrame() override;
    // {"videoSourceType": 4, "shaderSourceType", "id", "x", "y", "shader": the generator's settings};
    // without a generator "shader" is left out.
    nlohmann::json serialize() override;
    // Frees the GPU storage of `fbo`, `optionalShaderFbo`, `canvas` and the generator's buffers.
    void teardown() override;
    std::shared_ptr<Shader> generatorShader() override { return shader; }

    // Engine thread only.
    std::shared_ptr<Shader> shader;  // the generator; null when the index has none
    const ShaderSourceType shaderSourceType;
    std::shared_ptr<ofFbo> canvas;  // what the generator draws into

private:
    // The generator of `index`, stored in `shader` with its setup run; nothing for an index without one.
    void createShader(ShaderSourceType index);

    LifetimeTracker lifetime;
};
