#include "engine/sources/VideoPlayerAudio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include "engine/kit/ofLog.h"
#include "engine/platform/AudioPlayback.h"
#include "engine/platform/ThreadName.h"
#include "engine/platform/ThreadPriority.h"
#include "engine/sources/ClipInput.h"
#include "engine/sources/IOSurfaceVideoPlayerImpl.h"

namespace halcyra {

namespace {
constexpr double kQueueAheadSeconds = 1.0;  // the decode thread stays about this far ahead
constexpr double kDriftToleranceSeconds = 0.04;
constexpr double kResyncSeconds = 0.5;
constexpr double kSeekPrerollSeconds = 0.1;
constexpr double kHeadSeconds = 0.6;  // how much of the clip's first sound is kept for restarts
// A steady offset above this, averaged over kDriftBuffers buffers, is corrected by skipping or
// holding back samples: a seek or a resume may leave sound and picture up to 40 ms apart otherwise.
constexpr double kFineDriftSeconds = 0.004;
constexpr int kDriftBuffers = 6;
constexpr double kFineStepSeconds = 0.002;  // at most this much is skipped or held back at a time
// Sound that is off by more than the tolerance is placed this close to the clock; the first sound
// after a jump may be this late (what the device still held) and is played as it comes.
constexpr double kAlignSeconds = 0.0005;
constexpr double kJumpLateSeconds = 0.015;
// A jump this thread saw later than this after the player made it is followed from where the clock
// is, not from where it jumped to.
constexpr double kMaxLateSeconds = 0.05;
// What a start's wait allows this thread to see the jump after the player made it.
constexpr double kWakeSeconds = 0.025;
// A picture may wait this long for its sound at most; an output that holds more plays late instead.
constexpr double kMaxStartDelaySeconds = 0.1;
constexpr double kSettleSeconds = 0.5;
constexpr double kSettleToleranceSeconds = 0.004;
constexpr double kDriftSmoothing = 0.3;
// A clock that moves by more than this between two buffers (a seek, a loop, a resume) makes the
// output drop what the device still holds, so the new position is heard at once.
constexpr double kJumpSeconds = 0.05;
// The device buffer. Longer than the 50 ms a sound card would need: on a busy machine the output
// thread, or the sound server itself, may be held up for well over 100 ms, and what plays meanwhile
// must already be queued. Its length delays nothing that matters: a jump, a start and a stop drop
// what is queued; only a change between two volumes above 0 is heard this much later.
constexpr uint32_t kDeviceBufferMs = 200;
constexpr int kWaitMs = 200;
// Both sound threads have deadlines of a few tens of milliseconds after a jump of the clock (the
// output writes the new position's first sound, the decoder seeks to it); at an ordinary priority a
// machine that is busy with other work wakes them up to 80 ms late. The decoder is raised; the
// output, whose deadline is the shortest, asks for the real-time class and is raised where it is
// refused.
// While the decoder seeks the output writes 1/kWaitingParts of a second of silence at a time.
constexpr int kWaitingParts = 200;
constexpr std::chrono::milliseconds kWaitingPause{4};
constexpr std::chrono::milliseconds kRetryPause{500};
constexpr std::chrono::milliseconds kDecodePause{10};
}  // namespace

IOSurfaceVideoPlayer::AudioOutput::AudioOutput(double startTime, ClockCallback clock)
    : startTime(startTime), clock(std::move(clock)) {}

std::unique_ptr<IOSurfaceVideoPlayer::AudioOutput> IOSurfaceVideoPlayer::AudioOutput::create(const std::string& path,
                                                                                             double startTime,
                                                                                             ClockCallback clock) {
    std::unique_ptr<AudioOutput> output(new AudioOutput(startTime, std::move(clock)));
    output->decodeThread = std::thread([raw = output.get(), path] { raw->decodeLoop(path); });
    output->outputThread = std::thread([raw = output.get()] { raw->outputLoop(); });
    return output;
}

IOSurfaceVideoPlayer::AudioOutput::~AudioOutput() {
    stop = true;
    {
        std::lock_guard lock(playbackMutex);
        if (playback) playback->wakeUp();
        if (probe) probe->wakeUp();
    }
    {
        std::lock_guard lock(sleepMutex);
        wakeUp.notify_all();
    }
    if (decodeThread.joinable()) decodeThread.join();
    if (outputThread.joinable()) outputThread.join();
    swr_free(&resampler);
    avcodec_free_context(&decoder);
    closeClipInput(&demuxer);
}

bool IOSurfaceVideoPlayer::AudioOutput::openStreams(const std::string& path) {
    // Reading a slow file gives up as soon as the sound is no longer wanted.
    const AVIOInterruptCB interrupt{[](void* self) { return static_cast<AudioOutput*>(self)->stop.load() ? 1 : 0; },
                                    this};
    if (openClipInput(&demuxer, path, interrupt) < 0) return false;
    if (avformat_find_stream_info(demuxer, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    audioStream = av_find_best_stream(demuxer, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (audioStream < 0 || !codec) return false;
    decoder = avcodec_alloc_context3(codec);
    if (!decoder || avcodec_parameters_to_context(decoder, demuxer->streams[audioStream]->codecpar) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0)
        return false;
    timeBase = av_q2d(demuxer->streams[audioStream]->time_base);

    // The output's own rate, so the server does not resample again; 48 kHz without a server.
    std::unique_ptr<AudioPlayback> server = makeAudioPlayback();
    {
        std::lock_guard lock(playbackMutex);
        if (stop) return false;
        probe = server.get();  // from here on the destructor's wake-up cuts the connection short
    }
    std::string error;
    if (server->open(error) && server->mixRateHz() > 0) rate = static_cast<int>(server->mixRateHz());
    {
        std::lock_guard lock(playbackMutex);
        probe = nullptr;
    }
    server->close();

    AVChannelLayout inputLayout{};  // zeroed: the copy below frees what the destination held
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inputLayout, std::max(decoder->ch_layout.nb_channels, 1));
    else if (av_channel_layout_copy(&inputLayout, &decoder->ch_layout) < 0)
        return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int made = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, rate, &inputLayout, decoder->sample_fmt,
                                   decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    return made >= 0 && swr_init(resampler) >= 0;
}

double IOSurfaceVideoPlayer::AudioOutput::chunkEnd(const AudioChunk& chunk) const {
    return chunk.time + static_cast<double>(chunk.samples.size() / 2) / rate;
}

void IOSurfaceVideoPlayer::AudioOutput::resync(double time) {
    isAligning = true;
    settleUntil = steadySeconds() + kSettleSeconds;
    if (!hasJumped) jumpLate = kJumpLateSeconds;  // not a jump of the player's: a drift
    hasJumped = true;
    if (resyncFromHead(time)) return;
    resyncTarget = time;
    resyncRequested = true;
    resyncKeepsQueue = false;
    chunks.clear();
}

void IOSurfaceVideoPlayer::AudioOutput::endOpeningWhenReady() {
    // The stream plays and the first sound is decoded: a waiting start can be placed now. Either
    // thread may come last; the audio mutex orders the two checks.
    if (isOpening && isStreaming && (!chunks.empty() || endOfFile)) isOpening = false;
}

void IOSurfaceVideoPlayer::AudioOutput::keepHead(const AudioChunk& chunk) {
    if (chunk.time >= kHeadSeconds) return;
    const bool continues = head.empty() ? chunk.time <= 0.01 : std::fabs(chunk.time - headEnd) < 0.002;
    if (!continues) return;
    head.push_back(AudioChunk{chunk.time, chunk.samples, 0});
    headEnd = chunkEnd(chunk);
}

bool IOSurfaceVideoPlayer::AudioOutput::resyncFromHead(double time) {
    // A time a little before the start (a start that waits for its sound) is served from the head
    // too: the render holds it back to its moment.
    if (head.empty() || time < head.front().time - kResyncSeconds || time > headEnd - 0.1) return false;
    chunks.clear();
    // From the new position on, less what this thread may have come late to the jump: the sound
    // that starts the position (a loop's first beat) is played a little late rather than cut.
    const double from = time - jumpLate;
    for (const AudioChunk& chunk : head) {
        if (chunkEnd(chunk) <= from) continue;
        chunks.push_back(chunk);
        if (chunk.time < from) chunks.back().readPosition = static_cast<size_t>((from - chunk.time) * rate) * 2;
    }
    lastQueuedEnd = headEnd;
    resyncTarget = headEnd;
    resyncRequested = true;
    resyncKeepsQueue = true;
    driftAverage = 0.0;
    driftBuffers = 0;
    return true;
}

void IOSurfaceVideoPlayer::AudioOutput::followJump(double time, double lateBy) {
    std::lock_guard lock(mutex);
    jumpLate = kJumpLateSeconds + lateBy;
    isAligning = true;
    hasJumped = true;
    settleUntil = steadySeconds() + kSettleSeconds;
    if (resyncRequested && !resyncKeepsQueue) return;
    if (chunks.empty()) {
        if (endOfFile) resync(time);
        return;
    }
    const AudioChunk& first = chunks.front();
    if (std::fabs(first.time + static_cast<double>(first.readPosition / 2) / rate - time) > kDriftToleranceSeconds)
        resync(time);
}

// ---- Decode thread ----------------------------------------------------------------------------

void IOSurfaceVideoPlayer::AudioOutput::decodeLoop(const std::string& path) {
    setCurrentThreadName("hlc-adecode");
    requestSoundPriority(SoundPriority::Raised);
    const bool isOpen = openStreams(path);
    {
        std::lock_guard lock(sleepMutex);
        openState = isOpen ? Open::done : Open::failed;
        wakeUp.notify_all();
    }
    if (stop) return;  // not wanted any more: nothing to tell
    if (!isOpen) {
        ofLogNotice(kModule) << "no audio in " << path;
        return;
    }
    ofLogNotice(kModule) << "playing audio of " << path;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double skipBefore = 0.0;
    while (!stop) {
        bool normalSpeed = false;
        const double position = clock(normalSpeed);
        std::unique_lock lock(mutex);
        if (resyncRequested) {
            resyncRequested = false;
            skipBefore = resyncTarget;
            if (!resyncKeepsQueue) chunks.clear();
            resyncKeepsQueue = false;
            endOfFile = false;  // with the request, so that no render asks for the same seek again
            lock.unlock();
            // From a little before the target: the first frames a decoder gives after a seek lack
            // what overlaps them from before (a crackle in AAC); they are dropped as too early.
            av_seek_frame(demuxer, audioStream,
                          static_cast<int64_t>((std::max(skipBefore - kSeekPrerollSeconds, 0.0) + startTime) / timeBase),
                          AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(decoder);
            lock.lock();
            endOfFile = false;
            continue;
        }
        const double queuedEnd = chunks.empty() ? -1.0 : lastQueuedEnd;
        if (endOfFile || queuedEnd > position + kQueueAheadSeconds) {
            lock.unlock();
            std::this_thread::sleep_for(kDecodePause);
            continue;
        }
        lock.unlock();

        if (av_read_frame(demuxer, packet) < 0) {
            std::lock_guard endLock(mutex);
            endOfFile = true;
            endOpeningWhenReady();
            continue;
        }
        if (packet->stream_index == audioStream && avcodec_send_packet(decoder, packet) >= 0) {
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                AudioChunk chunk;
                chunk.time = static_cast<double>(frameTicks(frame)) * timeBase - startTime;
                const int capacity = std::max(swr_get_out_samples(resampler, frame->nb_samples), 0);
                chunk.samples.resize(static_cast<size_t>(capacity) * 2);
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(chunk.samples.data())};
                const int produced = swr_convert(resampler, out, capacity,
                                                 const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                av_frame_unref(frame);
                if (produced <= 0) continue;
                chunk.samples.resize(static_cast<size_t>(produced) * 2);
                if (chunkEnd(chunk) <= skipBefore) continue;
                if (chunk.time < skipBefore) {
                    // Starts before the seek's target: only what follows the target is queued, so
                    // that a sound continued after the kept first sound repeats nothing.
                    const auto early = std::min(static_cast<size_t>((skipBefore - chunk.time) * rate),
                                                chunk.samples.size() / 2);
                    chunk.samples.erase(chunk.samples.begin(), chunk.samples.begin() + static_cast<long>(early * 2));
                    chunk.time += static_cast<double>(early) / rate;
                    if (chunk.samples.empty()) continue;
                }
                std::lock_guard queueLock(mutex);
                if (resyncRequested) continue;
                keepHead(chunk);
                lastQueuedEnd = chunkEnd(chunk);
                chunks.push_back(std::move(chunk));
                endOpeningWhenReady();
            }
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
}

// ---- Output thread ----------------------------------------------------------------------------

void IOSurfaceVideoPlayer::AudioOutput::outputLoop() {
    setCurrentThreadName("hlc-aout");
    requestSoundPriority(SoundPriority::Realtime);
    {
        std::unique_lock lock(sleepMutex);
        wakeUp.wait(lock, [this] { return stop.load() || openState != Open::pending; });
        if (openState != Open::done) {
            isOpening = false;
            return;
        }
    }
    std::vector<float> buffer(static_cast<size_t>(rate) * 2);  // one second: more than any request
    bool wasActive = false;
    double lastPosition = 0.0;
    double lastSteady = 0.0;
    // Until the server answers a drop, the output counts what is queued itself from the drop on.
    double droppedAt = -1.0;
    int64_t heldAtDrop = 0;
    int64_t writtenSinceDrop = 0;
    while (!stop) {
        std::unique_ptr<AudioPlayback> stream = makeAudioPlayback();
        {
            std::lock_guard lock(playbackMutex);
            if (stop) break;
            playback = stream.get();  // from here on the destructor's wake-up reaches the stream
        }
        std::string error;
        const bool isStarted =
            stream->open(error) && stream->start(static_cast<uint32_t>(rate), kDeviceBufferMs, error);
        {
            std::lock_guard lock(playbackMutex);
            isStreaming = isStarted;  // from here on a move of the clock wakes the stream
        }
        if (!isStarted) isOpening = false;  // no stream: a start has nothing to wait for
        if (isStarted) {
            {
                std::lock_guard lock(mutex);
                endOpeningWhenReady();
            }
            while (!stop) {
                int64_t wanted = stream->waitWritable(kWaitMs, error);
                if (wanted < 0) break;
                bool normalSpeed = false;
                const double position = clock(normalSpeed);
                const bool isActive = normalSpeed && volume.load() > 0.0f;
                // Sound that starts (play, resume, unmute) or jumps (seek, loop) drops the device's
                // queue of what belonged to the old position, and is heard from the new one at once.
                const double now = steadySeconds();
                const bool hasJumped = isActive && (!wasActive || position < lastPosition - kJumpSeconds ||
                                                    position > lastPosition + (now - lastSteady) + kJumpSeconds);
                // Sound that stops (pause, mute, another speed) is silent at once as well, not once
                // the device has played what it holds.
                const bool hasStopped = wasActive && !isActive;
                wasActive = isActive;
                lastPosition = position;
                lastSteady = now;
                int64_t queued = 0;
                if (hasJumped) {
                    // Written at once, woken by the player rather than at the device's next request.
                    heldAtDrop = stream->discardQueued();
                    startDelaySeconds =
                        std::min(static_cast<double>(heldAtDrop) / rate + kWakeSeconds, kMaxStartDelaySeconds);
                    // How long after the player's jump this thread saw it (a busy machine).
                    const double sinceMoved = now - movedAt.load();
                    followJump(position, sinceMoved >= 0.0 && sinceMoved < kMaxLateSeconds ? sinceMoved : 0.0);
                    wanted = std::max<int64_t>(wanted, rate * static_cast<int64_t>(kDeviceBufferMs) / 1000);
                    droppedAt = now;
                    writtenSinceDrop = 0;
                    queued = heldAtDrop;
                } else if (hasStopped) {
                    stream->discardQueued();
                    wanted = std::max<int64_t>(wanted, rate * static_cast<int64_t>(kDeviceBufferMs) / 1000);
                } else {
                    if (wanted == 0) continue;
                    if (!stream->queuedFrames(queued)) {
                        // The server has not yet answered the drop: what it held then, plus what was
                        // written since, less what has been heard since. Below zero when the server
                        // ran dry meanwhile (this thread held back): it drops what comes too late,
                        // and sound placed as if it played at once would be heard early.
                        const double played = droppedAt >= 0.0 ? (now - droppedAt) * rate : 0.0;
                        queued = static_cast<int64_t>(
                            std::floor(static_cast<double>(heldAtDrop + writtenSinceDrop) - played));
                    }
                }
                const size_t frames = std::min(static_cast<size_t>(wanted), buffer.size() / 2);
                // Inactive, the clock itself tells which chunks are past: the device's queue does not
                // count while nothing is heard.
                size_t placed = 0;
                const bool isWaiting =
                    render(buffer.data(), frames, isActive ? position + static_cast<double>(queued) / rate : position,
                           isActive, placed);
                // While the sound is not there, only a little silence is queued at a time: a full buffer
                // of it would hold the new position's sound back by as much. What was placed before
                // the sound ran out (a start's first sound, decoded just in time) is written whole.
                const size_t written =
                    isWaiting ? std::max(placed, std::min(frames, static_cast<size_t>(rate) / kWaitingParts)) : frames;
                writtenSinceDrop += static_cast<int64_t>(written);
                if (!stream->write(buffer.data(), written, error)) break;
                if (isWaiting) {
                    std::unique_lock lock(sleepMutex);
                    wakeUp.wait_for(lock, kWaitingPause, [this] { return stop.load(); });
                }
            }
        }
        {
            std::lock_guard lock(playbackMutex);
            playback = nullptr;
            isStreaming = false;
        }
        stream->close();
        if (stop) break;
        std::unique_lock lock(sleepMutex);
        wakeUp.wait_for(lock, kRetryPause, [this] { return stop.load(); });
    }
}

bool IOSurfaceVideoPlayer::AudioOutput::render(float* buffer, size_t frameCount, double time, bool isActive,
                                               size_t& placed) {
    std::fill(buffer, buffer + frameCount * 2, 0.0f);
    placed = 0;
    std::lock_guard lock(mutex);
    if (!isActive) {
        while (!chunks.empty() && time > chunkEnd(chunks.front())) chunks.pop_front();
        return false;
    }
    if (!resyncRequested) {
        if (!chunks.empty()) {
            const AudioChunk& first = chunks.front();
            const double next = first.time + static_cast<double>(first.readPosition / 2) / rate;
            if (std::fabs(next - time) > kResyncSeconds) {
                resync(time);
                if (!resyncKeepsQueue) return true;  // silent until the decoder has sought
            }
        } else if (endOfFile && time < lastQueuedEnd - kResyncSeconds) {
            resync(time);
            if (!resyncKeepsQueue) return true;
        }
    }
    const float gain = volume.load();
    size_t done = 0;
    // How far the sound may lie behind and ahead of the clock before samples are skipped or held
    // back: 40 ms in steady play, 4 ms for a moment after a jump (where the device's queue stands is
    // known well only once the server has answered the drop). Sound that is off by more (a jump, an
    // underrun, a stall of this thread) is placed to the sample, over as many buffers as that
    // takes: stopping at the edge of the tolerance would leave it up to 40 ms off. Only the first
    // sound after a jump may come a little late: the device still holds a few milliseconds it had
    // mixed, and skipping them would cut what starts the new position (a loop's first beat).
    const double tolerance = steadySeconds() < settleUntil ? kSettleToleranceSeconds : kDriftToleranceSeconds;
    double lateTolerance = tolerance;
    double earlyTolerance = tolerance;
    if (!chunks.empty()) {
        const AudioChunk& first = chunks.front();
        const double offset = first.time + static_cast<double>(first.readPosition / 2) / rate - time;
        driftAverage += kDriftSmoothing * (offset - driftAverage);
        if (std::fabs(offset) > tolerance) isAligning = true;
        if (isAligning) {
            earlyTolerance = kAlignSeconds;
            lateTolerance = hasJumped ? jumpLate : kAlignSeconds;
            driftAverage = 0.0;
            driftBuffers = 0;
        } else if (++driftBuffers >= kDriftBuffers && std::fabs(driftAverage) > kFineDriftSeconds) {
            // A steady offset within the tolerance: skip the samples the sound is behind by, or
            // hold it back by the time it is ahead, a little at a time, so that no sound is lost.
            auto shift = static_cast<size_t>(std::min(std::fabs(driftAverage), kFineStepSeconds) * rate);
            if (driftAverage > 0.0) {
                done = std::min(shift, frameCount);
            } else {
                while (shift > 0 && !chunks.empty()) {
                    AudioChunk& chunk = chunks.front();
                    const size_t skipped = std::min(shift, (chunk.samples.size() - chunk.readPosition) / 2);
                    chunk.readPosition += skipped * 2;
                    shift -= skipped;
                    if (chunk.readPosition >= chunk.samples.size()) chunks.pop_front();
                }
            }
            driftAverage = 0.0;
            driftBuffers = 0;
        }
    }
    while (done < frameCount && !chunks.empty()) {
        AudioChunk& chunk = chunks.front();
        const size_t left = (chunk.samples.size() - chunk.readPosition) / 2;
        const double offset =
            chunk.time + static_cast<double>(chunk.readPosition / 2) / rate - (time + static_cast<double>(done) / rate);
        if (offset < -lateTolerance) {
            chunk.readPosition += std::min(static_cast<size_t>(-offset * rate), left) * 2;
        } else if (offset > earlyTolerance) {
            done += std::min(static_cast<size_t>(offset * rate), frameCount - done);
        } else {
            const size_t copied = std::min(left, frameCount - done);
            const float* from = chunk.samples.data() + chunk.readPosition;
            float* to = buffer + done * 2;
            for (size_t i = 0; i < copied * 2; ++i) to[i] = from[i] * gain;
            chunk.readPosition += copied * 2;
            done += copied;
            // Placed: chunk edges a sample apart are played as they come.
            lateTolerance = earlyTolerance = tolerance;
            isAligning = false;
            hasJumped = false;
        }
        if (chunk.readPosition >= chunk.samples.size()) chunks.pop_front();
    }
    placed = done;
    return chunks.empty() && (resyncRequested || !endOfFile);
}

void IOSurfaceVideoPlayer::AudioOutput::clockMoved() {
    movedAt = steadySeconds();
    std::lock_guard lock(playbackMutex);
    // Only a stream that plays: a wake-up cuts a connection in progress short (as it must at stop),
    // and the sound would then open only at the next try, half a second later.
    if (playback && isStreaming) playback->wakeUp();
}

// ---- The player's side ------------------------------------------------------------------------

void IOSurfaceVideoPlayer::setVolume(float volume) {
    Impl& p = *impl;
    if (!p.loaded) return;
    // Opened once, on the sound's own thread; a clip without sound keeps its silent output.
    if (!p.audio && volume > 0.0f && p.isSeekable && !p.isSoundRefusalTold) {
        try {
            p.audio =
                AudioOutput::create(p.path, p.startTime, [&p](bool& normalSpeed) { return p.soundClock(normalSpeed); });
        } catch (const std::system_error& e) {  // the process's thread limit: the clip plays silent
            p.isSoundRefusalTold = true;
            ofLogWarning(kModule) << "no audio for " << p.path << ": can't start its threads: " << e.what();
        }
    }
    if (!p.isSeekable && volume > 0.0f && !p.isSoundRefusalTold) {
        p.isSoundRefusalTold = true;
        ofLogNotice(kModule) << "no audio for " << p.path << ": it is read once, as it comes, by its picture";
    }
    // Never above full scale, whichever path the level came by.
    if (p.audio) {
        p.audio->volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN too
        p.audio->clockMoved();
    }
}

}  // namespace halcyra
