// The sound threads' priority: a thread runs with what it was told it was granted, and the log
// says it. A thread that may not raise itself (here: one that gave up its right to) asks the
// system's real-time broker; where none runs, as in CI, the log says once that the sound threads
// run at normal priority. Where one runs, it grants what its policy allows. The engine thread asks
// the same way for a lower level, and passes none of it on to the threads it starts.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "engine/platform/ThreadPriority.h"
#include "tests/support/TestSupport.h"

using namespace halcyra::test;

namespace {

// Whether the process's limits let a thread without the right raise itself all the same.
bool limitsAllowRaising(int niceLevel = kSoundNice) {
    rlimit realtime{}, nice{};
    getrlimit(RLIMIT_RTPRIO, &realtime);
    getrlimit(RLIMIT_NICE, &nice);
    return realtime.rlim_cur > 0 || nice.rlim_cur >= static_cast<rlim_t>(20 - niceLevel);
}

// Gives up the calling thread's right to raise its own scheduling (capabilities are per thread).
bool dropNiceRight() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
    data[CAP_TO_INDEX(CAP_SYS_NICE)].permitted &= ~CAP_TO_MASK(CAP_SYS_NICE);
    return syscall(SYS_capset, &header, data) == 0;
}

// The scheduling the calling thread runs with.
SoundPriority runningWith() {
    const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;  // the broker sets the flag
    if (policy == SCHED_FIFO || policy == SCHED_RR) return SoundPriority::Realtime;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())) < 0 ? SoundPriority::Raised : SoundPriority::Normal;
}

int linesOf(const LogCapture& log, const std::string& text) {
    int lines = 0;
    for (const auto& entry : log.entries())
        lines += entry.module == "ThreadPriority" && entry.message.find(text) != std::string::npos;
    return lines;
}

}  // namespace

TEST(SoundThreadPriority, AThreadRunsWithWhatItWasGrantedAndTheLogSaysSo) {
    struct Case {
        const char* name;
        SoundPriority wanted;
        bool maySelfRaise;
    } cases[] = {
        {"output, may raise itself", SoundPriority::Realtime, true},
        {"decoder, may raise itself", SoundPriority::Raised, true},
        {"output, refused", SoundPriority::Realtime, false},
        {"decoder, refused", SoundPriority::Raised, false},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundPriority granted = SoundPriority::Normal, running = SoundPriority::Normal;
        bool isRefused = false;
        std::thread([&] {
            isRefused = !c.maySelfRaise && dropNiceRight() && !limitsAllowRaising();
            granted = requestSoundPriority(c.wanted);
            running = runningWith();
        }).join();
        EXPECT_EQ(static_cast<int>(running), static_cast<int>(granted)) << "runs with something else";
        EXPECT_LE(static_cast<int>(granted), static_cast<int>(c.wanted));
        if (!isRefused) continue;
        // Only these cases are refused in this process: the broker's lines and the refusal's are
        // theirs, each written once.
        const char* line = granted == SoundPriority::Realtime ? "real-time class, granted by RealtimeKit"
                           : granted == SoundPriority::Raised ? "raised nice level, granted by RealtimeKit"
                                                              : "sound threads run at normal priority";
        EXPECT_EQ(linesOf(log, line), 1) << line;
    }
}

TEST(EngineThreadPriority, AThreadRunsWithWhatItWasGrantedAndTheLogSaysSo) {
    LogCapture log;
    for (const bool maySelfRaise : {true, false}) {
        SCOPED_TRACE(maySelfRaise ? "may raise itself" : "refused");
        bool isRefused = false, isRaised = false, passesItOn = true;
        int level = 0;
        std::thread([&] {
            isRefused = !maySelfRaise && dropNiceRight() && !limitsAllowRaising(kEngineNice);
            isRaised = requestEngineThreadPriority();
            level = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            passesItOn = (sched_getscheduler(0) & SCHED_RESET_ON_FORK) == 0;
        }).join();
        EXPECT_EQ(level < 0, isRaised) << "runs at nice " << level;
        EXPECT_FALSE(passesItOn) << "the threads it starts would inherit its level";
        if (!isRefused) {
            if (maySelfRaise && isRaised) {
                EXPECT_EQ(level, kEngineNice);
            }
            continue;
        }
        const char* line = isRaised ? "engine thread runs at a raised nice level, granted by RealtimeKit"
                                    : "engine thread runs at normal priority";
        EXPECT_EQ(linesOf(log, line), 1) << line;
    }
}
