#pragma once
// A PulseAudio server with a null sink ("private_null", the default sink; its monitor the default
// source) in a runtime folder of its own; this process's clients, and the programs it starts,
// reach only it (no autospawn, no inherited server address). Tests that stop or freeze the server
// use one of these, never the shared server of the suite.
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/RequiredService.h"
#include "tests/support/WaitUntil.h"

namespace halcyra::test {

// Whether the pulseaudio daemon that these servers run is installed: scripts/test.sh leaves it out where
// PipeWire's PulseAudio server is installed.
inline bool hasPulseAudioDaemon() {
    return std::system("command -v pulseaudio >/dev/null 2>&1") == 0;
}

class PrivateSoundServer {
public:
    PrivateSoundServer() {
        std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-pulse-XXXXXX").string();
        dir = ::mkdtemp(pattern.data()) ? pattern : std::string();  // mkdtemp makes it owner-only
        std::ofstream(dir / "client.conf") << "autospawn = no\n";
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        setenv("PULSE_CLIENTCONFIG", (dir / "client.conf").c_str(), 1);
        unsetenv("PULSE_SERVER");
    }
    ~PrivateSoundServer() {
        kill();
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Starts the server (again, after a stop) and waits until it answers; false if it did not.
    bool start() {
        const std::string command =
            "pulseaudio -D -n --exit-idle-time=-1 --disallow-exit"
            " --load='module-native-protocol-unix auth-anonymous=1'"
            " --load='module-null-sink sink_name=private_null' --load=module-always-sink >/dev/null 2>&1";
        if (dir.empty() || std::system(command.c_str()) != 0) return false;
        keeper = startKeeper(pidFile().string());
        return waitForAnswer();
    }

    // Waits until the server answers a client; false if it did not within 10 s. A server just thawed
    // may first refuse new clients while it takes the connections that queued up meanwhile.
    bool waitForAnswer() {
        return waitUntil([] { return std::system("timeout 5 pactl info >/dev/null 2>&1") == 0; },
                         std::chrono::seconds(10));
    }

    // Ends this server: at once, as a crash would (SIGKILL), or as a performer stops it (SIGTERM).
    void kill(int signal = SIGKILL) {
        if (const pid_t pid = serverPid(); pid > 0) {
            ::kill(pid, signal);
            ::kill(pid, SIGCONT);  // a frozen server takes its signal only once it runs
            auto isGone = [pid] { return ::kill(pid, 0) != 0; };
            if (!waitUntil(isGone, std::chrono::seconds(5)) && signal != SIGKILL) {
                ::kill(pid, SIGKILL);  // ended either way: a server left running would outlive the test
                waitUntil(isGone, std::chrono::seconds(5));
            }
            std::filesystem::remove(pidFile());
        }
        stopChild(std::exchange(keeper, -1), SIGTERM, std::chrono::seconds(3));
    }

    // Freezes this server (SIGSTOP), as one hung on a device change: its socket still takes
    // connections, and nothing answers them. thaw() lets it run on.
    void freeze() { signalServer(SIGSTOP); }
    void thaw() { signalServer(SIGCONT); }
    // The socket its clients connect to.
    std::filesystem::path socketPath() const { return dir / "pulse" / "native"; }

private:
    std::filesystem::path pidFile() const { return dir / "pulse" / "pid"; }
    pid_t serverPid() const {
        std::ifstream file(pidFile());
        pid_t pid = 0;
        return file >> pid ? pid : 0;
    }
    void signalServer(int signal) {
        if (const pid_t pid = serverPid(); pid > 0) ::kill(pid, signal);
    }

    std::filesystem::path dir;
    pid_t keeper = -1;  // ends the daemonized server if the test dies first
};

// A sine played into a sink of the running server (its default sink when `sink` is empty) for as
// long as the object lives; its sound file is made in `folder`.
class Tone {
public:
    Tone(const std::filesystem::path& folder, int frequencyHz, const std::string& sink = {}) {
        const std::string path = (folder / ("tone" + std::to_string(frequencyHz) + ".wav")).string();
        const std::string command =
            "sox -q -n -r 44100 -c 2 -b 16 '" + path + "' synth 120 sine " + std::to_string(frequencyHz) + " vol 0.5";
        if (std::system(command.c_str()) != 0) return;
        std::vector<std::string> arguments{"paplay"};
        if (!sink.empty()) arguments.push_back("--device=" + sink);
        arguments.push_back(path);
        pid = startWithTheTest(arguments, SIGTERM, true);
    }
    ~Tone() { stopChild(pid, SIGTERM, std::chrono::seconds(5)); }
    Tone(const Tone&) = delete;
    Tone& operator=(const Tone&) = delete;
    bool isPlaying() const { return pid > 0; }

private:
    pid_t pid = -1;
};

}  // namespace halcyra::test

// GoogleTest: skips a test that starts a PrivateSoundServer where no pulseaudio daemon is installed,
// or fails it where the sound server is required.
#define HALCYRA_NEEDS_PULSEAUDIO_DAEMON() \
    HALCYRA_NEEDS_SERVICE("pulseaudio", halcyra::test::hasPulseAudioDaemon(), "no pulseaudio daemon")
