#pragma once
// Hidden GLFW windows that carry the engine's OpenGL contexts.
#include <functional>
#include <memory>
#include <string>

struct GLFWwindow;

class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() = default;
    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    // The native handle a context shares with (a GLFWwindow* for the kit's windows).
    virtual void* getWindowContext() { return nullptr; }
};

struct ofGLFWWindowSettings {
    int glVersionMajor = 3;
    int glVersionMinor = 3;
    int width = 64;
    int height = 64;
    bool visible = false;
    int numSamples = 0;
    std::string title = "halcyra";
    // Window whose context the new context shares objects with; may be null.
    std::shared_ptr<ofAppBaseWindow> shareContextWith;

    void setGLVersion(int major, int minor) {
        glVersionMajor = major;
        glVersionMinor = minor;
    }
    void setSize(int w, int h) {
        width = w;
        height = h;
    }
};

class ofAppGLFWWindow : public ofAppBaseWindow {
public:
    // Creates the window and its core-profile context; isValid() tells whether that worked.
    explicit ofAppGLFWWindow(const ofGLFWWindowSettings& settings);
    ~ofAppGLFWWindow() override;
    ofAppGLFWWindow(const ofAppGLFWWindow&) = delete;
    ofAppGLFWWindow& operator=(const ofAppGLFWWindow&) = delete;

    bool isValid() const { return window != nullptr; }
    GLFWwindow* getGLFWWindow() const { return window; }
    void* getWindowContext() override { return window; }
    void makeCurrent();
    void hide();

private:
    GLFWwindow* window = nullptr;
};

// Initialises GLFW once (main thread only); false without a display.
bool ofInitGLFW();
// Creates a hidden window with a context; null when GLFW or the context cannot be had.
std::shared_ptr<ofAppBaseWindow> ofCreateWindow(const ofGLFWWindowSettings& settings);
// Makes no context current on the calling thread.
void ofReleaseCurrentContext();
// True when an OpenGL context is current on the calling thread, whoever made it (GLFW or the
// shared-context layer): GL objects can be made and deleted.
bool ofHasCurrentContext();
// The GLFW window whose context is current on the calling thread (a GLFWwindow*), or null; and
// making such a window's context current on the calling thread.
void* ofGetCurrentWindowHandle();
void ofMakeWindowHandleCurrent(void* window);
// The OpenGL context current on the calling thread, whoever made it (GLFW or the shared-context
// layer); null when none. Identifies a context, nothing more.
void* ofGetCurrentGLContext();
// Calls `listener` with a kit window's context (as ofGetCurrentGLContext names it) just before the
// window and its context are destroyed, with that context current: what was made in it can be let go.
void ofAddContextEndListener(std::function<void(void* context)> listener);
