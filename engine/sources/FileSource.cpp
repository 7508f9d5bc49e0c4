#include "engine/sources/FileSource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/graph/Settings.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofTexture.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/ClipWorker.h"
#include "engine/sources/VideoSourceSettings.h"
#include "engine/parameters/NumberConversion.h"

namespace {
// Loop-state values of the player: 3 restarts the clip at its end, 1 stops there.
constexpr int16_t kPlayerLoops = 3;
constexpr int16_t kPlayerStopsAtEnd = 1;
// How far (as a fraction of the clip) the Position Parameter must move to count as a seek.
constexpr float kSeekTolerance = 0.01f;

// A member, or null when it is missing (so reading it raises the library's type error).
const nlohmann::json& member(const nlohmann::json& config, const char* key) {
    static const nlohmann::json missing;
    auto found = config.find(key);
    return found == config.end() ? missing : *found;
}
}  // namespace

void writeWithMirrors(Parameter& parameter, float value) {
    parameter.value = value;
    parameter.intValue = clampedInt(value, INT32_MIN, INT32_MAX);
    parameter.boolValue = value > 0.0001f;
}

FileSource::FileSource(std::string id, std::string name, std::string path, VideoSourceType type)
    : VideoSource(std::move(id), std::move(name), type),
      path(std::move(path)),
      volume(std::make_shared<Parameter>("Volume", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      position(std::make_shared<Parameter>("Position", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      boomerang(std::make_shared<Parameter>("Boomerang", 0.0f, 0.0f, 1.0f, ParameterType_Bool)),
      speed(std::make_shared<Parameter>("Speed", 1.0f, 0.0f, 2.0f, ParameterType_Float)),
      mute(std::make_shared<Parameter>("Mute", 0.0f, 0.0f, 1.0f, ParameterType_Float)) {
    lifetime.track("FileSource");
}

FileSource::~FileSource() {
    if (opening) opening->abandon();
}

void FileSource::allocateFrame() {
    const LayoutStateService* layout = LayoutStateService::getService();
    fbo->allocate(static_cast<int>(layout->outputWidth), static_cast<int>(layout->outputHeight), GL_RGBA, 0);
}

void FileSource::setup() {
    if (path.empty()) {
        logMessage("FileSource::setup() - path is empty, skipping");
        return;
    }
    applyPlaybackRange();
    // The clip opens on the clip worker; the set-up goes on once the engine takes the player over
    // (saveFrame), and a set-up meanwhile (a change of the output size) has nothing more to do.
    if (!player.isLoaded()) {
        if (!opening && !isOpenFailed) opening = ClipWorker::open(path);
        if (!takeOpenedClip()) return;
    }
    player.load(path);  // the texture of a player opened elsewhere; nothing else

    const int clipWidth = static_cast<int>(player.getWidth());
    const int clipHeight = static_cast<int>(player.getHeight());
    if (!resolutionApplied && clipWidth > 0 && clipHeight > 0) {
        resolutionApplied = true;  // before the change: it runs setup of every source again
        LayoutStateService* layout = LayoutStateService::getService();
        outputSizeBeforeClip = {layout->outputWidth, layout->outputHeight};
        outputSizeAfterClip = {static_cast<float>(clipWidth), static_cast<float>(clipHeight)};
        if (outputSizeBeforeClip != outputSizeAfterClip)
            layout->setResolution(outputSizeAfterClip.first, outputSizeAfterClip.second);
    }

    // A new source starts muted; one that was loaded or set keeps its choice, also through the
    // set-up that every change of the output size runs again.
    if (!hasMuteChoice) {
        writeWithMirrors(*mute, 1.0f);
        hasMuteChoice = true;
    }
    player.setVolume(mute->boolValue ? 0.0f : volume->value);

    player.setPosition(rangeStart);
    player.play();
    player.setLoopState(kPlayerLoops);
    playing = true;

    allocateFrame();
    position->value = videoSourceSettings->start->value;
    lastAppliedPosition = rangeStart;

    videoWidth = clipWidth;
    videoHeight = clipHeight;
    totalFrames = player.getTotalNumFrames();
    duration = player.getDuration();
    frameRate = totalFrames > 0 && duration > 0.0f ? static_cast<float>(totalFrames) / duration : 30.0f;

    std::error_code error;
    uintmax_t fileBytes = std::filesystem::file_size(path, error);
    if (error) fileBytes = 0;
    double estimateBytes = videoWidth < 1 || videoHeight < 1 || totalFrames < 1
                               ? 0.0
                               : static_cast<double>(videoWidth) * videoHeight * totalFrames * 4.0;
    logMessage("FileSource: streaming mode (file %.1f MB, est cache %.1f MB) — %s",
               static_cast<double>(fileBytes) / 1048576.0, estimateBytes / 1048576.0, path.c_str());
}

bool FileSource::takeOpenedClip() {
    if (!opening || !opening->isFinished()) return false;
    std::unique_ptr<halcyra::IOSurfaceVideoPlayer> opened = opening->take();
    opening.reset();
    logMessage("FileSource::setup() - loaded %s from path: %s", opened ? "successfully" : "FAILED", path.c_str());
    if (!opened) {
        isOpenFailed = true;  // the player wrote why; no second try until the source comes back
        return false;
    }
    player.swap(*opened);  // `opened` takes this source's closed player
    return true;
}

void FileSource::saveFrame() {
    // Not a derived set-up: a library source's own runs only when the output or the source changes.
    if (opening && opening->isFinished()) FileSource::setup();
    const LayoutStateService* layout = LayoutStateService::getService();
    if (fbo->getWidth() != static_cast<int>(layout->outputWidth) ||
        fbo->getHeight() != static_cast<int>(layout->outputHeight))
        allocateFrame();

    float target = speed->value;
    if (boomerang->boolValue && !boomerangForward) target = -target;
    if (player.getSpeed() != target) player.setSpeed(target);
    player.setLoopState(kPlayerStopsAtEnd);  // the range loop is done here

    // The player is asked every engine frame: it uploads only when a new clip frame is due, and
    // costs a lock otherwise. Spacing the calls a clip frame apart on the engine's own ticks would
    // miss frames whenever a tick came a little early (every third frame of 30 on a 60 Hz engine).
    player.update();
    // A step that comes late may bring a frame past the range end (or, running backwards, before its
    // start): the range loops or turns round first, and that frame is never drawn.
    const bool isPastRangeEnd = player.isFrameNew() && isFrameBeyond(rangeEnd, true);
    const bool isBeforeRangeStart =
        player.isFrameNew() && boomerang->boolValue && !boomerangForward && isFrameBeyond(rangeStart, false);
    followPlaybackRange(isPastRangeEnd, isBeforeRangeStart);

    // A clip of the output's size (the first clip sets it) is copied: drawing it would shade every
    // pixel, which on the software renderer costs most of a frame step at 1080p. The copy takes the
    // clip's alpha as it is, as the draw does (opaque for a clip without alpha).
    if (player.isFrameNew() && !isPastRangeEnd && !isBeforeRangeStart && fbo->isAllocated() &&
        !fbo->copyFrom(player.getTexture())) {
        fbo->begin();
        ofPushStyle();
        if (player.hasAlpha()) {
            // Transparent where the clip is, its alpha copied rather than blended over the clear.
            ofClear(0, 0, 0, 0);
            ofDisableAlphaBlending();
        } else {
            ofClear(0, 0, 0, 255);
        }
        ofSetColor(255, 255, 255, 255);
        player.draw(0, 0, static_cast<float>(fbo->getWidth()), static_cast<float>(fbo->getHeight()));
        ofPopStyle();
        fbo->end();
    }
}

bool FileSource::isFrameBeyond(float bound, bool isAfterIt) {
    const float length = player.getDuration();  // 0 while unknown
    if (length <= 0.0f || bound <= 0.0f || bound >= 1.0f) return false;
    // Half a frame beyond the bound, so that the range's own first and last frames are shown.
    const double leeway = 0.5 / std::max(frameRate, 1.0f);
    const double frame = player.getFrameSeconds(), at = static_cast<double>(bound) * length;
    return isAfterIt ? frame >= at + leeway : frame <= at - leeway;
}

void FileSource::followPlaybackRange(bool isPastRangeEnd, bool isBeforeRangeStart) {
    // A clip read from a pipe cannot go back: at its end its last frame stays (the player says so).
    if (player.getIsMovieDone() && !player.isSeekable()) return;
    // The clock runs to the range end, so the range's last frame has its time before the loop; the
    // player's end comes after the clip's last frame has had its own.
    const float at = player.getPosition();
    if (at >= rangeEnd || player.getIsMovieDone() || isPastRangeEnd) {
        if (boomerang->boolValue && player.getSpeed() > 0.0f && boomerangForward) {
            ofLogVerbose("FileSource") << "playing backwards from the range end";
            player.setPosition(rangeEnd);
            player.setSpeed(-speed->value);
            resume();
            boomerangForward = false;
        } else if (!boomerang->boolValue) {
            ofLogVerbose("FileSource") << "looping to the range start " << rangeStart;
            position->value = rangeStart;
            lastAppliedPosition = rangeStart;
            player.setPosition(rangeStart);
            resume();
        }
        if (player.isPlaying()) return;
    } else {
        if ((at <= rangeStart || isBeforeRangeStart) && !boomerangForward && boomerang->boolValue) {
            player.setPosition(rangeStart);
            player.setSpeed(1.0f);
            resume();
            boomerangForward = true;
            return;
        }
        if (!player.isPlaying() && playing) player.play();
        if (std::fabs(lastAppliedPosition - position->value) <= kSeekTolerance) {
            position->value = at;
            lastAppliedPosition = at;
            return;
        }
        ofLogVerbose("FileSource") << "seeking to " << position->value;
        lastAppliedPosition = position->value;
        player.setPosition(position->value);
    }
    resume();
}

void FileSource::applyPlaybackRange() {
    rangeStart = videoSourceSettings->start->value;
    rangeEnd = videoSourceSettings->end->value;
    const float at = player.getPosition();
    if (!(at > rangeStart && at < rangeEnd)) {
        player.stop();
        player.setPosition(rangeStart);
        position->value = rangeStart;
        lastAppliedPosition = rangeStart;
    }
    player.play();
    if (player.isLoaded()) playing = true;  // before the clip is open, its set-up starts it
}

nlohmann::json FileSource::serialize() {
    // No engine-side graph view exists, so the node's own position is the one saved.
    return nlohmann::json{
        {"path", path},
        {"id", id},
        {"sourceName", sourceName},
        {"videoSourceType", static_cast<int>(type)},
        {"mute", mute->boolValue},
        {"volume", volume->value},
        {"boomerang", boomerang->boolValue},
        {"speed", speed->value},
        {"settings", videoSourceSettings->serialize()},
        {"x", savedPosition().x},
        {"y", savedPosition().y},
    };
}

void FileSource::load(const nlohmann::json& config) {
    if (!config.is_object()) {
        logMessage("FileSource::load() - config is not a JSON object, ignored");
        return;
    }
    path = member(config, "path").get<std::string>();
    member(config, "id").get<std::string>();  // the id is fixed at construction; only its type is checked
    sourceName = member(config, "sourceName").get<std::string>();
    writeWithMirrors(*mute, member(config, "mute").get<bool>() ? 1.0f : 0.0f);
    hasMuteChoice = true;
    volume->value = clampedVolume(member(config, "volume").get<float>());
    videoSourceSettings->load(member(config, "settings"));
    boomerang->boolValue = member(config, "boomerang").get<bool>();
    // Optional: files written before the speed was saved play at the speed the source has.
    if (auto saved = config.find("speed"); saved != config.end()) writeWithMirrors(*speed, saved->get<float>());
    applyPlaybackRange();
}

void FileSource::teardown() {
    logMessage("FileSource::teardown(%s) — releasing %d cached frames (%zu pinned by other holders)",
               sourceName.c_str(), 0, size_t{0});
    if (opening) {
        opening->abandon();
        opening.reset();
    }
    isOpenFailed = false;
    // Only the texture is the engine's to free; the clip worker joins the player's threads. The
    // clock stops first, so that the clip falls silent at once.
    player.stop();
    if (player.isLoaded()) {
        player.closeTexture();
        auto closing = std::make_unique<halcyra::IOSurfaceVideoPlayer>();
        closing->swap(player);
        ClipWorker::close(std::move(closing));
    }
    if (fbo) fbo->clear();
    if (optionalShaderFbo) optionalShaderFbo->clear();
}

void FileSource::setMute(bool isMuted) {
    writeWithMirrors(*mute, isMuted ? 1.0f : 0.0f);
    hasMuteChoice = true;
    player.setVolume(isMuted ? 0.0f : volume->value);
}

void FileSource::setVolume(float value) {
    writeWithMirrors(*volume, clampedVolume(value));
    if (!mute->boolValue) player.setVolume(volume->value);
}

float FileSource::clampedVolume(float value) const {
    if (!(value >= volume->min)) return volume->min;  // NaN too
    return std::min(value, volume->max);
}

void FileSource::resume() {
    player.play();
    playing = true;
}

void FileSource::setPlaying(bool isPlaying) {
    playing = isPlaying;
    player.setPaused(!isPlaying);
    if (isPlaying) player.play();
}
