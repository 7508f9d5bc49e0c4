#pragma once
// The node editor: the engine's render graph as cards with live frames and curved wires. The view
// holds no graph of its own: rebuild() brings the scene in line with the bridge's published snapshot
// (reusing every card and wire that still exists), and every gesture, drop and menu choice is sent to
// the engine through the bridge, whose graph-changed notification brings the new state back.
//
// GUI thread only. Cards draw their node's newest frame with the view's FramePresenter (reader 1).
#include <QGraphicsView>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <functional>

#include "app/editor/CatalogSource.h"
#include "app/editor/NodeItems.h"
#include "app/views/FramePresenter.h"

class QGraphicsLineItem;
class QMimeData;
class QMenu;
class PreviewWindow;

class NodeEditorView : public QGraphicsView, public FramePresenter {
    Q_OBJECT

public:
    explicit NodeEditorView(QWidget* parent = nullptr);
    ~NodeEditorView() override;

    void rebuild();
    // The rebuild's work on a given snapshot: cards and wires that still exist are kept and touched
    // only where something changed.
    void applySnapshot(const QList<GraphNode>& snapshot, const QList<GraphConnection>& links);
    QStringList selectedIds() const;
    void selectNode(const QString& id);
    void zoomToFit();
    void deleteSelection();
    QPointF nextNodePosition() const;
    QRect nodeViewportRect(const QString& id) const;
    qint64 paintCount() const { return paints; }

    // Adding nodes; each returns the new id, or "" when nothing was added.
    QString addShader(int type, bool asSource, const QString& connectFrom, const QPointF* pos);
    QString addInputSource(int kind, const QPointF* pos);
    QString addLibrarySource(const QString& libraryFileId, const QPointF* pos);
    QString addFileSource(const QString& path, const QPointF* pos);
    static QString droppableFile(const QMimeData* mime);
    // Why the file cannot become a source of the input kind (1 video file, 2 image), or "" when it can.
    static QString fileProblem(int kind, const QString& path);
    static const QStringList& imageSuffixes();
    static const QStringList& videoSuffixes();

    void replaceNode(const QString& id, bool asSource, int type);
    void nodeButtonClicked(NodeItem* item, int button, QPoint globalPos);
    void openPreview(const QString& id);

    // ---- Strands and output preview windows (NodeEditorStrands.cpp).
    void saveStrand(const QString& nodeId);
    void loadStrand(const QString& strandId, const QPointF* at);
    void loadSharedStrand(const QString& slug, const QPointF* at);
    void loadFetchedStrand(const QString& slug, bool ok, const QString& jsonOrError);
    void placeLoadedNodes(const QStringList& ids, const QPointF* at);
    // The node's current frame at `size` through an offscreen framebuffer; null without a frame.
    QImage grabFrame(const QString& nodeId, QSize size);
    void closePreview(const QString& id);
    QStringList openPreviewIds() const;
    QVariantList previewWindowStates() const;
    void restorePreviewWindows(const QVariantList& states);
    void autoAdvancePreview(const QString& fromId, const QString& toId, int outputSlot);
    PreviewWindow* previewWindow(const QString& id) const;
    // A node name as a strand file name: no separators, colons, control characters or leading dots.
    static QString strandFileName(const QString& nodeName);
    void updateEdgesOf(NodeItem* card);
    void drawNodeFrame(QPainter* painter, NodeItem* card, const QRectF& rect, qreal radius, float opacity);
    void clearDropHighlight();
    void pollDownloads();
    void pollAudioEnabled();

    NodeItem* nodeAt(QPoint viewportPos) const;
    EdgeItem* edgeAt(QPoint viewportPos) const;
    PortItem* portAt(QPointF scenePos, PortItem* start) const;

    // Builds the context menu for a viewport point without running it (null when it has no entry).
    QMenu* buildContextMenu(const QPoint& viewportPos);

    // A saved strand merged into the graph, a shared one fetched first, placed where nothing sits.
    void loadStrand(const QString& strandId) { loadStrand(strandId, nullptr); }
    void loadSharedStrand(const QString& slug) { loadSharedStrand(slug, nullptr); }
    // The node whose pin a connection drag started from, empty while there is no such drag.
    const QString& connectionDragSource() const { return dragNodeId; }
    void setCatalogSource(CatalogSource source) { catalog = std::move(source); }
    const CatalogSource& catalogSource() const { return catalog; }

    const QHash<QString, NodeItem*>& cards() const { return nodes; }
    const QHash<QString, EdgeItem*>& wires() const { return edges; }
    bool blendHintShown() const { return blendHintVisible; }
    NodeItem* highlightedDropNode() const { return dropHighlightNode; }
    EdgeItem* highlightedDropEdge() const { return dropHighlightEdge; }

signals:
    void strandSaved(QString name);
    void strandLoadFailed(QString error);
    void shareRequested(QString nodeId, QString nodeName);
    void editShaderRequested(QString shaderId, QString name);
    void nodeSelected(QString id);
    void selectionChanged(QStringList ids);
    // One line for the program's log, tagged ("[graph] ...", "[strand] ...").
    void logged(QString line);
    // A gesture the editor refused: the log line and the same reason as a short sentence for the person.
    void refused(QString line, QString notice);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onPrefChanged(const QString& id);
    void onSelectionChanged();
    void placeNewNode(const QString& id, QPointF position);
    QString addCheckedInput(int kind, const QString& path, const QPointF* pos);
    void insertIntoEdge(EdgeItem* edge, int type, QPointF dropPoint);
    void highlightDropTarget(const QMimeData* mime, QPoint viewportPos);
    void showContextMenu(const QPoint& viewportPos);
    void openCatalog(bool effects, QPoint globalPos, std::function<void(int)> picked);
    PortItem* dragSourcePort() const;
    void showConnectionTargets(PortItem* start, PortItem* target);
    void finishConnectionDrag(QPoint pos);
    void placeBlend(const QString& blendId, const QString& first, const QString& second);
    void cutEdges();
    void selectAdjacent(bool backward);
    void log(const QString& text);
    // Refuses a gesture with its reason (lower case, no tag): "[graph] ERROR " + reason in the log.
    void refuse(const QString& reason);

    QHash<QString, NodeItem*> nodes;
    QHash<QString, EdgeItem*> edges;
    QHash<QString, QString> mainInputOf;
    QString lastAddedId;
    QHash<QString, QPointF> pendingSharedDrops;
    QHash<QString, QPointer<PreviewWindow>> previewWindows;
    QTimer repaintTimer;
    QTimer downloadTimer;
    QString dragNodeId;
    PortKind dragPortKind = InputPort;
    int dragPortIndex = 0;
    QGraphicsPathItem* dragWire = nullptr;
    QGraphicsLineItem* cutLine = nullptr;
    bool panning = false;
    bool panMoved = false;
    QPoint panPressPos;
    QPoint panLastPos;
    QPoint pressPos;
    bool pressedOnNode = false;
    bool suppressSelectionSignals = false;
    bool fittedOnce = false;
    bool audioRunning = false;
    bool hintsEnabled = true;
    qint64 paints = 0;
    bool dragOver = false;
    NodeItem* dropHighlightNode = nullptr;
    EdgeItem* dropHighlightEdge = nullptr;
    QPointF edgeDropPoint;
    bool blendHintVisible = false;
    QPointF blendHintPos;
    QSet<QString> audioNodes;
    QPixmap gridTile;  // one cell of the dot grid at the current zoom
    QColor gridTileColour;
    CatalogSource catalog = bridgeCatalogSource();
};
