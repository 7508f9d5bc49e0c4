#include "engine/platform/AudioPlayback.h"

#include <chrono>
#include <cstring>

#include "engine/platform/PulseConnection.h"

namespace {

using Clock = std::chrono::steady_clock;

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
            if (!server.iterate(left.count())) {
                PulseConnection::fail(error, "pa_mainloop_iterate", server.contextError());
                return -1;
            }
        }
    }

    uint64_t queuedFrames() override {
        pa_usec_t latencyUs = 0;
        int isNegative = 0;
        if (!stream || pa_stream_get_latency(stream, &latencyUs, &isNegative) < 0 || isNegative) return 0;
        return latencyUs * streamRate / 1000000;
    }

    bool write(const float* samples, size_t frameCount, std::string& error) override {
        if (pa_stream_write(stream, samples, frameCount * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return PulseConnection::fail(error, "pa_stream_write", server.contextError());
        return true;
    }

    void discardQueued() override {
        if (!stream) return;
        // Ordered with the writes on the connection: the next write follows the flush.
        if (pa_operation* flush = pa_stream_flush(stream, nullptr, nullptr)) pa_operation_unref(flush);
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
    bool isQueryDone = false;
};

}  // namespace

std::unique_ptr<AudioPlayback> makeAudioPlayback() {
    return std::make_unique<PulsePlayback>();
}
