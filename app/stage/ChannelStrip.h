#pragma once
// One node of stage mode: its live preview (every 100 ms), name and kind, Solo and (for effects) Bypass,
// and a two-column grid of compact controls for its parameters, all of them or the favourites only. The
// drag handle carries the node id to the stage view, which reorders the strips.
#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "app/stage/StageChains.h"
#include "bridge/BridgeRecords.h"

class CompactParameterControl;
class QGridLayout;
class QLabel;
class QMimeData;
class QToolButton;
class StageView;
class StageWidget;

class ChannelStrip : public QWidget {
public:
    ChannelStrip(StageView* owner, const StageChannel& channel, QWidget* parent);

    // Re-reads the node's parameters: the grid is rebuilt only when the listed set changes; otherwise
    // the controls are refreshed in place. Also re-reads the bypass state without sending it back.
    void refreshParameters(bool showAll);
    // The same with records read elsewhere (the stage view reads them off the GUI thread).
    void applyParameters(bool showAll, const QList<ParameterInfo>& all, bool bypassed);
    void rebuildControls(const QList<ParameterInfo>& list);

    // The payload a drag of this strip carries: the node id, UTF-8, under the strip's MIME type.
    static QMimeData* dragPayload(const QString& nodeId);
    static const char* const kMimeType;

    GraphNode node;
    QHash<QString, CompactParameterControl*> controls;
    QList<ParameterInfo> parameters;
    QString parameterSignature;

    QLabel* dragHandle() const { return handle; }
    StageWidget* preview() const { return stage; }
    QToolButton* soloButton() const { return solo; }
    QToolButton* bypassButton() const { return bypass; }
    QGridLayout* parameterGrid() const { return grid; }
    QLabel* emptyLabel() const { return empty; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    StageView* owner;
    QLabel* handle = nullptr;
    StageWidget* stage = nullptr;
    QToolButton* solo = nullptr;
    QToolButton* bypass = nullptr;
    QGridLayout* grid = nullptr;
    QLabel* empty = nullptr;
    QPoint pressPos;
};
