#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/ConfigurableService.h"

class Connectable;

// Engine service; created on first use by getService and never destroyed.
class VideoSourceService : public ConfigurableService {
public:
    static VideoSourceService* getService();
    // Runs once, right after construction.
    void setup();
    // Once per frame step, engine thread.
    void update();

    // The node with that id, or null.
    std::shared_ptr<Connectable> videoSourceForId(const std::string& id);

    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

private:
    VideoSourceService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
