#include "app/views/OutputSurface.h"

#include <QtGui/qguiapplication_platform.h>

#include <QDebug>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLTextureBlitter>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/views/ExchangeAccess.h"
#include "app/views/FramePresenter.h"
#include "app/views/NativeSwap.h"
#include "app/views/StageWidget.h"
#include "bridge/EngineBridge.h"
#include "common/BoundedThread.h"

using std::chrono::steady_clock;

namespace {

// Output surfaces present on threads of their own but share one reader number: the reader's sequence
// on an exchange (take the slot, draw, hand the fence back) runs for one of them at a time.
std::mutex outputReaderMutex;

// How long a close waits for its presenting thread: the end of a presentation under way, on a busy
// machine. A thread that takes longer is stuck (a swap the display server holds) and is left behind;
// nothing of the closed window's is touched by it after this.
constexpr auto kStopWait = std::chrono::milliseconds(1000);
constexpr auto kFadeStep = std::chrono::milliseconds(16);
// A node's exchange appears with its first frame, before anyone can listen to it: until then the
// thread looks for it this often. Once it listens, only a publish, a change or the stop wakes it.
constexpr auto kExchangeLook = std::chrono::milliseconds(100);

std::atomic<int> leftBehind{0};

// The swap hold for tests (debugHoldSwaps).
struct SwapHold {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::milliseconds hold{0};
    int held = 0;
};
SwapHold& swapHold() {
    static SwapHold shared;
    return shared;
}

void holdSwapWhenAsked() {
    SwapHold& s = swapHold();
    std::unique_lock lock(s.mutex);
    if (s.hold.count() <= 0) return;
    qInfo("[output] debug: a presentation holds its swap for %lld ms", static_cast<long long>(s.hold.count()));
    ++s.held;
    s.changed.wait_until(lock, steady_clock::now() + s.hold, [&s] { return s.hold.count() <= 0; });
    --s.held;
}

// What the GUI thread shows, as the presenter reads it.
struct Request {
    QString shownId;
    QString fadingId;
    steady_clock::time_point fadeStart;
    int fadeMs = 0;
    QSize pixelSize;
    bool isExposed = false;
    QImage overlay;
    bool needsPaint = true;  // exposed, resized, another node or overlay: present even without a new frame
};

// What a surface and its presenting thread share. The thread holds it as long as it runs, which may be
// after the surface is gone.
struct Link {
    std::mutex mutex;  // guards everything below but the counters
    std::condition_variable woken;
    bool isWoken = false;
    int activeRun = 0;  // the run that may still reach the surface; 0 while none may
    Request request;

    std::atomic<uint64_t> frameCount{0};
    std::atomic<uint64_t> skipCount{0};
    std::atomic<uint64_t> lastGeneration{0};

    void wake() {
        std::lock_guard lock(mutex);
        isWoken = true;
        woken.notify_one();
    }
};

// One run of presenting a surface: its GL context with the objects made in it, used by one thread at a
// time (the presenting thread, or the GUI thread where no thread was given).
class Presentation {
public:
    // GUI thread: makes the context and the surface it is current on when it is not presenting; false
    // when no context can be made.
    bool create(OutputSurface* target) {
        surface = target;
        window = target->winId();
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        display = x11 ? x11->display() : nullptr;
        context = std::make_unique<QOpenGLContext>();
        context->setShareContext(QOpenGLContext::globalShareContext());
        context->setFormat(QSurfaceFormat::defaultFormat());
        idleSurface = new QOffscreenSurface;
        idleSurface->setFormat(context->format());
        idleSurface->create();
        if (display && context->create()) return true;
        context.reset();
        delete takeIdleSurface();
        return false;
    }

    // On the thread that presents, before the first presentation.
    void begin() {
        context->makeCurrent(idleSurface);
        gl = std::make_unique<Gl>();
        gl->presenter.initPresenter();
        gl->presenter.setSharesReader(true);
        gl->blitter.create();
    }

