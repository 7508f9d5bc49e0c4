/*
 * Keeps the graph's sources in a map by id and carries them from saved JSON to rendered frames.
 * Loading reads a record's type, lets the matching factory function build and configure the
 * object, and hands it to addVideoSource, which gives it a feedback ring, runs setup and follows
 * resolution changes. update then draws the enabled sources, applies their optional effects and
 * pushes the results into those rings. releaseSource undoes the registrations for removal,
 * replacement and clearing alike, and leaves the map to its callers. Saving walks the same map and
 * collects the sources' JSON.
 */
#include "engine/sources/VideoSourceService.h"

#include "engine/core/JsonMember.h"

#include <nlohmann/json.hpp>

#include "engine/core/EngineHooks.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/gui/GraphGui.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofLog.h"
#include "engine/core/JsonMember.h"
#include "engine/sources/FeedbackSource.h"
#include "engine/sources/FileSource.h"
#include "engine/library/LibraryService.h"
#include "engine/sources/LibrarySource.h"
#include "engine/sources/FeedbackSourceService.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/VideoSourceSettings.h"
// text, image, icon and webcam sources
#include "engine/sources/AnimatedTextSources.h"
#include "engine/sources/IconSource.h"
#include "engine/sources/ImageSource.h"
#include "engine/sources/TextSource.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/WebcamSource.h"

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
            // Only the subscription is dropped here, since the source stays in use. Without this
            // the old callback would remain beside the new one made below, and one resolution
            // change would run setup twice.
            source->resolutionSubscription.unsubscribe();
        } else {
            logMessage("Replacing VideoSource %s", id.c_str());
            // This has to happen before createFeedbackSource runs for the new source:
            // releaseSource removes the feedback source by id, and both sources share that id, so
            // a later release would take away the new ring.
            releaseSource(previous);
            ShaderChainerService::getService()->removeConnectionsOf(previous);
        }
    }
    videoSources[id] = source;
    createFeedbackSource(source);
    if (config.is_object()) source->load(config);
    source->setup();
    // The source holds the subscription, so a callback with a shared pointer could keep its own
    // source alive. With a weak one the source can be destroyed, and a late notification does
    // nothing. Inside the callback, lock() holds the source until setup returns.
    std::weak_ptr<VideoSource> weak = source;
    source->resolutionSubscription = LayoutStateService::getService()->subscribeResolutionChanged([weak] {
        if (auto alive = weak.lock()) alive->setup();
    });
}

void VideoSourceService::createFeedbackSource(const std::shared_ptr<VideoSource>& source) {
    if (!source) return;
    FeedbackSourceService* feedback = FeedbackSourceService::instance();
    // The ring gets the videoSourceSettings member, not the result of settings(), which for a
    // generator source would be the generator's settings.
    std::shared_ptr<FeedbackSource> ring = feedback->make(source->id, source->videoSourceSettings);
    feedback->registerFeedbackSource(ring);
    source->feedbackSource = ring;
}

void VideoSourceService::update() {
    // The loop walks the map itself, so nothing called from it may erase the entry being rendered.
    // Code that has to remove sources while iterating can use the copy from allVideoSources.
    for (const auto& [id, source] : videoSources) {
        // A disabled source is skipped whole: its ring keeps the frames it has and its frameCount
        // stands still.
        if (!source || !source->enabled) continue;
        source->saveFrame();
        source->applyOptionalShaders();
        // Pushed after the optional effects, which work on `fbo`, so the ring receives the
        // processed picture and not the raw one.
        if (source->fbo && source->feedbackSource) source->feedbackSource->pushFrame(source->fbo);
        source->frameCount += 1;
    }
}

