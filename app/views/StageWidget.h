#pragma once
// The plain OpenGL view of one node's live frame: fills its area with the newest frame, repaints on a
// precise timer at the screen's refresh rate and can cross-fade from the node it showed before.
// The shown and the fading node stay retained through the bridge while it shows them (ShownNodes).
// GUI thread only.
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>

#include "app/views/FramePresenter.h"
#include "app/views/ShownNodes.h"

class StageWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit StageWidget(QWidget* parent = nullptr, int reader = StageMonitor);
    ~StageWidget() override;

    // Shows another node at once; ends a running fade.
    void setSource(const QString& nodeId);
    // Shows another node while the previous one fades out over fadeMs; a plain switch when fadeMs <= 0
    // or nothing is shown.
    void crossFadeTo(const QString& nodeId, int fadeMs);

    // Paints that showed a newer frame of the shown node.
    uint64_t shownFrames() const { return frameCount.load(std::memory_order_relaxed); }
    QTimer& repaintTimer() { return timer; }
    const QString& sourceId() const { return nodes.shownId(); }
    const QString& fadingSourceId() const { return nodes.fadingId(); }
    int reader() const { return readerNumber; }
    // Stamp of the newest frame of the shown node this widget drew (0 before any).
    uint64_t shownGeneration() const { return lastShownGeneration; }
    // Paints that drew the shown node without a newer frame (the same frame shown again).
    uint64_t repeatedFrames() const { return repeatCount; }
    // Frames of the shown node the engine published between two this widget showed (never drawn).
    uint64_t skippedFrames() const { return skipCount; }
    // Paints that showed a frame older than the one before (the hand-over forbids it: stays 0).
    uint64_t olderFrames() const { return olderCount; }

    // max(trunc(1000 / rate), 1) ms, with 60 Hz for a rate that is not above 0.
    static int repaintIntervalMs(qreal refreshRate);

protected:
    void initializeGL() override;
    void paintGL() override;

private:

    QTimer timer;
    FramePresenter presenter;
    int readerNumber = StageMonitor;
    ShownNodes nodes;
    QElapsedTimer fadeClock;
    int fadeDurationMs = 0;
    std::atomic<uint64_t> frameCount{0};
    uint64_t lastShownGeneration = 0;
    uint64_t repeatCount = 0;
    uint64_t skipCount = 0;
    uint64_t olderCount = 0;
};
