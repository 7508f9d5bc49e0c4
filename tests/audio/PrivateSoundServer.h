#pragma once
// A PulseAudio server with a null sink ("loss_null", the default sink; its monitor the default
// source) in a runtime folder of its own; this process's clients, and the programs it starts,
// reach only it (no autospawn, no inherited server address). Tests that stop the server use one
// of these, never the shared server of the suite.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "tests/audio/AudioTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace halcyra::test {

class PrivateSoundServer {
public:
    PrivateSoundServer() {
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::ofstream(dir.path() / "client.conf") << "autospawn = no\n";
        setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
        setenv("PULSE_CLIENTCONFIG", (dir.path() / "client.conf").c_str(), 1);
        unsetenv("PULSE_SERVER");
    }
    ~PrivateSoundServer() { kill(); }

    bool start() {
        std::string command =
            "pulseaudio -D -n --exit-idle-time=-1 --disallow-exit"
            " --load='module-native-protocol-unix auth-anonymous=1'"
            " --load='module-null-sink sink_name=loss_null' --load=module-always-sink >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
        keeper = startKeeper((dir.path() / "pulse" / "pid").string());
        return waitUntil([] { return hasSoundServer(); }, std::chrono::seconds(5));
    }

    // Ends this server: at once, as a crash would (SIGKILL), or as a performer stops it (SIGTERM).
    void kill(int signal = SIGKILL) {
        std::ifstream pidFile(dir.path() / "pulse" / "pid");
        pid_t pid = 0;
        if (pidFile >> pid && pid > 0) {
            ::kill(pid, signal);
            ::kill(pid, SIGCONT);  // a frozen server takes its signal only once it runs
            waitUntil([pid] { return ::kill(pid, 0) != 0; }, std::chrono::seconds(3));
            std::filesystem::remove(dir.path() / "pulse" / "pid");
        }
        stopChild(std::exchange(keeper, -1), SIGTERM, std::chrono::seconds(3));
    }

    // Freezes this server (SIGSTOP): its socket still takes connections, and nothing answers them.
    // thaw() lets it run on.
    void freeze() { signalServer(SIGSTOP); }
    void thaw() { signalServer(SIGCONT); }

private:
    void signalServer(int signal) {
        std::ifstream pidFile(dir.path() / "pulse" / "pid");
        pid_t pid = 0;
        if (pidFile >> pid && pid > 0) ::kill(pid, signal);
    }

    TempDir dir;
    pid_t keeper = -1;  // ends the daemonized server if the test dies first
};

}  // namespace halcyra::test
