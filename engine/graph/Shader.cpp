/*
 * Renders one effect node and hands its canvas on along the chain. The chainer allocates the
 * canvas and calls traverseFrame at a chain's first effect; that clears and shades the canvas,
 * runs the optional effects over it and then recurses into the successors with the canvas as their
 * input. The program can come from the files at the loaded path or from a live edit compiled over
 * them. Whenever either replaces the program, samplerProgramId goes back to 0 so that beginProgram
 * reads the sampler locations again.
 */
#include "engine/graph/Shader.h"

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/graph/FrameDrawing.h"
#include "engine/graph/Settings.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/graph/ShaderProgram.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/FeedbackSource.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/sources/VideoSourceSettings.h"

namespace {

// Tells beginProgram which active uniforms hold a texture unit number. A uniform of a type not
// listed here keeps the value it has.
bool isSamplerType(GLenum type) {
    switch (type) {
        case GL_SAMPLER_1D:
        case GL_SAMPLER_2D:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_2D_RECT:
        case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_BUFFER:
        case GL_INT_SAMPLER_2D:
        case GL_UNSIGNED_INT_SAMPLER_2D:
            return true;
        default:
            return false;
    }
}

// Stands in for an empty compiler log, so that compileLog holds text after a failed load or
// compile.
const char* const noDetailLog = "Shader compile failed (no detail).";

}  // namespace

namespace {
// Starts at 1, which leaves the header's default of 0 for no constructed effect. createdAt has
// whole seconds only, so ShaderChainerService::allShaders needs this number to order effects made
// within one second.
std::atomic<uint64_t> nextCreationOrder{1};
}  // namespace

// The canvas object exists from here on but has no storage until allocateCanvas, so frame()
// returns a pointer whose isAllocated must still be checked. Null settings are accepted and give
// an empty shaderId.
Shader::Shader(ShaderSettings* settings)
    : program(std::make_shared<ofShader>()),
      shaderSettings(settings),
      shaderId(settings ? settings->shaderId : std::string()),
      canvas(std::make_shared<ofFbo>()),
      optionalShaders(optionalShaderTypesForShader, false),
      createdAt(static_cast<uint32_t>(
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
              .count())),
      creationOrder(nextCreationOrder++) {
    lifetime.track("Shader");
}

Shader::~Shader() {
    resolutionSubscription.unsubscribe();
}

std::string Shader::name() {
    return shaderTypeName(type());
}

std::shared_ptr<Settings> Shader::settings() {
    return shaderSettings;
}

// Looks at the first entry of inputs alone: if that entry is null or has no start node, the result
// is null even when a later slot is connected.
std::shared_ptr<ofFbo> Shader::inputFrame() {
    if (inputs.empty()) return nullptr;
    const std::shared_ptr<Connection>& connection = inputs.begin()->second;
    return connection && connection->start ? connection->start->frame() : nullptr;
}

std::shared_ptr<VideoSourceSettings> Shader::sourceSettings() {
    Connectable::VisitedSet visited;
    if (std::shared_ptr<Connectable> source = upstreamOfType(ConnectableType_VideoSource, visited))
        return source->sourceSettings();
    // Without a source upstream the chain gets default settings, new on every call.
    VideoSourceService::getService();
    return makeVideoSourceSettings();
}

// The id keeps the labels of two effects of the same type apart.
std::string Shader::uniqueLabel() {
    return formatString("%s##%s", name().c_str(), shaderId.c_str());
}

// makeConnection asks this before it accepts a connection at the auxiliary output slot, so a type
// missing here cannot be given a side chain.
bool Shader::allowsAuxiliary() {
    const ShaderType t = type();
    return t == 7 || t == 41 || t == 45;
}

void Shader::beginProgram() {
    // An unloaded program would warn on every frame; it renders nothing either way.
    if (!program || !program->isLoaded()) return;
    program->begin();
    const GLuint id = program->getProgram();
    if (id == 0) return;
    // GL may hand the id of a deleted program to a new one, so comparing ids is not enough by
    // itself; the places that swap the program also set samplerProgramId to 0, which forces this
    // branch.
    if (id != samplerProgramId) {
        samplerProgramId = id;
        samplerLocations.clear();
        GLint count = 0;
        glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
        for (GLint index = 0; index < count; ++index) {
            GLchar uniformName[256];
            GLsizei length = 0;
            GLint size = 0;
            GLenum uniformType = 0;
            glGetActiveUniform(id, static_cast<GLuint>(index), sizeof(uniformName), &length, &size, &uniformType,
                               uniformName);
            if (!isSamplerType(uniformType)) continue;
            const GLint location = glGetUniformLocation(id, uniformName);
            if (location >= 0) samplerLocations.push_back(location);
        }
    }
    // glUniform1i writes to the bound program, so this has to follow begin(). It runs on every
    // call because uniform values belong to the program object: effects of the same path share it,
    // and units set by one would otherwise carry over to the next.
    for (int32_t location : samplerLocations) glUniform1i(location, 0);
}

