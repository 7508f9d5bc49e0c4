/*
 * Draws the newest frame of a FrameExchange as a textured quad into the bound framebuffer, with
 * optional fading and rounded corners. The GL context must be current: initPresenter() builds the
 * program and quad, setViewport() fixes the target rectangle, and drawFrame() then draws. Fences
 * order the GPU work between the engine's context and this one: a draw waits for the frame to be
 * complete and leaves a fence of its own on the slot.
 */
#include "app/views/FramePresenter.h"

#include <QtGlobal>
#include <atomic>

#include "app/views/ExchangeAccess.h"

namespace {

const char* const kVertexSource = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
)";

// Box-filtered minification: where one screen pixel covers more than two texels, average n x n
// lookups over the pixel's footprint (n up to 6) so a shrunk frame does not alias. Corners are
// rounded by a signed distance to the target rectangle, with about one pixel of antialiasing.
const char* const kFragmentSource = R"(#version 330 core
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTex;
uniform float uOpacity;
uniform vec4 uRect;
uniform float uRadius;
void main() {
    vec2 footprint = abs(dFdx(vUv)) + abs(dFdy(vUv));
    vec2 texels = footprint * vec2(textureSize(uTex, 0));
    int n = int(clamp(ceil(max(texels.x, texels.y) * 0.5), 1.0, 6.0));
    vec3 rgb;
    if (n == 1) {
        rgb = texture(uTex, vUv).rgb;
    } else {
        vec3 sum = vec3(0.0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                sum += texture(uTex, vUv + (vec2(x, y) + 0.5) / float(n) * footprint - footprint * 0.5).rgb;
        rgb = sum / float(n * n);
    }
    float coverage = 1.0;
    if (uRadius > 0.0) {
        vec2 halfSize = uRect.zw * 0.5;
        vec2 p = gl_FragCoord.xy - uRect.xy - halfSize;
        vec2 q = abs(p) - (halfSize - uRadius);
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
        coverage = clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = vec4(rgb, uOpacity * coverage);
}
)";

// Position (x, y) and texture (u, v) per vertex; v = 0 lands on the top edge of the target.
const GLfloat kQuad[16] = {
    -1.0f, -1.0f, 0.0f, 1.0f,  //
    1.0f,  -1.0f, 1.0f, 1.0f,  //
    -1.0f, 1.0f,  0.0f, 0.0f,  //
    1.0f,  1.0f,  1.0f, 0.0f,
};

// Points at a recorder owned by whoever set it, which must outlive the draws that may have loaded
// it. The release store pairs with the acquire load in record(), so a drawing thread sees a fully
// built recorder; null means no recording.
std::atomic<const FramePresenter::FenceRecorder*> fenceRecorder{nullptr};

void record(FramePresenter::FenceStep step) {
    if (const FramePresenter::FenceRecorder* recorder = fenceRecorder.load(std::memory_order_acquire))
        (*recorder)(step);
}

}  // namespace

void FramePresenter::setFenceRecorder(const FenceRecorder* recorder) {
    fenceRecorder.store(recorder, std::memory_order_release);
}

void FramePresenter::initPresenter() {
    initializeOpenGLFunctions();
    const GLuint vertexStage = compileShader(GL_VERTEX_SHADER, kVertexSource);
    const GLuint fragmentStage = compileShader(GL_FRAGMENT_SHADER, kFragmentSource);
    program = glCreateProgram();
    glAttachShader(program, vertexStage);
    glAttachShader(program, fragmentStage);
    glLinkProgram(program);
    glDeleteShader(vertexStage);
    glDeleteShader(fragmentStage);
    texLocation = glGetUniformLocation(program, "uTex");
    opacityLocation = glGetUniformLocation(program, "uOpacity");
    rectLocation = glGetUniformLocation(program, "uRect");
    radiusLocation = glGetUniformLocation(program, "uRadius");

    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // One vertex is 16 bytes: position at byte 0, texture coordinate at byte 8. The vertex array
    // remembers the buffer along with the layout, so drawFrame() binds the vertex array alone.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat),
                          reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

GLuint FramePresenter::compileShader(GLenum stage, const char* source) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint isCompiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &isCompiled);
    if (!isCompiled) {
        char text[1024] = {};
        GLsizei length = 0;
        glGetShaderInfoLog(shader, sizeof(text), &length, text);
        qWarning("[presenter] compile fail: %s", text);
    }
    return shader;
}

