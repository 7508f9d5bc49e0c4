/*
 * Makes a GLX context that shares objects with an existing one and owns its X connection and
 * drawable. create() probes the given handle, opens a display, picks a configuration, then creates
 * the context and pbuffer while X errors are being caught; a failure undoes the earlier steps. The
 * finished object is bound to a thread with makeCurrent() and unbound with release(), and the
 * destructor frees all three handles.
 */
#include "engine/platform/GlxShareContext.h"

#include <epoxy/glx.h>
#include <fcntl.h>
#include <unistd.h>

#include <mutex>

// Plain values with no cleanup of their own: until create() succeeds its `fail` frees them,
// afterwards ~GlxShareContext does.
struct GlxShareContext::Handles {
    Display* display = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
};

namespace {
// X errors during creation are reported here instead of ending the process.
std::mutex xErrorMutex;
int lastXError = 0;
int recordXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

// A handle that does not point at readable memory cannot be a context: GLX would dereference it.
bool isReadable(const void* pointer, size_t bytes) {
    if (!pointer) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // The kernel reads the bytes for write(), so a bad address gives an error return instead of a
    // crash. 64 bytes fit in an empty pipe, so the call does not block.
    bool readable = write(fds[1], pointer, bytes) == static_cast<ssize_t>(bytes);
    close(fds[0]);
    close(fds[1]);
    return readable;
}
}  // namespace

std::unique_ptr<GlxShareContext> GlxShareContext::create(void* shareWith, std::string& error) {
    auto share = static_cast<GLXContext>(shareWith);
    if (!isReadable(shareWith, 64)) {
        error = "the user interface's context handle is not a context";
        return nullptr;
    }
    auto handles = std::make_unique<Handles>();
    handles->display = XOpenDisplay(nullptr);
    if (!handles->display) {
        error = "cannot open the X display";
        return nullptr;
    }
    Display* display = handles->display;
    auto fail = [&](const std::string& text) {
        error = text;
        if (handles->context) glXDestroyContext(display, handles->context);
        if (handles->pbuffer) glXDestroyPbuffer(display, handles->pbuffer);
        XCloseDisplay(display);
        return nullptr;
    };
    if (!epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_ARB_create_context_profile"))
        return fail("GLX_ARB_create_context_profile is missing");

    const int configAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                    GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), configAttributes, &count);
    if (!configs || count == 0) {
        if (configs) XFree(configs);
        return fail("no pbuffer frame-buffer configuration");
    }
    // XFree releases the array alone; the configuration handle copied out of it stays valid.
    GLXFBConfig config = configs[0];
    XFree(configs);

    const int contextAttributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                                     GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    {
        std::lock_guard lock(xErrorMutex);
        lastXError = 0;
        // The error handler is process-wide and X errors arrive asynchronously. This XSync
        // delivers errors of earlier requests to the old handler; the one after creation waits for
        // the server, so that a refusal reaches recordXError before the old handler is put back.
        XSync(display, False);
        auto previous = XSetErrorHandler(recordXError);
        handles->context = glXCreateContextAttribsARB(display, config, share, True, contextAttributes);
        handles->pbuffer = glXCreatePbuffer(display, config, pbufferAttributes);
        XSync(display, False);
        XSetErrorHandler(previous);
        if (lastXError != 0 || !handles->context || !handles->pbuffer)
            return fail("glXCreateContextAttribsARB failed (X error " + std::to_string(lastXError) + ")");
    }
    auto context = std::unique_ptr<GlxShareContext>(new GlxShareContext());
    context->handles = std::move(handles);
    return context;
}

GlxShareContext::~GlxShareContext() {
    if (!handles) return;
    // Unbinds first, since GLX puts off destroying a context that is still current. The display
    // closes last because the two destroy calls need it.
    if (glXGetCurrentContext() == handles->context) glXMakeContextCurrent(handles->display, None, None, nullptr);
    glXDestroyContext(handles->display, handles->context);
    glXDestroyPbuffer(handles->display, handles->pbuffer);
    XCloseDisplay(handles->display);
}

bool GlxShareContext::makeCurrent() {
    return glXMakeContextCurrent(handles->display, handles->pbuffer, handles->pbuffer, handles->context);
}

void GlxShareContext::release() {
    // If another context has since been bound on this thread, such as the user interface's, it
    // stays bound.
    if (glXGetCurrentContext() == handles->context) glXMakeContextCurrent(handles->display, None, None, nullptr);
}
