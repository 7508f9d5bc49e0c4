/*
 * Records what the default output plays by reading the monitor source of the default PulseAudio
 * sink. open() connects and asks the server in two steps which sink is the default and which
 * monitor belongs to it; start() opens a float record stream on that monitor. A caller then
 * repeats wait(), nextPacket() and releasePacket(), so that one packet is dropped before the next
 * is peeked. The server callbacks run while the connection's loop is turned, on the same thread,
 * so the members they fill need no lock.
 */
#include "engine/platform/SystemAudioCapture.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/platform/PulseConnection.h"

namespace {

using Clock = std::chrono::steady_clock;
// Size of the packets asked of the server.
constexpr uint32_t kFragmentMs = 10;

class PulseCapture final : public SystemAudioCapture {
public:
    ~PulseCapture() override { close(); }

    bool open(std::string& error) override {
        close();
        if (!server.connect(error)) return false;
        // Without captures the lambda converts to the C callback type, so the object travels in
        // `data`. The strings in `info` last no longer than the callback, hence the copy.
        auto onServer = [](pa_context*, const pa_server_info* info, void* data) {
            auto* self = static_cast<PulseCapture*>(data);
            if (info && info->default_sink_name) self->pendingText = info->default_sink_name;
            self->isQueryDone = true;
        };
        isQueryDone = false;
        pendingText.clear();
        // `isQueryDone` goes in by reference and is reread after each turn of the loop, so it has
        // to be cleared before each request.
        if (!server.query(pa_context_get_server_info(server.context(), onServer, this), isQueryDone))
            return fail(error, "pa_context_get_server_info", contextError());
        std::string sinkName = pendingText;
        if (sinkName.empty()) return fail(error, "pa_context_get_server_info", "no default sink");

        auto onSink = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* self = static_cast<PulseCapture*>(data);
            // A sink query calls back with the entry and then once more with a nonzero eol,
            // negative on error. Finishing at eol means the fields are already filled; after an
            // error monitorName stays empty and open() fails.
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
        if (!server.query(pa_context_get_sink_info_by_name(server.context(), sinkName.c_str(), onSink, this), isQueryDone) ||
            monitorName.empty())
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
        if (!server.context() || !pa_sample_spec_valid(&sinkSpec)) return fail(error, "mixFormat", "no default sink");
        pa_sample_spec captureFormat = floatCaptureFormat();
        format.sampleRateHz = captureFormat.rate;
        format.channelCount = captureFormat.channels;
        format.isFloat32 = true;
        format.name = pa_sample_format_to_string(captureFormat.format);
        return true;
    }

    bool start(std::string& error) override {
        pa_sample_spec captureFormat = floatCaptureFormat();
        // Needs the context and monitorName from a successful open(). A failure further down
        // leaves `stream` set, and close() then frees it.
        stream = pa_stream_new(server.context(), "Halcyra system audio", &captureFormat, nullptr);
        if (!stream) return fail(error, "pa_stream_new", contextError());
        pa_buffer_attr attributes;
        std::memset(&attributes, 0xff, sizeof(attributes));  // server defaults
        // At 48000 Hz stereo, 10 ms is 480 frames of 8 bytes, so fragsize is 3840.
        attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentMs * 1000, &captureFormat));
        // ADJUST_LATENCY asks the server to fit the source's latency to fragsize; DONT_MOVE keeps
        // the stream from being moved to another source.
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(stream, monitorName.c_str(), &attributes, flags) < 0)
            return fail(error, "pa_stream_connect_record", contextError());
        bool isSettled = server.runUntil([&] {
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
            // Buffered data is reported before the clock is looked at, so a passed deadline does
            // not hide it. A turn of the loop may end for events that bring no data, so the
            // remaining time is worked out anew on each pass.
            if (pa_stream_readable_size(stream) > 0) return WaitResult::Ready;
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0) return WaitResult::Timeout;
            if (!server.iterate(left.count())) {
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
        // Bytes without data are a hole in the recording: the packet reports its frames but gets
        // no samples, and it still has to be dropped.
        isPeeked = true;
        packet.frameCount = bytes / frameBytes;
        if (data) {
            // A copy keeps the samples aligned for float reads whatever the server's block offset.
            samples.resize(bytes / sizeof(float));
            std::memcpy(samples.data(), data, samples.size() * sizeof(float));
            // Points into this object's buffer, which the next packet with data overwrites.
            packet.samples = samples.data();
        }
        return true;
    }

    void releasePacket() override {
        // pa_stream_drop needs a preceding peek that returned bytes, which isPeeked records; a
        // repeated release does nothing.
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
        server.close();
    }

    bool hasTimedOut() const override { return server.hasTimedOut(); }
    void interrupt() override { server.wakeUp(); }

private:
    static bool fail(std::string& error, const char* operation, const std::string& reason) {
        return PulseConnection::fail(error, operation, reason);
    }
    std::string contextError() const { return server.contextError(); }
    // Also false before start(), so wait() without a stream reports failure instead of using a
    // null pointer.
    bool isStreamGood() const { return stream && PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) && server.isGood(); }

    PulseConnection server;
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
