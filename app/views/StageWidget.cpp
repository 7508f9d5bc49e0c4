/*
 * Repaints on a timer instead of waiting for the engine, so paintGL takes whatever frame the
 * exchange offers and counts it as new or repeated. setSource and crossFadeTo change the held ids
 * and reset the stamp; paintGL itself ends a fade whose time is over.
 */
#include "app/views/StageWidget.h"

#include <QScreen>
#include <QtMath>

#include "bridge/EngineBridge.h"

StageWidget::StageWidget(QWidget* parent, int reader) : QOpenGLWidget(parent), readerNumber(reader) {
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, [this] {
        if (isVisible()) update();
    });
    // Read once: a widget that later moves to another screen keeps its first rate.
    timer.setInterval(repaintIntervalMs(screen() ? screen()->refreshRate() : 0.0));
    timer.start();
}

StageWidget::~StageWidget() {
    // The presenter's release needs this widget's GL context current.
    makeCurrent();
    presenter.releasePresenter();
    doneCurrent();
}

// Truncation makes the timer slightly faster than the screen: 60 Hz gives 16 ms, not 16.67.
int StageWidget::repaintIntervalMs(qreal refreshRate) {
    const qreal rate = refreshRate > 0 ? refreshRate : 60.0;
    return qMax(int(1000.0 / rate), 1);
}

void StageWidget::setSource(const QString& nodeId) {
    if (!nodes.show(nodeId)) return;
    lastShownGeneration = 0;
    update();
}

void StageWidget::crossFadeTo(const QString& nodeId, int fadeMs) {
    if (nodeId == nodes.shownId()) return;
    if (fadeMs <= 0 || nodes.shownId().isEmpty()) {
        setSource(nodeId);
        return;
    }
    nodes.fadeTo(nodeId);
    // Stamps are compared within one node only; 0 keeps the first frame of the new one from
    // counting as a skip.
    lastShownGeneration = 0;
    fadeDurationMs = fadeMs;
    fadeClock.restart();
    update();
}

void StageWidget::initializeGL() {
    presenter.initPresenter();
}

void StageWidget::paintGL() {
    presenter.glClearColor(0.055f, 0.059f, 0.075f, 1.0f);
    presenter.glClear(GL_COLOR_BUFFER_BIT);
    if (nodes.shownId().isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    presenter.setViewport(0, 0, qRound(width() * ratio), qRound(height() * ratio));

    EngineBridge& bridge = EngineBridge::instance();
    bool isNewFrame = false;
    if (presenter.drawFrame(bridge.frameExchange(nodes.shownId()), readerNumber, 1.0f, 0.0f, &isNewFrame)) {
        if (isNewFrame) {
            frameCount.fetch_add(1, std::memory_order_relaxed);
            const uint64_t generation = presenter.shownGeneration();
            // Stamp 7 after stamp 4 adds 2, for frames 5 and 6.
            if (lastShownGeneration && generation > lastShownGeneration + 1)
                skipCount += generation - lastShownGeneration - 1;
            if (generation < lastShownGeneration) ++olderCount;
            lastShownGeneration = generation;
        } else {
            ++repeatCount;
        }
    }

    if (nodes.fadingId().isEmpty()) return;
    // The duration is above 0 here, as crossFadeTo turns other values into a plain switch.
    const float t = float(fadeClock.elapsed()) / float(fadeDurationMs);
    if (t >= 1.0f) {
        nodes.endFade();
        return;
    }
    // Drawn second, over the shown node: 250 ms into a 1000 ms fade it gets 0.75.
    presenter.drawFrame(bridge.frameExchange(nodes.fadingId()), readerNumber, 1.0f - t, 0.0f);
}
