#pragma once
// A service that owns one section of the workspace configuration (config.json).
#include <nlohmann/json_fwd.hpp>

class ConfigurableService {
public:
    // The service's section as it stands now.
    virtual nlohmann::json config() = 0;
    // Applies a section as read from a workspace.
    virtual void loadConfig(const nlohmann::json& section) = 0;

protected:
    // Services live until the process ends and are never destroyed through this base.
    ~ConfigurableService() = default;
};
