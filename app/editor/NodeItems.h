#pragma once
// The node editor's scene items: a card per node with its ports as child items, and a curved wire per
// connection. The view (NodeEditorView) creates, updates and deletes them in its rebuild; the items
// only paint themselves and report card-button presses and double clicks back to the view.
#include <QGraphicsObject>
#include <QGraphicsPathItem>
#include <QList>
#include <QString>

class NodeEditorView;
class PortItem;
struct GraphConnection;

enum PortKind : int { InputPort = 0, OutputPort = 1 };
enum PortHighlight : int { NoHighlight = 0, CandidateHighlight = 1, TargetHighlight = 2 };
enum NodeButton : int { NoButton = 0, PauseButton = 1, SwapButton = 2, DeleteButton = 3 };

// The wire shape from an output at a to an input at b: one cubic leaving a to the right and entering
// b from the left, bending more the further apart the ends are.
QPainterPath edgePath(QPointF a, QPointF b);

class NodeItem : public QGraphicsObject {
public:
    static constexpr QRectF cardRect{-130, -73, 260, 146};

    NodeItem(NodeEditorView* view, const QString& id);

    void setInfo(const QString& name, bool isShader, bool enabled, int inputCount, bool hasAuxOutput);
    void setNeedsSource(bool on);
    void setNeedsAudio(bool on);
    // `failed` marks the ring of a download that ended without its clip.
    void setDownloadProgress(float progress, bool paused, bool failed = false);
    void rebuildPorts(int inputCount, bool hasAuxOutput);
    PortItem* port(PortKind kind, int index) const;
    int buttonAt(QPointF itemPos) const;
    QRectF buttonRect(int button) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    NodeEditorView* view;
    QString id;
    QString name;
    bool isShader = false;
    int type = 0;
    bool enabled = true;
    bool needsSource = false;
    bool needsAudio = false;
    float downloadProgress = -1.0f;
    bool dropHighlight = false;
    bool downloadPaused = false;
    bool downloadFailed = false;
    int inputCount = -1;
    bool hasAuxOutput = false;
    int hoveredButton = 0;
    QList<PortItem*> ports;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void paintButton(QPainter* painter, int button);
};

class PortItem : public QGraphicsItem {
public:
    PortItem(NodeItem* card, PortKind kind, int index);

    QString nodeId() const;
    NodeItem* card() const { return static_cast<NodeItem*>(parentItem()); }
    void setConnected(bool on);
    void setHighlight(int value);

    QRectF boundingRect() const override { return {-13, -7, 26, 14}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    PortKind kind;
    int index;
    bool connected = false;
    int highlight = NoHighlight;
};

class EdgeItem : public QGraphicsPathItem {
public:
    EdgeItem(const GraphConnection& connection, bool auxiliary);

    void setEndpoints(PortItem* from, PortItem* to);
    void updatePath();

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QString connectionId;
    bool auxiliary = false;
    bool dimmed = false;
    bool dropHighlight = false;
    PortItem* fromPort = nullptr;
    PortItem* toPort = nullptr;
};
