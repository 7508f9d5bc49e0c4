#pragma once
// Copies of the real program (or scripts that start them) that a test launches end with the test,
// however the test ends: a destroyed QProcess kills its copy, and the kernel kills a copy whose test
// died without running its destructors (killed by its time limit, ended by a library's exit() or a
// crash). SIGKILL ends a copy the test had stopped (SIGSTOP) as well.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QProcess>

namespace halcyra::uitest {

// Call before process.start(). The kernel sends the signal when the thread that started the copy
// ends: tests start copies on their main thread, which lives as long as the test.
inline void endWithTheTest(QProcess& process) {
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test) ::_exit(127);  // the test died before the line above took effect
    });
}

}  // namespace halcyra::uitest
