/*
 * Shows one message over its parent and fades it through a single opacity animation used in both
 * directions. showMessage fades in and starts the timer, whose timeout calls fadeOut. An event
 * filter on the parent keeps the pill in place during resizes.
 */
#include "app/Toast.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>

#include "app/Theme.h"

Toast::Toast(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(250);
    hideTimer = new QTimer(this);
    hideTimer->setSingleShot(true);
    connect(hideTimer, &QTimer::timeout, this, &Toast::fadeOut);
    // Runs after a fade-in too, so the opacity tells which end was reached.
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        if (effect->opacity() == 0) hide();
    });
    parent->installEventFilter(this);
    hide();
}

qreal Toast::opacity() const {
    return effect->opacity();
}

QFont Toast::messageFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

void Toast::showMessage(const QString& message, int durationMs) {
    text = message;
    reposition();
    const bool wasVisible = isVisible();
    raise();
    show();
    fade->stop();
    // A visible toast continues from its present opacity, say 0.4, instead of blinking. A hidden
    // one starts at 0, since a new effect's opacity is 0.7.
    const qreal from = wasVisible && effect->opacity() > 0 ? effect->opacity() : 0.0;
    effect->setOpacity(from);
    fade->setStartValue(from);
    fade->setEndValue(1.0);
    fade->start();
    hideTimer->start(durationMs);
    update();
}

void Toast::reposition() {
    const int w = QFontMetrics(messageFont()).horizontalAdvance(text) + 40;
    const int h = 36;
    // In an 800 by 600 parent, text 120 px wide gives w = 160, x = 320 and y = 532.
    if (QWidget* parent = parentWidget()) setGeometry((parent->width() - w) / 2, parent->height() - 68, w, h);
}

void Toast::fadeOut() {
    fade->stop();
    fade->setStartValue(effect->opacity());
    fade->setEndValue(0.0);
    fade->start();
}

bool Toast::eventFilter(QObject* watched, QEvent* event) {
    // A hidden toast can skip this because showMessage repositions first.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) reposition();
    return false;
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(pill, height() / 2.0, height() / 2.0);
    painter.fillPath(path, Theme::bg2);
    painter.setPen(QPen(Theme::border, 1));
    painter.drawPath(path);
    painter.setFont(messageFont());
    painter.setPen(Theme::text);
    painter.drawText(rect(), Qt::AlignCenter, text);
}
