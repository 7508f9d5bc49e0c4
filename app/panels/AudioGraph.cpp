/*
 * Paints lists of numbers in one of three views over a dark rounded panel with faint grid lines.
 * The setters only store data and queue a repaint; paintEvent draws the panel, sets the clip and
 * passes on to the painter of the current view. The line and waveform views share linePath and
 * strokeWithGlow and differ in how a value becomes a height. Waveform and bars use the first
 * series alone.
 */
#include "app/panels/AudioGraph.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

#include "app/Theme.h"

namespace {

constexpr QColor kBackground(20, 20, 20);

using Theme::withAlpha;

QPen graphPen(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// The line through `values`, spread over the full width; `toY` maps a value to a clamped y.
template <class ToY>
QPainterPath linePath(const QList<float>& values, qreal w, ToY toY) {
    // Needs at least two values, because the spacing divides by n - 1; the callers check this.
    // Five values over a width of 200 stand at x = 0, 50, 100, 150 and 200.
    QPainterPath path;
    const qsizetype n = values.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF point(static_cast<qreal>(i) * w / static_cast<qreal>(n - 1), toY(values[i]));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    return path;
}

// A glow under the line, then the line itself.
void strokeWithGlow(QPainter& painter, const QPainterPath& line, const QColor& colour) {
    painter.setBrush(Qt::NoBrush);
    // The wide, faint stroke has to come first, so that the narrow one lies on top of it.
    painter.setPen(graphPen(withAlpha(colour, 0.3), 5));
    painter.drawPath(line);
    painter.setPen(graphPen(colour, 2));
    painter.drawPath(line);
}

}  // namespace

QPainterPath roundedPanelPath(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, 6, 6);
    return path;
}

AudioGraph::AudioGraph(AudioGraphView view, QWidget* parent) : QWidget(parent), view(view) {
    setMinimumHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void AudioGraph::setSeries(const QList<QList<float>>& newSeries, const QList<QColor>& newColours) {
    series = newSeries;
    colours = newColours;
    update();
}

void AudioGraph::setValues(const QList<float>& values, const QColor& colour) {
    // Goes in as the only series, which in the Lines view also gets a filled area.
    setSeries({values}, {colour});
}

void AudioGraph::setView(AudioGraphView newView) {
    view = newView;
    update();
}

void AudioGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath panel = roundedPanelPath(rect());
    painter.fillPath(panel, kBackground);
    // Keeps the grid lines, glows and bars inside the rounded corners.
    painter.setClipPath(panel);
    const qreal w = width(), h = height();
    painter.setPen(graphPen(withAlpha(Qt::white, 0.06), 0.5));
    for (qreal y : {h / 4, h / 2, 3 * h / 4}) painter.drawLine(QPointF(0, y), QPointF(w, y));
    switch (view) {
        case AudioGraphView::Lines:
            paintLines(painter, w, h);
            break;
        case AudioGraphView::Waveform:
            paintWaveform(painter, w, h);
            break;
        case AudioGraphView::Bars:
            paintBars(painter, w, h);
            break;
    }
}

void AudioGraph::paintLines(QPainter& painter, qreal w, qreal h) {
    for (qsizetype s = 0; s < series.size(); ++s) {
        const QList<float>& values = series[s];
        if (values.size() < 2) continue;
        const QColor colour = s < colours.size() ? colours[s] : QColor(0, 255, 0);
        // 0 is the bottom edge and 1 the top. At a height of 100, 0.25 gives y = 75, while 1.5
        // would give -50 and is held at 0.
        const QPainterPath line = linePath(values, w, [h](float v) { return std::clamp(h - v * h, 0.0, h); });
        // Only a single series is filled; several fills would lie over one another's lines.
        if (series.size() == 1) {
            QPainterPath area = line;
            // Closes the shape by going down from the last point to the bottom edge and back along
            // it to the left.
            area.lineTo(line.currentPosition().x(), h);
            area.lineTo(0, h);
            area.closeSubpath();
            QLinearGradient fill(0, 0, 0, h);
            fill.setColorAt(0, withAlpha(colour, 0.35));
            fill.setColorAt(1, withAlpha(colour, 0));
            painter.fillPath(area, fill);
        }
        strokeWithGlow(painter, line, colour);
    }
}

void AudioGraph::paintWaveform(QPainter& painter, qreal w, qreal h) {
    painter.setPen(graphPen(withAlpha(Qt::white, 0.12), 0.5));
    // Drawn before the check below, so a graph without data still shows its middle line.
    painter.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
    if (series.isEmpty() || series.first().size() < 2) return;
    const QColor colour = colours.isEmpty() ? QColor(0, 199, 190) : colours.first();
    // Here 0 is the middle, 1 the top and -1 the bottom: at a height of 100, 0.5 gives y = 25.
    const QPainterPath line =
        linePath(series.first(), w, [h](float v) { return std::clamp(h / 2 - v * h / 2, 0.0, h); });
    QPainterPath area = line;
    area.lineTo(line.currentPosition().x(), h / 2);
    area.lineTo(0, h / 2);
    area.closeSubpath();
    QLinearGradient fill(0, 0, 0, h);
    // Clear at the middle and denser towards both edges, so peaks above and below are shaded
    // alike.
    fill.setColorAt(0, withAlpha(colour, 0.25));
    fill.setColorAt(0.5, withAlpha(colour, 0));
    fill.setColorAt(1, withAlpha(colour, 0.25));
    painter.fillPath(area, fill);
    strokeWithGlow(painter, line, colour);
}

void AudioGraph::paintBars(QPainter& painter, qreal w, qreal h) {
    if (series.isEmpty() || series.first().isEmpty()) return;
    const QList<float>& values = series.first();
    const QColor colour = colours.isEmpty() ? QColor(0, 255, 255) : colours.first();
    const qreal n = static_cast<qreal>(values.size());
    // Shares the width among n bars and n + 1 gaps of 3: 10 bars in a width of 320 get 28.7 each.
    // Bars never get narrower than 2, so with very many values the row runs past the right edge
    // and is clipped.
    const qreal bar = std::max<qreal>(2, (w - (n + 1) * 3) / n);
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const qreal x = static_cast<qreal>(i) * (bar + 3) + 3;
        // Leaves 4 units free above a full bar: at a height of 104, a value of 1 gives 100 and 0.5
        // gives 50.
        const qreal f = (h - 4) * std::clamp(static_cast<qreal>(values[i]), 0.0, 1.0);
        QLinearGradient fill(x, h - f, x, h);
        fill.setColorAt(0, colour);
        fill.setColorAt(1, withAlpha(colour, 0.3));
        painter.setBrush(fill);
        // Reaches 3 units below the widget, which hides the rounded lower corners and makes the
        // bar stand flat on the edge.
        painter.drawRoundedRect(QRectF(x, h - f, bar, f + 3), 2, 2);
    }
}
