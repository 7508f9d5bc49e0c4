/*
 * Maps a float to a knob on a track and back, and lets the number be typed into an inline editor.
 * Press and move events go through setValueFromX, which snaps, stores, repaints and emits. While
 * dragging is set, setValue does nothing, so a listener that writes the value back cannot move the
 * knob under the pointer. openEditor is set while the text box is open and keeps the painted
 * number hidden.
 */
#include "app/DSSlider.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "app/DSControlFonts.h"
#include "app/Theme.h"

// The value box editor: one completion callback, run at most once (Enter or Escape, then the focus-out
// that follows, find it already gone).
class InlineEditor : public QLineEdit {
public:
    explicit InlineEditor(QWidget* parent) : QLineEdit(parent) {}

    void setOnDone(std::function<void(bool)> callback) { onDone = std::move(callback); }

    void finish(bool commit) {
        // Emptied before the call, so that a focus-out raised while the callback runs finds
        // nothing left to call.
        auto done = std::exchange(onDone, nullptr);
        if (done) done(commit);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) return finish(false);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return finish(true);
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        // Losing the focus commits, as Enter does.
        finish(true);
    }

private:
    std::function<void(bool)> onDone;
};

DSSlider::DSSlider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // A press on the track leaves the keyboard focus where it is; only the value box editor asks
    // for it.
    setFocusPolicy(Qt::NoFocus);
}

QLineEdit* DSSlider::editor() const {
    return openEditor;
}

void DSSlider::setRange(float minimum, float maximum) {
    minValue = minimum;
    maxValue = maximum;
    // std::clamp needs its bounds in ascending order. The fields keep the caller's order, so
    // setRange(10, 0) puts 10 at the left end.
    current = std::clamp(current, std::min(minimum, maximum), std::max(minimum, maximum));
    update();
}

void DSSlider::setValue(float value) {
    if (dragging) return;
    current = value;
    update();
}

void DSSlider::setStep(float value) {
    step = value;
}

void DSSlider::setDecimals(int value) {
    decimals = value;
    update();
}

void DSSlider::setLabel(const QString& text) {
    label = text;
    updateGeometry();
    update();
}

void DSSlider::setShowValue(bool show) {
    showValue = show;
    updateGeometry();
    update();
}

QSize DSSlider::sizeHint() const {
    return {120, hasHeader() ? 34 : 14};
}

// The header takes the top 20 pixels and the track 14, which gives the 34 of sizeHint; without a
// header the track starts at 0.
QRectF DSSlider::trackRect() const {
    return {0, hasHeader() ? 20.0 : 0.0, qreal(width()), 14};
}

void DSSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.4);
    if (hasHeader()) {
        painter.setFont(DS::controlFont(this, false));
        painter.setPen(Theme::text2);
        painter.drawText(QRect(0, 0, width() - 60, 16), Qt::AlignLeft | Qt::AlignVCenter, label);
        if (showValue && !openEditor) {
            painter.setFont(DS::controlFont(this, true));
            painter.setPen(Theme::text3);
            painter.drawText(valueBoxRect(), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(current, 'f', decimals));
        }
    }
    const QRectF track = trackRect();
    const float range = maxValue - minValue;
    // An empty range would divide by zero. Values outside the range, which setValue and the editor
    // let through, pin the knob to an end.
    const float t = range == 0 ? 0.0f : std::clamp((current - minValue) / range, 0.0f, 1.0f);
    // The centre runs from 7 to width - 7, which keeps the resting knob inside the track: at width
    // 120 and t = 0.5 it is 106 * 0.5 + 7 = 60.
    const qreal knobX = track.left() + (track.width() - 14) * t + 7;
    const qreal cy = track.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::bg3);
    painter.drawRoundedRect(QRectF(track.left(), cy - 1.5, track.width(), 3), 1.5, 1.5);
    painter.setBrush(dragging ? Theme::accentHover : Theme::accent);
    painter.drawRoundedRect(QRectF(track.left(), cy - 1.5, std::max(knobX - track.left(), 3.0), 3), 1.5, 1.5);
    const qreal radius = (dragging ? 16.1 : 14.0) / 2;
    painter.setBrush(QColor(0, 0, 0, dragging ? 75 : 40));
    painter.drawEllipse(QPointF(knobX, cy + 1), radius, radius);
    painter.setBrush(Theme::accent);
    painter.drawEllipse(QPointF(knobX, cy), radius, radius);
}

void DSSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint position = DS::roundedPoint(event->position());
    if (showValue && valueBoxRect().contains(position)) return editValue();
    // With a header the track starts at y = 20, so presses above 18 do nothing; without one the
    // whole height starts a drag.
    if (event->position().y() < trackRect().top() - 2) return;
    dragging = true;
    setValueFromX(event->position().x());
    update();
}

void DSSlider::mouseMoveEvent(QMouseEvent* event) {
    // Qt keeps sending moves here while the button is held, so a drag goes on outside the widget
    // and the clamp in setValueFromX holds it at the ends.
    if (dragging) setValueFromX(event->position().x());
}

void DSSlider::mouseReleaseEvent(QMouseEvent*) {
    if (!dragging) return;
    dragging = false;
    update();
}

void DSSlider::setValueFromX(qreal x) {
    const QRectF track = trackRect();
    // Inverse of the knob position in paintEvent. The floor of 1 prevents a zero or negative
    // divisor when the widget is 14 pixels wide or less.
    const double u = std::clamp((x - track.left() - 7) / std::max(track.width() - 14, 1.0), 0.0, 1.0);
    float v = float(double(minValue) + (double(maxValue) - double(minValue)) * u);
    if (step > 0) {
        // Multiples of the step counted from 0, then kept inside the range.
        v = float(std::round(double(v) / step) * step);
        // A bound need not be a multiple of the step: with range 0 to 1 and step 0.6 the right end
        // gives 1.67, rounds to 2 steps or 1.2, and comes back to 1.
        v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    }
    // Moves that stay within the same step emit nothing.
    if (v == current && !std::isnan(v) && !std::isnan(current)) return;
    current = v;
    update();
    emit valueChanged(v);
}

void DSSlider::editValue() {
    auto* editor = new InlineEditor(this);
    editor->setText(QString::number(current, 'f', decimals));
    editor->setAlignment(Qt::AlignRight);
    editor->setFont(DS::controlFont(this, true));
    editor->setStyleSheet(
        QString("QLineEdit { background: %1; border: 1px solid %2; border-radius: 4px; color: %3; padding: 0 3px; }")
            .arg(Theme::bg3.name(), Theme::accent.name(), Theme::text.name()));
    editor->setGeometry(width() - 56, -1, 56, 18);
    openEditor = editor;
    editor->selectAll();
    editor->show();
    editor->setFocus();
    editor->setOnDone([this, editor](bool commit) { finishEditing(commit, editor->text()); });
    update();
}

// Text that is not a number closes the editor and leaves the old value, without a signal.
void DSSlider::finishEditing(bool commit, const QString& text) {
    if (commit) {
        bool parsed = false;
        const float number = text.toFloat(&parsed);
        if (parsed && std::isfinite(number)) {  // "nan" and "inf" parse too, but nothing can draw them
            current = number;  // as typed: neither clamped nor snapped
            emit valueChanged(number);
        }
    }
    // Never delete the editor inside its own key or focus handler.
    if (openEditor) openEditor->deleteLater();
    openEditor = nullptr;
    update();
}
