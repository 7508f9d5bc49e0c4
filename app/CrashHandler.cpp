// Crash, engine-stall and hang reports. The crash path runs inside a signal handler on the faulting
// thread: it writes its banner and takes its frames with async-signal-safe calls, then names the frames
// as the dumps do under an alarm, which writes the frames not named in time by module and offset alone,
// so a slow or hung lookup never costs the report its frames. The stall and hang dumps run on the
// watchdog thread, which asks every other thread (by a signal sent to that thread alone) to record its
// own frames into a fixed table, then resolves and writes them.
#include "app/CrashHandler.h"
#include "app/ElfSymbols.h"
#include "app/views/OutputSurface.h"

#include <cxxabi.h>
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include <QCoreApplication>

#include "engine/api/halcyra_engine.h"

namespace {

constexpr int kMaxFrames = 48;
constexpr int kMaxThreads = 64;
constexpr int kStallMs = 700;
// A stack dump's wait for the threads' answers (see dumpThreadStacks).
constexpr int64_t kDumpBlockedMs = 300;  // a thread that blocks the sampling signal
constexpr int64_t kDumpAnswerMs = 2000;  // a thread that can answer
constexpr int64_t kDumpMaskLookMs = 20;  // how often the threads' signal masks are read again
constexpr int64_t kDumpWritingMs = 100;  // after the deadline, for a thread caught writing its frames
constexpr size_t kAltStackSize = 64 * 1024;

std::atomic<int64_t> uiHeartbeatMs{0};
std::atomic<pid_t> uiThreadId{0};
std::atomic<bool> crashing{false};
std::atomic<bool> hangChecksStopped{false};

int sampleSignal() { return SIGRTMIN + 4; }

// Starts `work` on a detached thread; where the system refuses one (the process's thread limit),
// one line says what goes without it.
template <class Work>
void startDetached(const char* what, Work work) {
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "no thread for %s (%s): it goes without\n", what, error.what());
    }
}

pid_t currentThreadId() { return pid_t(::syscall(SYS_gettid)); }

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- Async-signal-safe writing ----------------------------------------------------------------

void writeAll(const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= size_t(written);
    }
}
void writeText(const char* text) { writeAll(text, std::strlen(text)); }

// Unsigned number in base 10 or 16 with at least minDigits digits, into a caller's buffer.
const char* formatNumber(char* buffer, size_t size, unsigned long long value, unsigned base, int minDigits) {
    char* end = buffer + size - 1;
    *end = '\0';
    char* p = end;
    do {
        *--p = "0123456789abcdef"[value % base];
        value /= base;
        --minDigits;
    } while ((value != 0 || minDigits > 0) && p > buffer);
    return p;
}

const char* threadLabel(pid_t tid) {
    if (tid == uiThreadId.load()) return " (UI)";
    if (tid != 0 && uint32_t(tid) == hlc_engine_native_thread_id()) return " (engine)";
    return "";
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr unsigned kCrashNamingSeconds = 3;

std::string frameLine(int index, void* address);
bool signalThread(pid_t tid, int signal);

// The file name of the module that holds an address and the address's offset into it; "?" and the
// address itself when no module holds it. dladdr neither reads files nor allocates.
const char* moduleOf(const void* address, const Dl_info& info, uintptr_t& offset) {
    offset = reinterpret_cast<uintptr_t>(address);
    if (!info.dli_fname || !*info.dli_fname) return "?";
    offset -= reinterpret_cast<uintptr_t>(info.dli_fbase);
    const char* slash = std::strrchr(info.dli_fname, '/');
    return slash ? slash + 1 : info.dli_fname;
}

// The crashing thread's frames, then each one's module and offset as far as dladdr has found them, so
// that the alarm can write the frames not named in time. Only the crash handler and its alarm (on the
// same thread) touch them.
struct CrashFrame {
    const char* module = "?";
    uintptr_t offset = 0;
};
void* crashAddresses[kMaxFrames];
CrashFrame crashFrames[kMaxFrames];
int crashFrameCount = 0;
std::atomic<int> crashFramesLocated{0};
std::atomic<int> crashFramesWritten{0};
std::atomic<pid_t> crashThread{0};
std::atomic<int> crashSignal{0};

// Ends the process with the fatal signal: the default action gives a non-zero status and a core where
// enabled. A signal sent by kill() would not come back on return, so it is raised again explicitly.
[[noreturn]] void dieWith(int signal) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    // Inside its own handler the signal is blocked: unblocking delivers it now.
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
    ::_exit(128 + signal);
}

