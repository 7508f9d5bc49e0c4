/*
 * Raises the calling thread's scheduling, first by direct system calls and then, where those are
 * refused, through RealtimeKit on the system bus. Both entry points fall back on askBrokerBounded,
 * which runs askBroker on a helper thread so that a bus that hangs costs a limited wait. askBroker
 * drives one Bus, which must be opened before its properties are read, and those properties decide
 * what is asked for. One deadline, fixed before the helper starts, covers the whole exchange. What
 * was granted goes to tell, which logs it. The silent-broker flag and the log flags are shared by
 * all threads of the process, hence atomic.
 */
#include "engine/platform/ThreadPriority.h"

#include <dbus/dbus.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/BoundedThread.h"
#include "engine/platform/PlatformLog.h"

namespace {
const char* const kModule = "ThreadPriority";
const char* const kBrokerName = "org.freedesktop.RealtimeKit1";
const char* const kBrokerPath = "/org/freedesktop/RealtimeKit1";
const char* const kSystemBus = "unix:path=/run/dbus/system_bus_socket";

using Clock = std::chrono::steady_clock;

// Set once a broker request outlived kBrokerWaitMs: later threads do not wait for it again.
std::atomic<bool> isBrokerSilent{false};

// ---- The broker ---------------------------------------------------------------------------------

// One private connection to the system bus for one request; every call waits until `deadline` at most.
class Bus {
public:
    // libdbus wants an error initialised before its first use, and the destructor frees it even
    // when open was never called.
    explicit Bus(Clock::time_point deadline) : deadline(deadline) { dbus_error_init(&error); }
    // A private connection has to be closed explicitly before its last reference is dropped;
    // libdbus does not do it for the owner.
    ~Bus() {
        if (connection) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
        dbus_error_free(&error);
    }
    // A copy would close and release the same connection twice.
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Connects and says hello, as the bus wants before any other call.
    bool open() {
        // An empty variable counts as unset, so the usual socket is used then too.
        const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        connection = dbus_connection_open_private(address && *address ? address : kSystemBus, &error);
        if (!connection) return fail("the system bus");
        // Losing the bus must not end the whole process.
        dbus_connection_set_exit_on_disconnect(connection, FALSE);
        // The connection was opened by address rather than through dbus_bus_get, so the
        // registration that function would do is done by hand here.
        DBusMessage* reply = call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                               "org.freedesktop.DBus", "Hello"));
        if (!reply) return false;
        const char* name = nullptr;
        const bool isNamed = dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        // `name` points into the reply, so it is used before the reply is released.
        if (isNamed) dbus_bus_set_unique_name(connection, name);
        dbus_message_unref(reply);
        return isNamed || fail("the system bus");
    }

    // An integer property of the broker; false when it has none.
    bool property(const char* name, int64_t& value) {
        DBusMessage* message =
            dbus_message_new_method_call(kBrokerName, kBrokerPath, "org.freedesktop.DBus.Properties", "Get");
        const char* interface = kBrokerName;
        // A null message goes on to call, which reports it as out of memory. The strings are
        // passed as addresses of char pointers, as libdbus expects for its basic types.
        if (message)
            dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        DBusMessage* reply = call(message);
        if (!reply) return false;
        DBusMessageIter iter, variant;
        bool isRead = false;
        // Properties.Get wraps its result in a variant, so the number sits one level down.
        if (dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
            dbus_message_iter_recurse(&iter, &variant);
            const int type = dbus_message_iter_get_arg_type(&variant);
            // The broker's properties come in both widths, so either is widened into the caller's
            // 64 bits.
            if (type == DBUS_TYPE_INT64) {
                dbus_int64_t number = 0;
                dbus_message_iter_get_basic(&variant, &number);
                value = number;
                isRead = true;
            } else if (type == DBUS_TYPE_INT32) {
                dbus_int32_t number = 0;
                dbus_message_iter_get_basic(&variant, &number);
                value = number;
                isRead = true;
            }
        }
        dbus_message_unref(reply);
        if (!isRead) reason = std::string("RealtimeKit's ") + name + " is not an integer";
        return isRead;
    }

    // MakeThreadRealtime(t, u32 priority) or MakeThreadHighPriority(t, i32 nice).
    bool makeThread(const char* method, uint64_t threadId, int argumentType, const void* argument) {
        DBusMessage* message = dbus_message_new_method_call(kBrokerName, kBrokerPath, kBrokerName, method);
        dbus_uint64_t thread = threadId;
        if (message)
            dbus_message_append_args(message, DBUS_TYPE_UINT64, &thread, argumentType, argument, DBUS_TYPE_INVALID);
        DBusMessage* reply = call(message);
        if (reply) dbus_message_unref(reply);
        // The reply's content does not matter: a refusal arrives as a D-Bus error, which call
        // turns into null and a `reason`.
        return reply != nullptr;
    }

    std::string reason;  // why the last step failed

