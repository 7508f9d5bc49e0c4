/*
 * Draws a scrolling oscillator wave with no sample history: each paint computes the last six
 * seconds afresh from the wall clock, so the timer only has to request repaints. paintEvent turns
 * each pixel column into a time, shapeValue turns that into -1..1, and the result is scaled into
 * the output range and then placed within the parameter's range. The setters store a value and
 * request a repaint. The timer runs only while the preview is both active and visible, which
 * setActive and the show and hide events maintain together.
 */
#include "app/inspector/WaveformPreview.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator64>
#include <algorithm>
#include <cmath>

#include "app/Icons.h"
#include "app/Theme.h"

namespace {

constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kWindowSeconds = 6.0;

using Theme::withAlpha;

}  // namespace

WaveformPreview::WaveformPreview(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(80);
    timer.setInterval(33);
    connect(&timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // 53 random bits scaled into [0, 1), so every preview starts at its own point of the wave.
    phase = double(QRandomGenerator64::global()->generate() >> 11) * 0x1.0p-53 * kTwoPi;
}

// The order must match the cases of shapeValue. A name without a case there would draw a flat line
// in the middle of the output range.
QStringList WaveformPreview::shapeNames() {
    static const QStringList names{"Sine",     "Square",    "Sawtooth",   "Triangle",   "Pulse Train", "Exp Sine",
                                   "Harmonic", "Rectified", "Noise Sine", "Bitcrushed", "Moire"};
    return names;
}

double WaveformPreview::shapeValue(int shape, double x, double t, double frequency, double phase) {
    // w is the position within one cycle, 0 up to 1. fmod keeps the sign of x, so x = -pi/2 gives
    // -0.25, which the next line lifts to 0.75.
    double w = std::fmod(x / kTwoPi, 1.0);
    if (w < 0) w += 1.0;
    switch (shape) {
        case 0:
            return std::sin(x);
        case 1:
            return std::sin(x) >= 0 ? 1.0 : -1.0;
        case 2:
            return 2 * w - 1;
        case 3:
            // Starts at its peak, unlike the sine: w = 0 gives 1, w = 0.25 gives 0 and w = 0.5
            // gives -1.
            return 2 * std::abs(2 * w - 1) - 1;
        case 4:
            return w < 0.1 ? 1.0 : -1.0;
        case 5: {
            const double s = std::sin(x);
            // exp(s) * s runs from about -0.37 to 2.72; subtracting 1.175 and dividing by 1.55
            // brings that to just inside -1..1.
            return std::clamp((std::exp(s) * s - 1.175) / 1.55, -1.0, 1.0);
        }
        case 6:
            // 1.75 is the sum of the three amplitudes, so the result cannot leave -1..1.
            return (0.5 * std::sin(2 * x) + std::sin(x) + 0.25 * std::sin(3 * x)) / 1.75;
        case 7:
            return 2 * std::abs(std::sin(x)) - 1;
        case 8:
            return std::sin(5 * (0.5 * std::sin(0.73 * t) + 0.3 * std::sin(1.31 * t)) + x);
        case 9:
            // Steps of one seventh: a sine of 0.5 gives 4/7. The extremes give 8/7 and -8/7, hence
            // the clamp.
            return std::clamp(std::floor(8 * std::sin(x)) * 0.125 * 8 / 7, -1.0, 1.0);
        case 10:
            // The second sine runs 5 % faster, so the two drift apart and meet again every 20
            // cycles of the first.
            return 0.5 * std::sin(x) + 0.5 * std::sin(1.05 * frequency * t + phase);
        default:
            return 0.0;
    }
}

QStringList WaveformPreview::rangeLabels() const {
    return {QString::number(std::min(outMin, outMax), 'f', 1), QString::number(std::max(outMin, outMax), 'f', 1)};
}

void WaveformPreview::setShape(int value) {
    shape = value;
    update();
}

void WaveformPreview::setFrequency(float value) {
    frequency = value;
    update();
}

void WaveformPreview::setOutputRange(float minimum, float maximum) {
    outMin = minimum;
    outMax = maximum;
    update();
}

void WaveformPreview::setParameterRange(float minimum, float maximum) {
    paramMin = minimum;
    paramMax = maximum;
    update();
}

void WaveformPreview::setActive(bool on) {
    active = on;
    // A hidden preview leaves the timer stopped; showEvent starts it later because active is
    // already set.
    if (on && isVisible())
        timer.start();
    else
        timer.stop();
    update();
}

void WaveformPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (active) timer.start();
}

