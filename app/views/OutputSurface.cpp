#include "app/views/OutputSurface.h"

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLTextureBlitter>
#include <QPlatformSurfaceEvent>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/views/ExchangeAccess.h"
#include "app/views/FramePresenter.h"
#include "bridge/EngineBridge.h"

using std::chrono::steady_clock;

namespace {
// Output surfaces present on threads of their own but share one reader number: the reader's sequence
// on an exchange (take the slot, draw, hand the fence back) runs for one of them at a time.
std::mutex outputReaderMutex;
}  // namespace

// The thread that presents one output surface, with its GL context. It runs while the surface has a
// native window.
class OutputPresenter {
public:
    explicit OutputPresenter(OutputSurface* surface) : surface(surface) {}
    ~OutputPresenter() { stop(); }

    void start() {
        if (thread) return;
        context = new QOpenGLContext;
        context->setShareContext(QOpenGLContext::globalShareContext());
        context->setFormat(QSurfaceFormat::defaultFormat());
        fallbackSurface = new QOffscreenSurface;
        fallbackSurface->setFormat(context->format());
        fallbackSurface->create();
        if (!context->create()) {
            qWarning("[output] no GL context for an output window: it stays black");
            delete context;
            context = nullptr;
            delete fallbackSurface;
            fallbackSurface = nullptr;
            return;
        }
        {
            std::lock_guard lock(signal->mutex);
            signal->isStopping = false;
        }
        thread = QThread::create([this] { run(); });
        thread->setObjectName("OutputPresenter");
        context->moveToThread(thread);
        thread->start();
        wake();
    }

    // Returns once the thread has ended: it no longer draws the surface.
    void stop() {
        if (!thread) return;
        {
            std::lock_guard lock(signal->mutex);
            signal->isStopping = true;
            signal->woken.notify_one();
        }
        // The thread ends within one presentation: it never waits longer than kIdleLook.
        if (!thread->wait(QDeadlineTimer(10000))) {
            qWarning("[output] the presenting thread did not end; it is left behind");
            return;
        }
        delete thread;
        thread = nullptr;
        delete fallbackSurface;
        fallbackSurface = nullptr;
    }

    // Any thread: something to present may have changed.
    void wake() { signal->wake(); }

    // What wakes the thread, shared with the exchanges' listeners, which may outlive the presenter.
    struct Signal {
        std::mutex mutex;  // guards the surface's request and the flags below
        std::condition_variable woken;
        bool isWoken = false;
        bool isStopping = false;
        bool isFading = false;
        void wake() {
            std::lock_guard lock(mutex);
            isWoken = true;
            woken.notify_one();
        }
    };
    const std::shared_ptr<Signal> signal = std::make_shared<Signal>();

private:
    static constexpr auto kFadeStep = std::chrono::milliseconds(16);
    // A node's exchange appears with its first frame, before anyone listens to it.
    static constexpr auto kIdleLook = std::chrono::milliseconds(100);


    void run() {
        context->makeCurrent(fallbackSurface);
        gl = std::make_unique<Gl>();
        FramePresenter& presenter = gl->presenter;
        presenter.initPresenter();
        presenter.setWaitsForReplacedFences(true);
        gl->blitter.create();
        auto listener = std::make_shared<exchangeAccess::PublishListener>([signal = signal] { signal->wake(); });
        FrameExchange* watched = nullptr;
        for (;;) {
            OutputSurface::Request request;
            {
                std::unique_lock lock(signal->mutex);
                signal->woken.wait_for(lock, signal->isFading ? kFadeStep : kIdleLook,
                                       [this] { return signal->isWoken || signal->isStopping; });
                if (signal->isStopping) break;
                signal->isWoken = false;
                request = surface->request;
                surface->request.needsPaint = false;
            }
            FrameExchange* shown = nullptr;
            const bool isFading = present(request, shown);
            watch(watched, shown, listener);
            std::lock_guard lock(signal->mutex);
            signal->isFading = isFading;
        }
        watch(watched, nullptr, listener);
        context->makeCurrent(fallbackSurface);
        gl->blitter.destroy();
        if (gl->overlayTexture) presenter.glDeleteTextures(1, &gl->overlayTexture);
        presenter.releasePresenter();
        gl.reset();
        context->doneCurrent();
        delete context;
        context = nullptr;
    }

