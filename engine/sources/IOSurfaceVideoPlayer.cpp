#include "engine/sources/IOSurfaceVideoPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/kit/ofLog.h"
#include "engine/platform/ThreadName.h"
#include "engine/sources/ClipInput.h"
#include "engine/sources/FrameCacheBudget.h"
#include "engine/sources/IOSurfaceVideoPlayerImpl.h"
#include "engine/sources/VideoPlayerAudio.h"

namespace halcyra {

namespace {
// How far a filling cache may fall behind the running clock before the decoder takes the clip over,
// and how far it has to run ahead of the decoder to take the clip from it.
constexpr double kCacheLagSeconds = 0.5;
// The longest a start of the clock waits for its sound to open (the file and a stream of the sound
// server, usually well under a tenth of a second); a slower sound joins the picture late.
constexpr double kSoundOpenWaitSeconds = 1.0;
// How long the sound threads wait for the player mutex before they carry their last reading on.
constexpr double kSoundClockWaitSeconds = 0.002;
static_assert(kFramePixelFormat == AV_PIX_FMT_RGBA && kFrameGlFormat == GL_RGBA);

// What reading a clip's video packets through once tells: how many there are, where the last one
// ends (clip seconds; negative when no packet has a timestamp), and the key frames, timed by their
// timestamps and by their count.
struct PacketScan {
    int64_t packets = 0;
    double end = -1.0;
    std::vector<KeyFrame> timedKeys;
    std::vector<KeyFrame> countedKeys;
};

PacketScan scanPackets(AVFormatContext* demuxer, int stream, double timeBase, double startTime, float frameRate,
                       const std::atomic<bool>& stop) {
    PacketScan scan;
    const double interval = 1.0 / std::max(frameRate, 1.0f);
    // A packet with only a decoding timestamp (most packets of a program stream) is shown as late
    // after it as the last packet that had both.
    int64_t reorder = 0;
    AVPacket* packet = av_packet_alloc();
    while (packet && !stop && av_read_frame(demuxer, packet) >= 0) {
        if (packet->stream_index == stream) {
            if (packet->pts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE)
                reorder = std::max<int64_t>(packet->pts - packet->dts, 0);
            const int64_t ticks = packet->pts != AV_NOPTS_VALUE   ? packet->pts
                                  : packet->dts != AV_NOPTS_VALUE ? packet->dts + reorder
                                                                  : AV_NOPTS_VALUE;
            const bool isKey = packet->flags & AV_PKT_FLAG_KEY;
            if (ticks != AV_NOPTS_VALUE) {
                const double time = static_cast<double>(ticks) * timeBase - startTime;
                const double length =
                    packet->duration > 0 ? static_cast<double>(packet->duration) * timeBase : interval;
                scan.end = std::max(scan.end, time + length);
                if (isKey)
                    scan.timedKeys.push_back({time, packet->pos, packet->dts != AV_NOPTS_VALUE ? packet->dts : ticks});
            }
            if (isKey && packet->pos >= 0)
                scan.countedKeys.push_back({static_cast<double>(scan.packets) * interval, packet->pos, 0});
            ++scan.packets;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    auto byTime = [](const KeyFrame& a, const KeyFrame& b) { return a.time < b.time; };
    std::stable_sort(scan.timedKeys.begin(), scan.timedKeys.end(), byTime);
    return scan;
}

// Demuxer names: MPEG transport and program streams.
bool isFormat(const AVFormatContext* demuxer, const char* name) {
    return std::strcmp(demuxer->iformat->name, name) == 0;
}
}  // namespace

int64_t frameTicks(const AVFrame* frame) {
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE) return frame->best_effort_timestamp;
    if (frame->pts != AV_NOPTS_VALUE) return frame->pts;
    return 0;
}

double steadySeconds() {
    return static_cast<double>(std::chrono::steady_clock::now().time_since_epoch().count()) *
           std::chrono::steady_clock::period::num / std::chrono::steady_clock::period::den;
}

// ---- Clock ------------------------------------------------------------------------------------

double IOSurfaceVideoPlayer::Impl::currentTime() const { return clockAt(steadySeconds()); }

double IOSurfaceVideoPlayer::Impl::clockAt(double moment) const {
    double t = anchorPosition;
    // Before its anchor (a start that waits for the sound) and before a clip's first frame, the
    // clock stands.
    if (playing && !isAtLoadStart) t += std::max(moment - anchorTime, 0.0) * speed;
    t = std::max(t, 0.0);
    if (duration > 0.0f) t = std::min(t, static_cast<double>(duration));
    return t;
}

void IOSurfaceVideoPlayer::Impl::reanchor() {
    const double now = steadySeconds();
    if (playing && now < anchorTime) return;  // a start still waiting for its sound keeps its moment
    anchorPosition = currentTime();
    anchorTime = now;
}

double IOSurfaceVideoPlayer::Impl::soundStartDelay() {
    if (isSoundOpening()) {
        isWaitingForSound = true;
        return kSoundOpenWaitSeconds;
    }
    return audio && audio->volume > 0.0f && audio->isStreaming ? audio->startDelaySeconds.load() : 0.0;
}

bool IOSurfaceVideoPlayer::Impl::isSoundOpening() const {
    return audio && audio->volume > 0.0f && audio->isOpening;
}

void IOSurfaceVideoPlayer::Impl::requestSeek(double t) {
    isAtLoadStart = false;
    ++seekGeneration;
    seekTarget = t;
    seekRequested = true;
    for (QueuedFrame& frame : queue) pool.push_back(std::move(frame.pixels));
    queue.clear();
    endOfStream = false;
    playerCondition.notify_all();
}

double IOSurfaceVideoPlayer::Impl::soundClock(bool& normalSpeed) {
    std::unique_lock lock(mutex, std::defer_lock);
    const double giveUpAt = steadySeconds() + kSoundClockWaitSeconds;
    while (!lock.try_lock() && steadySeconds() < giveUpAt) std::this_thread::sleep_for(std::chrono::microseconds(100));
    std::lock_guard readingLock(soundClockMutex);
    SoundClockReading& read = soundClockRead;
    if (lock.owns_lock()) {
        // Silent until the clip's first frame starts the clock, and while a start waits for the
        // sound to open (it is placed on the start's anchor once that is known).
        const bool isRunning = playing && !isAtLoadStart && !isWaitingForSound;
        read.normalSpeed = isRunning && std::fabs(speed - 1.0f) < 0.01f;
        // Runs on through a start's wait: before the anchor the clip time lies before the anchor's
        // position, so the sound places the start's first sample at the anchor itself. While the
        // start waits for the sound to open, its anchor is not yet known: the clock stands at its
        // position, so that the sound decodes from there.
        read.steady = anchorTime;
        read.position = anchorPosition;
        read.rate = isRunning ? speed : 0.0;
        read.duration = duration;
    }
    normalSpeed = read.normalSpeed;
    double t = read.position + (steadySeconds() - read.steady) * read.rate;
    if (read.duration > 0.0) t = std::min(t, read.duration);
    return t;
}

// ---- Decode thread ----------------------------------------------------------------------------

bool IOSurfaceVideoPlayer::Impl::isCacheUsable() const {
    return cacheEnabled && (cacheReady || cacheFilling || cachedFrames > 0);
}

bool IOSurfaceVideoPlayer::Impl::cacheHolds(int index) {
    std::lock_guard cacheLock(cacheMutex);
    return index >= 0 && static_cast<size_t>(index) < cacheSlots.size() && cacheSlots[static_cast<size_t>(index)];
}

void IOSurfaceVideoPlayer::Impl::decodeLoop() {
    setCurrentThreadName("hlc-vdecode");
    const double interval = 1.0 / std::max(frameRate, 1.0f);
    // Frames a seek may wait for a filling cache to reach rather than decode them itself: the
    // cache gets there sooner than a decoder sent back to the key frame before them.
    const int waitableFrames = std::max(static_cast<int>(std::lround(frameRate * 0.25f)), 1);
    // Frames come from the decoder (streaming) or from the cache. While the cache fills, the clip
    // plays from the frames it already holds, so the clip is not decoded twice at once.
    bool isServingCache = false;
    int index = 0;  // next cache slot while serving from the cache
    // Clip time of the frame last served from the cache since it took over: a slot that holds it
    // again (filled from its neighbour past the clip's last frame) is passed.
    double servedTime = -std::numeric_limits<double>::infinity();
    double skipBefore = 0;                // clip time of the last seek while streaming
    double streamFrom = -interval / 2.0;  // clip time from which the decoder gives its next frame
    std::unique_lock lock(mutex);
    auto serveCacheFrom = [&](int slot) {
        isServingCache = true;
        index = slot;
        servedTime = -std::numeric_limits<double>::infinity();
    };
    // Streaming, from the decoder's position and without a new generation: frames queued stay.
    auto startStreaming = [&](double target) {
        isServingCache = false;
        const std::shared_ptr<const SeekIndex> keys = seekIndex;
        lock.unlock();
        seekDemuxer(target, keys.get());
        lock.lock();
        skipBefore = target;
        streamFrom = target - interval / 2.0;  // frames earlier than the target by more than half are skipped
        lastDecodedTime = -1.0;
    };
    auto cacheSlotFromLocked = [&](double time) {
        std::lock_guard cacheLock(cacheMutex);
        return cacheSlotFrom(time);
    };
    // The cache has to give up (switched off, or failed and emptied), or holds what the decoder
    // would give next and runs far enough ahead of it not to fall behind the clock straight away
    // (each hand-back costs the decoder a seek).
    const int aheadFrames = static_cast<int>(std::lround(frameRate * kCacheLagSeconds));
    auto isSwitchDue = [&] {
        if (isServingCache) return !isCacheUsable();
        if (!isCacheUsable()) return false;
        const int next = cacheSlotFromLocked(streamFrom);
        return cacheHolds(next) && (cacheReady || cacheFront >= next + aheadFrames);
    };
    while (true) {
        while (!stop && !seekRequested && !isSwitchDue()) {
            dropPassedFrames(std::numeric_limits<double>::infinity());
            if (!endOfStream && queue.size() < kQueueLength) break;
            waitForFrameTaken(lock);
        }
        if (stop) return;
        if (!seekRequested && isSwitchDue()) {
            if (isServingCache) {
                // Back to the decoder at the clock position, as a seek does.
                isServingCache = false;
                requestSeek(currentTime());
            } else {
                // From the decoder's next frame: nothing is lost or shown twice.
                serveCacheFrom(cacheSlotFromLocked(streamFrom));
                continue;
            }
        }
        const uint64_t generation = seekGeneration;
        if (seekRequested) {
            seekRequested = false;
            const double target = seekTarget;
            // The frame the decoder would give first: none earlier than the target by more than half a frame.
            const int wanted = cacheSlotFromLocked(target - interval / 2.0);
            if (isCacheUsable() && (cacheHolds(wanted) || (cacheFilling && wanted <= cacheFront + waitableFrames))) {
                // A filling cache may yet grow past its slots; a complete one ends with its last frame.
                serveCacheFrom(cacheReady ? std::min(wanted, totalFrames - 1) : wanted);
            } else {
                startStreaming(target);
            }
            continue;
        }
        if (isServingCache) {
            if (cacheReady && index >= totalFrames) {
                endOfStream = true;
                continue;
            }
            CachedFrame slot;
            double expected = 0.0;  // when the slot's frame is due, held or not
            {
                std::lock_guard cacheLock(cacheMutex);
                if (static_cast<size_t>(index) < cacheSlots.size()) slot = cacheSlots[static_cast<size_t>(index)];
                expected = slot ? slot.time : cacheSlotTime(index);
            }
            if (!slot && !cacheReady && index > cacheFront) {
                // Not cached yet: wait for the filling cache (it wakes this thread with every frame it
                // stores), or decode from here when it has stopped short of it. A cache that falls
                // well behind the running clock would hold the picture back: the decoder takes over
                // at the clock.
                const double clock = currentTime();
                if (!cacheFilling)
                    startStreaming(expected);
                else if (playing && speed > 0.0f && clock - expected > kCacheLagSeconds)
                    startStreaming(clock);
                else
                    playerCondition.wait_for(lock, std::chrono::duration<double>(interval));
                continue;
            }
            ++index;
            const bool isRepeat = slot && slot.time <= servedTime;
            if (slot) servedTime = slot.time;
            lock.unlock();
            if (slot && !isRepeat && !isPassedByClock(slot.time, generation)) {
                std::vector<uint8_t> pixels = acquireFrameBuffer();
                if (convertCachedFrame(slot.bytes.get(), pixels))
                    enqueueFrame(slot.time, std::move(pixels), generation);
            }
            lock.lock();
        } else if (isReadFailureTold) {
            endOfStream = true;  // the file is cut or damaged: the frame on screen stays
        } else {
            lock.unlock();
            const bool hasMore = decodeNextFrame(generation, skipBefore);
            lock.lock();
            if (lastDecodedTime >= 0.0) streamFrom = std::max(streamFrom, lastDecodedTime + 1e-6);
            if (!hasMore && seekGeneration == generation) endOfStream = true;
        }
    }
}

void IOSurfaceVideoPlayer::Impl::seekDemuxer(double target, const SeekIndex* index) {
    if (index) {
        // The last key frame at the target (within half a frame) or before it; the first one for
        // a target before them all.
        const std::vector<KeyFrame>& keys = index->keys;
        const double latest = target + 0.5 / std::max(frameRate, 1.0f);
        auto after = std::upper_bound(keys.begin(), keys.end(), latest,
                                      [](double time, const KeyFrame& key) { return time < key.time; });
        const KeyFrame& from = after == keys.begin() ? keys.front() : *std::prev(after);
        if (index->byBytes)
            av_seek_frame(demuxer, -1, from.position, AVSEEK_FLAG_BYTE);
        else  // lands on a packet at or before the key frame; what precedes it is skipped by its time
            av_seek_frame(demuxer, videoStream, from.ticks, AVSEEK_FLAG_BACKWARD);
        nextUntimedTime = from.time;
    } else {
        av_seek_frame(demuxer, videoStream, static_cast<int64_t>((target + startTime) / timeBase),
                      AVSEEK_FLAG_BACKWARD);
        nextUntimedTime = target;
    }
    avcodec_flush_buffers(decoder);
}

double IOSurfaceVideoPlayer::Impl::clipTime(const AVFrame* frame, double& nextUntimed) const {
    int64_t ticks = isTimedByOwnTimestamps ? frame->pts : frame->best_effort_timestamp;
    if (ticks == AV_NOPTS_VALUE) ticks = frame->pts;
    const double time = ticks != AV_NOPTS_VALUE ? static_cast<double>(ticks) * timeBase - startTime : nextUntimed;
    nextUntimed = time + 1.0 / std::max(frameRate, 1.0f);
    return time;
}

void IOSurfaceVideoPlayer::Impl::tellReadFailure(int error) {
    {
        std::lock_guard lock(mutex);
        if (isReadFailureTold) return;
        isReadFailureTold = true;
    }
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, reason, sizeof(reason));
    ofLogError(kModule) << "can't read " << path << " any further (" << reason << ") — its last frame stays";
}

AVIOInterruptCB IOSurfaceVideoPlayer::Impl::interruptOnCancel() {
    return AVIOInterruptCB{[](void* impl) { return static_cast<Impl*>(impl)->isCancelled.load() ? 1 : 0; }, this};
}

bool IOSurfaceVideoPlayer::Impl::isReadFailure(int error, AVIOContext* io) const {
    if (isCancelled) return false;
    if (error != AVERROR_EOF) return true;
    const int64_t bytes = io && fileBytes > 0 ? avio_size(io) : -1;
    return bytes >= 0 && bytes < fileBytes;
}

bool IOSurfaceVideoPlayer::Impl::decodeNextFrame(uint64_t generation, double skipBefore) {
    while (true) {
        int received = avcodec_receive_frame(decoder, decodedFrame);
        if (received == 0) break;
        if (received != AVERROR(EAGAIN)) {  // the end, or a decoder error
            if (received != AVERROR_EOF) tellReadFailure(received);
            return false;
        }
        const int read = av_read_frame(demuxer, packet);
        if (read < 0) {
            if (isReadFailure(read, demuxer->pb)) tellReadFailure(read);
            avcodec_send_packet(decoder, nullptr);  // drain what the decoder holds
        } else {
            if (packet->stream_index == videoStream) avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
        }
    }
    const double time = clipTime(decodedFrame, nextUntimedTime);
    lastDecodedTime = time;
    ++streamedFrames;
    if (skipBefore > time + 0.5 / std::max(frameRate, 1.0f) || isPassedByClock(time, generation)) {
        av_frame_unref(decodedFrame);
        return true;
    }
    toRgba = sws_getCachedContext(
        toRgba, decodedFrame->width, decodedFrame->height, static_cast<AVPixelFormat>(decodedFrame->format), width,
        height, static_cast<AVPixelFormat>(kFramePixelFormat), SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!toRgba) {
        av_frame_unref(decodedFrame);
        return true;
    }
    std::vector<uint8_t> pixels = acquireFrameBuffer();
    uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(frameRowBytes(width)), 0, 0, 0};
    sws_scale(toRgba, decodedFrame->data, decodedFrame->linesize, 0, decodedFrame->height, planes, strides);
    av_frame_unref(decodedFrame);
    enqueueFrame(time, std::move(pixels), generation);
    return true;
}