    // On the thread that presents, after the last: the GL objects and the context go with it.
    void end() {
        context->makeCurrent(idleSurface);
        gl->blitter.destroy();
        if (gl->overlayTexture) gl->presenter.glDeleteTextures(1, &gl->overlayTexture);
        gl->presenter.releasePresenter();
        gl.reset();
        context->doneCurrent();
        context.reset();
    }

    // Presents the surface when it has something new to show; true while its fade runs. `shown` gets
    // the exchange of the shown node (null when it has none yet).
    bool present(Link& link, int run, const Request& request, FrameExchange*& shown) {
        EngineBridge& bridge = EngineBridge::instance();
        shown = request.shownId.isEmpty() ? nullptr : bridge.frameExchange(request.shownId);
        FrameExchange* fading = request.fadingId.isEmpty() ? nullptr : bridge.frameExchange(request.fadingId);
        if (request.shownId != presentedId) {  // another node: its stamps start afresh
            presentedId = request.shownId;
            presentedGeneration = 0;
        }
        float fade = 0.0f;  // the fading node's share of the picture
        if (!request.fadingId.isEmpty() && request.fadeMs > 0) {
            const auto elapsed = std::chrono::duration<float, std::milli>(steady_clock::now() - request.fadeStart);
            fade = 1.0f - elapsed.count() / float(request.fadeMs);
        }
        const bool isFading = fade > 0.0f;
        if (!request.isExposed || request.pixelSize.isEmpty()) return isFading;
        const bool hasNewFrame = exchangeAccess::latestGeneration(shown) != presentedGeneration;
        if (!hasNewFrame && !isFading && !request.needsPaint) return false;
        if (!bindToSurface(link, run)) return isFading;

        FramePresenter& presenter = gl->presenter;
        presenter.glBindFramebuffer(GL_FRAMEBUFFER, 0);  // a GLX window's own frame buffer
        presenter.glClearColor(0.055f, 0.059f, 0.075f, 1.0f);
        presenter.glClear(GL_COLOR_BUFFER_BIT);
        presenter.setViewport(0, 0, request.pixelSize.width(), request.pixelSize.height());
        {
            std::lock_guard reading(outputReaderMutex);
            if (presenter.drawFrame(shown, OutputWindows)) countFrame(link, presenter.shownGeneration());
            if (isFading) presenter.drawFrame(fading, OutputWindows, fade, 0.0f);
        }
        if (!request.overlay.isNull()) drawOverlay(request.overlay, request.pixelSize);
        holdSwapWhenAsked();
        nativeSwap::swapBuffers(display, window);
        return isFading;
    }

    QOffscreenSurface* takeIdleSurface() { return std::exchange(idleSurface, nullptr); }

    std::unique_ptr<QOpenGLContext> context;
    // Guarded by the link's mutex: who deletes the idle surface once the presenting thread is done.
    bool hasEnded = false;
    bool isLeftBehind = false;

private:
    // Makes the context current on the surface. Qt reaches into the window object here, so a thread
    // does it only while its run may still reach the surface; the rest of a presentation (the swap
    // included, which a display server may hold) touches no Qt object of the window.
    bool bindToSurface(Link& link, int run) {
        if (QOpenGLContext::currentContext() == context.get() && context->surface() == surface) return true;
        std::lock_guard lock(link.mutex);
        return link.activeRun == run && context->makeCurrent(surface);
    }

