/*
 * Draws equal slices over a rounded background and turns a mouse release into a slice index.
 * Painting and hit testing each divide the width by the number of segments, so a change to the
 * layout of one has to be made in the other.
 */
#include "app/DSSegmented.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/DSControlFonts.h"
#include "app/Theme.h"

DSSegmented::DSSegmented(const QStringList& segments, QWidget* parent) : QWidget(parent), segments(segments) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Stored unchecked: an index that matches no segment leaves none highlighted.
void DSSegmented::setCurrentIndex(int index) {
    current = index;
    update();
}

QSize DSSegmented::sizeHint() const {
    return {60 * int(segments.size()), 22};
}

void DSSegmented::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::bg3);
    painter.drawRoundedRect(outer, 6, 6);
    if (segments.isEmpty()) return;
    painter.setFont(DS::controlFont(this, false));
    const qreal sliceWidth = outer.width() / segments.size();
    for (int i = 0; i < segments.size(); ++i) {
        const QRectF slice(outer.left() + i * sliceWidth, outer.top(), sliceWidth, outer.height());
        if (i == current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::pressed);
            painter.drawRoundedRect(slice.adjusted(2, 2, -2, -2), 5, 5);
        }
        painter.setPen(i == current ? Theme::text : Theme::text2);
        painter.drawText(slice, Qt::AlignCenter, segments[i]);
    }
}

void DSSegmented::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = DS::roundedPoint(event->position());
    // Qt sends the release here even when the pointer has left the widget, so dragging off before
    // letting go cancels the click.
    if (segments.isEmpty() || !rect().contains(position)) return;
    const int n = int(segments.size());
    // At width 180 with three segments each slice is 60 wide: x = 130 gives 2.17, cut to index 2.
    const int index = std::clamp(int(position.x() / (qreal(width()) / n)), 0, n - 1);
    if (index == current) return;
    current = index;
    update();
    emit currentIndexChanged(index);
}