// Runs at registration and again on each resolution change, both times with the output size the
// layout service holds at that moment.
void Shader::allocateCanvas() {
    if (!canvas) canvas = std::make_shared<ofFbo>();
    const LayoutStateService* layout = LayoutStateService::getService();
    canvas->allocate(static_cast<int>(layout->outputWidth), static_cast<int>(layout->outputHeight), GL_RGBA, 0);
}

void Shader::clearCanvas() {
    if (canvas && canvas->isAllocated()) {
        canvas->begin();
        ofSetColor(0, 0, 0, 255);
        ofClear(0, 0, 0, 0);
        canvas->end();
    }
    // Counted even when there is no allocated canvas to clear.
    frameCount += 1;
}

// Gives up the storage but keeps the ofFbo objects, so pointers handed out by frame() stay valid.
// Until allocateCanvas runs again, traverseFrame stops at its allocation check.
void Shader::releaseFrameBuffers() {
    if (canvas) canvas->clear();
    if (optionalShaderFbo) optionalShaderFbo->clear();
    for (const auto& optional : optionalShaders.createdShaders()) optional->releaseFrameBuffers();
}

// An optional effect loads no optional effects of its own, which ends the nesting after one level;
// traverseFrame makes the matching check before it applies them. JSON without the member leaves
// the current optional effects as they are.
void Shader::loadOptionalShaders(nlohmann::json json) {
    if (isOptional || !json.is_object()) return;
    auto stored = json.find("optionalShaders");
    if (stored != json.end()) optionalShaders.load(*stored);
}

bool Shader::loadProgram(const std::string& path) {
    // Stored before the load is tried, so after a failure programPath and the source readers still
    // refer to this path.
    loadedProgramPath = path;
    samplerProgramId = 0;
    const bool isLoaded = loadShaderProgram(program, path);
    if (!isLoaded) {
        compileLog = program && !program->getLastLog().empty() ? program->getLastLog() : noDetailLog;
        errorLine = parseErrorLine(compileLog);
        logMessage("Could not load shader program %s", path.c_str());
    }
    if (!fragmentSourceOverride.empty()) {
        // Setup runs again on every resolution change; the user's edit stays in force.
        std::string log;
        if (auto edited = compileLiveProgram(vertexSource(), fragmentSourceOverride, log)) {
            program = std::move(edited);
            samplerProgramId = 0;
        } else {
            // The file's program renders now, so the edit is no longer in force; its log stays.
            logMessage("Live edit of shader program %s no longer compiles; using the file's program", path.c_str());
            fragmentSourceOverride.clear();
            compileLog = log.empty() ? noDetailLog : log;
            errorLine = parseErrorLine(compileLog);
        }
    }
    // Reports on the file's program alone: when the file fails but the live edit compiles, the
    // result is false although the edit renders.
    return isLoaded;
}

bool Shader::setFragmentSource(const std::string& source) {
    compileLog.clear();
    errorLine = 0;
    std::string log;
    // Compiled into a separate object, so the program in use is untouched until the compile has
    // succeeded.
    std::shared_ptr<ofShader> edited = compileLiveProgram(vertexSource(), source, log);
    if (!edited) {
        compileLog = log.empty() ? noDetailLog : log;
        errorLine = parseErrorLine(log);
        return false;
    }
    program = std::move(edited);
    samplerProgramId = 0;
    // Kept as text because loadProgram has to compile it again after every setup.
    fragmentSourceOverride = source;
    return true;
}

bool Shader::revertFragmentSource() {
    // Loaded into a local pointer first; the edit, its log and the current program are given up
    // only after this has succeeded.
    std::shared_ptr<ofShader> reloaded;
    if (!loadShaderProgram(reloaded, programPath())) {
        logMessage("Could not revert shader program %s", programPath().c_str());
        return false;
    }
    fragmentSourceOverride.clear();
    compileLog.clear();
    errorLine = 0;
    program = std::move(reloaded);
    samplerProgramId = 0;
    return true;
}

std::string Shader::fragmentSource() {
    if (!fragmentSourceOverride.empty()) return fragmentSourceOverride;
    return readTextFile(programPath() + ".frag");
}

// Has no extension; the readers append ".frag" or ".vert". Before any load, a programName() of
// "Blur" gives "shaders/Blur" and thus "shaders/Blur.frag".
std::string Shader::programPath() {
    if (!loadedProgramPath.empty()) return loadedProgramPath;
    return "shaders/" + programName();
}

