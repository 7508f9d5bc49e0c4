#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/ConfigurableService.h"

class Parameter;

// Engine service; created on first use by getService and never destroyed.
class MidiService : public ConfigurableService {
public:
    static MidiService* getService();

    // Once per frame step, engine thread.
    void update();

    // Binds `descriptor` to p: p's midiDescriptor becomes it, both tables take the binding, the
    // workspace configuration is flagged as changed. Logs "Saving <name> for <descriptor>".
    void saveAssignment(const std::shared_ptr<Parameter>& p, const std::string& descriptor);

    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

    // Engine thread only.
    std::map<std::string, std::string> paramIdsByDescriptor;
    std::map<std::string, std::string> descriptorsByParamId;

private:
    MidiService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