    // Listens to the exchange the surface shows, and to no other.
    static void watch(FrameExchange*& watched, FrameExchange* shown,
                      const std::shared_ptr<exchangeAccess::PublishListener>& listener) {
        if (shown == watched) return;
        exchangeAccess::removePublishListener(watched, listener);
        exchangeAccess::addPublishListener(shown, listener);
        watched = shown;
    }

    // Presents the surface when it has something new to show; true while its fade runs.
    bool present(const OutputSurface::Request& request, FrameExchange*& shown) {
        OutputSurface& surface = *this->surface;
        EngineBridge& bridge = EngineBridge::instance();
        shown = request.shownId.isEmpty() ? nullptr : bridge.frameExchange(request.shownId);
        FrameExchange* fading = request.fadingId.isEmpty() ? nullptr : bridge.frameExchange(request.fadingId);
        if (request.shownId != surface.presentedId) {  // another node: its stamps start afresh
            surface.presentedId = request.shownId;
            surface.presentedGeneration = 0;
        }
        float fade = 0.0f;  // the fading node's share of the picture
        if (!request.fadingId.isEmpty() && request.fadeMs > 0) {
            const auto elapsed = std::chrono::duration<float, std::milli>(steady_clock::now() - request.fadeStart);
            fade = 1.0f - elapsed.count() / float(request.fadeMs);
        }
        const bool isFading = fade > 0.0f;
        if (!request.isExposed || request.pixelSize.isEmpty()) return isFading;
        const bool hasNewFrame = exchangeAccess::latestGeneration(shown) != surface.presentedGeneration;
        if (!hasNewFrame && !isFading && !request.needsPaint) return false;
        if (!context->makeCurrent(&surface)) return isFading;

        FramePresenter& presenter = gl->presenter;
        presenter.glBindFramebuffer(GL_FRAMEBUFFER, context->defaultFramebufferObject());
        presenter.glClearColor(0.055f, 0.059f, 0.075f, 1.0f);
        presenter.glClear(GL_COLOR_BUFFER_BIT);
        presenter.setViewport(0, 0, request.pixelSize.width(), request.pixelSize.height());
        {
            std::lock_guard reading(outputReaderMutex);
            if (presenter.drawFrame(shown, OutputWindows)) countFrame(surface, presenter.shownGeneration());
            if (isFading) presenter.drawFrame(fading, OutputWindows, fade, 0.0f);
        }
        if (!request.overlay.isNull()) drawOverlay(request.overlay, request.pixelSize);
        context->swapBuffers(&surface);
        // Dropped if the surface is gone by then.
        QMetaObject::invokeMethod(&surface, [&surface] { emit surface.presented(); }, Qt::QueuedConnection);
        return isFading;
    }

    static void countFrame(OutputSurface& surface, uint64_t generation) {
        const uint64_t previous = surface.presentedGeneration;
        if (generation == previous) return;
        surface.presentedGeneration = generation;
        surface.lastGeneration.store(generation, std::memory_order_relaxed);
        if (generation < previous) return;  // the exchange started again
        surface.frameCount.fetch_add(1, std::memory_order_relaxed);
        if (previous && generation > previous + 1)
            surface.skipCount.fetch_add(generation - previous - 1, std::memory_order_relaxed);
    }

