/*
 * Builds the small header widgets that the pages place in their layouts and converts names, counts
 * and keys for display. The widgets belong to the Qt parent passed in, so callers may keep plain
 * pointers. The search row follows its toggle button by signal alone, so checking that button from
 * code opens the row too.
 */
#include "app/pages/PageWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "app/Icons.h"
#include "app/Theme.h"

namespace PageWidgets {

QToolButton* searchButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::icon(Search, Theme::text2, Theme::accent));
    button->setIconSize(QSize(14, 14));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolTip("Search");
    return button;
}

QToolButton* categoryButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName("Category");
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(Icons::icon(ChevronDown, Theme::text3));
    button->setIconSize(QSize(9, 9));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right-to-left order puts the icon after the text, so the chevron stands to the right of the
    // name.
    button->setLayoutDirection(Qt::RightToLeft);
    button->setText(text);
    return button;
}

QWidget* searchRow(QToolButton* toggle, QLineEdit** edit, const QString& placeholder, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 6);
    auto* field = new QLineEdit(row);
    field->setPlaceholderText(placeholder);
    field->setClearButtonEnabled(true);
    layout->addWidget(field);
    row->hide();
    // With the row as context object the connection ends when the row is destroyed. Clearing the
    // field emits textChanged, so a page that filters on it drops its filter when the row closes.
    QObject::connect(toggle, &QToolButton::toggled, row, [row, field](bool on) {
        row->setVisible(on);
        if (on)
            field->setFocus();
        else
            field->clear();
    });
    *edit = field;
    return row;
}

QFrame* rule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QString("background: %1;").arg(Theme::border.name()));
    return line;
}

QString countText(int count) {
    return QString("%1 strand%2").arg(count).arg(count == 1 ? "" : "s");
}

QString plainMenuText(const QString& name) {
    QString text = name;
    return text.replace('&', "&&");
}

QString keyValue(const QString& key) {
    const int colon = key.indexOf(':');
    // Cuts at the first colon only: "strand:a:b" gives "a:b", and a key without a colon gives an
    // empty string.
    return colon < 0 ? QString() : key.mid(colon + 1);
}

}  // namespace PageWidgets
