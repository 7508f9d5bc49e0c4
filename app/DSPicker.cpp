/*
 * Keeps a list of strings and one index, shows the indexed string as button text and lets a click
 * pick another from a popup menu. setItems and the menu both go through setCurrentIndex, so index
 * and text change together; only the menu path emits.
 */
#include "app/DSPicker.h"

#include <QMenu>

#include "app/Icons.h"
#include "app/Theme.h"

DSPicker::DSPicker(QWidget* parent) : QToolButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setIcon(Icons::icon(ChevronDown, Theme::text3));
    setIconSize(QSize(9, 9));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setLayoutDirection(Qt::RightToLeft);  // the chevron stands right of the text
    setStyleSheet(QString("QToolButton { border: none; border-radius: 4px; padding: 2px 6px; color: %1; "
                          "background: transparent; font-size: 8pt; }QToolButton:hover { background: %2; }")
                      .arg(Theme::text.name(), Theme::hover.name()));
    connect(this, &QToolButton::clicked, this, &DSPicker::openMenu);
}

// Reapplies the kept index to the new list: index 2 gives an empty text when only two items
// remain.
void DSPicker::setItems(const QStringList& items) {
    itemList = items;
    setCurrentIndex(current);
}

void DSPicker::setCurrentIndex(int index) {
    current = index;
    setText(index >= 0 && index < itemList.size() ? itemList[index] : QString());
}

void DSPicker::openMenu() {
    QMenu menu(this);
    for (int i = 0; i < itemList.size(); ++i) {
        QAction* action = menu.addAction(itemList[i]);
        action->setCheckable(true);
        action->setChecked(i == current);
        action->setData(i);
    }
    QAction* chosen = menu.exec(mapToGlobal(QPoint(0, height())));
    // Null when the menu is dismissed without a choice; index and text then stay.
    if (!chosen) return;
    const int index = chosen->data().toInt();
    setCurrentIndex(index);
    emit currentIndexChanged(index);
}
