#pragma once
// The picture of an output window: the newest frame of one node over the whole surface, presented by
// a thread of its own, so that nothing the GUI thread does (composing the main window with all its
// live views, a slow dialog) delays a frame the audience sees. The thread presents a surface when the
// engine publishes a newer frame of its node, while a cross-fade runs, and when the surface is exposed,
// resized or given another overlay. Each surface has its thread and GL context; all share the reader
// number OutputWindows, one at a time. It keeps the shown node's frames retained through the bridge
// like StageWidget. Where the system gives no thread, the surface is presented on the GUI thread at the
// screen's rate, as a stage widget is. GUI thread, except the frame counters.
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdint>
#include <memory>

#include "app/views/ShownNodes.h"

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
    uint64_t shownFrames() const;
    // Frames of the shown node the engine published between two this surface presented (any thread).
    uint64_t skippedFrames() const;
    // Stamp of the newest frame of the shown node presented (0 before any; any thread).
    uint64_t shownGeneration() const;
    // Whether a thread of its own presents the surface (false while none runs, or none was given).
    bool hasPresentingThread() const;

    // Presenting threads that a close found stuck and left to end on their own (any thread). The
    // program ends without destroying what they may still use while one is left.
    static int threadsLeftBehind();
    // For tests: from now on each presentation holds its swap this long before it swaps, as a display
    // server that stopped answering holds it; 0 lets the held ones go at once.
    static void debugHoldSwaps(std::chrono::milliseconds hold);
    // Presentations holding their swap now.
    static int debugHeldSwaps();

signals:
    // The system gave no thread to present the surface (the reason in words); the GUI thread presents
    // it instead. Emitted on the GUI thread as its native window is made.
    void presentingThreadRefused(const QString& reason);

protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void endFade();
    // Hands what the GUI thread shows to the presenter and wakes it.
    void updateRequest();

    std::unique_ptr<OutputPresenter> presenter;
    ShownNodes nodes;
    QTimer fadeEnd;
};
