// The video-file source entries of the flat interface: adding a clip and steering its playback.
// Every entry works on the engine thread; the setters are queued and return at once.
#include <memory>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/graph/Command.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/ClipCheck.h"
#include "engine/sources/ClipInput.h"
#include "engine/sources/ClipWorker.h"
#include "engine/sources/FileSource.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/sources/VideoSourceSettings.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
// Queues `work` with the file source of that id for the engine thread; nothing for other ids. A
// later call of the same `setting` of the same clip wins over a queued one.
template <class F>
void withFileSource(const char* sourceId, const char* setting, F work) {
    if (!sourceId) return;
    const std::string id(sourceId);
    postToEngineThread(
        [id, work]() mutable {
            auto source =
                std::dynamic_pointer_cast<FileSource>(VideoSourceService::getService()->videoSourceForId(id));
            if (source) work(*source);
        },
        std::string("file-source:") + setting + ":" + id);
}
}  // namespace

char* hlc_add_file_video_source(const char* name, const char* path) {
    const std::string file = path ? path : "";
    // The clip opens here, on the caller's thread, while the engine plays on; the source then takes
    // it over in its first set-up, so that it comes with its clip and the first clip's output size
    // belongs to the addition (and goes with its undo).
    std::shared_ptr<ClipOpening> opened = file.empty() || isEngineThread() ? nullptr : ClipWorker::openHere(file);
    char* id = runOnEngineThread([name = std::string(name ? name : "Video"), file, opened]() {
        std::shared_ptr<VideoSource> source = CommandStack::instance().addFileVideoSource(name, file, opened);
        return source ? copyCString(source->id) : nullptr;
    });
    // Closes the clip when no source took it (the engine stopped). A source took it over, open or
    // still opening (a pipe whose writer has not come yet).
    if (opened && !id) opened->abandon();
    notifyGraphChanged();
    return id;
}

void hlc_set_file_source_playing(const char* sourceId, int playing) {
    withFileSource(sourceId, "playing", [playing](FileSource& source) { source.setPlaying(playing != 0); });
}

void hlc_set_file_source_position(const char* sourceId, float position) {
    withFileSource(sourceId, "position", [position](FileSource& source) { writeWithMirrors(*source.position, position); });
}

void hlc_set_file_source_volume(const char* sourceId, float volume) {
    withFileSource(sourceId, "volume", [volume](FileSource& source) { source.setVolume(volume); });
}

void hlc_set_file_source_mute(const char* sourceId, int mute) {
    withFileSource(sourceId, "mute", [mute](FileSource& source) { source.setMute(mute != 0); });
}

void hlc_set_file_source_speed(const char* sourceId, float speed) {
    withFileSource(sourceId, "speed", [speed](FileSource& source) { writeWithMirrors(*source.speed, speed); });
}

void hlc_set_file_source_boomerang(const char* sourceId, int boomerang) {
    withFileSource(sourceId, "boomerang", [boomerang](FileSource& source) { writeWithMirrors(*source.boomerang, boomerang != 0); });
}

void hlc_set_file_source_range(const char* sourceId, float start, float end) {
    withFileSource(sourceId, "range", [start, end](FileSource& source) {
        writeWithMirrors(*source.videoSourceSettings->start, start);
        writeWithMirrors(*source.videoSourceSettings->end, end);
        source.applyPlaybackRange();
    });
}

void hlc_set_file_source_use_frame_cache(const char* sourceId, int useFrameCache) {
    withFileSource(sourceId, "use_frame_cache",
                   [useFrameCache](FileSource& source) { source.player.setFrameCacheEnabled(useFrameCache != 0); });
}

HLCFileSourceState hlc_get_file_source_state(const char* sourceId) {
    if (!sourceId) return HLCFileSourceState{};
    return runOnEngineThread([id = std::string(sourceId)]() {
        HLCFileSourceState state{};
        auto source = std::dynamic_pointer_cast<FileSource>(VideoSourceService::getService()->videoSourceForId(id));
        if (!source) return state;
        halcyra::FrameCacheStatus cache = source->player.cacheStatus();
        state.volume = source->volume->value;
        state.speed = source->speed->value;
        state.position = source->position->value;
        state.duration = source->player.getDuration();
        state.mute = source->mute->boolValue ? 1 : 0;
        state.playing = source->playing ? 1 : 0;
        state.valid = 1;
        state.cacheReady = cache.ready ? 1 : 0;
        state.cacheEnabled = cache.enabled ? 1 : 0;
        state.cachedFrames = cache.cachedFrames;
        return state;
    });
}

// The window asks this before it adds a clip, so it must be quick: a header that names the video
// stream is enough (reading the first frames as well took 0.4 s for a 1080p clip). A file that does
// not answer is given up sooner than a clip's: the window waits for the answer. A named pipe is not
// read at all: the bytes the probe took would be missing from the clip, its one reader.
int hlc_probe_video_file(const char* path) {
    if (!path || !*path) return 0;
    if (halcyra::isNamedPipe(path)) return 1;
    constexpr double kProbeAnswerSeconds = 2.0;
    AVFormatContext* demuxer = nullptr;
    if (halcyra::openClipInput(&demuxer, path, AVIOInterruptCB{}, kProbeAnswerSeconds, kProbeAnswerSeconds) < 0)
        return 0;
    const bool hasVideo = halcyra::findPlayableVideoStream(demuxer) >= 0;
    halcyra::closeClipInput(&demuxer);
    return hasVideo ? 1 : 0;
}
