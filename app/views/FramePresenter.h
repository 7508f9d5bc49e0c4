#pragma once
// Draws the newest frame of a node's FrameExchange into the current GL context: one GL 3.3 program
// and a four-vertex quad per view. The GPU, never the CPU, waits for the engine's copy (glWaitSync),
// and the presenter's own draw is fenced and handed back so the engine does not overwrite the slot
// while it is still sampled. Every view that shows live frames owns one as a member and uses it only
// with its own context current.
#include <QOpenGLFunctions_3_3_Core>
#include <cstdint>
#include <functional>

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
    // For a view whose reader number other contexts draw with too, one at a time (output windows, each
    // on its own thread). A GPU wait orders only the context that issues it, so every draw waits for the
    // engine's fence of the frame it draws, changed or not; and the fence a draw hands back replaces
    // the one the reader's previous draw of the slot left, maybe another context's, which the engine
    // then no longer waits for: the draw makes its GPU wait for that one first, so its own fence
    // covers both.
    void setSharesReader(bool on) { isReaderShared = on; }
    // Stamp of the frame the last successful draw showed (0 before any); newer frames have larger ones.
    uint64_t shownGeneration() const { return lastGeneration; }

    // What draws do with the exchange's fences, for tests of the hand-over (a software renderer shows
    // the right pixels without the waits). Told on the drawing thread, with its context current.
    struct FenceStep {
        enum Kind {
            WaitedForFrame,     // a GPU wait for the engine's fence of the frame `generation`
            WaitedForReplaced,  // a GPU wait for `fence`, the reader's fence this draw replaces
            Drew,               // drew the frame `generation`
            HandedBack,         // handed `fence` to the exchange in place of `replaced`
        } kind;
        int reader = 0;
        uint64_t generation = 0;
        const void* fence = nullptr;
        const void* replaced = nullptr;
    };
    using FenceRecorder = std::function<void(const FenceStep&)>;
    // Installed while no view draws; null removes it.
    static void setFenceRecorder(const FenceRecorder* recorder);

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
    bool isReaderShared = false;
};
