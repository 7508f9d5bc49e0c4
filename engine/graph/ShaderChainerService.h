#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/ConfigurableService.h"

class Connectable;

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

    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

private:
    ShaderChainerService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
