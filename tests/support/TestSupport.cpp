/*
 * Backs the shared test helpers for strings, CPU time, temporary folders, logs and windows.
 * LogCapture swaps a recording channel into the kit's logger; entries() copies its records under
 * the channel's lock, and contains() and warnings() search such a copy. Nested captures must end
 * in reverse order, since each puts back the channel it found.
 */
#include "tests/support/TestSupport.h"

#include <sys/resource.h>

#include <cstdlib>
#include <random>

namespace halcyra::test {

// Copies before freeing; null yields "" and free(null) does nothing.
std::string take(char* text) {
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

std::filesystem::path dataDir() { return HALCYRA_DATA_DIR; }

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // 1 s 250000 us user plus 0 s 500000 us system gives 1 + 0.75 = 1.75.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TempDir::TempDir() {
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() / ("halcyra-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor, which would
    // terminate the test program.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

class LogCapture::Channel : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel level, const std::string& module, const std::string& message) override {
        std::lock_guard lock(mutex);
        entries.push_back({level, module, message});
    }
    mutable std::mutex mutex;
    std::vector<Entry> entries;
};

LogCapture::LogCapture() : channel(std::make_shared<Channel>()), previous(ofGetLoggerChannel()) {
    ofSetLoggerChannel(channel);
}

LogCapture::~LogCapture() { ofSetLoggerChannel(previous); }

std::vector<LogCapture::Entry> LogCapture::entries() const {
    std::lock_guard lock(channel->mutex);
    return channel->entries;
}

bool LogCapture::contains(const std::string& module, const std::string& message) const {
    // The module must match exactly, the message only as a substring.
    for (const auto& e : entries())
        if (e.module == module && e.message.find(message) != std::string::npos) return true;
    return false;
}

std::vector<std::string> warnings(const LogCapture& log) {
    std::vector<std::string> lines;
    for (const auto& entry : log.entries())
        if (entry.level >= OF_LOG_WARNING) lines.push_back(entry.module + ": " + entry.message);
    return lines;
}

GlContext::GlContext() {
    ofGLFWWindowSettings settings;
    settings.setGLVersion(3, 3);
    window = ofCreateWindow(settings);
}

}  // namespace halcyra::test
