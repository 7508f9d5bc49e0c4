#pragma once
// Capture of what the computer itself plays: the monitor of the sound server's default output
// (PulseAudio). One object serves one capture; every call but interrupt runs on the one capture
// thread that owns it, and every wait is bounded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class SystemAudioCapture {
public:
    // The format packets arrive in.
    struct Format {
        uint32_t sampleRateHz = 0;
        uint16_t channelCount = 0;
        bool isFloat32 = false;
        std::string name;  // the server's name of the sample format, e.g. "float32le"
    };
    // Interleaved samples of channelCount channels; `samples` is null for a silent packet.
    struct Packet {
        const float* samples = nullptr;
        size_t frameCount = 0;
    };
    enum class WaitResult { Ready, Timeout, Failed };

    virtual ~SystemAudioCapture() = default;

    // Each operation that fails returns false (or Failed) and sets `error` to the operation's
    // name, " failed: " and the server's reason.

    // Connects to the server and finds its default output.
    virtual bool open(std::string& error) = 0;
    // The default output's friendly name; "(null)" before a successful open.
    virtual std::string deviceName() const = 0;
    // The format of the output's mix as it will be delivered.
    virtual bool mixFormat(Format& format, std::string& error) = 0;
    // Starts capturing in the mix format.
    virtual bool start(std::string& error) = 0;
    // Waits at most timeoutMs for captured sound.
    virtual WaitResult wait(int timeoutMs, std::string& error) = 0;
    // The oldest captured packet, or frameCount 0 when none is waiting. The samples stay valid
    // until releasePacket, which must follow every packet with frames.
    virtual bool nextPacket(Packet& packet, std::string& error) = 0;
    virtual void releasePacket() = 0;
    // Stops capturing and disconnects; also done by the destructor.
    virtual void close() = 0;
    // Whether the last failure was the server's silence past the time limit (it took the
    // connection and did not answer), rather than a refusal.
    virtual bool hasTimedOut() const { return false; }
    // Any thread, even before open: makes the wait on the server in progress, and any later one,
    // give up at once, so the capture thread can be stopped while the server does not answer.
    virtual void interrupt() {}
};

// The PulseAudio capture of the default sink's monitor.
std::unique_ptr<SystemAudioCapture> makeSystemAudioCapture();
