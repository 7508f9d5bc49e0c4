#pragma once
// The video-file source (kind 1): a clip played by its own IOSurfaceVideoPlayer and drawn,
// stretched, into the source's frame at the output resolution. It loops inside a playback range
// taken from its settings' "start" and "end", can run that range forwards and backwards
// (boomerang), plays the clip's sound and may keep the clip in the RAM frame cache.
//
// Its five Parameters ("Volume", "Position", "Boomerang", "Speed", "Mute") belong to the source
// alone: they are neither in its settings nor registered for modulation. A new file source starts
// muted, one loaded from JSON as it was saved; the first one to load sets the output resolution to
// its clip.
//
// Threads: engine thread only (the flat interface hands its calls over); the player's own threads
// are the player's, and the clip worker opens and closes the clip.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>

#include "engine/core/ObjectRegistry.h"
#include "engine/sources/IOSurfaceVideoPlayer.h"
#include "engine/sources/VideoSource.h"

class ClipOpening;
class Parameter;

class FileSource : public VideoSource {
public:
    // `type` is VideoSourceType_File, or VideoSourceType_Library for a library video.
    FileSource(std::string id, std::string name, std::string path, VideoSourceType type = VideoSourceType_File);
    ~FileSource() override;

    // Has the clip opened off the engine thread (once per path); once it is taken over, makes the
    // output as large as the first clip, starts at the range start and looping (muted, unless
    // loaded or set otherwise) and allocates `fbo`. A failed open leaves the source without frames.
    void setup() override;
    // Finishes the set-up once the clip is open, advances the player, follows the range, and draws
    // a new frame.
    void saveFrame() override;
    nlohmann::json serialize() override;
    // Reads "path", "id", "sourceName", "mute", "volume", "settings", "boomerang" in this order, then
    // "speed" when present; a missing or mistyped key raises the JSON library's type error. A
    // non-object is logged and ignored.
    void load(const nlohmann::json& config) override;
    // Frees the player's texture and frame buffers and hands the player to the clip worker, which
    // joins its threads; a clip still opening is abandoned.
    void teardown() override;

    // Takes the range from the settings and restarts playback inside it.
    void applyPlaybackRange();
    // Per frame: loops at the range end (or turns round with Boomerang), also when the frame just
    // taken lies past it (or, running backwards, before the range start), and seeks when the
    // Position Parameter was moved.
    void followPlaybackRange(bool isPastRangeEnd = false, bool isBeforeRangeStart = false);

    // ---- Flat-interface controls ----
    void setMute(bool isMuted);
    // Clamped to the Volume Parameter's range, as every stored volume is.
    void setVolume(float value);
    void setPlaying(bool isPlaying);

    // Engine thread only.
    std::string path;
    halcyra::IOSurfaceVideoPlayer player;
    // The clip being opened for `player`; null once taken over (or never asked for).
    std::shared_ptr<ClipOpening> opening;
    std::shared_ptr<Parameter> volume;  // "Volume", 0.5 (0..1)
    // "Position", 0 (0..1): follows playback, seeks when moved. It hides VideoSource::position, the
    // node's place in the graph editor.
    std::shared_ptr<Parameter> position;
    std::shared_ptr<Parameter> boomerang;  // "Boomerang", off
    std::shared_ptr<Parameter> speed;      // "Speed", 1 (0..2)
    std::shared_ptr<Parameter> mute;       // "Mute", 0 (0..1)
    bool playing = false;
    bool resolutionApplied = false;
    // The output size before and after this source's clip set it, for the undo of its addition.
    std::pair<float, float> outputSizeBeforeClip{0.0f, 0.0f};
    std::pair<float, float> outputSizeAfterClip{0.0f, 0.0f};
    bool isOpenFailed = false;  // the clip could not be opened: no frames, and no second try
    bool hasMuteChoice = false;  // loaded or set: set-up keeps the Mute state instead of muting
    float lastAppliedPosition = 0.0f;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;
    bool boomerangForward = true;
    int totalFrames = 0;
    float frameRate = 30.0f;
    float duration = 0.0f;
    int videoWidth = 0;
    int videoHeight = 0;

private:
    // When the clip's open has ended: takes the player over (true), or notes that it failed.
    bool takeOpenedClip();
    // The player's new frame lies after (or before) `bound`, a fraction of the clip, by more than
    // half a frame.
    bool isFrameBeyond(float bound, bool isAfterIt);
    // Plays the clip on: a seek, a loop or a turn resumes a paused clip, and `playing` says so.
    void resume();
    void allocateFrame();
    float clampedVolume(float value) const;
    LifetimeTracker lifetime;
};

// Writes a number to a Parameter with its mirrors: intValue truncated, boolValue above 0.0001.
void writeWithMirrors(Parameter& parameter, float value);
