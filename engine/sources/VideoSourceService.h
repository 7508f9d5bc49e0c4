#pragma once
// The registry of the video sources that are part of the graph: owns them by id, registers each one
// (feedback source, configuration, setup, resolution subscription), renders all of them once per
// frame step, and releases them again. Owns the "sources" section of the workspace.
//
// Threads: engine thread only; no lock. Other threads reach it through the engine task queue.
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/ConfigurableService.h"
#include "engine/effects/generators/ShaderTypes.h"
#include "engine/kit/ofVectorMath.h"
#include "engine/sources/VideoSource.h"

class Shader;

// Engine service; created on first use by getService and never destroyed.
class VideoSourceService : public ConfigurableService {
public:
    static VideoSourceService* getService();
    // Runs once, right after construction.
    void setup();

    // Stores `source` under `id`, gives it its feedback source, loads `config` when it is an object,
    // runs setup and subscribes it to resolution changes. A different source already under `id` is
    // released and disconnected first; the same source re-added keeps only its newest subscription.
    // Errors of the kind's load or setup reach the caller with the source registered.
    void addVideoSource(std::shared_ptr<VideoSource> source, const std::string& id, const nlohmann::json& config);
    // Detaches what a source registered elsewhere (subscription, frame buffers through teardown,
    // parameters and oscillators, feedback source); it stays in the map. Works on unregistered sources.
    void releaseSource(const std::shared_ptr<VideoSource>& source);
    // Releases and disconnects the source with that id and erases it (an unknown id is logged);
    // always marks the workspace changed.
    void removeVideoSource(const std::string& id);
    // Releases every source, then empties the map; connections and the dirty flag are left to the caller.
    void clear();
    // Once per frame step, in ascending id order: each enabled source draws its frame, runs its
    // optional effects and pushes the frame into its feedback ring.
    void update();

    std::shared_ptr<VideoSource> videoSourceForId(const std::string& id);
    // Ascending id order; null entries left out.
    std::vector<std::shared_ptr<VideoSource>> allVideoSources();
    // Makes, registers and stores the source's feedback source.
    void createFeedbackSource(const std::shared_ptr<VideoSource>& source);

    // ---- Source factory ----
    // A generator source of `type` under `id` at `position`, not registered. A config object with
    // a "shader" member configures the generator (and registers its Parameters again).
    std::shared_ptr<VideoSource> makeShaderVideoSource(ShaderSourceType type, ofVec2f position, const std::string& id,
                                                       const nlohmann::json& config);
    // A video-file source under `id` at `position`, not registered: named after `name` cut before its
    // last full stop; an empty path gives a source named "Empty". A config object is loaded only
    // with a path.
    std::shared_ptr<VideoSource> makeFileVideoSource(const std::string& name, const std::string& path, ofVec2f position,
                                                     const std::string& id, const nlohmann::json& config);
    // Makes one source from its saved JSON and registers it under its "id". Missing or mistyped
    // "videoSourceType" or "id" raise the JSON library's type error; a type no source kind has
    // makes nothing (one log line).
    void makeVideoSourceFromJson(const nlohmann::json& source);
    // Makes and registers the sources of a "sources" section in key order; returns the keys. A
    // section or member that is no object raises the JSON library's type error; the sources made
    // before it stay.
    std::vector<std::string> loadVideoSources(const nlohmann::json& sources);
    // A new generator source of `type` in the place of the generator source `old`: same id, same
    // position, its connections; the old one is released. Null (nothing changed) for a source that
    // is no generator source.
    std::shared_ptr<VideoSource> replaceVideoSource(const std::shared_ptr<VideoSource>& old, ShaderSourceType type);
    // ---- text, image, icon and webcam sources ----
    // Each makes one source of its kind under `id` at `position`, not registered; a config object
    // is loaded into it (the text kinds load whatever `config` is, ignoring non-objects).
    std::shared_ptr<VideoSource> makeImageVideoSource(const std::string& name, const std::string& path,
                                                      ofVec2f position, const std::string& id,
                                                      const nlohmann::json& config);
    // Always named "Icon".
    std::shared_ptr<VideoSource> makeIconVideoSource(const std::string& name, ofVec2f position, const std::string& id,
                                                     const nlohmann::json& config);
    // `kind` is VideoSourceType_Text, _Typewriter or _ScrollingText; each gets a fresh DisplayText.
    std::shared_ptr<VideoSource> makeTextVideoSource(VideoSourceType kind, const std::string& name, ofVec2f position,
                                                     const std::string& id, const nlohmann::json& config);
    // The device index goes into the "Device" Parameter before `config` is loaded.
    std::shared_ptr<VideoSource> makeWebcamVideoSource(const std::string& name, int deviceIndex, ofVec2f position,
                                                       const std::string& id, const nlohmann::json& config);
    // ---- end of text, image, icon and webcam sources ----
    // ---- library video sources ----
    // A library source from its saved JSON, not registered; its record is the catalogue's when the
    // saved "libraryFileId" is there, else the saved "libraryFile".
    std::shared_ptr<VideoSource> makeLibraryVideoSource(const nlohmann::json& config, ofVec2f position,
                                                        const std::string& id);
    // ---- end of library video sources ----

    // ---- Workspace ----
    // The "sources" section: every source's JSON under its id, except empty generators (type 11);
    // null when nothing is written.
    nlohmann::json config() override;
    // loadVideoSources, dropping the keys.
    void loadConfig(const nlohmann::json& section) override;

    // Engine thread only.
    std::map<std::string, std::shared_ptr<VideoSource>> videoSources;

private:
    VideoSourceService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
