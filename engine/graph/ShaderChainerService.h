#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/ConfigurableService.h"
#include "engine/effects/generators/ShaderTypes.h"

class Connectable;
class Shader;

// Engine service; created on first use by getService and never destroyed.
class ShaderChainerService : public ConfigurableService {
public:
    static ShaderChainerService* getService();
    // Runs once, right after construction.
    void setup();
    // Renders one frame of the effect graph; engine thread.
    void processFrame();

    // The node with that id, or null.
    std::shared_ptr<Connectable> shaderForId(const std::string& id);

    // The effect factory (see makeEffect): a new, set-up effect of `type`, not registered; null for a
    // number without an available class.
    std::shared_ptr<Shader> makeShader(ShaderType type, std::string shaderId, nlohmann::json config);

    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

private:
    ShaderChainerService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
