#pragma once
// Processes a test starts (sound and MIDI servers, a web server, copies of the program) end with the
// test, however the test ends: the kernel signals a child whose test died without running its
// destructors (killed on its time limit, ended by a library's exit() or a crash). A server runs in
// the foreground where it can, so that the child the test started is the server itself; one that
// daemonizes (PulseAudio) has a keeper child that ends it with the test (startKeeper).
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/WaitUntil.h"

namespace halcyra::test {

// In the child, between fork and exec. The kernel sends `signal` when the thread that started the
// child ends: tests start children on their main thread, which lives as long as the test.
inline void endWithTheTest(pid_t test, int signal = SIGKILL) {
    ::prctl(PR_SET_PDEATHSIG, signal);
    if (::getppid() != test) ::_exit(127);  // the test died before the line above took effect
}

// Starts `arguments` (the program found on PATH) as a child that ends with the test, with `signal`
// (SIGTERM lets a server clean up after itself). Its output goes to /dev/null when `isQuiet`. The
// child's id, or -1.
inline pid_t startWithTheTest(const std::vector<std::string>& arguments, int signal = SIGKILL, bool isQuiet = false) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t test = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        endWithTheTest(test, signal);
        if (isQuiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Starts a child that ends with the test and then kills the daemon whose id is in `pidFile` (read
// then, so a daemon restarted since is the one ended). Stopped by stopChild with SIGTERM, it ends
// the daemon too.
inline pid_t startKeeper(const std::string& pidFile) {
    return startWithTheTest(
        {"sh", "-c", "trap 'kill -KILL $(cat \"$0\") $! 2>/dev/null; exit 0' TERM; sleep infinity & wait $!", pidFile},
        SIGTERM, true);
}

// Whether the child has ended (and is reaped), or none was started.
inline bool hasEnded(pid_t pid) {
    return pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) == pid;
}

// Sends `signal` to the child and reaps it; false when it did not end within `timeout` and had to
// be killed. SIGCONT follows the signal, as a stopped (frozen) child takes it only once it runs.
inline bool stopChild(pid_t pid, int signal, std::chrono::milliseconds timeout) {
    if (pid <= 0) return true;
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    if (waitUntil([pid] { return hasEnded(pid); }, timeout)) return true;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);  // nothing outlasts SIGKILL
    return false;
}

// A test of this test program run in a process of its own, for what a process cannot undo (its
// user, its thread limit): what it printed, whether it ended within its limit, and whether it
// passed (it exited with 0 and said so).
struct AloneRun {
    bool hasEnded = false;
    bool hasPassed = false;
    std::string printed;
};

// Runs the test `name` ("Suite.DISABLED_Case": disabled, so that only this runs it) in a child that
// ends with the test, its output written to `output`; killed after `limit`.
inline AloneRun runTestAlone(const std::string& name, const std::string& output, std::chrono::milliseconds limit) {
    const std::string filter = "--gtest_filter=" + name;
    const char* argv[] = {"/proc/self/exe", "--gtest_also_run_disabled_tests", filter.c_str(), nullptr};
    const pid_t test = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        endWithTheTest(test);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    AloneRun run;
    int status = 0;
    if (pid > 0) {
        run.hasEnded = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!run.hasEnded) stopChild(pid, SIGKILL, std::chrono::milliseconds(0));
    }
    std::ifstream in(output);
    run.printed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    run.hasPassed = run.hasEnded && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                    run.printed.find("[  PASSED  ] 1 test.") != std::string::npos;
    return run;
}

}  // namespace halcyra::test
