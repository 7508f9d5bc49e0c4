#include "engine/parameters/MidiService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ConfigService.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/parameters/Parameter.h"

MidiService* MidiService::getService() {
    return serviceInstance<MidiService>();
}


void MidiService::update() {}

void MidiService::saveAssignment(const std::shared_ptr<Parameter>& p, const std::string& descriptor) {
    if (!p) return;
    logMessage("Saving %s for %s", p->name.c_str(), descriptor.c_str());
    p->midiDescriptor = descriptor;
    paramIdsByDescriptor[descriptor] = p->paramId;
    descriptorsByParamId[p->paramId] = descriptor;
    ConfigService::getService()->markDirty();
}

nlohmann::json MidiService::config() { return nullptr; }

void MidiService::loadConfig(const nlohmann::json&) {}
