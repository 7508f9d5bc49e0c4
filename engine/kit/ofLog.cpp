/*
 * Collects a message in a short-lived ofLog object and sends it to the installed channel when that
 * object is destroyed. The level threshold and the channel are shared by the whole process and may
 * be changed from any thread. platformLog() feeds the platform layer's messages into the same
 * path.
 */
#include "engine/kit/ofLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "engine/platform/PlatformLog.h"

namespace {
std::mutex channelMutex;  // guards the channel pointer, not the channel's own writes
std::shared_ptr<ofBaseLoggerChannel>& channelSlot() {
    // Never destroyed: threads that are still finishing while the process exits (a clip's cache,
    // a download) may log after static destruction has begun.
    static auto* channel = new std::shared_ptr<ofBaseLoggerChannel>(std::make_shared<ofConsoleLoggerChannel>());
    return *channel;
}
// Atomic because it is read and written without channelMutex.
std::atomic<ofLogLevel> currentLevel{OF_LOG_NOTICE};
}  // namespace

const char* ofGetLogLevelName(ofLogLevel level) {
    switch (level) {
        case OF_LOG_VERBOSE: return "verbose";
        case OF_LOG_NOTICE: return "notice";
        case OF_LOG_WARNING: return "warning";
        case OF_LOG_ERROR: return "error";
        case OF_LOG_FATAL_ERROR: return "fatal";
        case OF_LOG_SILENT: return "silent";
    }
    return "";
}

void ofConsoleLoggerChannel::log(ofLogLevel level, const std::string& module, const std::string& message) {
    // Relies on the order of the enum: warning and everything above it goes to stderr.
    FILE* out = level >= OF_LOG_WARNING ? stderr : stdout;
    if (module.empty())
        std::fprintf(out, "[%s] %s\n", ofGetLogLevelName(level), message.c_str());
    else
        std::fprintf(out, "[%s] %s: %s\n", ofGetLogLevelName(level), module.c_str(), message.c_str());
    std::fflush(out);
}

void ofSetLoggerChannel(std::shared_ptr<ofBaseLoggerChannel> channel) {
    std::lock_guard lock(channelMutex);
    // Null brings back the console channel, so the slot is not left empty.
    channelSlot() = channel ? std::move(channel) : std::make_shared<ofConsoleLoggerChannel>();
}

// Returns a shared copy, so a channel replaced by another thread lives on until the caller has
// finished writing to it.
std::shared_ptr<ofBaseLoggerChannel> ofGetLoggerChannel() {
    std::lock_guard lock(channelMutex);
    return channelSlot();
}

void ofSetLogLevel(ofLogLevel level) { currentLevel = level; }
ofLogLevel ofGetLogLevel() { return currentLevel; }

// The threshold is read once, here; changing it later does not affect this message. The SILENT
// test is needed because SILENT would otherwise pass a threshold of SILENT.
ofLog::ofLog(ofLogLevel level, std::string module)
    : level(level), module(std::move(module)), enabled(level >= currentLevel && level != OF_LOG_SILENT) {}

ofLog::~ofLog() {
    if (!enabled) return;
    // channelMutex is already released when log() runs, so several threads can be inside one
    // channel together.
    if (auto channel = ofGetLoggerChannel()) channel->log(level, module, stream.str());
}

void platformLog(PlatformLogLevel level, const char* module, const std::string& message) {
    // The temporary is destroyed at the end of the statement, which sends the line. module becomes
    // a std::string and must not be null.
    ofLog(level == PlatformLogLevel::Warning ? OF_LOG_WARNING : OF_LOG_NOTICE, module) << message;
}
