/*
 * Builds the inspector's captions, buttons and rules and paints rounded panel backgrounds. Each
 * maker creates a widget under the given parent, which owns it, and leaves layout and signal
 * connections to the caller. Colours are written into the style sheet or icon at creation, so a
 * widget keeps them until it is styled again or rebuilt.
 */
#include "app/inspector/InspectorWidgets.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include "app/Icons.h"
#include "app/Theme.h"

namespace InspectorWidgets {

QLabel* makeLabel(const QString& text, QWidget* parent, const QColor& colour) {
    auto* label = new QLabel(text, parent);
    // QColor::name() gives #rrggbb, so an alpha value in the colour has no effect on the text.
    label->setStyleSheet(QString("color: %1; font-size: 8pt; background: transparent;").arg(colour.name()));
    return label;
}

QToolButton* makeIconButton(int kind, const QColor& colour, const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::icon(kind, colour, QColor()));
    button->setIconSize(QSize(12, 12));
    // The fixed size leaves 3 px around the 12 px icon, so the button does not grow with style or
    // font.
    button->setFixedSize(18, 18);
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QToolButton { border: none; border-radius: 4px; background: transparent; }"
                                  "QToolButton:hover { background: %1; }")
                              .arg(Theme::hover.name()));
    return button;
}

QToolButton* makePanelIconButton(int kind, const QString& toolTip, QWidget* parent, int iconSize) {
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::icon(kind, Theme::text2));
    button->setIconSize(QSize(iconSize, iconSize));
    // This button has no style sheet of its own; auto-raise lets the style draw a frame only under
    // the pointer.
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* makeActionButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                  "border-radius: 6px; padding: 5px; font-size: 8pt; }"
                                  "QPushButton:hover { background: %3; }")
                              .arg(Theme::accent.name(), Theme::accent.darker(150).name(), Theme::accentSoft.name()));
    return button;
}

QFrame* makeRule(QWidget* parent) {
    auto* rule = new QFrame(parent);
    // The line is the frame's background, one pixel high; the border is switched off because it
    // would take up that pixel.
    rule->setFixedHeight(1);
    rule->setStyleSheet(QString("background: %1; border: none;").arg(Theme::border.name()));
    return rule;
}

QLabel* makeSmallTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QString("color: %1; font-size: 8pt;").arg(Theme::text2.name()));
    return label;
}

QLabel* makeSectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QString("color: %1; font-weight: 600;").arg(Theme::text2.name()));
    return label;
}

void paintPanelBackground(QWidget* widget, const QColor& fill, qreal opacity, bool bordered,
                          const QColor& borderColour) {
    // A QPainter may open a widget only while it is being painted, so this must be called from the
    // widget's paintEvent.
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = bordered ? 8 : 6;
    QPainterPath path;
    // The half pixel inset puts the 1 px outline on pixel centres, which keeps it sharp under
    // antialiasing and inside the widget. A 100 x 20 widget gets a path from 0.5 to 99.5 across.
    path.addRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    QColor colour = fill;
    // The opacity replaces any alpha that the fill colour brought along; it is not multiplied with
    // it.
    colour.setAlphaF(float(opacity));
    painter.fillPath(path, colour);
    if (bordered) {
        painter.setPen(QPen(borderColour, 1));
        // The painter has no brush set, so this draws the outline alone over the fill.
        painter.drawPath(path);
    }
}

}  // namespace InspectorWidgets
