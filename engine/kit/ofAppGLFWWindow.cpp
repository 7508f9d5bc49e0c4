#include "engine/kit/ofAppGLFWWindow.h"

#include <epoxy/glx.h>

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "engine/kit/ofLog.h"

bool ofInitGLFW() {
    static std::once_flag once;
    static bool initialised = false;
    std::call_once(once, [] {
        glfwSetErrorCallback([](int code, const char* text) {
            ofLogVerbose("GLFW") << "error " << code << ": " << (text ? text : "");
        });
        // GLFW would abort the X connection on a missing display; ask first.
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return;
        initialised = glfwInit() == GLFW_TRUE;
        if (!initialised) {
            const char* why = nullptr;
            glfwGetError(&why);
            ofLogWarning("GLFW") << "could not start on display " << display << ": " << (why ? why : "no reason given");
        }
    });
    return initialised;
}

ofAppGLFWWindow::ofAppGLFWWindow(const ofGLFWWindowSettings& settings) {
    if (!ofInitGLFW()) return;
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, settings.glVersionMajor);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, settings.glVersionMinor);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, settings.visible ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_SAMPLES, settings.numSamples);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    GLFWwindow* share = nullptr;
    if (settings.shareContextWith) share = static_cast<GLFWwindow*>(settings.shareContextWith->getWindowContext());
    window = glfwCreateWindow(settings.width, settings.height, settings.title.c_str(), nullptr, share);
    if (!window) {
        const char* why = nullptr;
        glfwGetError(&why);
        ofLogWarning("GLFW") << "could not open a window: " << (why ? why : "no reason given");
    }
    glfwDefaultWindowHints();
    if (window) glfwSetWindowRefreshCallback(window, nullptr);
}

namespace {

// Never destroyed: a window held in a static may end after every other static.
std::mutex& contextEndMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::vector<std::function<void(void*)>>& contextEndListeners() {
    static auto* listeners = new std::vector<std::function<void(void*)>>;
    return *listeners;
}

}  // namespace

void ofAddContextEndListener(std::function<void(void* context)> listener) {
    std::lock_guard lock(contextEndMutex());
    contextEndListeners().push_back(std::move(listener));
}

ofAppGLFWWindow::~ofAppGLFWWindow() {
    if (!window) return;
    // A later window may get this context's address and reuse its object names: whoever keeps
    // objects of this context must forget them now, while deleting them still reaches this context.
    // The calling thread's own context comes back afterwards, also one the shared-context layer made
    // (GLFW does not know of that one, so its idea of the current window may be stale).
    GLFWwindow* previousWindow = glfwGetCurrentContext();
    Display* previousDisplay = glXGetCurrentDisplay();
    const GLXDrawable previousDraw = glXGetCurrentDrawable(), previousRead = glXGetCurrentReadDrawable();
    const GLXContext previousContext = glXGetCurrentContext();
    glfwMakeContextCurrent(window);
    void* context = ofGetCurrentGLContext();
    if (context) {
        std::lock_guard lock(contextEndMutex());
        for (const auto& listener : contextEndListeners()) listener(context);
    }
    glfwMakeContextCurrent(nullptr);
    if (previousContext && previousContext != context) {
        if (previousWindow && previousWindow != window) glfwMakeContextCurrent(previousWindow);
        if (glXGetCurrentContext() != previousContext)
            glXMakeContextCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    }
    glfwDestroyWindow(window);
}

void ofAppGLFWWindow::makeCurrent() {
    if (window) glfwMakeContextCurrent(window);
}

void ofAppGLFWWindow::hide() {
    if (window) glfwHideWindow(window);
}

std::shared_ptr<ofAppBaseWindow> ofCreateWindow(const ofGLFWWindowSettings& settings) {
    auto window = std::make_shared<ofAppGLFWWindow>(settings);
    if (!window->isValid()) return nullptr;
    window->makeCurrent();
    return window;
}

void ofReleaseCurrentContext() {
    if (ofInitGLFW()) glfwMakeContextCurrent(nullptr);
}

bool ofHasCurrentContext() { return ofGetCurrentGLContext() != nullptr; }

void* ofGetCurrentWindowHandle() { return ofInitGLFW() ? glfwGetCurrentContext() : nullptr; }

void ofMakeWindowHandleCurrent(void* window) {
    if (ofInitGLFW()) glfwMakeContextCurrent(static_cast<GLFWwindow*>(window));
}

void* ofGetCurrentGLContext() { return glXGetCurrentContext(); }
