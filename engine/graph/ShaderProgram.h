#pragma once
// Effect programs: the process-wide cache of linked programs by data-folder path, and the helpers of
// live fragment editing (log capture, error-line parsing, the built-in vertex stage).
//
// Threads: engine thread, inside the engine's GL context. The cache has no lock; only its creation is
// guarded.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/kit/ofLog.h"

class ofShader;

// The vertex stage used when an effect's ".vert" file is missing or empty.
extern const char* const builtInVertexSource;

// Points `program` at the linked program of `path` ("shaders/" + name, no extension). A cached
// program is reused while neither file's modification time changed; otherwise both files are compiled
// and linked into a new program, which replaces the cache entry on success. On failure `program` is
// the failed program (its getLastLog() holds the compiler's log), the cache is unchanged, and false
// is returned.
bool loadShaderProgram(std::shared_ptr<ofShader>& program, const std::string& path);

// The whole text of a data-folder file; empty when it cannot be read.
std::string readTextFile(const std::string& path);

// The line number of the first line reference in a compile log ("0:12", "0:7(3)", "ERROR: 0:12:"),
// 0 when there is none or it does not fit in 32 bits.
int32_t parseErrorLine(const std::string& log);

// Compiles `fragmentSource` against `vertexSource` into a new program, collecting the shader module's
// log lines meanwhile. Null on failure, with `log` holding what the compiler said.
std::shared_ptr<ofShader> compileLiveProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                             std::string& log);

// While alive, the kit logger's messages of the "ofShader" module go into `buffer`, one per line;
// every other message is dropped. The previous channel comes back on destruction.
class ScopedShaderLogCapture {
public:
    class BufferingChannel : public ofBaseLoggerChannel {
    public:
        void log(ofLogLevel level, const std::string& module, const std::string& message) override;
        std::string buffer;
    };

    ScopedShaderLogCapture();
    ~ScopedShaderLogCapture();
    ScopedShaderLogCapture(const ScopedShaderLogCapture&) = delete;
    ScopedShaderLogCapture& operator=(const ScopedShaderLogCapture&) = delete;

    const std::string& buffer() const { return channel->buffer; }

private:
    std::shared_ptr<ofBaseLoggerChannel> previous;
    std::shared_ptr<BufferingChannel> channel;
};
