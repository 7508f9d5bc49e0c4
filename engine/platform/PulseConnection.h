#pragma once
// One connection to the PulseAudio server, driven by a main loop that the owning thread turns
// itself in bounded steps. Shared by the capture and the playback layers. Every call but wakeUp
// runs on the owning thread.
#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class PulseConnection {
public:
    ~PulseConnection() { close(); }

    // Connects to the server; false with `error` set to the operation, " failed: " and the reason.
    bool connect(std::string& error);
    // While isConnecting (after a connect that timed out): waits on for that same connection,
    // which still stands in the server's queue. A frozen server accepts only a few waiting
    // connections (its listen backlog) and refuses every client after that, so a caller that
    // looks again and again goes on with this one rather than queueing another.
    bool awaitReady(std::string& error);
    // A connection begun and neither ready nor failed.
    bool isConnecting() const { return isGood() && pa_context_get_state(pulseContext) != PA_CONTEXT_READY; }
    // Disconnects and frees the loop; the context's streams must be gone first.
    void close();
    pa_context* context() const { return pulseContext; }
    bool isGood() const { return pulseContext && PA_CONTEXT_IS_GOOD(pa_context_get_state(pulseContext)); }
    std::string contextError() const;
    // The last connect or runUntil gave up at its time limit, or libpulse at its own (the server
    // did not answer).
    bool hasTimedOut() const { return isTimedOut; }

    // One turn of the loop: waits at most timeoutUs for server events or a wake-up.
    bool iterate(int64_t timeoutUs);
    // Turns the loop until `isDone` holds, at most two seconds; false on timeout, failure or a
    // wake-up that no waitWritable took.
    bool runUntil(const std::function<bool()>& isDone);
    // Waits for `operation` until `isDone` holds (set by its callback); cancels it on timeout.
    bool query(pa_operation* operation, const bool& isDone);
    // Ends an iterate in progress at once and marks the wake-up for takeWakeUp; may come before
    // connect, which then gives up. Any thread.
    void wakeUp();
    bool takeWakeUp() { return isWoken.exchange(false); }

    static bool fail(std::string& error, const char* operation, const std::string& reason);

private:
    std::mutex loopMutex;  // guards `loop` against wakeUp from another thread
    pa_mainloop* loop = nullptr;
    pa_context* pulseContext = nullptr;
    std::atomic<bool> isWoken{false};
    bool isTimedOut = false;  // the owning thread only
};
