#pragma once
// Small live views of a node's frame on which the inspector edits a two-dimensional parameter group by
// hand: PositionPad moves a point, CropPad edits a crop rectangle, PlacePad moves and scales a placement
// rectangle. Coordinates are normalised to the pad: 0 at the left or top edge, 1 at the right or bottom
// (y grows downward). While a drag runs, values the inspector feeds in are ignored, so the hand wins
// until the release. Each pad repaints every 33 ms while visible, with 4-sample multisampling.
#include <QOpenGLWidget>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>

#include "app/views/FramePresenter.h"

class QPainter;

// The shared size rules, the GL set-up and the repaint timer of the pads.
class PadBase : public QOpenGLWidget {
public:
    explicit PadBase(QWidget* parent);
    QSize sizeHint() const override { return {240, 135}; }
    QSize minimumSizeHint() const override { return {64, 36}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QTimer& repaintTimer() { return timer; }

protected:
    void initializeGL() override;
    // Fills the widget with bg2 and the rounded frame with surface; ends with the frame's outline.
    QRectF frameRect() const;
    void paintBackground(QPainter& painter) const;
    void paintOutline(QPainter& painter) const;
    void releaseGl();

    FramePresenter presenter;
    QTimer timer;
};

class PositionPad : public PadBase {
    Q_OBJECT
public:
    PositionPad(const QString& nodeId, QWidget* parent = nullptr);
    ~PositionPad() override;
    void setPosition(float x, float y);
    QPointF position() const { return {x, y}; }
    bool isDragging() const { return dragging; }

signals:
    void moved(float x, float y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintGL() override;

private:
    void place(QPointF pointer);

    QString nodeId;
    float x = 0.5f;
    float y = 0.5f;
    bool dragging = false;
};

// The common base of the rectangle pads; it paints nothing of its own.
class FramePad : public PadBase {
public:
    explicit FramePad(QWidget* parent = nullptr);
    ~FramePad() override;
    // Shows another node from the next repaint; nothing when the id is unchanged.
    void setNode(const QString& id);
    const QString& node() const { return nodeId; }

protected:
    // Draws the node's newest frame into the rectangle (widget coordinates), cut to the widget.
    bool drawNodeFrame(QPainter& painter, const QRectF& rectangle);
    static void drawHandle(QPainter& painter, QPointF centre);

private:
    QString nodeId;
};

class CropPad : public FramePad {
    Q_OBJECT
public:
    enum Handle { None, Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
    struct Crop {
        float minX = 0, maxX = 1, minY = 0, maxY = 1;
    };

    explicit CropPad(QWidget* parent = nullptr);
    void setCrop(float minX, float maxX, float minY, float maxY);
    Crop crop() const { return current; }
    int draggedHandle() const { return handle; }
    // The crop in widget coordinates and the handle a press at `point` takes (13 px reach).
    static QRectF cropRect(const Crop& crop, QSizeF size);
    static int handleAt(const Crop& crop, QSizeF size, QPointF point);
    // The crop after dragging `handle` by (dx, dy) of the pad from `start`: at least 0.02 wide and
    // high, inside 0..1.
    static Crop dragged(const Crop& start, int handle, float dx, float dy);

signals:
    void cropChanged(float minX, float maxX, float minY, float maxY);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintGL() override;

private:
    Crop current;
    int handle = None;
    QPointF pressPos;
    Crop atPress;
};

class PlacePad : public FramePad {
    Q_OBJECT
public:
    enum Handle { None, Move, TopLeft, TopRight, BottomLeft, BottomRight };
    struct Placement {
        float x = 0, y = 0, scale = 1;
    };

    explicit PlacePad(QWidget* parent = nullptr);
    // The crop size is always stored; the placement only while no handle is dragged.
    void setPlacement(float x, float y, float scale, float cropWidth, float cropHeight);
    Placement placement() const { return current; }
    int draggedHandle() const { return handle; }
    QRectF placeRect() const;
    // The placement after dragging `handle` by (dx, dy) of the pad: the move keeps x and y in -2..2, a
    // corner keeps the opposite corner and the scale in 0.05..5.
    static Placement dragged(const Placement& start, int handle, float dx, float dy, float cropWidth,
                             float cropHeight);

signals:
    void placementChanged(float x, float y, float scale);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintGL() override;

private:
    Placement current;
    float cropWidth = 1;
    float cropHeight = 1;
    int handle = None;
    QPointF pressPos;
    Placement atPress;
};