private:
    // Takes over `message` and releases it on every path. The caller must release a reply that is
    // not null.
    DBusMessage* call(DBusMessage* message) {
        if (!message) {
            reason = "out of memory";
            return nullptr;
        }
        // Copied, because the message that owns the text is released before fail needs it.
        const std::string what = dbus_message_get_member(message);
        // Each call gets only what is left of the common deadline: if 150 of 200 ms are spent, it
        // may wait 50. Once the deadline has passed the result is negative, and the clamp makes it
        // 1, since libdbus reads a timeout of -1 as its own, much longer default.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(
            connection, message, static_cast<int>(std::clamp<int64_t>(left, 1, kBrokerWaitMs)), &error);
        dbus_message_unref(message);
        if (!reply) fail(what.c_str());
        return reply;
    }
    // Returns false so that callers can return its result directly. Freeing the error also resets
    // it, which libdbus requires before the same error is handed to another call.
    bool fail(const char* what) {
        reason = std::string(what) + ": " + (dbus_error_is_set(&error) ? error.message : "no answer");
        dbus_error_free(&error);
        return false;
    }

    // A point in time rather than a duration, so several calls in a row cannot add up to more than
    // the one limit.
    const Clock::time_point deadline;
    DBusError error;
    DBusConnection* connection = nullptr;
};

struct BrokerAnswer {
    SoundPriority granted = SoundPriority::Normal;
    std::string reason;  // why nothing (more) was granted
};

// Asks the broker for `wanted` for thread `threadId` of this process, then (unless `isNiced`) for
// `niceLevel`, or the broker's lowest allowed above it.
BrokerAnswer askBroker(uint64_t threadId, SoundPriority wanted, int niceLevel, bool isNiced,
                       Clock::time_point deadline) {
    BrokerAnswer answer;
    Bus bus(deadline);
    if (!bus.open()) {
        answer.reason = bus.reason;
        return answer;
    }
    int64_t value = 0;
    if (wanted == SoundPriority::Realtime && bus.property("RTTimeUSecMax", value) && value > 0) {
        // The broker grants the real-time class only to a process that a runaway thread cannot hang.
        rlimit limit{};
        // The limit belongs to the whole process, and an unprivileged process cannot raise a hard
        // limit again once it is lowered. It is therefore touched only when the real-time class is
        // wanted and the broker has named its maximum.
        getrlimit(RLIMIT_RTTIME, &limit);
        const auto most = static_cast<rlim_t>(value);
        // With a maximum of 200000 and no limit set, both the hard and the soft limit become
        // 200000 microseconds. A hard limit already at 100000 stays, and the soft limit is never
        // left above the hard one.
        if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > most) limit.rlim_max = most;
        limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
        int64_t highest = 0;
        const dbus_uint32_t priority = 1;
        // Evaluated left to right, so the broker is asked for the class only after the limit is in
        // force. Any refusal falls through to the nice level below.
        if (setrlimit(RLIMIT_RTTIME, &limit) == 0 && bus.property("MaxRealtimePriority", highest) &&
            highest >= priority && bus.makeThread("MakeThreadRealtime", threadId, DBUS_TYPE_UINT32, &priority)) {
            answer.granted = SoundPriority::Realtime;
            return answer;
        }
        answer.reason = bus.reason;
    }
    // The thread already has its nice level from the direct request, so there is nothing lesser
    // left to ask for.
    if (isNiced) return answer;
    if (!bus.property("MinNiceLevel", value)) {
        answer.reason = bus.reason;
        return answer;
    }
    // The larger number is the weaker priority. For a wanted -10, a broker minimum of -15 gives
    // -10 and a minimum of -5 gives -5; a minimum of 0 gives 0, which raises nothing and is not
    // requested.
    const dbus_int32_t nice = static_cast<dbus_int32_t>(std::max<int64_t>(niceLevel, value));
    if (nice < 0 && bus.makeThread("MakeThreadHighPriority", threadId, DBUS_TYPE_INT32, &nice))
        answer.granted = SoundPriority::Raised;
    else
        answer.reason = nice < 0 ? bus.reason : "RealtimeKit allows no raised nice level";
    return answer;
}