    void countFrame(Link& link, uint64_t generation) {
        const uint64_t previous = presentedGeneration;
        if (generation == previous) return;
        presentedGeneration = generation;
        link.lastGeneration.store(generation, std::memory_order_relaxed);
        if (generation < previous) return;  // the exchange started again
        link.frameCount.fetch_add(1, std::memory_order_relaxed);
        if (previous && generation > previous + 1)
            link.skipCount.fetch_add(generation - previous - 1, std::memory_order_relaxed);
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

    // Set on the GUI thread before the first presentation, read-only after.
    OutputSurface* surface = nullptr;
    WId window = 0;
    void* display = nullptr;
    // Made by the GUI thread, deleted there: by the close, or after a thread left behind has ended.
    QOffscreenSurface* idleSurface = nullptr;
    // The presenting thread's own.
    struct Gl {
        FramePresenter presenter;
        QOpenGLTextureBlitter blitter;
        GLuint overlayTexture = 0;
        qint64 overlayKey = 0;  // the overlay image in the texture
    };
    std::unique_ptr<Gl> gl;
    QString presentedId;
    uint64_t presentedGeneration = 0;
};

// The presenting thread's loop: it owns what it uses, so that one left behind by a close (stuck in a
// swap) ends on its own whenever it comes back.
void presentUntilStopped(const std::shared_ptr<Link>& link, int run, const std::shared_ptr<Presentation>& owned) {
    Presentation& presentation = *owned;
    presentation.context->moveToThread(QThread::currentThread());  // it had no thread until now
    presentation.begin();
    auto listener = std::make_shared<exchangeAccess::PublishListener>([link] { link->wake(); });
    FrameExchange* watched = nullptr;
    bool isFading = false;
    for (;;) {
        Request request;
        {
            std::unique_lock lock(link->mutex);
            auto isCalled = [&] { return link->isWoken || link->activeRun != run; };
            if (isFading)
                link->woken.wait_for(lock, kFadeStep, isCalled);
            else if (!watched)
                link->woken.wait_for(lock, kExchangeLook, isCalled);
            else
                link->woken.wait(lock, isCalled);  // ends with the stop at the latest
            if (link->activeRun != run) break;
            link->isWoken = false;
            request = link->request;
            link->request.needsPaint = false;
        }
        FrameExchange* shown = nullptr;
        isFading = presentation.present(*link, run, request, shown);
        if (shown != watched) {
            exchangeAccess::removePublishListener(watched, listener);
            exchangeAccess::addPublishListener(shown, listener);
            watched = shown;
            if (shown) link->wake();  // a frame published before it listened is presented too
        }
    }
    exchangeAccess::removePublishListener(watched, listener);  // exchanges last as long as the program
    presentation.end();
    std::lock_guard lock(link->mutex);
    presentation.hasEnded = true;
    if (!presentation.isLeftBehind) return;  // the close deletes the idle surface
    QMetaObject::invokeMethod(
        qApp, [idle = presentation.takeIdleSurface()] { delete idle; }, Qt::QueuedConnection);
    leftBehind.fetch_sub(1);  // the program may end in order again once none is left
}

// Changes what the presenter shows and wakes it (GUI thread).
template <class Change>
void changeRequest(Link& link, Change change) {
    std::lock_guard lock(link.mutex);
    if (!change(link.request)) return;
    link.request.needsPaint = true;
    link.isWoken = true;
    link.woken.notify_one();
}

}  // namespace

// Starts and stops the presenting of one surface (GUI thread).
class OutputPresenter {
public:
    explicit OutputPresenter(OutputSurface* surface) : surface(surface) {
        QObject::connect(&tick, &QTimer::timeout, surface, [this] { presentHere(); });
    }
    ~OutputPresenter() { stop(); }

    const std::shared_ptr<Link> link = std::make_shared<Link>();

    void start() {
        if (thread || here) return;
        auto presentation = std::make_shared<Presentation>();
        if (!presentation->create(surface)) {
            qWarning("[output] no GL context for an output window: it stays black");
            return;
        }
        const int run = ++runs;
        {
            std::lock_guard lock(link->mutex);
            link->activeRun = run;
            link->isWoken = true;
        }
        presentation->context->moveToThread(nullptr);  // the presenting thread takes it
        std::string error;
        thread = BoundedThread::start(
            "hlc-output", [link = link, run, presentation] { presentUntilStopped(link, run, presentation); }, error);
        if (thread) {
            running = presentation;
            return;
        }
        // No thread: the GUI thread presents at the screen's rate, as it does a stage widget.
        presentation->context->moveToThread(QThread::currentThread());
        here = presentation;
        here->begin();
        QScreen* screen = surface->screen();
        tick.start(StageWidget::repaintIntervalMs(screen ? screen->refreshRate() : 0.0));
        emit surface->presentingThreadRefused(QString::fromStdString(error));
    }