void blockAlarm(int how) {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::pthread_sigmask(how, &alarm, nullptr);
}

// Naming the frames reads files, allocates and takes locks, which can hang when the crash hit the
// allocator or the symbol tables with their lock held, or just be slow on a loaded machine: then the
// alarm writes the frames not yet written without their function, and ends the process.
void crashNamingTimeout(int) {
    // The alarm is sent to the process, so another thread may get it: that one passes it on.
    const pid_t crashing = crashThread.load();
    if (currentThreadId() != crashing) {
        signalThread(crashing, SIGALRM);
        return;
    }
    const int first = crashFramesWritten.load();
    const int located = crashFramesLocated.load();
    char number[32];
    for (int i = first; i < crashFrameCount; ++i) {
        const CrashFrame frame =
            i < located ? crashFrames[i] : CrashFrame{"?", reinterpret_cast<uintptr_t>(crashAddresses[i])};
        writeText("  #");
        writeText(formatNumber(number, sizeof number, unsigned(i), 10, 2));
        writeText(" ");
        writeText(frame.module);
        writeText("+0x");
        writeText(formatNumber(number, sizeof number, frame.offset, 16, 1));
        writeText("  ?+0x0\n");
    }
    writeText("  (frames from #");
    writeText(formatNumber(number, sizeof number, unsigned(first), 10, 2));
    writeText(" on could not be named in time)\n");
    ::fsync(STDERR_FILENO);
    dieWith(crashSignal.load());
}

void crashHandler(int signal, siginfo_t* info, void*) {
    if (crashing.exchange(true)) {
        // Another thread is writing its report; the process ends when it is done.
        for (;;) ::pause();
    }
    char number[32];
    writeText("\n=== CRASH: signal ");
    writeText(formatNumber(number, sizeof number, unsigned(signal), 10, 1));
    writeText(" (");
    writeText(signalName(signal));
    if (info && info->si_code <= 0) {  // sent by kill(), tgkill() or raise(), not a fault
        writeText(") sent by process ");
        writeText(formatNumber(number, sizeof number, unsigned(info->si_pid), 10, 1));
    } else {
        writeText(") at 0x");
        writeText(formatNumber(number, sizeof number, reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16, 1));
    }
    writeText(" ===\n-- thread ");
    const pid_t tid = currentThreadId();
    writeText(formatNumber(number, sizeof number, unsigned(tid), 10, 1));
    writeText(threadLabel(tid));
    writeText("\n");
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);  // loaded at install time, so it does not allocate
    ::fsync(STDERR_FILENO);
    crashFrameCount = count > 0 ? count - 1 : 0;  // frame 0 is this handler
    std::memcpy(crashAddresses, frames + 1, sizeof(void*) * size_t(crashFrameCount));

    // The frames in the stall reports' form, named from each module's full symbol table, under the alarm.
    crashThread.store(tid);
    crashSignal.store(signal);
    struct sigaction timeout = {};
    timeout.sa_handler = crashNamingTimeout;
    sigemptyset(&timeout.sa_mask);
    ::sigaction(SIGALRM, &timeout, nullptr);
    ::alarm(kCrashNamingSeconds);
    // First every frame's module, which is quick, so that the alarm can write the frames unnamed.
    for (int i = 0; i < crashFrameCount; ++i) {
        Dl_info module = {};
        ::dladdr(crashAddresses[i], &module);
        crashFrames[i].module = moduleOf(crashAddresses[i], module, crashFrames[i].offset);
        crashFramesLocated.store(i + 1);
    }
    // Only naming runs with the alarm let through: it never writes a frame twice, nor cuts a line.
    for (int i = 0; i < crashFrameCount; ++i) {
        blockAlarm(SIG_UNBLOCK);
        const std::string line = frameLine(i, crashAddresses[i]);
        blockAlarm(SIG_BLOCK);
        writeAll(line.data(), line.size());
        crashFramesWritten.store(i + 1);
    }
    ::fsync(STDERR_FILENO);
    dieWith(signal);
}

