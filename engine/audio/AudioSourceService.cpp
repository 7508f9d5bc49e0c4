#include "engine/audio/AudioSourceService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

AudioSourceService* AudioSourceService::getService() {
    return serviceInstance<AudioSourceService>([](AudioSourceService& service) { service.setup(); });
}

void AudioSourceService::setup() {}

void AudioSourceService::update() {}

nlohmann::json AudioSourceService::config() { return nullptr; }

void AudioSourceService::loadConfig(const nlohmann::json&) {}