// On a thread of its own, waited for kBrokerWaitMs: a wedged bus keeps no sound thread.
BrokerAnswer askBrokerBounded(SoundPriority wanted, int niceLevel, bool isNiced) {
    if (isBrokerSilent.load()) return {SoundPriority::Normal, "RealtimeKit did not answer before"};
    const auto deadline = Clock::now() + std::chrono::milliseconds(kBrokerWaitMs);
    auto answer = std::make_shared<BrokerAnswer>();
    std::string error;
    // Read here, because inside the lambda gettid would name the helper thread instead of the one
    // to be raised.
    const auto threadId = static_cast<uint64_t>(gettid());
    // The lambda copies the shared pointer, so a helper that outlives the wait still writes into
    // memory that exists.
    std::unique_ptr<BoundedThread> asking = BoundedThread::start(
        "hlc-rtkit", [=] { *answer = askBroker(threadId, wanted, niceLevel, isNiced, deadline); }, error);
    if (!asking) return {SoundPriority::Normal, "no thread to ask RealtimeKit: " + error};
    // A little past the calls' own deadline, for the connection's set-up and tear-down.
    if (!asking->waitUntil(deadline + std::chrono::milliseconds(100))) {
        // `answer` is not read on this path, since the helper may still be writing it.
        isBrokerSilent.store(true);
        return {SoundPriority::Normal, "RealtimeKit did not answer within " + std::to_string(kBrokerWaitMs) + " ms"};
    }
    return *answer;
}

// ---- The log ------------------------------------------------------------------------------------

// Whose threads a log line speaks of.
enum class Threads { Sound, Engine };

// Each outcome once per process: how, and whether, the sound threads or the engine thread run raised.
void tell(Threads whose, SoundPriority granted, bool isBroker, const std::string& reason) {
    // Indexed by whose thread, what was granted and who granted it. For Normal this means that
    // only the first reason is logged.
    static std::atomic<bool> told[2][3][2]{};
    // exchange returns the earlier value, so of two threads arriving together just one writes the
    // line.
    if (told[static_cast<int>(whose)][static_cast<int>(granted)][isBroker].exchange(true)) return;
    const std::string subject = whose == Threads::Sound ? "sound threads run" : "the engine thread runs";
    const std::string by = isBroker ? "RealtimeKit" : "the system";
    switch (granted) {
        case SoundPriority::Realtime:
            platformLog(PlatformLogLevel::Notice, kModule, subject + " in the real-time class, granted by " + by);
            break;
        case SoundPriority::Raised:
            platformLog(PlatformLogLevel::Notice, kModule, subject + " at a raised nice level, granted by " + by);
            break;
        case SoundPriority::Normal:
            platformLog(PlatformLogLevel::Warning, kModule,
                        subject + " at normal priority: neither the system nor RealtimeKit granted a raised one (" +
                            reason + ")");
            break;
    }
}
}  // namespace

SoundPriority requestSoundPriority(SoundPriority wanted) {
    if (wanted == SoundPriority::Normal) return wanted;
    if (wanted == SoundPriority::Realtime) {
        sched_param parameters{};
        // The class's lowest priority; a failed query returns -1, which becomes 1.
        parameters.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), 1);
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0) {
            tell(Threads::Sound, SoundPriority::Realtime, false, {});
            return SoundPriority::Realtime;
        }
    }
    // The broker may still grant the real-time class where the system granted only the nice level.
    const bool isNiced = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kSoundNice) == 0;
    // When Raised was all that was wanted, the broker is not asked. For Realtime the nice level
    // stays in force as the fallback.
    if (isNiced && wanted == SoundPriority::Raised) {
        tell(Threads::Sound, SoundPriority::Raised, false, {});
        return SoundPriority::Raised;
    }
    const BrokerAnswer answer = askBrokerBounded(wanted, kSoundNice, isNiced);
    if (answer.granted != SoundPriority::Normal) {
        tell(Threads::Sound, answer.granted, true, {});
        return answer.granted;
    }
    // The broker's refusal took nothing away: the nice level set directly above still holds.
    if (isNiced) {
        tell(Threads::Sound, SoundPriority::Raised, false, {});
        return SoundPriority::Raised;
    }
    tell(Threads::Sound, SoundPriority::Normal, true, answer.reason);
    return SoundPriority::Normal;
}

bool requestEngineThreadPriority() {
    // Threads the engine thread starts (a clip's decoder, the broker's asker) begin at normal priority.
    sched_param parameters{};
    // Pid 0 means the calling thread, and SCHED_OTHER requires the static priority 0 that
    // `parameters` holds. The result is not needed, as the raise is tried either way.
    sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &parameters);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kEngineNice) == 0) {
        tell(Threads::Engine, SoundPriority::Raised, false, {});
        return true;
    }
    // Asking for Raised skips askBroker's real-time branch, so the process's RLIMIT_RTTIME stays
    // as it was.
    const BrokerAnswer answer = askBrokerBounded(SoundPriority::Raised, kEngineNice, false);
    tell(Threads::Engine, answer.granted, true, answer.reason);
    return answer.granted != SoundPriority::Normal;
}