void VideoSourceService::releaseSource(const std::shared_ptr<VideoSource>& source) {
    if (!source) {
        logMessage("Tried to release a null VideoSource");
        return;
    }
    // Unsubscribing comes before teardown so that no resolution change can run setup again and
    // allocate resources for a source that has been released.
    source->resolutionSubscription.unsubscribe();
    source->resolutionSubscription = observable::infinite_subscription();
    source->teardown();
    if (source->videoSourceSettings) source->videoSourceSettings->unregisterParameters();
    std::shared_ptr<Settings> ownSettings = source->settings();
    // A kind may return settings other than the base member, and those need their own
    // unregistering. The comparison avoids handling the same object twice. Generator sources are
    // left out because settings() gives their generator's settings, which are dealt with through
    // the generator below.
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
        // This copy keeps the source alive past the erase, so the id stays readable in the log
        // line even when the caller passed the source's own `id` member.
        std::shared_ptr<VideoSource> source = found->second;
        if (source) {
            releaseSource(source);
            ShaderChainerService::getService()->removeConnectionsOf(source);
            GraphGui::instance()->removeNodeView(source);
        }
        // Erased before the count is read, so the map's reference is gone and the local one is
        // subtracted. If only an undo step still holds the source, use_count is 2 and the line
        // reports 1.
        videoSources.erase(id);
        // Who else keeps the source (undo, copies): a figure for tracing leaks, not for the log.
        ofLogVerbose("VideoSourceService") << "removed video source " << id << ", still held " << source.use_count() - 1
                                           << " more times";
    } else {
        logMessage("Tried to remove VideoSource %s, but it doesn't exist", id.c_str());
    }
    markWorkspaceDirty();
}

void VideoSourceService::clear() {
    // releaseSource does not touch the map, which keeps this iteration valid; the entries go
    // together afterwards.
    for (const auto& [id, source] : videoSources)
        if (source) releaseSource(source);
    videoSources.clear();
}

