#include "engine/platform/AudioPlayback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/platform/PulseConnection.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t kWakeUpCheckUs = 5000;

class PulsePlayback final : public AudioPlayback {
public:
    ~PulsePlayback() override { close(); }

    bool open(std::string& error) override {
        close();
        if (!server.connect(error)) return false;
        auto onServer = [](pa_context*, const pa_server_info* info, void* data) {
            auto* self = static_cast<PulsePlayback*>(data);
            if (info) self->rateHz = info->sample_spec.rate;
            self->isQueryDone = true;
        };
        isQueryDone = false;
        if (!server.query(pa_context_get_server_info(server.context(), onServer, this), isQueryDone))
            return PulseConnection::fail(error, "pa_context_get_server_info", server.contextError());
        if (rateHz == 0) return PulseConnection::fail(error, "pa_context_get_server_info", "no sample rate");
        return true;
    }

    uint32_t mixRateHz() const override { return rateHz; }

    bool start(uint32_t streamRateHz, uint32_t bufferMs, std::string& error) override {
        if (!server.context()) return PulseConnection::fail(error, "pa_stream_new", "not connected");
        pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32NE, streamRateHz, 2};
        stream = pa_stream_new(server.context(), "Halcyra video", &sampleSpec, nullptr);
        if (!stream) return PulseConnection::fail(error, "pa_stream_new", server.contextError());
        pa_stream_set_write_callback(
            stream,
            [](pa_stream*, size_t bytes, void* data) { static_cast<PulsePlayback*>(data)->requestedBytes += bytes; },
            this);
        pa_buffer_attr attributes;
        std::memset(&attributes, 0xff, sizeof(attributes));  // server defaults
        attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(uint64_t{bufferMs} * 1000, &sampleSpec));
        attributes.minreq = static_cast<uint32_t>(pa_usec_to_bytes(uint64_t{bufferMs} * 1000 / 5, &sampleSpec));
        attributes.prebuf = 0;  // play from the first write: silence is written while nothing plays
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
            return PulseConnection::fail(error, "pa_stream_connect_playback", server.contextError());
        bool isSettled = server.runUntil([&] {
            pa_stream_state_t state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        if (!isSettled || pa_stream_get_state(stream) != PA_STREAM_READY)
            return PulseConnection::fail(error, "pa_stream_connect_playback",
                                         isSettled ? server.contextError() : "timed out");
        frameBytes = pa_frame_size(&sampleSpec);
        streamRate = streamRateHz;
        furthestAt = -1.0;
        lastReadIndex = 0;
        return true;
    }

    int64_t waitWritable(int timeoutMs, std::string& error) override {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            if (!stream || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) || !server.isGood()) {
                PulseConnection::fail(error, "pa_stream", server.contextError());
                return -1;
            }
            size_t writable = pa_stream_writable_size(stream);
            if (requestedBytes > 0 && writable >= frameBytes) {
                requestedBytes = 0;
                return static_cast<int64_t>(writable / frameBytes);
            }
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0 || server.takeWakeUp()) return 0;
            // In short steps: a wake-up that comes just before the main loop prepares its poll is
            // cleared by it, and would otherwise wait for the server's next message.
            if (!server.iterate(std::min<int64_t>(left.count(), kWakeUpCheckUs))) {
                PulseConnection::fail(error, "pa_mainloop_iterate", server.contextError());
                return -1;
            }
        }
    }

    bool queuedFrames(int64_t& frames) override {
        // What was written, less what has been heard by now (playedFrames, from the server's reports:
        // one every 100 ms and one with every drop). Not pa_stream_get_latency: its smoothed clock
        // drifts tens of milliseconds from the server's after a drop, and it never counts below zero.
        const pa_timing_info* timing = stream ? pa_stream_get_timing_info(stream) : nullptr;
        if (!timing || timing->write_index_corrupt || timing->read_index_corrupt) return false;
        frames = timing->write_index / static_cast<int64_t>(frameBytes) -
                 static_cast<int64_t>(std::ceil(playedFrames(*timing)));
        return true;
    }

    bool write(const float* samples, size_t frameCount, std::string& error) override {
        // After a drop the write goes over what the server still held: one message, so the sink
        // never plays a gap between a flush and the data that follows it (a flush let it drop the
        // first milliseconds of that data). It goes where the server read at the drop, when that is
        // known: the sound then plays from the moment it was made for however late it reaches the
        // server (a busy machine), which drops what comes too late, as it does for every other
        // write. Placed where the server reads when it comes, all of it would play that much late.
        const pa_seek_mode_t seek = !isDropping      ? PA_SEEK_RELATIVE
                                    : dropIndex >= 0 ? PA_SEEK_ABSOLUTE
                                                     : PA_SEEK_RELATIVE_ON_READ;
        const int64_t offset = seek == PA_SEEK_ABSOLUTE ? dropIndex : 0;
        isDropping = false;
        if (pa_stream_write(stream, samples, frameCount * frameBytes, nullptr, offset, seek) < 0)
            return PulseConnection::fail(error, "pa_stream_write", server.contextError());
        return true;
    }

    // The frames of the stream heard by now: the report's read index, less what the sink had mixed
    // but not played, plus the report's age. The age is taken from the server's own stamp: the time
    // the request took to reach the server lies before it, and counting it put the sound late by as
    // long as a request was held up. But the server takes a report's indices first and stamps its
    // time after: a server held up in between (a busy machine) stamps the report late, which puts
    // playback behind where it is by as long as it was held, and the output would skip that much
    // and play early. A report is never stamped early, so the furthest position of the reports of
    // the last seconds, carried on at the stream's rate, stands for the later ones. A read index
    // below the last report's is the server rewinding: that report counts.
    double playedFrames(const pa_timing_info& timing) {
        const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
        const double reported =
            static_cast<double>(timing.read_index / static_cast<int64_t>(frameBytes)) +
            (static_cast<double>(pa_timeval_age(&timing.timestamp)) - static_cast<double>(timing.sink_usec)) *
                streamRate / 1000000.0;
        const double carried = furthestPlayed + (now - furthestAt) * streamRate;
        if (furthestAt < 0.0 || timing.read_index < lastReadIndex || now - furthestAt > kFurthestSeconds ||
            reported >= carried) {
            furthestPlayed = reported;
            furthestAt = now;
        }
        lastReadIndex = timing.read_index;
        return std::max(reported, furthestPlayed + (now - furthestAt) * streamRate);
    }

    int64_t discardQueued() override {
        if (!stream) return 0;
        // The sink's share of the latency was mixed already: only the stream's queue is replaced.
        const pa_timing_info* timing = pa_stream_get_timing_info(stream);
        const int64_t held = timing ? static_cast<int64_t>(timing->sink_usec * streamRate / 1000000) : 0;
        isDropping = true;
        dropIndex = -1;
        if (timing && !timing->read_index_corrupt)
            dropIndex =
                (static_cast<int64_t>(std::ceil(playedFrames(*timing))) + held) * static_cast<int64_t>(frameBytes);
        return held;
    }

    void wakeUp() override { server.wakeUp(); }

    void close() override {
        if (stream) {
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        server.close();
    }

private:
    PulseConnection server;
    pa_stream* stream = nullptr;
    uint32_t rateHz = 0;
    uint32_t streamRate = 48000;
    size_t frameBytes = 8;
    size_t requestedBytes = 0;
    bool isDropping = false;  // the next write replaces what the stream still holds
    static constexpr double kFurthestSeconds = 2.0;
    double furthestPlayed = 0.0;  // frames
    double furthestAt = -1.0;     // steady seconds
    int64_t lastReadIndex = 0;
    int64_t dropIndex = -1;  // bytes: where the write after a drop goes; -1 where the server reads then
    bool isQueryDone = false;
};

}  // namespace

std::unique_ptr<AudioPlayback> makeAudioPlayback() {
    return std::make_unique<PulsePlayback>();
}
