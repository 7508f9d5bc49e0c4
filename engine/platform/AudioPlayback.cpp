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
        // From the server's last report (it comes every 100 ms and with every drop), moved on by
        // the time since: what was written, less what the server had read, plus what the sink had
        // mixed but not yet played. Not pa_stream_get_latency: its smoothed clock drifts tens of
        // milliseconds from the server's after a drop, and it never counts below zero.
        // The report's timestamp is the server's clock as it took the report, so its age is all the
        // server has read on since. The time the request took to reach the server (transport_usec)
        // lies before that; counted as well, it put the sound late by as long as a request was held
        // up, which on a busy machine can be a good part of a second.
        const pa_timing_info* timing = stream ? pa_stream_get_timing_info(stream) : nullptr;
        if (!timing || timing->write_index_corrupt || timing->read_index_corrupt) return false;
        const double notPlayedUs =
            static_cast<double>(timing->sink_usec) - static_cast<double>(pa_timeval_age(&timing->timestamp));
        frames = (timing->write_index - timing->read_index) / static_cast<int64_t>(frameBytes) +
                 static_cast<int64_t>(std::floor(notPlayedUs * streamRate / 1000000.0));
        return true;
    }

    bool write(const float* samples, size_t frameCount, std::string& error) override {
        // After a drop the write goes where the server reads next, over what it still held: one
        // message, so the sink never plays a gap between a flush and the data that follows it (a
        // flush let it drop the first milliseconds of that data).
        const pa_seek_mode_t seek = isDropping ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE;
        isDropping = false;
        if (pa_stream_write(stream, samples, frameCount * frameBytes, nullptr, 0, seek) < 0)
            return PulseConnection::fail(error, "pa_stream_write", server.contextError());
        return true;
    }

    int64_t discardQueued() override {
        if (!stream) return 0;
        // The sink's share of the latency was mixed already: only the stream's queue is replaced.
        const pa_timing_info* timing = pa_stream_get_timing_info(stream);
        const int64_t held = timing ? static_cast<int64_t>(timing->sink_usec * streamRate / 1000000) : 0;
        isDropping = true;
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
    bool isQueryDone = false;
};

}  // namespace

std::unique_ptr<AudioPlayback> makeAudioPlayback() {
    return std::make_unique<PulsePlayback>();
}
