#pragma once
// A JACK server that a test starts under a name of its own (JACK 1 or JACK 2, whichever the machine
// has), and whether it listens, asked without a JACK client of the test's process: JACK 2's library
// crashes closing a client of a server that ended once its process has made a client of a newer one,
// so a test whose process also holds the program's clients makes none while the program closes those
// of a lost server.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace halcyra::test {

// The dummy driver (no sound card), not real-time, synchronous: a JACK 2 server otherwise runs a
// client that is late on a busy machine a cycle behind and drops that cycle's MIDI messages (JACK 1
// always runs synchronously and takes the option as a no-op).
inline std::vector<std::string> jackServerCommand(const std::string& name) {
    return {"jackd", "-n", name, "--no-realtime", "--sync", "-d", "dummy", "-r", "48000", "-p", "256"};
}

// True when a server named `name` accepts connections on its socket (JACK 1's or JACK 2's layout).
inline bool isJackServerListening(const std::string& name) {
    const char* configured = std::getenv("JACK_TMPDIR");
    const std::string folder = configured && *configured ? configured : "/dev/shm";
    const std::string uid = std::to_string(::getuid());
    for (const std::string& path :
         {folder + "/jack-" + uid + "/" + name + "/jack_0", folder + "/jack_" + name + "_" + uid + "_0"}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof(address.sun_path)) continue;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        const bool isListening = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        if (isListening) return true;
    }
    return false;
}

}  // namespace halcyra::test
