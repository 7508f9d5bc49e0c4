#pragma once
#include "engine/core/ConfigurableService.h"

// Engine service; created on first use by getService and never destroyed.
class LayoutStateService : public ConfigurableService {
public:
    static LayoutStateService* getService();

    // Once per frame step, engine thread.
    void update();

    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

private:
    LayoutStateService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