    void drawOverlay(const QImage& overlay, const QSize& target) {
        FramePresenter& presenter = gl->presenter;
        QOpenGLTextureBlitter& blitter = gl->blitter;
        GLuint& overlayTexture = gl->overlayTexture;
        if (!overlayTexture) presenter.glGenTextures(1, &overlayTexture);
        presenter.glBindTexture(GL_TEXTURE_2D, overlayTexture);
        if (overlay.cacheKey() != gl->overlayKey) {
            const QImage pixels = overlay.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            presenter.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.width(), pixels.height(), 0, GL_RGBA,
                                   GL_UNSIGNED_BYTE, pixels.constBits());
            presenter.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            presenter.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl->overlayKey = overlay.cacheKey();
        }
        presenter.glBindTexture(GL_TEXTURE_2D, 0);
        presenter.glViewport(0, 0, target.width(), target.height());
        presenter.glEnable(GL_BLEND);
        presenter.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        blitter.bind();
        const QRect area(QPoint(0, 0), overlay.size());
        blitter.blit(overlayTexture, QOpenGLTextureBlitter::targetTransform(area, QRect(QPoint(0, 0), target)),
                     QOpenGLTextureBlitter::OriginTopLeft);
        blitter.release();
        presenter.glDisable(GL_BLEND);
    }

    OutputSurface* const surface;
    // GUI thread.
    QThread* thread = nullptr;
    QOffscreenSurface* fallbackSurface = nullptr;
    // The presenting thread's while it runs: its context and the GL objects made in it.
    QOpenGLContext* context = nullptr;
    struct Gl {
        FramePresenter presenter;
        QOpenGLTextureBlitter blitter;
        GLuint overlayTexture = 0;
        qint64 overlayKey = 0;  // the overlay image in the texture
    };
    std::unique_ptr<Gl> gl;
};

OutputSurface::OutputSurface() : presenter(std::make_unique<OutputPresenter>(this)) {
    setSurfaceType(QSurface::OpenGLSurface);
    // Clicks and keys belong to the output window around it.
    setFlag(Qt::WindowTransparentForInput);
    fadeEnd.setSingleShot(true);
    QObject::connect(&fadeEnd, &QTimer::timeout, this, [this] { endFade(); });
}

OutputSurface::~OutputSurface() {
    presenter->stop();
}

void OutputSurface::setSource(const QString& nodeId) {
    if (!nodes.show(nodeId)) return;
    fadeEnd.stop();
    updateRequest();
}

void OutputSurface::crossFadeTo(const QString& nodeId, int fadeMs) {
    if (nodeId == nodes.shownId()) return;
    if (fadeMs <= 0 || nodes.shownId().isEmpty()) {
        setSource(nodeId);
        return;
    }
    nodes.fadeTo(nodeId);
    fadeEnd.start(fadeMs);
    {
        std::lock_guard lock(presenter->signal->mutex);
        request.fadeStart = steady_clock::now();
        request.fadeMs = fadeMs;
    }
    updateRequest();
}

void OutputSurface::endFade() {
    nodes.endFade();
    updateRequest();
}

void OutputSurface::updateRequest() {
    {
        std::lock_guard lock(presenter->signal->mutex);
        request.shownId = nodes.shownId();
        request.fadingId = nodes.fadingId();
        request.needsPaint = true;
    }
    presenter->wake();
}

void OutputSurface::setOverlay(const QImage& image) {
    {
        std::lock_guard lock(presenter->signal->mutex);
        if (image == request.overlay) return;  // the same pixels: nothing to present again
        request.overlay = image;
        request.needsPaint = true;
    }
    presenter->wake();
}

void OutputSurface::exposeEvent(QExposeEvent* event) {
    {
        std::lock_guard lock(presenter->signal->mutex);
        request.isExposed = isExposed();
        request.pixelSize = size() * devicePixelRatio();
        request.needsPaint = true;
    }
    presenter->wake();
    QWindow::exposeEvent(event);
}

void OutputSurface::resizeEvent(QResizeEvent* event) {
    {
        std::lock_guard lock(presenter->signal->mutex);
        request.pixelSize = size() * devicePixelRatio();
        request.needsPaint = true;
    }
    presenter->wake();
    QWindow::resizeEvent(event);
}

bool OutputSurface::event(QEvent* event) {
    if (event->type() == QEvent::PlatformSurface) {
        const auto type = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        if (type == QPlatformSurfaceEvent::SurfaceCreated) presenter->start();
        if (type == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) presenter->stop();
    }
    return QWindow::event(event);
}
