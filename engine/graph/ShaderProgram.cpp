/*
 * Compiles and links effect programs by two routes. loadShaderProgram serves programs from disk
 * through a cache that checks the time stamps of both stage files before it reuses an entry, and
 * drops entries when their GL context ends. compileLiveProgram builds from source text instead,
 * bypasses the cache and returns the log gathered by a ScopedShaderLogCapture, which
 * parseErrorLine can then search for a line number. Both routes need a current GL context, and the
 * capture swaps the logger's channel for the whole process while it lives.
 */
#include "engine/graph/ShaderProgram.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be local to its source file. A fragment stage linked against it receives
// the texture coordinate as `coord`, so renaming that output breaks such fragments.
const char* const builtInVertexSource =
    "#version 150\n"
    "\n"
    "uniform mat4 modelViewProjectionMatrix;\n"
    "\n"
    "in vec4 position;\n"
    "in vec2 texcoord;\n"
    "\n"
    "out vec2 coord;\n"
    "\n"
    "void main()\n"
    "{\n"
    "  coord = vec2(texcoord.x, texcoord.y);\n"
    "  gl_Position = modelViewProjectionMatrix * position;\n"
    "}\n";

namespace {

struct CachedProgram {
    std::shared_ptr<ofShader> program;
    // Vertex file first, then fragment file: the order loadShaderProgram builds its own list in,
    // as the two are compared element by element.
    std::vector<int64_t> stamps;
    void* context = nullptr;  // the one it was linked in
};

// Only the engine thread loads programs; a window's end comes on the thread that used it.
std::map<std::string, CachedProgram>& programCache() {
    // Allocated once and not deleted, so no program is destroyed during static destruction, and
    // the pointer held by the listener stays valid until the process ends.
    static std::map<std::string, CachedProgram>* cache = [] {
        auto* programs = new std::map<std::string, CachedProgram>;
        // A program outlives no context it was linked in: a later context can reuse its name.
        ofAddContextEndListener([programs](void* context) {
            std::erase_if(*programs, [context](const auto& entry) { return entry.second.context == context; });
        });
        return programs;
    }();
    return *cache;
}

// Last-write time in the file clock's ticks (nanoseconds here); 0 when the status cannot be read.
int64_t fileStamp(const std::string& dataPath) {
    // The error_code overload reports a missing file without throwing. A file that appears later
    // changes its stamp from 0, which makes the cached entry stale.
    std::error_code error;
    auto written = std::filesystem::last_write_time(ofToDataPath(dataPath, true), error);
    return error ? 0 : static_cast<int64_t>(written.time_since_epoch().count());
}

}  // namespace

bool loadShaderProgram(std::shared_ptr<ofShader>& program, const std::string& path) {
    // Read before compiling: if a file is saved while the load runs, the entry keeps the older
    // stamp and the next call compiles again.
    std::vector<int64_t> stamps{fileStamp(path + ".vert"), fileStamp(path + ".frag")};
    auto& cache = programCache();
    auto cached = cache.find(path);
    if (cached != cache.end() && cached->second.stamps == stamps && cached->second.program &&
        cached->second.program->isLoaded()) {
        program = cached->second.program;
        return true;
    }
    // A new object: effects still holding the previous program keep rendering with it.
    program = std::make_shared<ofShader>();
    // A failed load stores nothing, so the next call with the same changed files tries again,
    // while an older entry remains usable if its stamps match once more.
    if (!program->load(path)) return false;
    cache[path] = CachedProgram{program, std::move(stamps), ofGetCurrentGLContext()};
    return true;
}

std::string readTextFile(const std::string& path) {
    // Binary mode keeps line endings as they are in the file.
    std::ifstream file(ofToDataPath(path, true), std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Takes the digits after the first match: "0:7(3)" gives 7, and "ERROR: 0:12:" gives 12 because
// the second alternative consumes "ERROR: 0:" first. Digits beyond the 32-bit range make
// from_chars report an error, which yields 0.
int32_t parseErrorLine(const std::string& log) {
    static const std::regex lineReference(R"((?:0:|ERROR:\s*\d+:)\s*(\d+))");
    std::smatch match;
    if (!std::regex_search(log, match, lineReference) || !match[1].matched) return 0;
    const std::string digits = match[1].str();
    int32_t line = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), line);
    return error == std::errc() && end == digits.data() + digits.size() ? line : 0;
}

std::shared_ptr<ofShader> compileLiveProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                             std::string& log) {
    auto program = std::make_shared<ofShader>();
    bool isLinked = false;
    {
        ScopedShaderLogCapture capture;
        // The && skips the fragment stage when the vertex stage fails, so the log then holds the
        // vertex messages alone.
        isLinked = program->setupShaderFromSource(GL_VERTEX_SHADER, vertexSource, "") &&
                   program->setupShaderFromSource(GL_FRAGMENT_SHADER, fragmentSource, "");
        if (isLinked) {
            // Attribute bindings take effect at link time, so this has to come before linkProgram.
            program->bindDefaults();
            isLinked = program->linkProgram();
        }
        // Copied while the capture still exists, and on success too, so warnings from a good build
        // also reach the caller.
        log = capture.buffer();
    }
    return isLinked ? program : nullptr;
}

void ScopedShaderLogCapture::BufferingChannel::log(ofLogLevel, const std::string& module, const std::string& message) {
    if (module.find("ofShader") == std::string::npos) return;
    buffer += message;
    // Adds a newline only where the message did not bring its own, so messages stay separate
    // without doubled line ends.
    if (buffer.empty() || buffer.back() != '\n') buffer += '\n';
}

ScopedShaderLogCapture::ScopedShaderLogCapture()
    : previous(ofGetLoggerChannel()), channel(std::make_shared<BufferingChannel>()) {
    ofSetLoggerChannel(channel);
}

ScopedShaderLogCapture::~ScopedShaderLogCapture() {
    ofSetLoggerChannel(previous);
}
