#pragma once
// The engine's video player: plays one clip for one file source. A decode thread of its own
// decodes the best video stream with FFmpeg and converts every frame to RGBA; at most four frames
// wait in a queue; `update` uploads the newest frame that is due by a wall-clock playback clock
// (position, speed, play and pause) into the player's own texture. The clip's sound follows that
// clock (AudioOutput); a whole-clip RAM frame cache can replace the decoder once it is complete.
//
// Threads: every public operation runs on the engine thread, but for `open`, and for `close` once
// the texture is freed (the clip worker opens and closes clips); `update` and `draw` need its GL
// context. The player's own threads are "hlc-vdecode" (decoding), "hlc-vcache" (the frame cache,
// at low priority), "hlc-vscan" (reading a clip's packets through for its length and key frames,
// for the clips that need it), "hlc-adecode" and "hlc-aout" (the sound); `close` joins every one
// of them.
// Lock order: the player mutex before the cache mutex; the frame-cache budget mutex and the audio
// mutex are never held together with another lock.
#include <cstdint>
#include <memory>
#include <string>

class ofTexture;

namespace halcyra {

// What a player's frame cache holds; read without locks.
struct FrameCacheStatus {
    bool enabled = false;  // this player may use its cache
    bool ready = false;    // the cache holds the whole clip
    bool refused = false;  // refused for lack of budget
    int cachedFrames = 0;  // distinct frame indices stored so far
    int totalFrames = 0;   // cache slots of the clip
};

class IOSurfaceVideoPlayer {
public:
    IOSurfaceVideoPlayer();
    ~IOSurfaceVideoPlayer();  // closes the clip
    IOSurfaceVideoPlayer(const IOSurfaceVideoPlayer&) = delete;
    IOSurfaceVideoPlayer& operator=(const IOSurfaceVideoPlayer&) = delete;

    // Opens a clip and starts its decode thread (and its cache thread while the process-wide cache
    // switch is on); the clock stands at 0. The path already open returns true and changes nothing.
    // Fails with one error line (module "IOSurfaceVideoPlayer") and false; the player stays closed.
    // Engine thread (makes the texture).
    bool load(const std::string& path);
    // What `load` does but the texture: any thread, on a player no other thread uses meanwhile.
    // A later `load` of the same path on the engine thread makes the texture and changes nothing else.
    bool open(const std::string& path);
    // After `open`, on the same thread: waits until the decoder has queued the clip's first frames
    // (or reached its end), at most `limitSeconds`. A clip handed to the engine so is not still
    // starting its decoder while its clock runs, which would cost its first second frames.
    void preroll(double limitSeconds);
    // Stops and joins every thread of the clip and frees it, its texture and its cache reservation.
    // Off the engine thread only after `closeTexture`.
    void close();
    // Any thread: every wait on the clip's file ends at once (an `open` under way fails without a
    // line, the threads read no further), so that a `close` that follows does not wait on the file.
    // Stays so until that `close`.
    void cancel();
    // Engine thread: frees the texture, so that `close` may then run on another thread.
    void closeTexture();
    // Exchanges the clips of two players (engine thread, or a player no other thread uses).
    void swap(IOSurfaceVideoPlayer& other) noexcept;
    // Advances the shown frame by the clock and uploads it; reports the end of the clip.
    void update();
    // Draws the shown frame into the current render target; nothing before the first frame.
    void draw(float x, float y, float w, float h);
    // The shown frame's texture, top row first; not allocated before `load`.
    const ofTexture& getTexture() const;

    void play();                       // runs the clock if it stands
    void setPaused(bool paused);       // re-anchors, then stands or runs
    void stop();                       // stands the clock, then seeks to 0
    // Seeks to fraction x duration (clamped to 0..1; NaN is 0); nothing on an input that cannot be
    // sought (a pipe), which at its end holds its last frame instead of looping.
    void setPosition(float fraction);
    void setSpeed(float speed);        // any value; negative plays backwards
    void setLoopState(int16_t value);  // 3 restarts the clip at its end; anything else stops there
    // The sound level; the first value above 0 opens the clip's sound ("playing audio of " or
    // "no audio in " and the path). An input read once (a pipe) stays silent, with one line.
    void setVolume(float volume);

    // ---- Frame cache ----
    // This player only: on uses a complete cache at once and starts building one if this clip has
    // none yet (or its fill was switched off); off keeps a complete cache but stops a fill under way
    // and gives its memory back.
    void setFrameCacheEnabled(bool on);
    FrameCacheStatus cacheStatus() const;
    // The process-wide switch for clips loaded afterwards, and the budget shared by every cache
    // (0 bytes: a quarter of the RAM). Any thread.
    static void configureFrameCache(bool enabled, uint64_t bytes);

    float getPosition();  // fraction of the clip; 0 when closed or without duration
    double getPositionSeconds();  // the playback clock in seconds; -1 when closed
    float getSpeed();
    bool isPlaying();  // loaded, running and speed != 0
    float getDuration() const;  // 0 while unknown: a clip read through for its length has it after an update
    float getWidth() const;
    float getHeight() const;
    int getTotalNumFrames() const;  // frame rate x duration rounded; 1 when below 2
    bool isLoaded() const;
    const std::string& getPath() const;  // the open clip; empty when closed
    bool isSeekable() const;      // false for an input that can only be read on (a pipe)
    bool hasAlpha() const;        // the clip's pixel format carries transparency
    bool isFrameNew() const;      // the last update uploaded a frame
    double getFrameSeconds() const;  // clip time of the frame in the texture; -1 before the first
    bool getIsMovieDone() const;  // a forward run reached its end and its last frame had its time

    class AudioOutput;
    struct Impl;
    // For tests and benchmarks that look inside the player.
    Impl& internals() { return *impl; }

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace halcyra
