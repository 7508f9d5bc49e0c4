#include "engine/sources/VideoSourceService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ServiceAccessor.h"

VideoSourceService* VideoSourceService::getService() {
    return serviceInstance<VideoSourceService>([](VideoSourceService& service) { service.setup(); });
}

void VideoSourceService::setup() {}

void VideoSourceService::update() {}

// Nodes arrive with the render graph; until then no id names one.
std::shared_ptr<Connectable> VideoSourceService::videoSourceForId(const std::string&) { return nullptr; }

nlohmann::json VideoSourceService::config() { return nullptr; }

void VideoSourceService::loadConfig(const nlohmann::json&) {}
