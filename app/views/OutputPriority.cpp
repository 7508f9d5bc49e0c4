#include "app/views/OutputPriority.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include "app/views/ExchangeAccess.h"
#include "app/views/OutputSurface.h"
#include "bridge/EngineBridge.h"

OutputPriority& OutputPriority::instance() {
    static OutputPriority priority;
    return priority;
}

OutputPriority::OutputPriority() {
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, &OutputPriority::repostHeld);
    spacing.setSingleShot(true);
    connect(&spacing, &QTimer::timeout, this, &OutputPriority::repostHeld);
}

void OutputPriority::setYieldingWindow(QWidget* window) {
    if (yielding) yielding->removeEventFilter(this);
    yielding = window;
    isHeld = isReposted = false;
    if (!window) return;
    window->installEventFilter(this);
    // No timer of this lasting object may outlive the window (nor run after the application ends).
    connect(window, &QObject::destroyed, this, [this] {
        deadline.stop();
        spacing.stop();
        isHeld = isReposted = false;
    });
}

void OutputPriority::addOutput(OutputSurface* surface) {
    outputs.append(surface);
    // After the output's frame is on screen: the held repaint may follow it.
    connect(surface, &OutputSurface::presented, this, &OutputPriority::outputPresented);
    connect(surface, &QObject::destroyed, this, [this, surface] {
        shownAtRepaint.remove(surface);
        missedAtRepaint.remove(surface);
        outputs.removeAll(surface);  // by address: the object is no OutputSurface any more
        repostHeld();  // its window closed: nothing to wait for
    });
}

// True when no visible output lags the engine and, with outputs live, one of them has shown a newer
// frame since the yielding window last repainted. hasLive tells whether any output shows frames.
bool OutputPriority::outputsServed(bool& hasLive) {
    bool hasShownNewer = false;
    hasLive = false;
    for (OutputSurface* stage : std::as_const(outputs)) {
        if (!stage->isExposed() || stage->sourceId().isEmpty()) continue;
        const uint64_t latest =
            exchangeAccess::latestGeneration(EngineBridge::instance().frameExchange(stage->sourceId()));
        if (latest == 0) continue;
        hasLive = true;
        if (latest > stage->shownGeneration()) return false;
        if (stage->shownGeneration() != shownAtRepaint.value(stage)) hasShownNewer = true;
    }
    return !hasLive || hasShownNewer;
}

bool OutputPriority::eventFilter(QObject* watched, QEvent* event) {
    if (watched != yielding || event->type() != QEvent::UpdateRequest) return false;
    isReposted = false;
    const bool isOverdue = isHeld && heldClock.elapsed() >= kMaxHoldMs;
    bool hasLive = false;
    const bool isServed = outputsServed(hasLive);
    const qint64 spacingLeftMs = hasLive && sinceRepaint.isValid() ? spacingMs - sinceRepaint.elapsed() : 0;
    if (isOverdue || (isServed && spacingLeftMs <= 0)) {
        isHeld = false;
        deadline.stop();
        spacing.stop();
        noteRepaint();
        return false;
    }
    // The damage stays with the window's repaint manager, which asks again only after a repaint:
    // the held request is posted anew once an output has presented, when the spacing has passed, or
    // at the deadline.
    if (!isHeld) {
        isHeld = true;
        heldClock.start();
        deadline.start(kMaxHoldMs);
    }
    if (isServed) spacing.start(int(spacingLeftMs));
    return true;
}

// The yielding window repaints now: outputs that missed frames since its last repaint space the
// next one out, outputs that kept up bring it closer.
void OutputPriority::noteRepaint() {
    bool hasMissed = false;
    for (OutputSurface* stage : std::as_const(outputs)) {
        hasMissed = hasMissed || stage->skippedFrames() > missedAtRepaint.value(stage, stage->skippedFrames());
        shownAtRepaint.insert(stage, stage->shownGeneration());
        missedAtRepaint.insert(stage, stage->skippedFrames());
    }
    spacingMs = hasMissed ? qMin(qMax(2 * spacingMs, 20), kMaxHoldMs) : spacingMs / 2;
    sinceRepaint.start();
}

void OutputPriority::outputPresented() {
    bool hasLive = false;
    if (isHeld && outputsServed(hasLive)) repostHeld();
}

void OutputPriority::repostHeld() {
    if (!isHeld || isReposted || !yielding) return;
    isReposted = true;
    QCoreApplication::postEvent(yielding, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
