#pragma once
// The picture of an output window: the newest frame of one node over the whole surface, presented by
// a thread of its own, so that nothing the GUI thread does (composing the main window with all its
// live views, a slow dialog) delays a frame the audience sees. The thread presents a surface when the
// engine publishes a newer frame of its node, while a cross-fade runs, and when the surface is exposed,
// resized or given another overlay. Each surface has its thread and GL context; all share the reader
// number OutputWindows, one at a time. It keeps the shown node's frames retained through the bridge
// like StageWidget. GUI thread, except the frame counters.
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "app/views/ShownNodes.h"

class FrameExchange;
class OutputPresenter;

class OutputSurface : public QWindow {
    Q_OBJECT
public:
    OutputSurface();
    ~OutputSurface() override;

    // Shows another node at once; ends a running fade.
    void setSource(const QString& nodeId);
    // Shows another node while the previous one fades out over fadeMs; a plain switch when fadeMs <= 0
    // or nothing is shown.
    void crossFadeTo(const QString& nodeId, int fadeMs);
    const QString& sourceId() const { return nodes.shownId(); }
    const QString& fadingSourceId() const { return nodes.fadingId(); }
    // Drawn over the picture from the surface's top left, in device pixels with premultiplied alpha;
    // a null image draws none.
    void setOverlay(const QImage& image);

    // Presentations that showed a newer frame of the shown node (any thread).
    uint64_t shownFrames() const { return frameCount.load(std::memory_order_relaxed); }
    // Frames of the shown node the engine published between two this surface presented (any thread).
    uint64_t skippedFrames() const { return skipCount.load(std::memory_order_relaxed); }
    // Stamp of the newest frame of the shown node presented (0 before any; any thread).
    uint64_t shownGeneration() const { return lastGeneration.load(std::memory_order_relaxed); }

signals:
    // A presentation reached the screen (emitted on the GUI thread, after it).
    void presented();

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class OutputPresenter;
    void endFade();
    // Hands what the GUI thread shows to the presenting thread and wakes it.
    void updateRequest();

    // The GUI thread's own.
    std::unique_ptr<OutputPresenter> presenter;
    ShownNodes nodes;
    QTimer fadeEnd;

    // What the presenting thread reads, under its signal's lock.
    struct Request {
        QString shownId;
        QString fadingId;
        std::chrono::steady_clock::time_point fadeStart;
        int fadeMs = 0;
        QSize pixelSize;
        bool isExposed = false;
        QImage overlay;
        bool needsPaint = true;  // exposed, resized, another node or overlay: present even without a new frame
    } request;

    // The presenting thread's own.
    QString presentedId;
    uint64_t presentedGeneration = 0;
    std::atomic<uint64_t> frameCount{0};
    std::atomic<uint64_t> skipCount{0};
    std::atomic<uint64_t> lastGeneration{0};
};
