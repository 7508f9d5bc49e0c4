// Reading and live-editing an effect's fragment program through the flat interface. Everything runs
// on the engine thread: compiling needs its OpenGL context, and the override it replaces is read
// there too.
#include <cstdlib>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/api/NodeLookup.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"

namespace {
// Runs `read` with the shader the id names on the engine thread; `empty` without one.
template <class Read, class Result>
Result withShader(const char* shaderId, Result empty, Read read) {
    if (!shaderId) return empty;
    return runOnEngineThread([id = std::string(shaderId), empty, read]() -> Result {
        std::shared_ptr<Shader> shader = findShader(id);
        return shader ? read(*shader) : empty;
    });
}
}  // namespace

char* hlc_get_shader_source_path(const char* shaderId) {
    return withShader(shaderId, static_cast<char*>(nullptr),
                      [](Shader& shader) { return copyCString(ofToDataPath(shader.programPath() + ".frag", true)); });
}

char* hlc_get_shader_source(const char* shaderId) {
    return withShader(shaderId, static_cast<char*>(nullptr), [](Shader& shader) -> char* {
        const std::string source = shader.fragmentSource();
        return source.empty() ? nullptr : copyCString(source);
    });
}

bool hlc_shader_has_source_override(const char* shaderId) {
    return withShader(shaderId, false, [](Shader& shader) { return !shader.fragmentSourceOverride.empty(); });
}

HLCShaderCompileResult hlc_set_shader_fragment_source(const char* shaderId, const char* source) {
    HLCShaderCompileResult failed{false, nullptr, 0};
    if (!shaderId || !source) return failed;
    return runOnEngineThread([id = std::string(shaderId), text = std::string(source)]() -> HLCShaderCompileResult {
        std::shared_ptr<Shader> shader = findShader(id);
        if (!shader) return {false, copyCString("Shader not found"), 0};
        const bool ok = shader->setFragmentSource(text);
        char* log = !ok && !shader->compileLog.empty() ? copyCString(shader->compileLog) : nullptr;
        return {ok, log, ok ? 0 : shader->errorLine};
    });
}

void hlc_revert_shader_source(const char* shaderId) {
    withShader(shaderId, false, [](Shader& shader) {
        shader.revertFragmentSource();
        return true;
    });
}

char* hlc_get_shader_program_error(const char* shaderId) {
    return withShader(shaderId, static_cast<char*>(nullptr), [](Shader& shader) -> char* {
        // A failed load leaves a program object that never linked and its log; an effect that
        // draws without a program has neither.
        if (shader.compileLog.empty() || !shader.program || shader.program->isLoaded()) return nullptr;
        return copyCString(shader.compileLog);
    });
}

void hlc_free_shader_compile_result(HLCShaderCompileResult* result) {
    if (!result) return;
    std::free(result->log);
    result->log = nullptr;
}
