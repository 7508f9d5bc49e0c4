/*
 * Shows a draggable point in a field and reports where the user puts it. A left press starts a
 * drag, and place turns each mouse position into a fraction of the widget's size, repaints and
 * calls the callback. setPosition comes from the program instead: it never calls the callback, so
 * a refresh can't echo back, and it does nothing during a drag.
 */
#include "app/panels/PointPad.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "app/Theme.h"

PointPad::PointPad(std::function<void(float, float)> onMoved, QWidget* parent)
    : QWidget(parent), moved(std::move(onMoved)) {
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMinimumSize(64, 36);
}

MadePositionPad PointPad::make(const QString&, QWidget* parent, std::function<void(float, float)> moved) {
    auto* pad = new PointPad(std::move(moved), parent);
    // Both functions hold the bare pad pointer, so they may be called only while the widget lives.
    return {pad, [pad](float x, float y) { pad->setPosition(x, y); }, [pad] { return pad->isDragging(); }};
}

void PointPad::setPosition(float x, float y) {
    if (dragging) return;
    point = QPointF(x, y);
    update();
}

void PointPad::place(const QPointF& at) {
    // At a width of 200, x = 50 gives 0.25 and x = 250, dragged past the edge, is held at 1. The
    // lower bound of 1 avoids dividing by zero when the widget has no size.
    point = QPointF(std::clamp(at.x() / std::max(width(), 1), 0.0, 1.0),
                    std::clamp(at.y() / std::max(height(), 1), 0.0, 1.0));
    update();
    if (moved) moved(static_cast<float>(point.x()), static_cast<float>(point.y()));
}

void PointPad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging = true;
    place(event->position());
}

void PointPad::mouseMoveEvent(QMouseEvent* event) {
    if (dragging) place(event->position());
}

void PointPad::mouseReleaseEvent(QMouseEvent*) {
    dragging = false;
}

void PointPad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::border, 1));
    painter.setBrush(QColor(20, 20, 20));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QPointF at(point.x() * width(), point.y() * height());
    painter.setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DashLine));
    painter.drawLine(QPointF(at.x(), 0), QPointF(at.x(), height()));
    painter.drawLine(QPointF(0, at.y()), QPointF(width(), at.y()));
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Theme::accent);
    painter.drawEllipse(at, 6, 6);
}
