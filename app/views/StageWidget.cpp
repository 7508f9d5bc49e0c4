#include "app/views/StageWidget.h"

#include <QScreen>
#include <QtMath>

#include "app/views/ExchangeAccess.h"
#include "bridge/EngineBridge.h"

StageWidget::StageWidget(QWidget* parent, int reader) : QOpenGLWidget(parent), readerNumber(reader) {
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, [this] {
        if (isVisible() && (!isOnlyNewPictures || hasNewPicture())) update();
    });
    // Read once: a widget that later moves to another screen keeps its first rate.
    timer.setInterval(repaintIntervalMs(screen() ? screen()->refreshRate() : 0.0));
    timer.start();
}

StageWidget::~StageWidget() {
    release(shownId);
    release(fadingId);
    makeCurrent();
    presenter.releasePresenter();
    doneCurrent();
}

int StageWidget::repaintIntervalMs(qreal refreshRate) {
    const qreal rate = refreshRate > 0 ? refreshRate : 60.0;
    return qMax(int(1000.0 / rate), 1);
}

bool StageWidget::hasNewPicture() const {
    if (!fadingId.isEmpty()) return true;
    return exchangeAccess::latestGeneration(EngineBridge::instance().frameExchange(shownId)) != lastShownGeneration;
}

void StageWidget::release(QString& id) {
    if (id.isEmpty()) return;
    EngineBridge::instance().releaseFrames(id);
    id.clear();
}

void StageWidget::setSource(const QString& nodeId) {
    if (nodeId == shownId) return;
    release(fadingId);
    release(shownId);
    shownId = nodeId;
    lastShownGeneration = 0;
    if (!shownId.isEmpty()) EngineBridge::instance().acquireFrames(shownId);
    update();
}

void StageWidget::crossFadeTo(const QString& nodeId, int fadeMs) {
    if (nodeId == shownId) return;
    if (fadeMs <= 0 || shownId.isEmpty()) {
        setSource(nodeId);
        return;
    }
    release(fadingId);
    fadingId = std::exchange(shownId, nodeId);  // the retain moves with the id
    lastShownGeneration = 0;
    if (!shownId.isEmpty()) EngineBridge::instance().acquireFrames(shownId);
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
    if (shownId.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    presenter.setViewport(0, 0, qRound(width() * ratio), qRound(height() * ratio));

    EngineBridge& bridge = EngineBridge::instance();
    bool isNewFrame = false;
    if (presenter.drawFrame(bridge.frameExchange(shownId), readerNumber, 1.0f, 0.0f, &isNewFrame)) {
        if (isNewFrame) {
            frameCount.fetch_add(1, std::memory_order_relaxed);
            const uint64_t generation = presenter.shownGeneration();
            if (lastShownGeneration && generation > lastShownGeneration + 1)
                skipCount += generation - lastShownGeneration - 1;
            if (generation < lastShownGeneration) ++olderCount;
            lastShownGeneration = generation;
        } else {
            ++repeatCount;
        }
    }

    if (fadingId.isEmpty()) return;
    const float t = float(fadeClock.elapsed()) / float(fadeDurationMs);
    if (t >= 1.0f) {
        release(fadingId);
        return;
    }
    presenter.drawFrame(bridge.frameExchange(fadingId), readerNumber, 1.0f - t, 0.0f);
}
