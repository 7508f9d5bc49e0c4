/*
 * Shows the saved strands as tiles beside a replaceable community page, with two exclusive buttons
 * choosing which one the stack displays. The local side is rebuilt as a whole by refresh(), which
 * reads the bridge's list and applies the search text; typing, showing the page and the bridge's
 * strandsChanged signal all lead there. Rename and delete only send a request to the bridge and
 * leave the grid alone, so the tiles change when strandsChanged comes back. Each tile carries its
 * strand's id in its key, which the click and menu handlers take out again.
 */
#include "app/pages/StrandsPage.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Icons.h"
#include "app/Theme.h"
#include "app/browser/TileGridView.h"
#include "app/pages/PageWidgets.h"
#include "bridge/EngineBridge.h"

StrandsPage::StrandsPage(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* segmentRow = new QHBoxLayout;
    segmentRow->setContentsMargins(10, 6, 10, 6);
    auto* segment = new QWidget(this);
    segment->setObjectName("Segment");
    segment->setStyleSheet(QString("#Segment { background: %1; border-radius: 6px; }"
                                   "#Segment QToolButton { border-radius: 5px; padding: 3px 0; color: %2; }"
                                   "#Segment QToolButton:checked { background: %3; color: %4; font-weight: 600; }")
                               .arg(Theme::bg3.name(), Theme::text2.name(), Theme::pressed.name(), Theme::text.name()));
    auto* segmentLayout = new QHBoxLayout(segment);
    segmentLayout->setContentsMargins(2, 2, 2, 2);
    segmentLayout->setSpacing(2);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // Loops over the addresses of the members, so both buttons are set up alike and each pointer
    // lands in its own member.
    for (QToolButton** button : {&localButton, &communityButton}) {
        *button = new QToolButton(segment);
        (*button)->setText(button == &localButton ? "Local" : "Community");
        (*button)->setCheckable(true);
        (*button)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        (*button)->setCursor(Qt::PointingHandCursor);
        // The exclusive group keeps one of the two checked, so listening to the community button's
        // toggled signal covers both directions.
        group->addButton(*button);
        segmentLayout->addWidget(*button);
    }
    localButton->setChecked(true);
    segmentRow->addWidget(segment);
    outer->addLayout(segmentRow);

    stack = new QStackedWidget(this);
    outer->addWidget(stack, 1);
    localPage = new QWidget(stack);
    auto* local = new QVBoxLayout(localPage);
    local->setContentsMargins(0, 0, 0, 0);
    local->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 2, 10, 4);
    header->setSpacing(6);
    searchButton = PageWidgets::searchButton(localPage);
    countLabel = new QLabel(localPage);
    countLabel->setStyleSheet(QString("color: %1; font-size: 8pt;").arg(Theme::text2.name()));
    header->addWidget(searchButton);
    header->addWidget(countLabel);
    header->addStretch();
    local->addLayout(header);
    searchRow = PageWidgets::searchRow(searchButton, &searchEdit, "Search strands...", localPage);
    local->addWidget(searchRow);
    local->addWidget(PageWidgets::rule(localPage));
    grid = new TileGridView(nullptr, localPage);
    grid->setActivateOnClick(true);
    local->addWidget(grid, 1);
    stack->addWidget(localPage);
    // Installs the placeholder. It needs the stack, the local page and the buttons, so it comes
    // after them, and before the toggle is connected to communityWidget.
    setCommunityPage(nullptr);

    // Reads communityWidget when the button is toggled, so a page installed later is the one
    // shown.
    connect(communityButton, &QToolButton::toggled, this,
            [this](bool on) { stack->setCurrentWidget(on ? communityWidget : localPage); });
    connect(searchEdit, &QLineEdit::textChanged, this, &StrandsPage::refresh);
    connect(grid, &TileGridView::activated, this,
            [this](const TileItem& item) { emit loadRequested(PageWidgets::keyValue(item.key)); });
    connect(grid, &TileGridView::contextMenuRequested, this, &StrandsPage::showContextMenu);
    connect(&EngineBridge::instance(), &EngineBridge::strandsChanged, this, &StrandsPage::reload);
}

