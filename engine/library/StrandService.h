#pragma once
#include "engine/core/ConfigurableService.h"

// Engine service; created on first use by getService and never destroyed.
class StrandService : public ConfigurableService {
public:
    static StrandService* getService();
    // Engine set-up calls it once, after the settings and the workspace are loaded.
    void setup();
    // Once per frame step, engine thread.
    void update();

    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

private:
    StrandService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
