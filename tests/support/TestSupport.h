#pragma once
// Helpers shared by the test programs.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofLog.h"
#include "tests/support/RequiredService.h"

namespace halcyra::test {

// The repository's data folder.
std::filesystem::path dataDir();

// A string the flat interface handed over (null reads as ""), copied and freed.
std::string take(char* text);

// User and system CPU time this process has used, in seconds (for checks that nothing spins).
double processCpuSeconds();

// A fresh temporary folder, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return dir; }

private:
    std::filesystem::path dir;
};

// Records every kit log message while alive; restores the previous channel afterwards.
class LogCapture {
public:
    struct Entry {
        ofLogLevel level;
        std::string module;
        std::string message;
    };
    LogCapture();
    ~LogCapture();
    std::vector<Entry> entries() const;
    bool contains(const std::string& module, const std::string& message) const;

private:
    class Channel;
    std::shared_ptr<Channel> channel;
    std::shared_ptr<ofBaseLoggerChannel> previous;
};

// The lines of warning level and above, as "module: message".
std::vector<std::string> warnings(const LogCapture& log);

// A hidden 3.3 core context made current on the calling thread; GL tests skip without a display
// (fail where the display is required).
class GlContext {
public:
    GlContext();
    bool isValid() const { return window != nullptr; }

private:
    std::shared_ptr<ofAppBaseWindow> window;
};

}  // namespace halcyra::test

// Skips the test when no OpenGL context can be made (no X display), or fails it where the display
// is required (RequiredService.h).
#define HALCYRA_REQUIRE_GL(context) HALCYRA_NEEDS_SERVICE("display", (context).isValid(), "no OpenGL display")
