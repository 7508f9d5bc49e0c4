#pragma once
// The kit's logger: a level, a module name and a message go to one replaceable channel.
// Usage: ofLogError("EngineLoop") << "Failed to create OpenGL context";
#include <memory>
#include <sstream>
#include <string>

enum ofLogLevel {
    OF_LOG_VERBOSE,
    OF_LOG_NOTICE,
    OF_LOG_WARNING,
    OF_LOG_ERROR,
    OF_LOG_FATAL_ERROR,
    OF_LOG_SILENT
};

// Receives every message at or above the current level. Called on the logging thread;
// implementations must be thread-safe.
class ofBaseLoggerChannel {
public:
    virtual ~ofBaseLoggerChannel() = default;
    virtual void log(ofLogLevel level, const std::string& module, const std::string& message) = 0;
};

// Writes "[level] module: message" lines: notices to standard output, warnings and worse to
// standard error. No time stamp: the program's log file adds none either.
class ofConsoleLoggerChannel : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel level, const std::string& module, const std::string& message) override;
};

void ofSetLoggerChannel(std::shared_ptr<ofBaseLoggerChannel> channel);
std::shared_ptr<ofBaseLoggerChannel> ofGetLoggerChannel();
void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();
const char* ofGetLogLevelName(ofLogLevel level);

// Collects one message through operator<< and hands it to the channel when destroyed.
class ofLog {
public:
    ofLog(ofLogLevel level, std::string module);
    ~ofLog();
    ofLog(const ofLog&) = delete;
    ofLog& operator=(const ofLog&) = delete;

    template <class T>
    ofLog& operator<<(const T& value) {
        if (enabled) stream << value;
        return *this;
    }

private:
    ofLogLevel level;
    std::string module;
    bool enabled;
    std::ostringstream stream;
};

class ofLogVerbose : public ofLog {
public:
    explicit ofLogVerbose(std::string module = "") : ofLog(OF_LOG_VERBOSE, std::move(module)) {}
};
class ofLogNotice : public ofLog {
public:
    explicit ofLogNotice(std::string module = "") : ofLog(OF_LOG_NOTICE, std::move(module)) {}
};
class ofLogWarning : public ofLog {
public:
    explicit ofLogWarning(std::string module = "") : ofLog(OF_LOG_WARNING, std::move(module)) {}
};
class ofLogError : public ofLog {
public:
    explicit ofLogError(std::string module = "") : ofLog(OF_LOG_ERROR, std::move(module)) {}
};
class ofLogFatalError : public ofLog {
public:
    explicit ofLogFatalError(std::string module = "") : ofLog(OF_LOG_FATAL_ERROR, std::move(module)) {}
};