// ---- Thread sampling ---------------------------------------------------------------------------

enum SampleState : int { Idle, Requested, Writing, Done };

struct ThreadStackRecord {
    std::atomic<pid_t> tid{0};
    std::atomic<int> state{Idle};
    int frameCount = 0;
    void* frames[kMaxFrames] = {};
};
ThreadStackRecord records[kMaxThreads];

// The engine thread gets its alternate signal stack from inside the sampling handler, the only code of
// ours that runs on it: the watchdog names the thread here and sends it the signal once.
std::atomic<pid_t> altStackThread{0};
char engineAltStack[kAltStackSize];

void sampleHandler(int) {
    const int savedErrno = errno;
    const pid_t tid = currentThreadId();
    if (altStackThread.load() == tid) {
        stack_t stack = {};
        stack.ss_sp = engineAltStack;
        stack.ss_size = sizeof engineAltStack;
        ::sigaltstack(&stack, nullptr);
        altStackThread.store(0);
    }
    for (ThreadStackRecord& record : records) {
        int expected = Requested;
        if (record.tid.load() != tid || !record.state.compare_exchange_strong(expected, Writing)) continue;
        record.frameCount = ::backtrace(record.frames, kMaxFrames);
        record.state.store(Done);
        break;
    }
    errno = savedErrno;
}

bool signalThread(pid_t tid, int signal) { return ::syscall(SYS_tgkill, ::getpid(), tid, signal) == 0; }

void installAltStack(void* memory, size_t size) {
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = size;
    ::sigaltstack(&stack, nullptr);
}

std::string frameLine(int index, void* address) {
    const char* symbol = "?";
    uintptr_t displacement = 0;
    char* demangled = nullptr;
    Dl_info info = {};
    ::dladdr(address, &info);
    uintptr_t moduleOffset = 0;
    const char* module = moduleOf(address, info, moduleOffset);
    if (info.dli_sname) {
        int status = 0;
        demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        symbol = status == 0 && demangled ? demangled : info.dli_sname;
        displacement = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_saddr);
    }
    // Hidden and internal functions (most of the engine's) are only in the module file's full symbol table.
    std::string fullName;
    if (!info.dli_sname && elfFunctionAt(info.dli_fname, info.dli_fbase, address, fullName, displacement)) {
        int status = 0;
        demangled = abi::__cxa_demangle(fullName.c_str(), nullptr, nullptr, &status);
        symbol = status == 0 && demangled ? demangled : fullName.c_str();
    }
    char line[1024];
    std::snprintf(line, sizeof line, "  #%02d %s+0x%llx  %s+0x%llx\n", index, module,
                  static_cast<unsigned long long>(moduleOffset), symbol, static_cast<unsigned long long>(displacement));
    std::free(demangled);
    return line;
}

// Reads ids from /proc/self/task, except the calling thread, at most kMaxThreads.
int collectThreads(pid_t* ids) {
    const pid_t self = currentThreadId();
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    while (dirent* entry = ::readdir(tasks)) {
        const pid_t tid = pid_t(std::atoi(entry->d_name));
        if (tid <= 0 || tid == self) continue;
        if (count == kMaxThreads) break;
        ids[count++] = tid;
    }
    ::closedir(tasks);
    return count;
}