std::string Shader::vertexSource() {
    std::string text = readTextFile(programPath() + ".vert");
    return text.empty() ? std::string(builtInVertexSource) : text;
}

// Order matters here: clear, shade or bypass, optional effects, successors, feedback. Each step
// reads the canvas the previous one left, so moving the optional effects below the successor loop
// would hide their result from the rest of the chain.
void Shader::traverseFrame(std::shared_ptr<ofFbo> input, int depth) {
    if (!enabled || !input || !input->isAllocated()) return;
    if (!canvas || !canvas->isAllocated() || input->getTexture().getId() == 0 || canvas->getTexture().getId() == 0)
        return;

    {
        // The canvas stays bound from the clear through the render: the shade's own begin and end
        // then change no binding, so the driver submits one pass per effect instead of two.
        GLint previousTarget = 0;
        // Remembered because this call can be nested: auxiliaryTexture runs a side chain from
        // inside another effect's shade, and that effect must find its own target bound again
        // afterwards.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousTarget);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, canvas->getId());
        const GLfloat transparentBlack[4] = {0, 0, 0, 0};
        glClearBufferfv(GL_COLOR, 0, transparentBlack);
        frameCount += 1;
        // Done before the branch below, so Parameters count as in use even while bypass or an
        // inactive source keeps the effect from shading.
        touchParameters();

        // Tested before parentInactive, so a bypassed effect passes its input on even when the
        // chain's source is off.
        if (bypass) {
            canvas->begin();
            drawFrameUnchanged(*input);
            canvas->end();
        } else if (!parentInactive || shadesWhenParentInactive()) {
            shade(input, canvas);
        }  // else the chain's source is off: the canvas stays transparent black
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousTarget));
    }
    if (!isOptional) optionalShaders.apply(canvas, optionalShaderFbo);

    // Copies: a successor's shade may change connections (the feedback effect's side chain does).
    for (const auto& [slot, connections] : outputs) {
        const std::vector<std::shared_ptr<Connection>> walked = connections;
        for (const auto& connection : walked) {
            // Other slots are served elsewhere: a side chain at the auxiliary output is rendered
            // by auxiliaryTexture when its owner shades.
            if (!connection || connection->outputSlot != mainOutputSlot || connection->inputSlot != mainInputSlot)
                continue;
            auto next = std::dynamic_pointer_cast<Shader>(connection->end);
            if (!next) continue;
            // Set before the call, so the state of the source reaches the whole chain one effect
            // at a time.
            next->parentInactive = parentInactive;
            next->traverseFrame(canvas, depth + 1);
        }
    }

    // Pushed after the successors have rendered, so during this walk they cannot have read the
    // frame pushed here.
    if (feedbackDestination && feedbackDestination->mode == 1 && feedbackDestination->isInUse())
        feedbackDestination->pushFrame(canvas);
    frameCount += 1;
}

void Shader::touchParameters() {
    if (!shaderSettings) return;
    ParameterService* parameterService = ParameterService::getService();
    for (const auto& p : shaderSettings->parameters) parameterService->markChanged(p);
}

// Follows the first connection of the slot alone. The side chain is rendered at once, inside the
// caller's shade, with depth 0 as a root of its own. The returned reference belongs to the last
// node's canvas and must not outlive it. A missing side chain, or one whose last node has no
// frame, gives this effect's canvas texture.
ofTexture& Shader::auxiliaryTexture(std::shared_ptr<ofFbo> input) {
    auto found = outputs.find(auxiliaryOutputSlot);
    if (found != outputs.end() && !found->second.empty() && found->second.front()) {
        std::shared_ptr<Connectable> sideChain = found->second.front()->end;
        if (auto first = std::dynamic_pointer_cast<Shader>(sideChain)) {
            first->traverseFrame(std::move(input), 0);
            std::shared_ptr<ofFbo> last = first->lastInChain()->frame();
            if (last) return last->getTexture();
        }
    }
    return canvas->getTexture();
}

void Shader::disconnectAuxiliaryOutput() {
    auto found = outputs.find(auxiliaryOutputSlot);
    if (found == outputs.end()) return;
    // A copy, because removeConnection erases from this very list and drops the slot once it is
    // empty.
    const std::vector<std::shared_ptr<Connection>> connections = found->second;
    ShaderChainerService* service = ShaderChainerService::getService();
    for (const auto& connection : connections)
        if (connection) service->removeConnection(connection->id);
}

void Shader::unregisterParameters() {
    if (shaderSettings) shaderSettings->unregisterParameters();
    for (const auto& optional : optionalShaders.createdShaders()) optional->unregisterParameters();
}
