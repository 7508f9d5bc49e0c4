#pragma once
// Draws the newest frame of a node's FrameExchange into the current GL context: one GL 3.3 program
// and a four-vertex quad per view. The GPU, never the CPU, waits for the engine's copy (glWaitSync),
// and the presenter's own draw is fenced and handed back so the engine does not overwrite the slot
// while it is still sampled. Every view that shows live frames owns one as a member and uses it only
// with its own context current.
#include <QOpenGLFunctions_3_3_Core>
#include <cstdint>

class FrameExchange;

// The reader number of each kind of view; an exchange keeps state for exactly these six. The first
// five draw on the GUI thread; output windows draw on their own presenting thread, so they need a
// reader number no GUI view shares.
enum FrameConsumer : int {
    StageMonitor = 0,
    StripsAndCards = 1,
    PreviewsAndTiles = 2,
    InspectorPreview = 3,
    FramePads = 4,
    OutputWindows = 5,
};

class FramePresenter : public QOpenGLFunctions_3_3_Core {
public:
    FramePresenter() = default;
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Needs the view's context current. A failed compile is logged; the program is used anyway.
    void initPresenter();
    GLuint compileShader(GLenum stage, const char* source);
    // Target rectangle in framebuffer pixels, origin bottom left; also sets the GL viewport.
    void setViewport(int x, int y, int width, int height);
    // True when it drew. newFrame (optional) receives whether the reader moved to a newer frame.
    bool drawFrame(FrameExchange* exchange, int reader, float opacity = 1.0f, float radius = 0.0f,
                   bool* newFrame = nullptr);
    // Deletes the GL objects; the view's context must be current.
    void releasePresenter();

    bool isReady() const { return program != 0; }
    // For a view whose reader number other contexts draw with too, one at a time (output windows,
    // each on its own thread): the fence a draw hands back may be another context's, whose draw the
    // engine then no longer waits for, so this draw waits for it (up to 100 ms) before deleting it.
    void setWaitsForReplacedFences(bool on) { isWaitingForReplacedFences = on; }
    // Stamp of the frame the last successful draw showed (0 before any); newer frames have larger ones.
    uint64_t shownGeneration() const { return lastGeneration; }

private:
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLint texLocation = -1;
    GLint opacityLocation = -1;
    GLint rectLocation = -1;
    GLint radiusLocation = -1;
    int rectX = 0, rectY = 0, rectWidth = 0, rectHeight = 0;
    uint64_t lastGeneration = 0;
    bool isWaitingForReplacedFences = false;
};
