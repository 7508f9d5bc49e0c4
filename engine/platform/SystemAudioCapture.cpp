#include "engine/platform/SystemAudioCapture.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// How long connecting and each server query may take before the capture gives up.
constexpr std::chrono::milliseconds kServerTimeout{2000};
// Size of the packets asked of the server.
constexpr uint32_t kFragmentMs = 10;

class PulseCapture final : public SystemAudioCapture {
public:
    ~PulseCapture() override { close(); }

    bool open(std::string& error) override {
        close();
        loop = pa_mainloop_new();
        if (!loop) return fail(error, "pa_mainloop_new", "out of memory");
        context = pa_context_new(pa_mainloop_get_api(loop), "Halcyra");
        if (!context) return fail(error, "pa_context_new", "out of memory");
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return fail(error, "pa_context_connect", contextError());
        bool isReady = runUntil([&] {
            pa_context_state_t state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (!isReady || pa_context_get_state(context) != PA_CONTEXT_READY)
            return fail(error, "pa_context_connect", isReady ? contextError() : "timed out");

        auto onServer = [](pa_context*, const pa_server_info* info, void* data) {
            auto* self = static_cast<PulseCapture*>(data);
            if (info && info->default_sink_name) self->pendingText = info->default_sink_name;
            self->isQueryDone = true;
        };
        isQueryDone = false;
        pendingText.clear();
        if (!query(pa_context_get_server_info(context, onServer, this)))
            return fail(error, "pa_context_get_server_info", contextError());
        std::string sinkName = pendingText;
        if (sinkName.empty()) return fail(error, "pa_context_get_server_info", "no default sink");

        auto onSink = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* self = static_cast<PulseCapture*>(data);
            if (eol != 0) {
                self->isQueryDone = true;
                return;
            }
            if (!info) return;
            self->name = info->description ? info->description : info->name;
            self->monitorName = info->monitor_source_name ? info->monitor_source_name : "";
            self->sinkSpec = info->sample_spec;
        };
        isQueryDone = false;
        monitorName.clear();
        if (!query(pa_context_get_sink_info_by_name(context, sinkName.c_str(), onSink, this)) || monitorName.empty())
            return fail(error, "pa_context_get_sink_info_by_name", monitorName.empty() ? "no monitor" : contextError());
        return true;
    }

    // The sink's rate and channels as float samples: the server converts the mix into them.
    pa_sample_spec floatCaptureFormat() const {
        pa_sample_spec captureFormat = sinkSpec;
        captureFormat.format = PA_SAMPLE_FLOAT32NE;
        return captureFormat;
    }

    std::string deviceName() const override { return name.empty() ? "(null)" : name; }

    bool mixFormat(Format& format, std::string& error) override {
        if (!context || !pa_sample_spec_valid(&sinkSpec)) return fail(error, "mixFormat", "no default sink");
        pa_sample_spec captureFormat = floatCaptureFormat();
        format.sampleRateHz = captureFormat.rate;
        format.channelCount = captureFormat.channels;
        format.isFloat32 = true;
        format.name = pa_sample_format_to_string(captureFormat.format);
        return true;
    }

    bool start(std::string& error) override {
        pa_sample_spec captureFormat = floatCaptureFormat();
        stream = pa_stream_new(context, "Halcyra system audio", &captureFormat, nullptr);
        if (!stream) return fail(error, "pa_stream_new", contextError());
        pa_buffer_attr attributes;
        std::memset(&attributes, 0xff, sizeof(attributes));  // server defaults
        attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentMs * 1000, &captureFormat));
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(stream, monitorName.c_str(), &attributes, flags) < 0)
            return fail(error, "pa_stream_connect_record", contextError());
        bool isSettled = runUntil([&] {
            pa_stream_state_t state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        });
        if (!isSettled || pa_stream_get_state(stream) != PA_STREAM_READY)
            return fail(error, "pa_stream_connect_record", isSettled ? contextError() : "timed out");
        const pa_sample_spec* actual = pa_stream_get_sample_spec(stream);
        if (!actual || actual->format != PA_SAMPLE_FLOAT32NE)
            return fail(error, "pa_stream_connect_record", "the server changed the sample format");
        frameBytes = pa_frame_size(actual);
        return true;
    }

    WaitResult wait(int timeoutMs, std::string& error) override {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            if (!isStreamGood()) {
                fail(error, "pa_stream", contextError());
                return WaitResult::Failed;
            }
            if (pa_stream_readable_size(stream) > 0) return WaitResult::Ready;
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0) return WaitResult::Timeout;
            if (!iterate(left.count())) {
                fail(error, "pa_mainloop_iterate", contextError());
                return WaitResult::Failed;
            }
        }
    }

    bool nextPacket(Packet& packet, std::string& error) override {
        packet = {};
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0) return fail(error, "pa_stream_peek", contextError());
        if (bytes == 0) return true;
        isPeeked = true;
        packet.frameCount = bytes / frameBytes;
        if (data) {
            // A copy keeps the samples aligned for float reads whatever the server's block offset.
            samples.resize(bytes / sizeof(float));
            std::memcpy(samples.data(), data, samples.size() * sizeof(float));
            packet.samples = samples.data();
        }
        return true;
    }

    void releasePacket() override {
        if (isPeeked) pa_stream_drop(stream);
        isPeeked = false;
    }

    void close() override {
        if (stream) {
            releasePacket();
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        if (loop) {
            pa_mainloop_free(loop);
            loop = nullptr;
        }
    }

private:
    bool fail(std::string& error, const char* operation, const std::string& reason) {
        error = std::string(operation) + " failed: " + reason;
        return false;
    }
    std::string contextError() const { return context ? pa_strerror(pa_context_errno(context)) : "no context"; }
    bool isStreamGood() const {
        return stream && PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) &&
               PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
    }

    // One bounded turn of the main loop: waits at most timeoutUs for server events.
    bool iterate(int64_t timeoutUs) {
        if (pa_mainloop_prepare(loop, static_cast<int>(timeoutUs)) < 0) return false;
        if (pa_mainloop_poll(loop) < 0) return false;
        return pa_mainloop_dispatch(loop) >= 0;
    }
    // Turns the loop until `isDone` holds, at most kServerTimeout.
    bool runUntil(const std::function<bool()>& isDone) {
        auto deadline = Clock::now() + kServerTimeout;
        while (!isDone()) {
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0 || !iterate(left.count())) return false;
        }
        return true;
    }
    bool query(pa_operation* operation) {
        if (!operation) return false;
        bool isDone = runUntil([&] { return isQueryDone; });
        if (!isDone) pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return isDone;
    }

    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::string name;
    std::string monitorName;
    std::string pendingText;
    pa_sample_spec sinkSpec{PA_SAMPLE_INVALID, 0, 0};
    size_t frameBytes = 4;
    bool isQueryDone = false;
    bool isPeeked = false;
    std::vector<float> samples;
};

}  // namespace

std::unique_ptr<SystemAudioCapture> makeSystemAudioCapture() {
    return std::make_unique<PulseCapture>();
}
