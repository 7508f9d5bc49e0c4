/*
 * Supplies the base behaviour that source kinds inherit: default settings and an unallocated frame
 * buffer at construction, optional effects run over that buffer, and the resolution subscription
 * dropped at destruction.
 */
#include "engine/sources/VideoSource.h"

#include "engine/gui/GraphGui.h"

#include <nlohmann/json.hpp>

#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofFbo.h"
#include "engine/sources/FeedbackSource.h"
#include "engine/sources/VideoSourceSettings.h"

// The id is copied into its member, not moved, because the settings initializer below still reads
// the parameter.
VideoSource::VideoSource(std::string id, std::string sourceName, VideoSourceType type)
    : id(id),
      sourceName(std::move(sourceName)),
      videoSourceSettings(std::make_shared<VideoSourceSettings>(id, nlohmann::json(0))),
      type(type),
      fbo(std::make_shared<ofFbo>()),
      optionalShaders(optionalShaderTypesForSource, true) {
    lifetime.track("VideoSource");
}

VideoSource::~VideoSource() {
    resolutionSubscription.unsubscribe();
}

std::shared_ptr<Settings> VideoSource::settings() {
    // A generator source that has no generator yields null here, not the base settings, so callers
    // must check the result.
    if (type == VideoSourceType_Shader) {
        std::shared_ptr<Shader> generator = generatorShader();
        return generator ? generator->settings() : nullptr;
    }
    return videoSourceSettings;
}

nlohmann::json VideoSource::serialize() {
    return nlohmann::json(0);
}

void VideoSource::applyOptionalShaders() {
    optionalShaders.apply(fbo, optionalShaderFbo);
}

ofVec2f VideoSource::savedPosition() const {
    auto [x, y] = GraphGui::instance()->positionToSave(id, position.x, position.y);
    return {x, y};
}
