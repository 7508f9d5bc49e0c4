/*
 * Paints the beat clock back to front from the two values the owner has set: dark panel, glow,
 * ring, tempo and caption. Flash feeds alpha, pen width and radius alike, so one number drives the
 * whole pulse, while ring and digits scale with the shorter side of the widget. A tempo that is
 * not finite is shown as 0.
 */
#include "app/panels/BeatIndicator.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "app/panels/AudioGraph.h"

namespace {
QColor orange(qreal alpha) {
    QColor colour(255, 149, 0);
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

QColor white(qreal alpha) {
    QColor colour(Qt::white);
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}
}  // namespace

BeatIndicator::BeatIndicator(QWidget* parent) : QWidget(parent) {
    setMinimumSize(80, 60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BeatIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const QPointF c = r.center();
    const qreal m = std::min(r.width(), r.height());
    const qreal f = flash;
    const QPainterPath panel = roundedPanelPath(r);
    painter.fillPath(panel, QColor(20, 20, 20));
    // Set before the glow, which can outgrow the panel: at 80 by 60 a full flash gives a radius of
    // 28.8 + 20 = 48.8, with 30 to the upper edge.
    painter.setClipPath(panel);

    if (f > 0.01) {
        painter.fillPath(panel, orange(0.08 * f));
        const qreal glow = 0.48 * m + 20 * f;
        QRadialGradient gradient(c, glow);
        gradient.setColorAt(0, orange(0.5 * f));
        gradient.setColorAt(0.5, orange(0.15 * f));
        gradient.setColorAt(1, orange(0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(c, glow, glow);
    }

    // The glow leaves its gradient brush in the painter, and the ring would be filled with it
    // without this reset.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(orange(0.25 + 0.6 * f), 2.5 + 2 * f));
    const qreal ring = 0.35 * m * (1 + 0.08 * f);
    painter.drawEllipse(c, ring, ring);

    QFont tempoFont = font();
    const int size = static_cast<int>(0.3 * m);
    tempoFont.setPixelSize(size <= 10 ? 10 : size);
    tempoFont.setWeight(QFont::Bold);
    painter.setFont(tempoFont);
    painter.setPen(white(0.7 + 0.3 * f));
    // Truncated, not rounded: a tempo just under 128 reads 127.
    painter.drawText(QRectF(r.left(), c.y() - 0.25 * m, r.width(), 0.38 * m), Qt::AlignCenter,
                     QString::number(std::isfinite(bpm) ? static_cast<int>(std::clamp(bpm, -9999.0f, 9999.0f)) : 0));

    QFont captionFont = font();
    captionFont.setPixelSize(10);
    captionFont.setWeight(QFont::Medium);
    painter.setFont(captionFont);
    painter.setPen(white(0.3 + 0.2 * f));
    painter.drawText(QRectF(r.left(), c.y() + 0.1 * m, r.width(), 14), Qt::AlignCenter, "BPM");
}
