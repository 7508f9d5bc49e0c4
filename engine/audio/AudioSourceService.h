#pragma once
#include "engine/core/ConfigurableService.h"

// Engine service; created on first use by getService and never destroyed.
class AudioSourceService : public ConfigurableService {
public:
    static AudioSourceService* getService();
    // Runs once, right after construction.
    void setup();
    // Once per frame step, engine thread.
    void update();

    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

private:
    AudioSourceService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