std::shared_ptr<VideoSource> VideoSourceService::videoSourceForId(const std::string& id) {
    // find is used because operator[] would insert a null entry for an unknown id.
    auto found = videoSources.find(id);
    return found == videoSources.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<VideoSource>> VideoSourceService::allVideoSources() {
    // The result shares ownership and is separate from the map, so a caller may add or remove
    // sources while walking it.
    std::vector<std::shared_ptr<VideoSource>> sources;
    sources.reserve(videoSources.size());
    for (const auto& [id, source] : videoSources)
        if (source) sources.push_back(source);
    return sources;
}

// ---- Source factory --------------------------------------------------------------------------

namespace {
// The generator number that saves nothing: an empty generator source is not kept in a workspace.
constexpr ShaderSourceType emptyGeneratorSourceType = 11;

// A member, or null when it is missing (so reading it raises the library's type error).
nlohmann::json sourceMember(const nlohmann::json& source, const char* key) {
    auto found = source.find(key);
    return found == source.end() ? nlohmann::json() : *found;
}

// Lenient where sourceMember is strict: a missing or non-numeric coordinate becomes 0, so "x":
// "12" places the node at 0 and does not stop the load.
float coordinate(const nlohmann::json& source, const char* key) {
    auto found = source.find(key);
    return found != source.end() && found->is_number() ? jsonFloat32(*found, key, 0.0f) : 0.0f;
}

// "sourceName", or "New Source" when it is missing; a non-string raises the JSON library's type error.
std::string nameOf(const nlohmann::json& source) {
    auto found = source.find("sourceName");
    return found == source.end() ? std::string("New Source") : found->get<std::string>();
}
}  // namespace

// ---- text, image, icon and webcam sources ----

std::shared_ptr<VideoSource> VideoSourceService::makeImageVideoSource(const std::string& name, const std::string& path,
                                                                      ofVec2f position, const std::string& id,
                                                                      const nlohmann::json& config) {
    auto source = std::make_shared<ImageSource>(id, name, path);
    if (config.is_object()) source->load(config);
    // Set after the load, so the position passed in wins over anything the config may have put
    // there.
    source->position = position;
    return source;
}

std::shared_ptr<VideoSource> VideoSourceService::makeIconVideoSource(const std::string& name, ofVec2f position,
                                                                     const std::string& id,
                                                                     const nlohmann::json& config) {
    (void)name;  // icon sources are always named "Icon"
    auto source = std::make_shared<IconSource>(id, "Icon");
    if (config.is_object()) source->load(config);
    source->position = position;
    return source;
}

std::shared_ptr<VideoSource> VideoSourceService::makeTextVideoSource(VideoSourceType kind, const std::string& name,
                                                                     ofVec2f position, const std::string& id,
                                                                     const nlohmann::json& config) {
    auto text = std::make_shared<DisplayText>();
    std::shared_ptr<TextSource> source;
    // Any kind other than the two animated ones ends up as a plain TextSource, so the caller has
    // to pass a text kind.
    if (kind == VideoSourceType_Typewriter)
        source = std::make_shared<TypewriterTextSource>(id, name, text);
    else if (kind == VideoSourceType_ScrollingText)
        source = std::make_shared<ScrollingTextSource>(id, name, text);
    else
        source = std::make_shared<TextSource>(id, name, text);
    source->load(config);
    source->position = position;
    return source;
}

std::shared_ptr<VideoSource> VideoSourceService::makeWebcamVideoSource(const std::string& name, int deviceIndex,
                                                                       ofVec2f position, const std::string& id,
                                                                       const nlohmann::json& config) {
    auto source = std::make_shared<WebcamSource>(id, name);
    source->position = position;
    // The index is a starting value. Setting it after the load would overwrite a device the config
    // had chosen; makeVideoSourceFromJson passes 0 for this reason.
    source->webcamSettings->device->setIntValue(deviceIndex);
    if (config.is_object()) source->load(config);
    return source;
}

// ---- end of text, image, icon and webcam sources ----

std::shared_ptr<VideoSource> VideoSourceService::makeShaderVideoSource(ShaderSourceType type, ofVec2f position,
                                                                       const std::string& id,
                                                                       const nlohmann::json& config) {
    auto source = std::make_shared<ShaderSource>(id, type);
    // Only the "shader" member of the config is used here. With a null config, as
    // replaceVideoSource passes, the generator keeps the settings it was created with.
    if (config.is_object() && config.contains("shader") && source->shader && source->shader->shaderSettings) {
        source->shader->shaderSettings->load(config["shader"]);
        source->shader->shaderSettings->registerParameters();
    }
    source->position = position;
    return source;
}

std::shared_ptr<VideoSource> VideoSourceService::makeFileVideoSource(const std::string& name, const std::string& path,
                                                                     ofVec2f position, const std::string& id,
                                                                     const nlohmann::json& config) {
    std::shared_ptr<FileSource> source;
    if (path.empty()) {
        source = std::make_shared<FileSource>(id, "Empty", path);
    } else {
        // Only the last extension is cut: for "clip.final.mp4" rfind gives 10 and the name becomes
        // "clip.final". A name without a full stop is kept whole, and ".mov" gives 0 and therefore
        // an empty name.
        const size_t stop = name.rfind('.');
        source = std::make_shared<FileSource>(id, stop == std::string::npos ? name : name.substr(0, stop), path);
        if (config.is_object()) source->load(config);
    }
    source->VideoSource::position = position;  // FileSource::position is its playback position
    return source;
}

// ---- library video sources ----
std::shared_ptr<VideoSource> VideoSourceService::makeLibraryVideoSource(const nlohmann::json& config, ofVec2f position,
                                                                        const std::string& id) {
    // The catalogue's record when it has the saved id, else one rebuilt from the saved record.
    std::shared_ptr<LibraryFile> file;
    auto savedId = config.find("libraryFileId");
    // The type check lets a saved id that is missing or not a string fall through to the saved
    // record without raising an error.
    if (savedId != config.end() && savedId->is_string()) file = LibraryService::getService()->fileForId(*savedId);
    if (!file) {
        file = std::make_shared<LibraryFile>();
        // The saved record is needed only when the catalogue had no match. If it is missing too,
        // at() throws the JSON library's out_of_range error and no source is made.
        file->load(config.at("libraryFile"));
    }
    auto source = std::make_shared<LibrarySource>(id, file);
    source->load(config);
    source->VideoSource::position = position;
    return source;
}
// ---- end of library video sources ----

void VideoSourceService::makeVideoSourceFromJson(const nlohmann::json& source) {
    if (!source.is_object()) source.get<nlohmann::json::object_t>();  // the library's type error
    const int32_t type = jsonInt32(sourceMember(source, "videoSourceType"), "\"videoSourceType\"", -1);
    // Read before the switch, so a record without a usable id fails before any source is built or
    // any position stored.
    const auto id = sourceMember(source, "id").get<std::string>();
    const ofVec2f position(coordinate(source, "x"), coordinate(source, "y"));
    std::shared_ptr<VideoSource> made;
    switch (type) {
        case VideoSourceType_Shader:
            made = makeShaderVideoSource(jsonInt32(sourceMember(source, "shaderSourceType"), "\"shaderSourceType\"", -1),
                                         position, id, source);
            break;
        case VideoSourceType_File: {
            auto found = source.find("sourceName");
            const std::string name = found == source.end() ? "New Source" : found->get<std::string>();
            made = makeFileVideoSource(name, sourceMember(source, "path").get<std::string>(), position, id, source);
            break;
        }
        // ---- text, image, icon and webcam sources ----
        case VideoSourceType_Webcam:
            made = makeWebcamVideoSource(nameOf(source), 0, position, id, source);
            break;
        case VideoSourceType_Image:
            made = makeImageVideoSource(nameOf(source), sourceMember(source, "path").get<std::string>(), position, id, source);
            // The graph editor is told the position as well, under the same id by which
            // savedPosition later asks it for the position to save.
            GraphGui::instance()->storeLoadedPosition(id, position.x, position.y);
            break;
        case VideoSourceType_Icon:
            made = makeIconVideoSource(nameOf(source), position, id, source);
            break;
        case VideoSourceType_Text:
        case VideoSourceType_Typewriter:
        case VideoSourceType_ScrollingText:
            made = makeTextVideoSource(static_cast<VideoSourceType>(type), nameOf(source), position, id, source);
            GraphGui::instance()->storeLoadedPosition(id, position.x, position.y);
            break;
        // ---- end of text, image, icon and webcam sources ----
        // ---- library video sources ----
        case VideoSourceType_Library:
            made = makeLibraryVideoSource(source, position, id);
            break;
        // ---- end of library video sources ----
        default:
            // An unknown type is logged and not thrown, so loadVideoSources carries on with the
            // remaining records.
            logMessage("VideoSource %s of unknown type %d is skipped", id.c_str(), static_cast<int>(type));
            return;
    }
    // The factory has already dealt with the record, so null is passed to keep addVideoSource from
    // loading it a second time.
    if (made) addVideoSource(made, id, nullptr);
}

std::vector<std::string> VideoSourceService::loadVideoSources(const nlohmann::json& sources) {
    if (!sources.is_object()) sources.get<nlohmann::json::object_t>();  // the library's type error
    std::vector<std::string> keys;
    for (const auto& [key, value] : sources.items()) {
        if (!value.is_object()) value.get<nlohmann::json::object_t>();
        // Registration goes by the record's own "id", not by `key`. If two records carry the same
        // "id", the later one replaces the earlier.
        makeVideoSourceFromJson(value);
        // The key is listed even when the record's type was unknown, so a returned key does not
        // prove that a source was registered.
        keys.push_back(key);
    }
    return keys;
}

std::shared_ptr<VideoSource> VideoSourceService::replaceVideoSource(const std::shared_ptr<VideoSource>& old,
                                                                    ShaderSourceType type) {
    // The last test compares pointers, not just ids: a source that was already replaced or
    // removed, but is still held somewhere, must not displace the one now registered under its id.
    if (!old || old->type != VideoSourceType_Shader || videoSourceForId(old->id) != old) return nullptr;
    std::shared_ptr<VideoSource> replacement = makeShaderVideoSource(type, old->position, old->id, nullptr);
    // Re-adding under the same id releases the old source and drops its connections; the graph only
    // connects registered nodes, so they are made again from the new source once it is in.
    std::vector<std::shared_ptr<Connection>> outgoing;
    // Only outputs are gathered because a source node has no inputs. The shared pointers keep the
    // connection records alive while addVideoSource disconnects the old source, so the loop below
    // can still read them.
    for (const auto& [slot, list] : old->outputs)
        for (const auto& connection : list)
            if (connection && connection->end) outgoing.push_back(connection);
    addVideoSource(replacement, old->id, nullptr);
    ShaderChainerService* graph = ShaderChainerService::getService();
    // Both slot numbers are carried over, so a node that took the old source on input slot 1 gets
    // the new one on slot 1 too.
    for (const auto& connection : outgoing)
        graph->makeConnection(replacement, connection->end, ConnectionType_VideoSource, connection->outputSlot,
                              connection->inputSlot, true);
    markWorkspaceDirty();
    return replacement;
}

// ---- Workspace -------------------------------------------------------------------------------

nlohmann::json VideoSourceService::config() {
    // Starts as JSON null and turns into an object at the first write by key, which is why a graph
    // with nothing to save gives null and not an empty object.
    nlohmann::json section;
    for (const auto& source : allVideoSources()) {
        // The cast gives null for the other kinds, which therefore pass the check below and are
        // saved.
        auto generator = std::dynamic_pointer_cast<ShaderSource>(source);
        if (generator && generator->shaderSourceType == emptyGeneratorSourceType) continue;
        section[source->id] = source->serialize();
    }
    return section;
}

void VideoSourceService::loadConfig(const nlohmann::json& section) { loadVideoSources(section); }
