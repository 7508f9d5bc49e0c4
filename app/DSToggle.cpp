/*
 * Draws a caption followed by a two-state switch and flips it on a left-button release. form()
 * supplies the switch dimensions for the normal and compact looks to the size hints, the eliding
 * and the painting, so these agree. The size hint asks for the whole caption, the minimum only for
 * the switch.
 */
#include "app/DSToggle.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "app/DSControlFonts.h"
#include "app/Theme.h"

namespace {
// Space around the knob: 2 + 16 + 2 fills the normal track height of 20, and 2 + 12 + 2 the
// compact 16.
constexpr int kKnobInset = 2;
constexpr int kLabelGap = 8;
}  // namespace

DSToggle::DSToggle(const QString& label, QWidget* parent) : QWidget(parent), label(label) {
    setCursor(Qt::PointingHandCursor);
    // Maximum lets a layout shrink the toggle below its size hint, down to minimumSizeHint, but
    // not stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void DSToggle::setChecked(bool on) {
    checked = on;
    update();
}

void DSToggle::setCompact(bool on) {
    compact = on;
    updateGeometry();
    update();
}

int DSToggle::labelAdvance() const {
    return label.isEmpty() ? 0 : QFontMetrics(DS::controlFont(this, false)).horizontalAdvance(label);
}

QSize DSToggle::sizeHint() const {
    const Form f = form();
    return {f.trackWidth + (label.isEmpty() ? 0 : kLabelGap + labelAdvance()), f.trackHeight};
}

QSize DSToggle::minimumSizeHint() const {
    const Form f = form();
    return {f.trackWidth, f.trackHeight};
}

QString DSToggle::shownLabel() const {
    // Measured whole, as sizeHint does: eliding at exactly that width would cut a word whose
    // unrounded width is a fraction of a pixel wider.
    if (label.isEmpty() || width() >= sizeHint().width()) return label;
    const QFontMetrics metrics(DS::controlFont(this, false));
    // At width 80 the normal form leaves 80 - 36 - 8 = 36 pixels for the caption; the floor of 0
    // covers widths below 44.
    return metrics.elidedText(label, Qt::ElideRight, std::max(0, width() - form().trackWidth - kLabelGap));
}

void DSToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Form f = form();
    // Stays 0 when no caption is shown, so the switch then begins at the left edge.
    int start = 0;
    if (const QString shown = shownLabel(); !shown.isEmpty()) {
        painter.setFont(DS::controlFont(this, false));
        const int advance = QFontMetrics(DS::controlFont(this, false)).horizontalAdvance(shown);
        painter.setPen(Theme::text2);
        painter.drawText(QRect(0, 0, advance, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        start = advance + kLabelGap;
    }
    const QRectF track(start, (height() - f.trackHeight) / 2.0, f.trackWidth, f.trackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(checked ? Theme::accent : (Theme::isDarkPalette() ? Theme::bg3 : Theme::border));
    painter.drawRoundedRect(track, f.trackHeight / 2.0, f.trackHeight / 2.0);
    // Measured from the track's left edge, the normal knob stands at 2 when off and at 36 - 2 - 16
    // = 18 when on.
    const qreal knobX = checked ? track.right() - kKnobInset - f.knob : track.left() + kKnobInset;
    painter.setBrush(QColor(0, 0, 0, 50));
    painter.drawEllipse(QRectF(knobX, track.top() + 3, f.knob, f.knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobX, track.top() + 2, f.knob, f.knob));
}

void DSToggle::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the widget cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(DS::roundedPoint(event->position()))) return;
    checked = !checked;
    update();
    emit toggled(checked);
}
