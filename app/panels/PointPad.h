#pragma once
// The text panel's position pad, behind a small interface so that the live-frame pad of the stage
// views can take its place (TextSourcePanel::setPositionPadMaker). PointPad is the stand-in: a
// 16:9 field with a draggable point and no picture.
#include <QWidget>

#include <functional>

struct MadePositionPad {
    QWidget* widget = nullptr;
    std::function<void(float x, float y)> setPosition;  // ignored by the pad while it is dragged
    std::function<bool()> isDragging;
};

// Makes a pad for a node under `parent`; `moved` is called with the point (0..1, y from the top)
// while the user drags it.
using PositionPadMaker =
    std::function<MadePositionPad(const QString& nodeId, QWidget* parent, std::function<void(float, float)> moved)>;

class PointPad : public QWidget {
public:
    explicit PointPad(std::function<void(float, float)> moved, QWidget* parent = nullptr);

    static MadePositionPad make(const QString& nodeId, QWidget* parent, std::function<void(float, float)> moved);

    void setPosition(float x, float y);
    bool isDragging() const { return dragging; }
    QPointF position() const { return point; }

    QSize sizeHint() const override { return {240, 135}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w * 9 / 16; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void place(const QPointF& at);

    std::function<void(float, float)> moved;
    QPointF point{0.5, 0.5};
    bool dragging = false;
};
