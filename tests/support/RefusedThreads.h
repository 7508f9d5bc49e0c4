#pragma once
// The system refusing every new thread of this process, as at the process's thread limit
// (RLIMIT_NPROC): the process runs as a user that is none of the machine's (root is not held to
// the limit), who has more threads than a limit of one allows. Needs root. A process's user and
// limit are its own: the tests that must not share them run alone in a child process.
#include <sys/resource.h>
#include <unistd.h>

#include <system_error>
#include <thread>

namespace halcyra::test {

// The user the process runs as while threads are refused.
constexpr uid_t kLimitedUser = 54321;

// From here the system refuses every new thread of this process. `before` receives the previous
// limit, for allowThreadsAgain; false when the system still starts threads.
inline bool refuseNewThreads(rlimit& before) {
    if (::setresuid(kLimitedUser, kLimitedUser, 0) != 0) return false;
    const rlimit limit{1, 1};
    ::getrlimit(RLIMIT_NPROC, &before);
    if (::setrlimit(RLIMIT_NPROC, &limit) != 0) return false;
    try {
        std::thread([] {}).join();
    } catch (const std::system_error&) {
        return true;
    }
    return false;
}

// Root again with the previous limit; false when the process stays the limited user.
inline bool allowThreadsAgain(const rlimit& before) {
    ::setrlimit(RLIMIT_NPROC, &before);
    return ::setresuid(0, 0, 0) == 0;
}

}  // namespace halcyra::test