void WaveformPreview::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer.stop();
}

void WaveformPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel border on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath frame;
    frame.addRoundedRect(r, 6, 6);
    const qreal w = r.width();
    const qreal h = r.height();

    if (!active) {
        painter.fillPath(frame, withAlpha(Theme::bg2, 0.5));
        painter.setPen(QPen(Theme::borderSoft, 1));
        painter.drawPath(frame);
        const QPointF centre = r.center();
        Icons::paint(&painter, QRectF(centre.x() - 8, centre.y() - 16, 16, 16), Wave, Theme::text3);
        QFont font = this->font();
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(Theme::text3);
        painter.drawText(QRectF(r.left(), centre.y() + 2, w, 16), Qt::AlignCenter, "Oscillator Off");
        return;
    }

    painter.fillPath(frame, Theme::bg2);
    painter.setClipPath(frame);
    painter.setPen(QPen(withAlpha(Theme::border, 0.3), 0.5));
    for (int k = 1; k <= 3; ++k) {
        const qreal y = r.top() + h * k / 4;
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }

    const float lo = std::min(outMin, outMax);
    const float hi = std::max(outMin, outMax);
    const double span = double(paramMax) - double(paramMin);
    // An empty or reversed parameter range draws only grid and frame: yOf would divide by zero,
    // and std::clamp below needs its lower bound first.
    if (span > 0) {
        // Larger values lie higher: with a range of 0..1, 0.25 lands three quarters of the way
        // down. Limits outside the range fall beyond the frame, where the clip hides them.
        auto yOf = [&](double v) { return r.top() + (1 - (v - paramMin) / span) * h; };
        const QColor lineColour = withAlpha(lo >= paramMin && hi <= paramMax ? Theme::success : Theme::warning, 0.6);
        QPen dashed(lineColour, 1);
        dashed.setDashPattern({4, 3});
        painter.setPen(dashed);
        painter.drawLine(QPointF(r.left(), yOf(lo)), QPointF(r.right(), yOf(lo)));
        painter.drawLine(QPointF(r.left(), yOf(hi)), QPointF(r.right(), yOf(hi)));
        // Each line carries its own number, so with Min above Max the lower line reads Max's value.
        const QStringList labels = rangeLabels();
        QFont mono("Consolas");
        mono.setPixelSize(9);
        painter.setFont(mono);
        painter.setPen(lineColour);
        painter.drawText(QRectF(r.right() - 40, yOf(lo) + 1, 36, 12), Qt::AlignRight | Qt::AlignTop, labels[0]);
        painter.drawText(QRectF(r.right() - 40, yOf(hi) - 13, 36, 12), Qt::AlignRight | Qt::AlignBottom, labels[1]);

        const int n = int(w);
        // With n - 1 steps the last point falls exactly on now and the right edge; the minimum of
        // 1 avoids dividing by zero for a single column.
        const double d = std::max(n - 1, 1);
        const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        QPainterPath wave;
        for (int i = 0; i < n; ++i) {
            const double t = now - kWindowSeconds + kWindowSeconds * i / d;
            const double s = shapeValue(shape, frequency * t + phase, t, frequency, phase);
            // For an output range of 0.2..0.8, s = 0 gives 0.5 and s = 1 gives 0.8.
            const double v = std::clamp(lo + (s + 1) / 2 * (double(hi) - lo), double(paramMin), double(paramMax));
            const QPointF point(r.left() + w * i / d, yOf(v));
            if (i == 0)
                wave.moveTo(point);
            else
                wave.lineTo(point);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(Theme::accent, 0.25), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(wave);
        painter.setPen(QPen(Theme::accent, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(wave);
    }

    // The clip would cut off the outer half of the border line.
    painter.setClipping(false);
    painter.setPen(QPen(Theme::borderSoft, 1));
    painter.drawPath(frame);
}
