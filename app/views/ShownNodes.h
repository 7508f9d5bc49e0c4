#pragma once
// The node a live view shows and the one fading out of it. Each held id keeps one retain through the
// bridge (EngineBridge::acquireFrames), so the engine publishes that node's frames exactly while a
// view shows it; a node that moves from shown to fading keeps its retain. GUI thread only.
#include <QString>

class ShownNodes {
public:
    ShownNodes() = default;
    ShownNodes(const ShownNodes&) = delete;
    ShownNodes& operator=(const ShownNodes&) = delete;
    ~ShownNodes();

    const QString& shownId() const { return shown; }
    const QString& fadingId() const { return fading; }
    // Shows nodeId alone (empty: nothing); false when it is shown already.
    bool show(const QString& nodeId);
    // nodeId becomes the shown node while the one shown until now fades out; the one that was fading
    // is let go.
    void fadeTo(const QString& nodeId);
    void endFade() { release(fading); }

private:
    static void release(QString& id);

    QString shown;
    QString fading;
};
