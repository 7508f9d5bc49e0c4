#pragma once
// While output windows show frames, the audience's picture comes first. Output windows present on
// their own thread, but they share the display server and, on a software renderer, the processor with
// the main window, which composes all of its live views and panels in one flush of the whole window:
// that costs as much as several output frames. So the main window's repaints wait while an output
// window has a newer engine frame than the one it shows, and once the outputs are served the main
// window repaints at most once per frame they show (its views coalesce their damage meanwhile). When an output still misses frames the
// GUI thread is short of time: the main window's repaints then space out, twice as far each time, and
// draw closer again while the outputs keep up. It never waits longer than kMaxHoldMs, so it stays
// alive whatever the outputs do. GUI thread only.
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>

class QWidget;
class OutputSurface;

class OutputPriority : public QObject {
public:
    static constexpr int kMaxHoldMs = 1000;

    static OutputPriority& instance();

    // The top-level window whose repaints yield to the outputs (the main window).
    void setYieldingWindow(QWidget* window);
    // An output window's surface; forgotten once destroyed.
    void addOutput(OutputSurface* surface);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OutputPriority();
    bool outputsServed(bool& hasLive);
    void noteRepaint();
    void outputPresented();
    void repostHeld();

    QPointer<QWidget> yielding;
    QList<OutputSurface*> outputs;  // each removed as it is destroyed
    // Frame stamp each output showed, and frames it had missed, when the yielding window last repainted.
    QHash<const OutputSurface*, uint64_t> shownAtRepaint;
    QHash<const OutputSurface*, uint64_t> missedAtRepaint;
    int spacingMs = 0;  // least time between two repaints of the yielding window
    QElapsedTimer sinceRepaint;
    QTimer spacing;
    bool isHeld = false;
    bool isReposted = false;
    QElapsedTimer heldClock;
    QTimer deadline;
};
