#include "engine/sources/VideoSourceService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

VideoSourceService* VideoSourceService::getService() {
    return serviceInstance<VideoSourceService>([](VideoSourceService& service) { service.setup(); });
}

void VideoSourceService::setup() {}

void VideoSourceService::update() {}

nlohmann::json VideoSourceService::config() { return nullptr; }

void VideoSourceService::loadConfig(const nlohmann::json&) {}
