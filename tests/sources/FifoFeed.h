#pragma once
// A named pipe fed with a file's bytes, for the tests and benchmarks of clips read from pipes.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace halcyra::test {

// A named pipe fed with a file's bytes by a thread of its own once a reader opens it. The feed
// ends when the file is copied or the reader closes; the destructor waits for that, reading and
// dropping what is left, so a test that stops early neither hangs nor leaves the thread running.
class FifoFeed {
public:
    // `fifo` is made, or fed again when it is one already. With `pauseAfterBytes`, the writer stops
    // for `pause` once it has written that many bytes, as a live feed may, then writes the rest.
    FifoFeed(const std::string& source, std::string fifo, std::streamsize pauseAfterBytes = 0,
             std::chrono::milliseconds pause = {})
        : fifo(std::move(fifo)) {
        if (mkfifo(this->fifo.c_str(), 0600) != 0 && errno != EEXIST) return;
        writer = std::thread([this, source, pauseAfterBytes, pause] {
            sigset_t broken;  // a reader that closes early ends the copy, not the process
            sigemptyset(&broken);
            sigaddset(&broken, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &broken, nullptr);
            {
                std::ifstream in(source, std::ios::binary);
                std::ofstream out(this->fifo, std::ios::binary);
                if (pauseAfterBytes > 0) {
                    std::vector<char> first(static_cast<size_t>(pauseAfterBytes));
                    in.read(first.data(), pauseAfterBytes);
                    out.write(first.data(), in.gcount());
                    out.flush();
                    std::this_thread::sleep_for(pause);
                }
                out << in.rdbuf();
            }
            isDone = true;
        });
    }
    ~FifoFeed() {
        if (!writer.joinable()) return;
        const int drain = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        char bytes[4096];
        while (!isDone && drain >= 0) {
            if (read(drain, bytes, sizeof(bytes)) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writer.join();
        if (drain >= 0) close(drain);
    }
    bool isMade() const { return writer.joinable(); }

private:
    std::string fifo;
    std::atomic<bool> isDone{false};
    std::thread writer;
};

}  // namespace halcyra::test
