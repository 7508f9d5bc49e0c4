/*
 * Sets up and drives a PulseAudio connection without a thread of its own. connect() builds a main
 * loop and a context, and awaitReady() waits for the handshake. runUntil() turns the loop through
 * iterate() until a condition holds, and query() uses it for single requests. The libpulse
 * callbacks thus run inside iterate(), on the thread that called it.
 */
#include "engine/platform/PulseConnection.h"

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;
// How long connecting and each server query may take before the caller gives up.
constexpr std::chrono::milliseconds kServerTimeout{2000};
}  // namespace

bool PulseConnection::fail(std::string& error, const char* operation, const std::string& reason) {
    error = std::string(operation) + " failed: " + reason;
    return false;
}

std::string PulseConnection::contextError() const {
    return pulseContext ? pa_strerror(pa_context_errno(pulseContext)) : "no context";
}

bool PulseConnection::connect(std::string& error) {
    close();
    isTimedOut = false;
    pa_mainloop* made = pa_mainloop_new();
    if (!made) return fail(error, "pa_mainloop_new", "out of memory");
    {
        std::lock_guard lock(loopMutex);
        loop = made;
    }
    pulseContext = pa_context_new(pa_mainloop_get_api(loop), "Halcyra");
    if (!pulseContext) return fail(error, "pa_context_new", "out of memory");
    // This just begins the connection; NOAUTOSPAWN keeps libpulse from launching a server when
    // none runs.
    if (pa_context_connect(pulseContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(error, "pa_context_connect", contextError());
    return awaitReady(error);
}

bool PulseConnection::awaitReady(std::string& error) {
    if (!pulseContext) return fail(error, "pa_context_connect", "no connection begun");
    isTimedOut = false;
    // True here means the state has settled, in failure as well as in readiness, hence the second
    // state check below.
    bool isReady = runUntil([&] {
        pa_context_state_t state = pa_context_get_state(pulseContext);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!isReady || pa_context_get_state(pulseContext) != PA_CONTEXT_READY) {
        // libpulse gives a connection the server took and never answered up after its own time
        // limit (30 s): a server that does not answer, like ours.
        if (isReady && pa_context_errno(pulseContext) == PA_ERR_TIMEOUT) isTimedOut = true;
        return fail(error, "pa_context_connect", isReady ? contextError() : "timed out");
    }
    return true;
}

void PulseConnection::close() {
    // The context goes before the loop whose API it was built on.
    if (pulseContext) {
        pa_context_disconnect(pulseContext);
        pa_context_unref(pulseContext);
        pulseContext = nullptr;
    }
    std::lock_guard lock(loopMutex);
    if (loop) {
        pa_mainloop_free(loop);
        loop = nullptr;
    }
}

bool PulseConnection::iterate(int64_t timeoutUs) {
    if (pa_mainloop_prepare(loop, static_cast<int>(timeoutUs)) < 0) return false;
    if (pa_mainloop_poll(loop) < 0) return false;
    return pa_mainloop_dispatch(loop) >= 0;
}

bool PulseConnection::runUntil(const std::function<bool()>& isDone) {
    // One deadline serves the whole wait, so a run of events cannot stretch it: if the first turn
    // takes 300 ms, the next may sleep at most 1,700,000 us.
    auto deadline = Clock::now() + kServerTimeout;
    while (!isDone()) {
        if (isWoken.load()) return false;  // the owner is shutting down
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            isTimedOut = true;
            return false;
        }
        if (!iterate(left.count())) return false;
    }
    return true;
}

bool PulseConnection::query(pa_operation* operation, const bool& isDone) {
    if (!operation) return false;
    bool isFinished = runUntil([&] { return isDone; });
    // Cancelling keeps the callback from running later and writing through a pointer whose owner
    // may be gone.
    if (!isFinished) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return isFinished;
}

void PulseConnection::wakeUp() {
    std::lock_guard lock(loopMutex);
    // Set before the loop is woken, so that runUntil() finds it on its next pass. The lock keeps
    // close() from freeing the loop during the call.
    isWoken = true;
    if (loop) pa_mainloop_wakeup(loop);
}
