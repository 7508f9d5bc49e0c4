// A Qt 6 reader shares its context with the engine and reads engine frames through the exchange.
// epoxy must come before any header that pulls in the system GL declarations.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtGui/qopenglcontext_platform.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "engine/api/EngineThread.h"
#include "engine/api/halcyra_engine.h"
#include "engine/sources/IOSurfaceTextureManager.h"
#include "tests/support/TestSupport.h"

using halcyra::test::LogCapture;
using halcyra::test::TempDir;

namespace {
// The engine thread clears a texture to a colour that encodes a counter and publishes it under one
// output name, while the test thread polls that output's exchange, reads one pixel back and
// decodes the number. Both sides' contexts share objects through Qt's global share context, so a
// texture made by one can be attached by the other. The share handle has to be set before the
// engine is initialised, and the reader's context made current again afterwards. A second test
// passes a handle that is no context and expects initialisation to fail with two log lines.
constexpr const char* kOutput = "test:counter";
constexpr int kReader = 0;

// Frame n is cleared to (n % 256, n / 256 % 256, 77): each published frame is recognisable.
std::array<uint8_t, 3> colourOf(int n) { return {uint8_t(n % 256), uint8_t(n / 256 % 256), 77}; }

// The engine side: each frame step renders the next counter colour and publishes it.
struct CounterProducer {
    GLuint texture = 0, framebuffer = 0;
    std::atomic<int> published{0};

    void step() {
        // Made on the first step rather than in a constructor, because the fixture builds this
        // object on the test thread and framebuffer objects are not shared between contexts.
        if (!framebuffer) {
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glGenFramebuffers(1, &framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        }
        // Numbering starts at 1, so the reader's initial lastSeen of 0 is below the first frame.
        int n = published + 1;
        auto c = colourOf(n);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // An 8-bit channel stores c / 255 as c again, so the number survives the trip: frame 300
        // is cleared to (44, 1, 77) and read back as 44 + 256 * 1 = 300.
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        published = n;  // before publishing: the reader may see the frame at once
        IOSurfaceTextureManager::instance().publishTexture(kOutput, framebuffer, 32, 32);
    }
    // Each queued call runs one step and then queues the next, so the chain ends at the first step
    // that finds engineRunning false.
    void scheduleForever() {
        EngineLoop::instance().enqueue([this] {
            step();
            if (engineRunning) scheduleForever();
        });
    }
};

class QtReader : public testing::Test {
protected:
    void SetUp() override {
        HALCYRA_NEEDS_SERVICE("display", std::getenv("DISPLAY"), "no X display");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
        QSurfaceFormat format;
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        // The default format and the sharing attribute must be set before the application is
        // constructed, since that is when Qt creates the global share context.
        QSurfaceFormat::setDefaultFormat(format);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "halcyra-test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        surface = std::make_unique<QOffscreenSurface>();
        surface->create();
        context = std::make_unique<QOpenGLContext>();
        context->setShareContext(QOpenGLContext::globalShareContext());
        ASSERT_TRUE(context->create());
        ASSERT_TRUE(context->makeCurrent(surface.get()));
    }
    void TearDown() override { hlc_engine_stop(); }

    // Returns null when Qt's context is not a GLX one, for example under EGL; the caller asserts
    // on it.
    void* nativeShareContext() {
        auto* glx = QOpenGLContext::globalShareContext()->nativeInterface<QNativeInterface::QGLXContext>();
        return glx ? reinterpret_cast<void*>(glx->nativeContext()) : nullptr;
    }

    TempDir appData;
    // Members are destroyed in reverse order, so the context and the surface go before the
    // application they depend on.
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QOffscreenSurface> surface;  // made after the application
    std::unique_ptr<QOpenGLContext> context;
    // Queued on the engine thread until TearDown stops it, so it must outlive the test body.
    CounterProducer producer;
};
}  // namespace

TEST_F(QtReader, ReadsEveryFrameTheEngineThreadPublishesInOrder) {
    void* handle = nativeShareContext();
    ASSERT_NE(handle, nullptr) << "Qt did not make a GLX context";
    hlc_set_shared_gl_context(reinterpret_cast<uintptr_t>(handle));
    ASSERT_TRUE(hlc_engine_init());
    ASSERT_TRUE(context->makeCurrent(surface.get()));  // set-up left the engine context current here

    hlc_start_sharing_frames(kOutput);
    producer.scheduleForever();
    hlc_engine_start();

    GLuint readFbo = 0;
    glGenFramebuffers(1, &readFbo);
    int lastSeen = 0, distinct = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (distinct < 100 && std::chrono::steady_clock::now() < deadline) {
        FrameExchange* exchange = hlc_get_frame_exchange(kOutput);
        if (!exchange) continue;
        FrameExchange::ReadSlot read = exchange->acquireReadSlot(kReader);
        if (read.slot < 0 || !read.changed) continue;
        // Makes the GPU, not this thread, wait until the producer's drawing is finished.
        if (read.producerFence) glWaitSync(read.producerFence, 0, GL_TIMEOUT_IGNORED);
        // Shared textures must be bound again after the wait to see the producer's writes.
        glBindFramebuffer(GL_FRAMEBUFFER, readFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, exchange->slotTexture(read.slot),
                               0);
        std::array<uint8_t, 4> pixel{};
        glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Marks the end of this read for the exchange. The flush is needed so that another context
        // waiting on the fence can see it signalled.
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        if (GLsync old = exchange->swapReadFence(kReader, read.slot, fence)) glDeleteSync(old);

        ASSERT_EQ(pixel[2], 77) << "not a frame the engine drew";
        int n = pixel[0] + 256 * pixel[1];
        // Strictly greater: a repeated frame fails as well, while a gap such as 7 to 9 passes.
        ASSERT_GT(n, lastSeen) << "frames arrived out of order";
        ASSERT_LE(n, producer.published.load());
        lastSeen = n;
        distinct++;
    }
    glDeleteFramebuffers(1, &readFbo);
    // The loop also ends quietly at its 30 s deadline; this is where too few frames become a
    // failure.
    EXPECT_GE(distinct, 100);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(QtReader, BadShareHandleFailsCleanly) {
    LogCapture log;
    hlc_set_shared_gl_context(0xdead0000);
    EXPECT_FALSE(hlc_engine_init());
    EXPECT_TRUE(log.contains("EngineLoop", "Failed to create OpenGL context"));
    EXPECT_TRUE(log.contains("EngineLoop", "Sharing the user interface's OpenGL context failed"));
}
