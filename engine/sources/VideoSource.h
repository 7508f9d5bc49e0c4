#pragma once
// The source node of the render graph: no inputs, one frame per engine frame in its own frame
// buffer. Every source kind derives from it and is driven by VideoSourceService: setup when added
// and on every change of the output resolution, saveFrame once per frame while enabled, teardown
// when released.
//
// Threads: engine thread only, inside the engine's GL context; no lock (OptionalShaders has its own).
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/ObjectRegistry.h"
#include "engine/core/ObservableSubject.h"
#include "engine/graph/Connectable.h"
#include "engine/graph/OptionalShaders.h"
#include "engine/kit/ofVectorMath.h"

class FeedbackSource;
class Shader;
class VideoSourceSettings;

enum VideoSourceType : int32_t {
    VideoSourceType_Webcam = 0,
    VideoSourceType_File = 1,
    VideoSourceType_Image = 2,
    VideoSourceType_Icon = 3,
    VideoSourceType_Shader = 4,
    VideoSourceType_Text = 5,
    VideoSourceType_Typewriter = 6,
    VideoSourceType_ScrollingText = 7,
    VideoSourceType_Library = 8,
};

// Always created with std::make_shared.
class VideoSource : public Connectable {
public:
    // Creates default settings and an unallocated frame buffer; allocates nothing on the GPU.
    VideoSource(std::string id, std::string sourceName, VideoSourceType type);
    ~VideoSource() override;

    std::string connId() override { return id; }
    std::string name() override { return sourceName; }
    // The settings member; a generator source returns its generator's settings instead.
    std::shared_ptr<Settings> settings() override;
    std::shared_ptr<ofFbo> inputFrame() override { return fbo; }
    int32_t inputCount() override { return 0; }
    void drawSettings() override {}
    void drawOptionalSettings() override { optionalShaders.drawSettings(); }
    std::shared_ptr<VideoSourceSettings> sourceSettings() override { return videoSourceSettings; }
    std::shared_ptr<ofFbo> frame() override { return fbo; }
    ConnectableType connectableType() override { return ConnectableType_VideoSource; }

    // Allocates `fbo` and the kind's resources; run when added and after every resolution change.
    virtual void setup() {}
    // Renders the current frame into `fbo`; once per engine frame while enabled.
    virtual void saveFrame() {}
    // The kind's JSON; the number 0 for a kind without one.
    virtual nlohmann::json serialize();
    // Applies the kind's JSON; the base reads nothing.
    virtual void load(const nlohmann::json& config) { (void)config; }
    // Releases what setup and saveFrame made.
    virtual void teardown() {}
    // Panel hook; nothing calls it.
    virtual void drawPreviewSized(ofVec2f size) { (void)size; }
    // The generator effect of a generator source, whose parameters go with the source; null otherwise.
    virtual std::shared_ptr<Shader> generatorShader() { return nullptr; }

    // Runs the enabled optional effects over `fbo`, with optionalShaderFbo as scratch.
    void applyOptionalShaders();
    // The editor position the serializers write (the graph layout's view of the node when it has one).
    ofVec2f savedPosition() const;

    // Engine thread only.
    const std::string id;
    std::string sourceName;
    std::shared_ptr<VideoSourceSettings> videoSourceSettings;
    const VideoSourceType type;
    std::shared_ptr<ofFbo> fbo;
    std::shared_ptr<ofFbo> optionalShaderFbo;
    std::shared_ptr<FeedbackSource> feedbackSource;  // set while registered with the service
    ofVec2f position{0.0f, 0.0f};                    // in the graph editor
    OptionalShaders optionalShaders;
    observable::infinite_subscription resolutionSubscription;

private:
    LifetimeTracker lifetime;
};