bool IOSurfaceVideoPlayer::Impl::convertCachedFrame(const uint8_t* yuv, std::vector<uint8_t>& pixels) {
    const auto format = static_cast<AVPixelFormat>(cacheFormat);
    cacheToRgba =
        sws_getCachedContext(cacheToRgba, width, height, format, width, height,
                             static_cast<AVPixelFormat>(kFramePixelFormat), SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!cacheToRgba) return false;
    uint8_t* source[4] = {};
    int sourceStrides[4] = {};
    if (av_image_fill_arrays(source, sourceStrides, yuv, format, width, height, 1) < 0) return false;
    uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(frameRowBytes(width)), 0, 0, 0};
    sws_scale(cacheToRgba, source, sourceStrides, 0, height, planes, strides);
    return true;
}

void IOSurfaceVideoPlayer::Impl::uploadFrame(const std::vector<uint8_t>& pixels) {
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(frameRowBytes(width) / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, kFrameGlFormat, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool IOSurfaceVideoPlayer::Impl::isPassedByClock(double time, uint64_t generation) {
    std::lock_guard lock(mutex);
    // The first frame after a seek is shown however late: it tells where the clip went.
    if (!playing || speed <= 0.0f || lastQueuedGeneration != generation) return false;
    const double interval = 1.0 / std::max(frameRate, 1.0f);
    // Two intervals late: a decoder a frame behind for a moment (after a seek) catches up in the
    // queue without a frame lost. The clip's last frame has no successor to stand for it.
    if (time + 2.0 * interval > currentTime() || (duration > 0.0f && time + 1.5 * interval >= duration)) return false;
    if (!isSeekable) {
        // A live feed comes late because its writer paused: there is nothing to catch up with, so
        // the clock goes on from this frame rather than passing the feed's frames over for good.
        anchorPosition = time;
        anchorTime = steadySeconds();
        return false;
    }
    // A decoder slower than the clip still shows what it can, a frame every two intervals or so.
    const bool isPassed = steadySeconds() - lastQueuedAt < std::max(2.0 * interval, 0.05);
    if (isPassed) ++framesReadyTooLate;
    return isPassed;
}

void IOSurfaceVideoPlayer::Impl::passOverFirstFrame() {
    if (playing && speed > 0.0f && queue.front().queuedAt > lastUpdateAt) ++framesReadyTooLate;
    pool.push_back(std::move(queue.front().pixels));
    queue.pop_front();
}

void IOSurfaceVideoPlayer::Impl::dropPassedFrames(double incoming) {
    if (!playing || speed <= 0.0f || queue.empty() || !hasShownFrame) return;
    const double t = currentTime();
    while (!queue.empty() && (queue.size() >= 2 ? queue[1].time : incoming) <= t) passOverFirstFrame();
}

void IOSurfaceVideoPlayer::Impl::enqueueFrame(double time, std::vector<uint8_t>&& pixels, uint64_t generation) {
    std::unique_lock lock(mutex);
    while (!stop && seekGeneration == generation) {
        // Frames the clock has passed go here, not only when an update comes: an engine that
        // draws a few frames a second still shows the frame of the moment, not one a queue behind.
        dropPassedFrames(time);
        if (queue.size() < kQueueLength) {
            lastQueuedAt = steadySeconds();
            queue.push_back(QueuedFrame{time, std::move(pixels), lastQueuedAt});
            lastQueuedGeneration = generation;
            playerCondition.notify_all();  // a preroll may wait for it
            return;
        }
        waitForFrameTaken(lock);
    }
    pool.push_back(std::move(pixels));
}

void IOSurfaceVideoPlayer::Impl::waitForFrameTaken(std::unique_lock<std::mutex>& lock) {
    // While the clock runs forwards, queued frames may fall due without an update taking them.
    if (playing && speed > 0.0f)
        playerCondition.wait_for(lock, std::chrono::duration<double>(1.0 / std::max(frameRate, 1.0f)));
    else
        playerCondition.wait(lock);
}

std::vector<uint8_t> IOSurfaceVideoPlayer::Impl::acquireFrameBuffer() {
    std::vector<uint8_t> pixels;
    {
        std::lock_guard lock(mutex);
        if (!pool.empty()) {
            pixels = std::move(pool.back());
            pool.pop_back();
        }
    }
    pixels.resize(frameRowBytes(width) * static_cast<size_t>(height) + kScalerSlackBytes);
    return pixels;
}

// ---- Packet scan ------------------------------------------------------------------------------

void IOSurfaceVideoPlayer::Impl::scanLoop() {
    setCurrentThreadName("hlc-vscan");
    AVFormatContext* clip = nullptr;
    if (openClipInput(&clip, path, interruptOnCancel()) >= 0 && avformat_find_stream_info(clip, nullptr) >= 0 &&
        videoStream < static_cast<int>(clip->nb_streams)) {
        PacketScan scan = scanPackets(clip, videoStream, timeBase, startTime, frameRate, scanStop);
        const bool hasTimestamps = scan.end >= 0.0 || scan.packets == 0;
        const double counted = static_cast<double>(scan.packets) / frameRate;
        double length = hasTimestamps ? std::max(scan.end, 0.0) : counted;
        // A program stream with B-frames leaves its last anchor frame without a presentation
        // timestamp, which puts the end a frame or more early; its frames at the nominal rate do not.
        if (isFormat(clip, "mpeg")) length = std::max(length, counted);
        std::shared_ptr<const SeekIndex> index;
        if (!hasTimestamps) {
            // Timed by their count, sought by byte.
            if (scan.countedKeys.empty()) scan.countedKeys.push_back(KeyFrame{});
            index = std::make_shared<const SeekIndex>(SeekIndex{std::move(scan.countedKeys), true});
        } else if (isFormat(clip, "mpegts")) {
            std::erase_if(scan.timedKeys, [](const KeyFrame& key) { return key.position < 0; });
            if (!scan.timedKeys.empty())
                index = std::make_shared<const SeekIndex>(SeekIndex{std::move(scan.timedKeys), true});
        } else if (isFormat(clip, "mpeg") && !scan.timedKeys.empty()) {
            index = std::make_shared<const SeekIndex>(SeekIndex{std::move(scan.timedKeys), false});
        }
        if (!scanStop) {
            std::lock_guard lock(mutex);
            scannedDuration = static_cast<float>(length);
            seekIndex = std::move(index);
        }
    }
    closeClipInput(&clip);
    scanFinished = true;
}

void IOSurfaceVideoPlayer::Impl::adoptScan() {
    isScanPending = false;
    if (scanThread.joinable()) scanThread.join();
    {
        std::lock_guard lock(mutex);
        if (duration <= 0.0f || isLengthFromScan) duration = scannedDuration;
    }
    sizeCacheSlots();
    if (cacheEnabled && !cacheThreadStarted) startCacheThread();
}

void IOSurfaceVideoPlayer::Impl::sizeCacheSlots() {
    totalFrames = std::max(static_cast<int>(std::lroundf(frameRate * duration)) + 1, 1);
    std::lock_guard lock(cacheMutex);
    cacheSlots.assign(static_cast<size_t>(totalFrames), CachedFrame{});
}

IOSurfaceVideoPlayer::Impl::~Impl() = default;

// ---- Public operations ------------------------------------------------------------------------

IOSurfaceVideoPlayer::IOSurfaceVideoPlayer() : impl(std::make_unique<Impl>()) {}

IOSurfaceVideoPlayer::~IOSurfaceVideoPlayer() {
    close();
}

bool IOSurfaceVideoPlayer::load(const std::string& path) {
    Impl& p = *impl;
    if (!(p.loaded && p.path == path) && !open(path)) return false;
    // A player opened off the engine thread gets its texture when the engine first loads it.
    if (!p.texture.isAllocated()) {
        p.texture.allocate(p.width, p.height, GL_RGBA8);
        p.texture.setTextureMinMagFilter(GL_LINEAR, GL_LINEAR);
        p.texture.setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    }
    return true;
}

bool IOSurfaceVideoPlayer::open(const std::string& path) {
    Impl& p = *impl;
    close();

    // An open cut short by a cancel (the clip was removed meanwhile) fails without an error line.
    auto fail = [&](const char* problem) {
        if (!p.isCancelled) ofLogError(kModule) << problem << path;
        return false;
    };
    AVFormatContext* demuxer = nullptr;
    if (openClipInput(&demuxer, path, p.interruptOnCancel()) < 0) return fail("can't open ");
    if (avformat_find_stream_info(demuxer, nullptr) < 0) {
        closeClipInput(&demuxer);
        return fail("no stream info in ");
    }
    const AVCodec* codec = nullptr;
    int stream = av_find_best_stream(demuxer, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) {
        closeClipInput(&demuxer);
        return fail("no decodable video stream in ");
    }
    AVStream* video = demuxer->streams[stream];
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    if (!decoder || avcodec_parameters_to_context(decoder, video->codecpar) < 0 ||
        (decoder->thread_count = 0, decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE,
         avcodec_open2(decoder, codec, nullptr) < 0)) {
        avcodec_free_context(&decoder);
        closeClipInput(&demuxer);
        return fail("can't open decoder for ");
    }
    p.width = decoder->width;
    p.height = decoder->height;
    p.timeBase = av_q2d(video->time_base);
    p.startTime = video->start_time != AV_NOPTS_VALUE ? static_cast<double>(video->start_time) * p.timeBase : 0.0;
    if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
        p.duration = static_cast<float>(static_cast<double>(video->duration) * p.timeBase);
    else if (demuxer->duration != AV_NOPTS_VALUE && demuxer->duration > 0)
        p.duration = static_cast<float>(static_cast<double>(demuxer->duration) / AV_TIME_BASE);
    else
        p.duration = 0.0f;
    AVRational rate = video->avg_frame_rate.num != 0 ? video->avg_frame_rate : video->r_frame_rate;
    p.frameRate = rate.num != 0 && rate.den != 0 ? static_cast<float>(av_q2d(rate)) : 30.0f;
    if (p.width < 1 || p.height < 1) {
        avcodec_free_context(&decoder);
        closeClipInput(&demuxer);
        return false;
    }
    p.demuxer = demuxer;
    p.decoder = decoder;
    p.videoStream = stream;
    p.decodedFrame = av_frame_alloc();
    p.packet = av_packet_alloc();

    // A clip without a length (a raw stream, a recording written to a pipe) would play as a single
    // frame and loop at every update; a program stream's length is an estimate from its bit rate;
    // transport and program streams land seeks on whatever packet comes first. Reading the packets
    // once gives the length and the key frames to seek to: on a thread of its own (scanLoop), as
    // a large file takes seconds. Until then a stream without timestamps (raw) goes back to its
    // start by byte.
    const bool isTransportStream = isFormat(demuxer, "mpegts");
    const bool isProgramStream = isFormat(demuxer, "mpeg");
    p.isSeekable = !demuxer->pb || (demuxer->pb->seekable & AVIO_SEEKABLE_NORMAL);
    p.fileBytes = demuxer->pb && p.isSeekable ? avio_size(demuxer->pb) : -1;
    p.isLengthFromScan = isProgramStream;
    p.isTimedByOwnTimestamps = isProgramStream;
    if (isProgramStream) p.duration = 0.0f;
    p.isScanPending = (p.duration <= 0.0f || isTransportStream) && demuxer->pb && p.isSeekable;
    // So does a transport stream, whose seeks by time land past its first key frame: sought to its
    // start right after it opens, it would show nothing until its second.
    p.seekIndex = p.isScanPending && (video->start_time == AV_NOPTS_VALUE || isTransportStream)
                      ? std::make_shared<const SeekIndex>(SeekIndex{{KeyFrame{}}, true})
                      : nullptr;
    p.nextUntimedTime = 0.0;
    p.positionAwaitingLength = -1.0f;

    p.path = path;
    p.loaded = true;
    {
        std::lock_guard lock(p.mutex);
        p.stop = false;
        p.endOfStream = false;
        p.seekRequested = false;
        p.isAtLoadStart = true;
        p.hasShownFrame = false;
        p.isWaitingForSound = false;
        p.isReadFailureTold = false;
        p.scannedDuration = 0.0f;
        p.cachedLength = 0.0;
        p.playing = false;
        p.speed = 1.0f;
        p.anchorPosition = 0.0;
        p.anchorTime = steadySeconds();
    }
    p.lastShownTime = -1.0;
    p.lastReverseSeekTime = -1.0;
    p.isSoundRefusalTold = false;
    p.done = false;
    p.frameNew = false;
    p.decodeThread = std::thread([&p] { p.decodeLoop(); });
    p.scanStop = false;
    p.scanFinished = false;
    if (p.isScanPending) p.scanThread = std::thread([&p] { p.scanLoop(); });

    p.sizeCacheSlots();
    p.cacheStop = false;
    p.cacheCancelled = false;
    p.cacheReady = false;
    p.cacheRefused = false;
    p.cachedFrames = 0;
    p.cacheThreadStarted = false;
    // Alpha would be lost in plain 4:2:0: a clip with transparency keeps it in the cache too.
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(decoder->pix_fmt);
    p.cacheFormat = described && (described->flags & AV_PIX_FMT_FLAG_ALPHA) ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    p.cacheEnabled = FrameCacheBudget::instance().enabled.load();
    if (p.cacheEnabled) p.startCacheThread();
    return true;
}

void IOSurfaceVideoPlayer::preroll(double limitSeconds) {
    Impl& p = *impl;
    if (!p.loaded) return;
    std::unique_lock lock(p.mutex);
    p.playerCondition.wait_for(lock, std::chrono::duration<double>(limitSeconds), [&] {
        return p.stop || p.isCancelled || p.endOfStream || p.isReadFailureTold || p.queue.size() >= Impl::kQueueLength;
    });
}

void IOSurfaceVideoPlayer::closeTexture() {
    impl->texture.clear();
}

void IOSurfaceVideoPlayer::swap(IOSurfaceVideoPlayer& other) noexcept {
    impl.swap(other.impl);  // the threads hold the Impl, which stays where it is
}

void IOSurfaceVideoPlayer::cancel() {
    Impl& p = *impl;
    p.isCancelled = true;
    // Reads that end so must not pass for the file's end: the scan and the cache stop with them.
    p.scanStop = true;
    p.cacheStop = true;
    { std::lock_guard lock(p.mutex); }  // a preroll waiting under it sees the flag
    p.playerCondition.notify_all();
}

void IOSurfaceVideoPlayer::close() {
    Impl& p = *impl;
    // A closed player has nothing to cut short, and an open that a `cancel` is meant for may follow.
    const bool isOpen = p.loaded;
    if (isOpen) cancel();
    p.scanStop = true;
    if (p.scanThread.joinable()) p.scanThread.join();
    p.isScanPending = false;
    p.stopCacheThread();
    if (p.decodeThread.joinable()) {
        {
            std::lock_guard lock(p.mutex);
            p.stop = true;
        }
        p.playerCondition.notify_all();
        p.decodeThread.join();
    }
    p.audio.reset();
    p.releaseCache();
    sws_freeContext(p.toRgba);
    p.toRgba = nullptr;
    sws_freeContext(p.cacheToRgba);
    p.cacheToRgba = nullptr;
    av_frame_free(&p.decodedFrame);
    av_packet_free(&p.packet);
    avcodec_free_context(&p.decoder);
    closeClipInput(&p.demuxer);
    p.videoStream = -1;
    {
        std::lock_guard lock(p.mutex);
        p.queue.clear();
        p.pool.clear();
        p.pool.shrink_to_fit();
        p.seekIndex.reset();
    }
    p.texture.clear();
    p.loaded = false;
    p.frameNew = false;
    p.path.clear();
    if (isOpen) p.isCancelled = false;
}

void IOSurfaceVideoPlayer::update() {
    Impl& p = *impl;
    p.frameNew = false;
    if (!p.loaded) return;
    if (p.isScanPending && p.scanFinished) {
        p.adoptScan();
        // A position asked for before the length was known (a range start) is sought now.
        if (p.positionAwaitingLength > 0.0f) setPosition(p.positionAwaitingLength);
    }
    if (p.cacheCancelled && p.cacheEnabled) p.resumeCache();  // switched on again while the old fill ended
    QueuedFrame shown;
    bool hasNewFrame = false;
    bool isStartingClock = false;
    bool ended = false;
    {
        std::lock_guard lock(p.mutex);
        // A complete cache found the clip's last frame past its stated length: the clip runs on
        // until that frame has had its interval.
        if (p.cachedLength > p.duration) p.duration = static_cast<float>(p.cachedLength);
        if (p.isWaitingForSound && !p.isSoundOpening()) {
            // The sound opened (or will not): the waiting start runs as soon as its sound can follow.
            p.isWaitingForSound = false;
            p.anchorTime = std::min(p.anchorTime, steadySeconds() + p.soundStartDelay());
            isStartingClock = true;
        }
        if (p.isAtLoadStart && !p.queue.empty()) {
            // The clip's first frame is ready: the standing clock starts now (or once the sound is ready).
            p.isAtLoadStart = false;
            p.anchorTime = std::max(p.anchorTime, steadySeconds() + p.soundStartDelay());
            isStartingClock = true;
        }
        // A start (or jump) of the clock that waits for its sound holds its first frame back too:
        // the two come together.
        const bool isStartAhead = p.playing && steadySeconds() < p.anchorTime;
        const double t = p.currentTime();
        const double interval = 1.0 / std::max(p.frameRate, 1.0f);
        // A frame is shown from half an interval before its time, but passed over for its successor
        // only once that successor's own time has come: when the engine ticks at the clip's rate,
        // a tick that comes a little late then shows the next frame rather than the one after it.
        // The clip's first frame is shown however late.
        while (p.queue.size() >= 2 && p.queue[1].time <= t && p.hasShownFrame) {
            p.passOverFirstFrame();
            p.isAtLoadStart = false;
        }
        // A frame closer to its successor than the clip's average interval (where its rate varies)
        // comes at most half that gap early; with its successor not yet decoded, half the gap to
        // the frame on screen.
        double lead = interval / 2.0;
        if (p.queue.size() >= 2 && p.queue[1].time > p.queue[0].time)
            lead = std::min(lead, (p.queue[1].time - p.queue[0].time) / 2.0);
        else if (p.queue.size() == 1 && p.hasShownFrame && p.queue[0].time > p.lastShownTime)
            lead = std::min(lead, (p.queue[0].time - p.lastShownTime) / 2.0);
        const double deadline = t + lead;
        p.lastUpdateAt = steadySeconds();
        // Playing backwards, a frame later than the one on screen (decoded after a seek back) would
        // step forwards for a moment: it is dropped, unless a seek of the caller's brought it.
        if (!p.queue.empty() && p.speed < 0.0f && p.lastShownTime >= 0.0 &&
            p.seekGeneration == p.reverseSeekGeneration && p.queue.front().time > p.lastShownTime) {
            p.pool.push_back(std::move(p.queue.front().pixels));
            p.queue.pop_front();
            p.playerCondition.notify_all();
        } else if (!p.queue.empty() && !isStartAhead && (p.queue.front().time <= deadline || !p.hasShownFrame)) {
            shown = std::move(p.queue.front());
            p.queue.pop_front();
            p.playerCondition.notify_all();
            hasNewFrame = true;
            p.hasShownFrame = true;
        }
        // The end comes once the last frame has been on screen for its interval (the clock stops at
        // the clip's length, which may come sooner).
        double lastFrameEnd = (hasNewFrame ? shown.time : p.lastShownTime) + interval;
        if (p.duration > 0.0f) lastFrameEnd = std::min(lastFrameEnd, static_cast<double>(p.duration));
        ended = p.endOfStream && p.queue.empty() && p.speed >= 0.0f && t >= lastFrameEnd;
        // Backward play: the decoder only runs forwards, so each frame interval of clip time it is
        // sent back to the frame the next update will want. Asking for the frame one interval
        // behind the clock, after this update took its frame, keeps a frame due at every update
        // even when updates come only once a frame interval (as a file source makes them).
        const double wanted = std::max(t - interval, 0.0);
        const double onScreen = hasNewFrame ? shown.time : p.lastShownTime;
        if (p.speed < 0.0f && p.playing && std::fabs(wanted - p.lastReverseSeekTime) >= interval * 0.75 &&
            std::fabs(wanted - onScreen) >= interval * 0.5) {
            p.lastReverseSeekTime = wanted;
            p.requestSeek(wanted);
            p.reverseSeekGeneration = p.seekGeneration;
        }
    }
    if (isStartingClock) p.soundFollows();
    if (hasNewFrame) {
        p.uploadFrame(shown.pixels);
        p.lastShownTime = shown.time;
        p.frameNew = true;
        std::lock_guard lock(p.mutex);
        p.pool.push_back(std::move(shown.pixels));
    }
    if (ended && !p.done) {
        p.done = true;
        if (!p.isSeekable) {
            // Nothing to go back to: the end stays, without seeking again at every update.
            ofLogNotice(kModule) << "reached the end of " << p.path << ", which cannot be sought: its last frame stays";
        } else if (p.loopState == 3) {
            setPosition(0.0f);
            std::lock_guard lock(p.mutex);
            if (!p.playing) {
                p.reanchor();
                p.playing = true;
            }
        }
    }
}

void IOSurfaceVideoPlayer::draw(float x, float y, float w, float h) {
    if (impl->texture.isAllocated() && impl->lastShownTime >= 0.0) impl->texture.draw(x, y, w, h);
}

const ofTexture& IOSurfaceVideoPlayer::getTexture() const {
    return impl->texture;
}

void IOSurfaceVideoPlayer::play() {
    {
        std::lock_guard lock(impl->mutex);
        if (impl->playing) return;
        impl->reanchor();
        impl->anchorTime += impl->soundStartDelay();
        impl->playing = true;
    }
    impl->soundFollows();
}

void IOSurfaceVideoPlayer::setPaused(bool paused) {
    {
        std::lock_guard lock(impl->mutex);
        const bool isStarting = !impl->playing && !paused;
        impl->reanchor();
        if (isStarting) impl->anchorTime += impl->soundStartDelay();
        impl->playing = !paused;
    }
    impl->soundFollows();
}

void IOSurfaceVideoPlayer::stop() {
    {
        std::lock_guard lock(impl->mutex);
        impl->reanchor();
        impl->playing = false;
    }
    setPosition(0.0f);
}

void IOSurfaceVideoPlayer::setPosition(float fraction) {
    Impl& p = *impl;
    if (!p.loaded || !p.isSeekable) return;
    if (!(fraction >= 0.0f)) fraction = 0.0f;  // negative and NaN
    fraction = std::min(fraction, 1.0f);
    p.positionAwaitingLength = p.isScanPending && p.duration <= 0.0f ? fraction : -1.0f;
    {
        std::lock_guard lock(p.mutex);
        p.anchorPosition = static_cast<double>(fraction) * p.duration;
        p.anchorTime = steadySeconds() + p.soundStartDelay();
        if (!(p.isAtLoadStart && p.anchorPosition <= 0.0)) p.requestSeek(p.anchorPosition);
        // The seek's first frame is shown however late the decoder has it ready: it shows where
        // the clip went, and the frames after it catch up with the clock.
        p.hasShownFrame = false;
        p.done = false;
    }
    p.soundFollows();
}

void IOSurfaceVideoPlayer::setSpeed(float speed) {
    {
        std::lock_guard lock(impl->mutex);
        impl->reanchor();
        impl->speed = speed;
    }
    impl->soundFollows();
}

void IOSurfaceVideoPlayer::Impl::soundFollows() {
    if (audio) audio->clockMoved();
}

void IOSurfaceVideoPlayer::setLoopState(int16_t value) {
    impl->loopState = value;
}

float IOSurfaceVideoPlayer::getPosition() {
    Impl& p = *impl;
    if (!p.loaded || p.duration <= 0.0f) return 0.0f;
    std::lock_guard lock(p.mutex);
    return static_cast<float>(p.currentTime() / p.duration);
}

double IOSurfaceVideoPlayer::getPositionSeconds() {
    Impl& p = *impl;
    if (!p.loaded) return -1.0;
    std::lock_guard lock(p.mutex);
    return p.currentTime();
}

float IOSurfaceVideoPlayer::getSpeed() {
    std::lock_guard lock(impl->mutex);
    return impl->speed;
}

bool IOSurfaceVideoPlayer::isPlaying() {
    std::lock_guard lock(impl->mutex);
    return impl->loaded && impl->playing && impl->speed != 0.0f;
}

float IOSurfaceVideoPlayer::getDuration() const {
    return impl->duration;
}
float IOSurfaceVideoPlayer::getWidth() const {
    return static_cast<float>(impl->width);
}
float IOSurfaceVideoPlayer::getHeight() const {
    return static_cast<float>(impl->height);
}

int IOSurfaceVideoPlayer::getTotalNumFrames() const {
    long frames = std::lroundf(impl->frameRate * impl->duration);
    return frames < 2 ? 1 : static_cast<int>(frames);
}

bool IOSurfaceVideoPlayer::isSeekable() const {
    return impl->isSeekable;
}

bool IOSurfaceVideoPlayer::hasAlpha() const {
    return impl->cacheFormat == AV_PIX_FMT_YUVA420P;
}

bool IOSurfaceVideoPlayer::isLoaded() const {
    return impl->loaded;
}
const std::string& IOSurfaceVideoPlayer::getPath() const {
    return impl->path;
}
bool IOSurfaceVideoPlayer::isFrameNew() const {
    return impl->frameNew;
}
bool IOSurfaceVideoPlayer::getIsMovieDone() const {
    return impl->done;
}
double IOSurfaceVideoPlayer::getFrameSeconds() const {
    return impl->lastShownTime;
}

}  // namespace halcyra
