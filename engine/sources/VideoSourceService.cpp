#include "engine/sources/VideoSourceService.h"

#include <nlohmann/json.hpp>

#include "engine/core/ConfigService.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofFbo.h"
#include "engine/sources/FeedbackSource.h"
#include "engine/sources/FeedbackSourceService.h"
#include "engine/sources/VideoSourceSettings.h"

VideoSourceService* VideoSourceService::getService() {
    return serviceInstance<VideoSourceService>([](VideoSourceService& service) { service.setup(); });
}

void VideoSourceService::setup() {}

void VideoSourceService::addVideoSource(std::shared_ptr<VideoSource> source, const std::string& id,
                                        const nlohmann::json& config) {
    if (!source) {
        logMessage("Tried to add a null VideoSource %s", id.c_str());
        return;
    }
    // Two live registrations of one id would both render and both follow the resolution.
    if (auto found = videoSources.find(id); found != videoSources.end() && found->second) {
        std::shared_ptr<VideoSource> previous = found->second;
        if (previous == source) {
            logMessage("Reregistering VideoSource %s", id.c_str());
            source->resolutionSubscription.unsubscribe();
        } else {
            logMessage("Replacing VideoSource %s", id.c_str());
            releaseSource(previous);
            ShaderChainerService::getService()->removeConnectionsOf(previous);
        }
    }
    videoSources[id] = source;
    createFeedbackSource(source);
    if (config.is_object()) source->load(config);
    source->setup();
    std::weak_ptr<VideoSource> weak = source;
    source->resolutionSubscription = LayoutStateService::getService()->subscribeResolutionChanged([weak] {
        if (auto alive = weak.lock()) alive->setup();
    });
}

void VideoSourceService::createFeedbackSource(const std::shared_ptr<VideoSource>& source) {
    if (!source) return;
    FeedbackSourceService* feedback = FeedbackSourceService::instance();
    std::shared_ptr<FeedbackSource> ring = feedback->make(source->id, source->videoSourceSettings);
    feedback->registerFeedbackSource(ring);
    source->feedbackSource = ring;
}

void VideoSourceService::update() {
    for (const auto& [id, source] : videoSources) {
        if (!source || !source->enabled) continue;
        source->saveFrame();
        source->applyOptionalShaders();
        if (source->fbo && source->feedbackSource) source->feedbackSource->pushFrame(source->fbo);
        source->frameCount += 1;
    }
}

void VideoSourceService::releaseSource(const std::shared_ptr<VideoSource>& source) {
    if (!source) {
        logMessage("Tried to release a null VideoSource");
        return;
    }
    source->resolutionSubscription.unsubscribe();
    source->resolutionSubscription = observable::infinite_subscription();
    source->teardown();
    if (source->videoSourceSettings) source->videoSourceSettings->unregisterParameters();
    std::shared_ptr<Settings> ownSettings = source->settings();
    if (ownSettings && ownSettings != source->videoSourceSettings && source->type != VideoSourceType_Shader)
        ownSettings->unregisterParameters();
    for (const auto& optional : source->optionalShaders.createdShaders()) optional->unregisterParameters();
    if (source->type == VideoSourceType_Shader)
        if (std::shared_ptr<Shader> generator = source->generatorShader()) generator->unregisterParameters();
    FeedbackSourceService::instance()->removeFeedbackSource(source->id);
    source->feedbackSource = nullptr;
}

void VideoSourceService::removeVideoSource(const std::string& id) {
    if (auto found = videoSources.find(id); found != videoSources.end()) {
        std::shared_ptr<VideoSource> source = found->second;
        if (source) {
            releaseSource(source);
            ShaderChainerService::getService()->removeConnectionsOf(source);
        }
        videoSources.erase(id);
        logMessage("removeVideoSource(%s): source.use_count=%ld (anything > 1 is held by undo or copies)", id.c_str(),
                   source.use_count());
    } else {
        logMessage("Tried to remove VideoSource %s, but it doesn't exist", id.c_str());
    }
    ConfigService::getService()->markDirty();
}

void VideoSourceService::clear() {
    for (const auto& [id, source] : videoSources)
        if (source) releaseSource(source);
    videoSources.clear();
}

std::shared_ptr<VideoSource> VideoSourceService::videoSourceForId(const std::string& id) {
    auto found = videoSources.find(id);
    return found == videoSources.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<VideoSource>> VideoSourceService::allVideoSources() {
    std::vector<std::shared_ptr<VideoSource>> sources;
    sources.reserve(videoSources.size());
    for (const auto& [id, source] : videoSources)
        if (source) sources.push_back(source);
    return sources;
}

// The sources section arrives with the source factory; until then nothing is written or read.
nlohmann::json VideoSourceService::config() {
    return nullptr;
}

void VideoSourceService::loadConfig(const nlohmann::json&) {}