void FramePresenter::setViewport(int x, int y, int width, int height) {
    // Kept besides the GL viewport, because the shader rounds corners in framebuffer pixels and
    // needs the same rectangle.
    rectX = x;
    rectY = y;
    rectWidth = width;
    rectHeight = height;
    glViewport(x, y, width, height);
}

// Returns true when a frame was drawn, new or not; newFrame tells which. Without an exchange, a
// program or a published frame it returns false before changing any drawing state.
bool FramePresenter::drawFrame(FrameExchange* exchange, int reader, float opacity, float radius, bool* newFrame) {
    if (newFrame) *newFrame = false;
    if (!exchange || !program) return false;
    const exchangeAccess::ReaderSlot read = exchangeAccess::acquireReaderSlot(exchange, reader);
    if (read.slot < 0) return false;
    // The GPU waits for the engine's copy; this thread goes on at once.
    if (read.producerFence && (read.changed || isReaderShared)) {
        // A shared reader waits even without a change, as another user of it may have been the one
        // that moved it to this frame, with a wait in its own context.
        glWaitSync(read.producerFence, 0, GL_TIMEOUT_IGNORED);
        record({FenceStep::WaitedForFrame, reader, read.generation});
    }
    if (newFrame) *newFrame = read.changed;

    const bool isBlended = opacity < 1.0f || radius > 0.0f;
    if (isBlended) {
        glEnable(GL_BLEND);
        // The framebuffer's alpha stays as it was.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    }
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, exchangeAccess::slotTexture(exchange, read.slot));
    glUniform1i(texLocation, 0);
    glUniform1f(opacityLocation, opacity);
    glUniform4f(rectLocation, GLfloat(rectX), GLfloat(rectY), GLfloat(rectWidth), GLfloat(rectHeight));
    // Example for a 200 x 100 target at radius 10: the corner pixel has q = (9.5, 9.5), so its
    // distance is 13.4 - 10 = 3.4 and its coverage 0; a pixel halfway up the left edge has
    // distance -0.5 and coverage 1.
    glUniform1f(radiusLocation, radius);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    if (isBlended) glDisable(GL_BLEND);
    record({FenceStep::Drew, reader, read.generation});

    // Taken out while this draw's fence is made: the reader holds the slot, so the engine leaves it be.
    GLsync replaced = isReaderShared ? exchangeAccess::swapReaderFence(exchange, reader, read.slot, nullptr) : nullptr;
    if (replaced) {
        // The slot stores a single fence. Waiting on the old one before making the new one means
        // the new fence signals after both draws, so the engine needs to wait on just that one.
        glWaitSync(replaced, 0, GL_TIMEOUT_IGNORED);
        record({FenceStep::WaitedForReplaced, reader, read.generation, replaced});
    }
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // so the engine's context can wait on the fence
    // For an unshared reader this is the first swap and returns the fence of its earlier draw from
    // the slot. For a shared one the slot was emptied above, and a null result must not overwrite
    // the fence still to be deleted.
    if (GLsync previous = exchangeAccess::swapReaderFence(exchange, reader, read.slot, fence)) replaced = previous;
    record({FenceStep::HandedBack, reader, read.generation, fence, replaced});
    // GL puts the deletion off while a queued wait still uses the fence.
    if (replaced) glDeleteSync(replaced);
    lastGeneration = read.generation;
    return true;
}

void FramePresenter::releasePresenter() {
    if (program) glDeleteProgram(program);
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    if (vertexArray) glDeleteVertexArrays(1, &vertexArray);
    // With the names zeroed, a second call does nothing and drawFrame() returns false until
    // initPresenter() runs again.
    program = vertexBuffer = vertexArray = 0;
}
