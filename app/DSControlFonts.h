#pragma once
// Shared by the design-system controls: their caption and value fonts and the rounded hit-test point.
#include <QFont>
#include <QPoint>
#include <QPointF>

class QWidget;

namespace DS {

// The widget's font at 11 px; with monospace, the value font (Consolas, weight 500).
QFont controlFont(const QWidget* widget, bool monospace);
// Mouse positions are rounded to the nearest whole point, halves away from zero, before hit tests.
inline QPoint roundedPoint(const QPointF& position) {
    return position.toPoint();
}

}  // namespace DS