QWidget* StrandsPage::currentView() const {
    return stack->currentWidget();
}

void StrandsPage::reload() {
    // A hidden page skips the work; showEvent catches up when it appears again.
    if (isVisible()) refresh();
}

void StrandsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isVisible()) refresh();
}

void StrandsPage::refresh() {
    EngineBridge& bridge = EngineBridge::instance();
    // While the engine isn't running, the count and tiles stay as they were.
    if (!bridge.isRunning()) return;
    const QList<StrandInfo> strands = bridge.strands();
    // Counts the saved strands before the search is applied: with 12 saved and 3 matching it still
    // reads "12 strands".
    countLabel->setText(PageWidgets::countText(strands.size()));
    const QString search = searchEdit->text().trimmed();
    TileGroup group;
    for (const StrandInfo& strand : strands) {
        // Matches part of a name in either case, so "wave" finds "Blue Wave". A search of spaces
        // only is trimmed to nothing and shows the full list.
        if (!search.isEmpty() && !strand.name.contains(search, Qt::CaseInsensitive)) continue;
        TileItem tile;
        tile.title = strand.name;
        // The prefix must end in the first colon of the key, because keyValue returns what follows
        // it.
        tile.key = "strand:" + strand.id;
        tile.imagePath = strand.previewPath;
        tile.icon = Strands;
        tile.tint = QColor(240, 140, 0);
        group.items.append(tile);
    }
    grid->setEmptyText(strands.isEmpty() ? "No strands saved yet.\n\nRight-click a node and choose\n\"Save Strand...\" to save one."
                                         : "No strands match your search.");
    grid->viewport()->update();
    grid->setGroups({group});
}

void StrandsPage::showContextMenu(const TileItem& item, QPoint globalPos) {
    // Copies, because the menu runs its own event loop: a refresh can replace the grid's items
    // while it is open, and `item` is only a reference.
    const QString id = PageWidgets::keyValue(item.key), name = item.title;
    QMenu menu(this);
    menu.addAction("Rename...", this, [this, id, name] { renameStrand(id, name); });
    menu.addSeparator();
    menu.addAction("Delete", this, [this, id, name] { deleteStrand(id, name); });
    menu.exec(globalPos);
}

void StrandsPage::renameStrand(const QString& id, const QString& currentName) {
    bool accepted = false;
    const QString answer = QInputDialog::getText(this, "Rename Strand", "Enter a new name for this strand.",
                                                 QLineEdit::Normal, currentName, &accepted)
                               .trimmed();
    // Cancelling, a blank answer and an unchanged name send nothing. The comparison is exact, so
    // changing "wave" to "Wave" counts as a rename.
    if (accepted && !answer.isEmpty() && answer != currentName) EngineBridge::instance().renameStrand(id, answer);
}

void StrandsPage::deleteStrand(const QString& id, const QString& currentName) {
    // Cancel is the default button, so pressing Enter at once does not delete the strand.
    const auto choice = QMessageBox::question(this, "Delete Strand?",
                                              QString("\"%1\" will be permanently deleted.").arg(currentName),
                                              QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (choice == QMessageBox::Yes) EngineBridge::instance().deleteStrand(id);
}

// The stack becomes the page's parent and the page it replaces is deleted, so callers must not go
// on using a replaced one.
void StrandsPage::setCommunityPage(QWidget* page) {
    if (!page) {
        auto* label = new QLabel("Community strands aren't available on Windows yet.", stack);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QString("color: %1; padding: 16px;").arg(Theme::text3.name()));
        page = label;
    }
    if (communityWidget) {
        stack->removeWidget(communityWidget);
        // Deleted later, from the event loop, so events still being handled for the old page can
        // finish first.
        communityWidget->deleteLater();
    }
    communityWidget = page;
    stack->addWidget(communityWidget);
    // Removing the old page may have made the stack show another one; the button decides again
    // which side is visible.
    stack->setCurrentWidget(communityButton->isChecked() ? communityWidget : localPage);
}

void StrandsPage::showCommunity() {
    // The toggled signal switches the stack. If the button is already checked, nothing needs to
    // happen.
    communityButton->setChecked(true);
}
