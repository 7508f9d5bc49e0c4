/*
 * Builds a row of icon buttons that floats over its parent widget and sets its own size and place.
 * Clicks go straight out as signals, except the collapse button's, which flips the expanded state
 * here. Both setExpanded() and a resize of the parent, seen through eventFilter(), end in
 * reposition(). The expanded state is kept in QSettings between runs, while the undo, redo and
 * help states are pushed in by the caller and shown on the buttons.
 */
#include "app/ActionBar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QSettings>
#include <QToolButton>

#include "app/Icons.h"
#include "app/Theme.h"

namespace {
constexpr const char* kExpandedKey = "ui/actionBarExpanded";
constexpr int kCornerGap = 16;
}  // namespace

ActionBar::ActionBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    outer->setSpacing(4);
    collapseButton = makeButton(ChevronRight, "Collapse action bar");
    connect(collapseButton, &QToolButton::clicked, this, [this] { setExpanded(!expanded); });
    outer->addWidget(collapseButton);

    group = new QWidget(this);
    group->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    undoButton = makeButton(Undo, "Undo (Ctrl+Z)");
    redoButton = makeButton(Redo, "Redo (Ctrl+Shift+Z)");
    QToolButton* screenshotButton = makeButton(Camera, "Capture screenshot");
    helpButton = makeButton(Help, "Toggle help overlay");
    QToolButton* clearButton = makeButton(ClearAll, "Clear all nodes");
    QToolButton* fitButton = makeButton(Fit, "Zoom to fit all nodes");
    // The casts give the braced list one element type, which the loop needs. Adding an item to the
    // row also reparents it to the group, so hiding the group hides them all.
    for (QWidget* item : {makeSeparator(), static_cast<QWidget*>(undoButton), static_cast<QWidget*>(redoButton),
                          makeSeparator(), static_cast<QWidget*>(screenshotButton), static_cast<QWidget*>(helpButton),
                          makeSeparator(), static_cast<QWidget*>(clearButton), static_cast<QWidget*>(fitButton)})
        row->addWidget(item);
    outer->addWidget(group);
    connect(undoButton, &QToolButton::clicked, this, &ActionBar::undo);
    connect(redoButton, &QToolButton::clicked, this, &ActionBar::redo);
    connect(screenshotButton, &QToolButton::clicked, this, &ActionBar::screenshot);
    connect(helpButton, &QToolButton::clicked, this, &ActionBar::helpToggled);
    connect(clearButton, &QToolButton::clicked, this, &ActionBar::clearAll);
    connect(fitButton, &QToolButton::clicked, this, &ActionBar::zoomToFit);

    // The parent must not be null. Its resize events reach eventFilter() from here on.
    parent->installEventFilter(this);
    // Comes last because it uses the group, the collapse button and the layout. It also writes the
    // value just read back to the settings.
    setExpanded(QSettings().value(kExpandedKey, true).toBool());
}

QToolButton* ActionBar::makeButton(int kind, const QString& toolTip) {
    auto* button = new QToolButton(this);
    button->setIcon(Icons::icon(kind, Theme::text));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(28, 28);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QToolButton { background: transparent; border: none; border-radius: 6px; }"
                                  "QToolButton:hover { background: %1; }QToolButton:pressed { background: %2; }"
                                  "QToolButton:disabled { background: transparent; }")
                              .arg(Theme::hover.name(), Theme::pressed.name()));
    return button;
}

QWidget* ActionBar::makeSeparator() {
    auto* separator = new QFrame(this);
    separator->setFixedSize(1, 20);
    QColor colour = Theme::border;
    colour.setAlphaF(0.6f);
    // HexArgb keeps the alpha in the style sheet colour: 0.6 becomes the leading 99 in #99rrggbb,
    // which a plain name() would drop.
    separator->setStyleSheet(QString("background: %1;").arg(colour.name(QColor::HexArgb)));
    return separator;
}

void ActionBar::setExpanded(bool on) {
    expanded = on;
    group->setVisible(on);
    collapseButton->setIcon(Icons::icon(on ? ChevronRight : ChevronLeft, Theme::text));
    collapseButton->setToolTip(on ? "Collapse action bar" : "Expand action bar");
    // Collapsed, equal margins around the 28 px button make a square: 6 + 28 + 6 = 40 px each way.
    if (on)
        outer->setContentsMargins(8, 6, 8, 6);
    else
        outer->setContentsMargins(6, 6, 6, 6);
    QSettings().setValue(kExpandedKey, on);
    reposition();
}

void ActionBar::setUndoRedoEnabled(bool canUndo, bool canRedo) {
    undoButton->setEnabled(canUndo);
    redoButton->setEnabled(canRedo);
    // The icon's colour is fixed when it is made, so a change of state needs a new icon.
    undoButton->setIcon(Icons::icon(Undo, canUndo ? Theme::text : Theme::text3));
    redoButton->setIcon(Icons::icon(Redo, canRedo ? Theme::text : Theme::text3));
}

// A click on the help button only emits helpToggled; the colour changes when the caller reports
// the state here.
void ActionBar::setHelpActive(bool on) {
    helpButton->setIcon(Icons::icon(Help, on ? Theme::accent : Theme::text));
}

void ActionBar::reposition() {
    // The layout must see the group's new visibility before the size hint is read.
    outer->activate();
    resize(sizeHint());
    if (QWidget* parent = parentWidget()) {
        // In an 800 by 600 parent the collapsed 40 by 40 bar goes to x = 800 - 40 - 16 = 744 and y
        // = 544.
        move(parent->width() - width() - kCornerGap, parent->height() - height() - kCornerGap);
        raise();
    }
}

bool ActionBar::eventFilter(QObject* watched, QEvent* event) {
    // The parent already has its new size when this event arrives. Returning false lets the parent
    // handle the event as well.
    if (watched == parentWidget() && event->type() == QEvent::Resize) reposition();
    return false;
}

void ActionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor panel = Theme::surface;
    panel.setAlphaF(0.85f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(panel);
    painter.drawRoundedRect(rect(), 12, 12);
}