// Whether a thread blocks the sampling signal, read from its SigBlk mask in /proc. A thread that has
// ended counts as blocking: it will not answer either.
bool blocksSampleSignal(pid_t tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/status", int(tid));
    FILE* status = std::fopen(path, "r");
    if (!status) return true;
    bool blocked = false;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "SigBlk:", 7) != 0) continue;
        const unsigned long long mask = std::strtoull(line + 7, nullptr, 16);
        blocked = (mask >> (sampleSignal() - 1)) & 1;
        break;
    }
    std::fclose(status);
    return blocked;
}

// Test-only faults, named by HALCYRA_TEST_FAULT (read once when the watchdog starts; never set in
// normal use): a comma-separated list run 2.5 s apart once the engine runs, each "engine-crash" (the
// engine thread sends itself SIGSEGV between two steps: a signal from outside could land inside
// malloc, whose lock the naming then waits for), "engine-crash-unnamed" (the same while this thread
// holds the symbol tables for good, so that naming the frames runs out of time), "engine-stall=MS"
// (one engine step blocks MS ms), "gui-block=MS" (the GUI thread sleeps MS ms inside a timer) or
// "output-swap-hold=MS" (from then on every output window's swap is held MS ms, as by a display server
// that stopped answering). The program tests use them to provoke each report.
void runTestFaults() {
    const char* value = std::getenv("HALCYRA_TEST_FAULT");
    if (!value || !*value) return;
    std::string faults = value;
    startDetached("the test faults", [faults] {
        while (!hlc_engine_is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        size_t start = 0;
        while (start <= faults.size()) {
            const size_t end = std::min(faults.find(',', start), faults.size());
            const std::string fault = faults.substr(start, end - start);
            start = end + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            if (fault == "engine-crash") {
                hlc_debug_crash_engine();
            } else if (fault == "engine-crash-unnamed") {
                holdElfSymbolTables();
                hlc_debug_crash_engine();
            } else if (fault.rfind("engine-stall=", 0) == 0) {
                hlc_debug_stall_engine(std::atoi(fault.c_str() + 13));
            } else if (fault.rfind("output-swap-hold=", 0) == 0) {
                OutputSurface::debugHoldSwaps(std::chrono::milliseconds(std::atoi(fault.c_str() + 17)));
            } else if (fault.rfind("gui-block=", 0) == 0) {
                const int blockMs = std::atoi(fault.c_str() + 10);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [blockMs] {
                        const int64_t until = nowMs() + blockMs;
                        while (nowMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    },
                    Qt::QueuedConnection);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
    });
}

}  // namespace

void installCrashHandler() {
    // backtrace() loads its unwinder on first use; doing that here keeps the handlers from allocating.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    // The symbol tables are read ahead, so that a crash report has its frames named at once.
    startDetached("reading the symbol tables ahead", [] {
        pthread_setname_np(pthread_self(), "hlc-symbols");
        loadElfSymbols();
    });

    static char mainAltStack[kAltStackSize];
    installAltStack(mainAltStack, sizeof mainAltStack);

    struct sigaction action = {};
    action.sa_sigaction = crashHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);

    struct sigaction sample = {};
    sample.sa_handler = sampleHandler;
    sigemptyset(&sample.sa_mask);
    sample.sa_flags = SA_RESTART | SA_ONSTACK;
    ::sigaction(sampleSignal(), &sample, nullptr);
}

void heartbeat() { uiHeartbeatMs.exchange(nowMs()); }

void dumpThreadStacks(const char* banner) {
    pid_t ids[kMaxThreads];
    const int count = collectThreads(ids);
    for (int i = 0; i < count; ++i) {
        records[i].frameCount = 0;
        records[i].tid.store(ids[i]);
        records[i].state.store(Requested);
    }
    for (int i = 0; i < count; ++i)
        if (!signalThread(ids[i], sampleSignal())) records[i].state.store(Idle);

    // Threads that block the signal (some libraries' workers do) never answer and are listed without
    // frames after kDumpBlockedMs. The others answer once they are scheduled, which a busy machine
    // can put off for a good part of a second: they get up to kDumpAnswerMs. Whether a thread blocks
    // the signal is looked at again as the wait goes: a thread blocks it for a moment while the
    // kernel enters its handler, and some calls (pthread_create) block all signals briefly.
    const int64_t start = nowMs();
    bool answers[kMaxThreads] = {};
    int64_t lookedAt = -1;
    for (;;) {
        const int64_t now = nowMs();
        if (now - lookedAt >= kDumpMaskLookMs) {
            for (int i = 0; i < count; ++i)
                if (records[i].state.load() == Requested) answers[i] = !blocksSampleSignal(ids[i]);
            lookedAt = now;
        }
        bool waiting = false;
        for (int i = 0; i < count; ++i) {
            const int state = records[i].state.load();
            waiting =
                waiting || state == Writing || (state == Requested && (answers[i] || now - start < kDumpBlockedMs));
        }
        if (!waiting || now - start >= kDumpAnswerMs) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A thread that has not begun by now is not waited for; one caught writing its frames gets a moment.
    for (int i = 0; i < count; ++i) {
        int expected = Requested;
        records[i].state.compare_exchange_strong(expected, Idle);
    }
    const int64_t writingDeadline = nowMs() + kDumpWritingMs;
    auto anyWriting = [&] {
        for (int i = 0; i < count; ++i)
            if (records[i].state.load() == Writing) return true;
        return false;
    };
    while (anyWriting() && nowMs() < writingDeadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::string report = "\n";
    report += banner;
    report += "\n";
    const pid_t ui = uiThreadId.load();
    const pid_t engine = pid_t(hlc_engine_native_thread_id());
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < count; ++i) {
            const pid_t tid = records[i].tid.load();
            const int kind = tid == ui ? 0 : (engine != 0 && tid == engine) ? 1 : 2;
            if (kind != pass) continue;
            report += "-- thread " + std::to_string(tid) + threadLabel(tid) + "\n";
            if (records[i].state.load() != Done) continue;
            // Frame 0 is the sampling handler itself.
            for (int frame = 1; frame < records[i].frameCount; ++frame)
                report += frameLine(frame - 1, records[i].frames[frame]);
        }
    }
    for (int i = 0; i < count; ++i) {
        records[i].state.store(Idle);
        records[i].tid.store(0);
    }
    writeAll(report.data(), report.size());
}

namespace {

[[noreturn]] void watchdogLoop(int hangThresholdMs) {
    static char watchdogAltStack[kAltStackSize];
    installAltStack(watchdogAltStack, sizeof watchdogAltStack);
    pthread_setname_np(pthread_self(), "hlc-watchdog");
    bool stallReported = false;
    bool hangReported = false;
    pid_t engineWithAltStack = 0;
    char banner[128];
    for (;;) {
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));

        const pid_t engine = pid_t(hlc_engine_native_thread_id());
        if (engine != 0 && engine != engineWithAltStack) {
            engineWithAltStack = engine;
            altStackThread.store(engine);
            signalThread(engine, sampleSignal());
        }

        const int64_t elapsed = hlc_engine_frame_elapsed_ms();
        if (elapsed < kStallMs) {
            stallReported = false;
        } else if (!stallReported) {
            std::snprintf(banner, sizeof banner, "=== ENGINE STALL: an engine frame has run for %lld ms ===",
                          static_cast<long long>(elapsed));
            dumpThreadStacks(banner);
            stallReported = true;
        }

        const int64_t age = nowMs() - uiHeartbeatMs.load();
        if (hangChecksStopped.load() || age < hangThresholdMs) {
            hangReported = false;
        } else if (!hangReported) {
            std::snprintf(banner, sizeof banner, "=== HANG: the UI thread has been unresponsive for %lld ms ===",
                          static_cast<long long>(age));
            dumpThreadStacks(banner);
            hangReported = true;
        }
    }
}

}  // namespace

void stopHangChecks() { hangChecksStopped.store(true); }

void startWatchdog(int hangThresholdMs) {
    uiThreadId.store(currentThreadId());
    uiHeartbeatMs.store(nowMs());
    startDetached("the watchdog", [hangThresholdMs] { watchdogLoop(hangThresholdMs); });
    runTestFaults();
}