    // Returns at once when the thread ends within a presentation; one that does not is left behind
    // with everything it uses, once, and never waited for again.
    void stop() {
        {
            std::lock_guard lock(link->mutex);
            link->activeRun = 0;
            link->woken.notify_all();
        }
        if (here) {
            tick.stop();
            here->end();
            delete here->takeIdleSurface();
            here.reset();
        }
        if (!thread) return;
        thread->waitFor(kStopWait);
        bool isStuck = false;
        {
            std::lock_guard lock(link->mutex);
            isStuck = !running->hasEnded;
            running->isLeftBehind = isStuck;
        }
        if (isStuck) {
            leftBehind.fetch_add(1);
            qWarning(
                "[output] an output window closed while its presenting thread was stuck (a swap the "
                "display server holds?): the thread is left to end on its own");
        } else {
            delete running->takeIdleSurface();
        }
        thread.reset();  // a thread still running is detached
        running.reset();
    }

    bool hasThread() const { return bool(thread); }

private:
    void presentHere() {
        Request request;
        {
            std::lock_guard lock(link->mutex);
            request = link->request;
            link->request.needsPaint = false;
        }
        FrameExchange* shown = nullptr;
        here->present(*link, runs, request, shown);
    }

    OutputSurface* const surface;
    int runs = 0;
    std::unique_ptr<BoundedThread> thread;
    std::shared_ptr<Presentation> running;  // the thread's, while it runs
    std::shared_ptr<Presentation> here;     // presented on this thread instead
    QTimer tick;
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

uint64_t OutputSurface::shownFrames() const {
    return presenter->link->frameCount.load(std::memory_order_relaxed);
}

uint64_t OutputSurface::skippedFrames() const {
    return presenter->link->skipCount.load(std::memory_order_relaxed);
}

uint64_t OutputSurface::shownGeneration() const {
    return presenter->link->lastGeneration.load(std::memory_order_relaxed);
}

bool OutputSurface::hasPresentingThread() const {
    return presenter->hasThread();
}

int OutputSurface::threadsLeftBehind() {
    return leftBehind.load();
}

void OutputSurface::debugHoldSwaps(std::chrono::milliseconds hold) {
    SwapHold& s = swapHold();
    std::lock_guard lock(s.mutex);
    s.hold = hold;
    s.changed.notify_all();
}

int OutputSurface::debugHeldSwaps() {
    SwapHold& s = swapHold();
    std::lock_guard lock(s.mutex);
    return s.held;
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
    changeRequest(*presenter->link, [&](Request& request) {
        request.shownId = nodes.shownId();
        request.fadingId = nodes.fadingId();
        request.fadeStart = steady_clock::now();
        request.fadeMs = fadeMs;
        return true;
    });
}

void OutputSurface::endFade() {
    nodes.endFade();
    updateRequest();
}

void OutputSurface::updateRequest() {
    changeRequest(*presenter->link, [&](Request& request) {
        request.shownId = nodes.shownId();
        request.fadingId = nodes.fadingId();
        return true;
    });
}

void OutputSurface::setOverlay(const QImage& image) {
    changeRequest(*presenter->link, [&](Request& request) {
        if (image == request.overlay) return false;  // the same pixels: nothing to present again
        request.overlay = image;
        return true;
    });
}

void OutputSurface::exposeEvent(QExposeEvent* event) {
    changeRequest(*presenter->link, [&](Request& request) {
        request.isExposed = isExposed();
        request.pixelSize = size() * devicePixelRatio();
        return true;
    });
    QWindow::exposeEvent(event);
}

void OutputSurface::resizeEvent(QResizeEvent* event) {
    changeRequest(*presenter->link, [&](Request& request) {
        request.pixelSize = size() * devicePixelRatio();
        return true;
    });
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
