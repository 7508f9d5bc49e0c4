/*
 * Builds a sidebar of five tabs, where the first two share one tile grid and the others show pages
 * handed in through setPage. refresh copies the engine's catalogues into three lists and a key
 * index; populate filters those lists by tab, category, favourites and search text and hands the
 * result to the grid as tile groups. The grid reports back with tiles, whose keys lead through the
 * index to the catalogue items. currentTab decides which category and favourites flag apply, so it
 * must be set before anything repopulates.
 */
#include "app/browser/BrowserPanel.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Icons.h"
#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/browser/PreviewPool.h"
#include "app/browser/TileGridView.h"
#include "app/editor/CatalogSource.h"
#include "app/pages/PageWidgets.h"
#include "bridge/EngineBridge.h"

namespace {

const char* const kTabKey = "browser/tab";
const char* const kCollapsedKey = "browser/collapsed";
const char* const kLiveSetting = "browser.livePreview";

struct TabSpec {
    const char* text;
    int icon;
};
// The position in this table is also the button id, the index setTab takes and the number saved
// under "browser/tab", so reordering entries changes which tab a saved setting opens. setTab and
// populate count on positions 0 and 1 being the grid tabs.
constexpr TabSpec kTabs[BrowserPanel::kTabCount] = {
    {"Sources", Sources}, {"Effects", Effects}, {"Osc", Wave}, {"Library", Library}, {"Strands", Strands}};

QToolButton* makeToolButton(int kind, const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Icons::icon(kind, Theme::text2));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A type without a case of its own, known or not, falls back to the general Sources icon.
int inputIcon(int videoSourceType) {
    switch (videoSourceType) {
        case 0: return Webcam;
        case 2: return Image;
        case 3: return Smiley;
        case 5: return Text;
        default: return Sources;
    }
}

// Reads the setting afresh on each call; any number other than zero counts as on.
bool storedLive() { return Prefs::number(kLiveSetting) != 0; }

}  // namespace

void SearchField::keyPressEvent(QKeyEvent* event) {
    // Returning without the base call leaves the event accepted, as key events are by default, so
    // Escape goes no further up the parent widgets. With no callback set, Escape is handled like
    // any other key by QLineEdit.
    if (event->key() == Qt::Key_Escape && onEscape) {
        onEscape();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

BrowserPanel::BrowserPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("BrowserPanel");
    // Seven colours fill the markers by position, %1 to %7. Accent (%4) and text (%5) are each
    // used twice, so a new colour belongs at the end of the list; inserting one earlier shifts the
    // colours after it.
    setStyleSheet(QString("#BrowserPanel, #BrowserPanel QWidget { background: %1; }\n"
                          "#BrowserPanel QToolButton { border: none; border-radius: 4px; padding: 3px; color: %2; }\n"
                          "#BrowserPanel QToolButton:hover { background: %3; }\n"
                          "#BrowserTabs QToolButton { font-size: 9pt; padding: 4px 2px; }\n"
                          "#BrowserTabs QToolButton:checked { color: %4; font-weight: 600; background: transparent; }\n"
                          "#BrowserPanel QToolButton#Category { color: %5; padding: 3px 6px; }\n"
                          "#BrowserPanel QLineEdit { background: %6; border: 1px solid %7; border-radius: 5px; "
                          "padding: 3px 6px; color: %5; }\n"
                          "#BrowserPanel QLineEdit:focus { border-color: %4; }")
                      .arg(Theme::bg2.name(), Theme::text2.name(), Theme::hover.name(), Theme::accent.name(),
                           Theme::text.name(), Theme::bg3.name(), Theme::border.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* tabBar = new QWidget(this);
    tabBar->setObjectName("BrowserTabs");
    auto* tabLayout = new QHBoxLayout(tabBar);
    tabLayout->setContentsMargins(8, 8, 8, 6);
    tabLayout->setSpacing(0);
    tabs = new QButtonGroup(this);
    tabs->setExclusive(true);
    for (int i = 0; i < kTabCount; ++i) {
        auto* button = new QToolButton(tabBar);
        button->setText(kTabs[i].text);
        button->setIcon(Icons::icon(kTabs[i].icon, Theme::text2, Theme::accent));
        button->setIconSize(QSize(18, 18));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        // The id given here is what idClicked passes to setTab. idClicked comes from user clicks
        // and not from setChecked, so setTab can check a button itself without being called again.
        tabs->addButton(button, i);
        tabLayout->addWidget(button);
    }
    connect(tabs, &QButtonGroup::idClicked, this, &BrowserPanel::setTab);
    layout->addWidget(tabBar);

    stack = new QStackedWidget(this);
    layout->addWidget(stack, 1);

    gridPage = new QWidget(stack);
    auto* pageLayout = new QVBoxLayout(gridPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    auto* toolRow = new QHBoxLayout;
    toolRow->setContentsMargins(8, 2, 8, 4);
    toolRow->setSpacing(2);
    searchButton = makeToolButton(Search, "Search", gridPage);
    searchButton->setIcon(Icons::icon(Search, Theme::text2, Theme::accent));
    searchButton->setCheckable(true);
    favoritesButton = makeToolButton(Star, "Show Favorites", gridPage);
    favoritesButton->setCheckable(true);
    favoritesButton->setIcon(Icons::toggleIcon(Star, Theme::text2, StarFilled, Theme::warning));
    categoryButton = new QToolButton(gridPage);
    categoryButton->setObjectName("Category");
    categoryButton->setCursor(Qt::PointingHandCursor);
    categoryButton->setIcon(Icons::icon(ChevronDown, Theme::text3));
    categoryButton->setIconSize(QSize(9, 9));
    categoryButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A button with text beside its icon puts the icon first in reading direction; right-to-left
    // places the chevron after the category name.
    categoryButton->setLayoutDirection(Qt::RightToLeft);
    auto* refreshButton = makeToolButton(Refresh, "Refresh Previews", gridPage);
    liveButton = new QToolButton(gridPage);
    liveButton->setText("Live");
    liveButton->setCheckable(true);
    liveButton->setCursor(Qt::PointingHandCursor);
    toolRow->addWidget(searchButton);
    toolRow->addWidget(favoritesButton);
    toolRow->addWidget(categoryButton);
    toolRow->addWidget(refreshButton);
    toolRow->addStretch();
    toolRow->addWidget(liveButton);
    pageLayout->addLayout(toolRow);

    searchRow = new QWidget(gridPage);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(10, 0, 10, 6);
    searchField = new SearchField(searchRow);
    searchField->setClearButtonEnabled(true);
    searchField->onEscape = [this] { closeSearch(); };
    searchLayout->addWidget(searchField);
    searchRow->hide();
    pageLayout->addWidget(searchRow);
    // Also fires for searchField->clear() when there was text, so closing a search brings back the
    // full list without a separate populate call.
    connect(searchField, &QLineEdit::textChanged, this, &BrowserPanel::populate);

    auto* separator = new QFrame(gridPage);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QString("background: %1;").arg(Theme::border.name()));
    pageLayout->addWidget(separator);

    pool = new PreviewPool(this);
    grid = new TileGridView(pool, gridPage);
    pageLayout->addWidget(grid, 1);
    stack->addWidget(gridPage);

    // Uses clicked, not toggled: closeSearch unchecks the button from code, which sends no
    // clicked, and therefore hides the row itself.
    connect(searchButton, &QToolButton::clicked, this, [this](bool on) {
        searchRow->setVisible(on);
        if (on) {
            searchField->setFocus();
        } else {
            searchField->clear();
        }
    });
    connect(favoritesButton, &QToolButton::toggled, this, [this](bool on) {
        // Sources keeps its flag in slot 0 and Effects in slot 1, so each grid tab remembers its
        // own favourites filter while the panel lives.
        favoritesOnly[currentTab != 0 ? 1 : 0] = on;
        favoritesButton->setToolTip(on ? "Showing Favorites" : "Show Favorites");
        populate();
    });
    connect(categoryButton, &QToolButton::clicked, this, &BrowserPanel::showCategoryMenu);
    connect(refreshButton, &QToolButton::clicked, this, [this] {
        // The preferred source is handed over before the old previews go, so that it is in place
        // when their replacements are created. The stills must be cleared as well, because the
        // pool's clear() leaves them alone.
        EngineBridge::instance().setPreferredPreviewSource(selectedSourceId);
        pool->clear();
        grid->clearSnapshots();
    });
    connect(liveButton, &QToolButton::toggled, this, &BrowserPanel::setLive);
    connect(&Prefs::instance(), &Prefs::changed, this, [this](const QString& id) {
        // Follows a change of the setting made elsewhere. Comparing first, together with the same
        // check in setLive, keeps button and setting from triggering each other in a loop.
        if (id == kLiveSetting && storedLive() != liveButton->isChecked()) liveButton->setChecked(storedLive());
    });

    connect(grid, &TileGridView::activated, this, [this](const TileItem& tile) {
        // A tile carries just its key; one whose item has since left the catalogue is ignored.
        if (itemsByKey.contains(tile.key)) emit itemPicked(itemsByKey.value(tile.key));
    });
    connect(grid, &TileGridView::favoriteToggled, this, [this](const TileItem& tile) {
        if (itemsByKey.contains(tile.key)) toggleFavorite(itemsByKey.value(tile.key));
    });
    connect(grid, &TileGridView::contextMenuRequested, this, [this](const TileItem& tile, QPoint globalPos) {
        if (!itemsByKey.contains(tile.key)) return;
        // A copy, because menu.exec runs its own event loop and a refresh during that time would
        // clear itemsByKey while the menu's actions still need the item.
        const CatalogItem item = itemsByKey.value(tile.key);
        QMenu menu(this);
        menu.addAction("Add to Canvas", this, [this, item] { emit itemPicked(item); });
        menu.addAction(item.favorite ? "Unfavorite" : "Favorite", this, [this, item] { toggleFavorite(item); });
        menu.exec(globalPos);
    });
    connect(grid, &TileGridView::collapsedChanged, this, [this] {
        const QSet<QString>& titles = grid->collapsedGroups();
        QStringList list(titles.begin(), titles.end());
        // A QSet has no fixed order; sorting makes the saved list the same for the same set of
        // titles.
        list.sort();
        QSettings().setValue(kCollapsedKey, list);
    });

    const QStringList collapsedTitles = QSettings().value(kCollapsedKey).toStringList();
    // Restored before setTab fills the grid below, so the first groups already arrive with their
    // collapsed state known.
    grid->setCollapsedGroups(QSet<QString>(collapsedTitles.begin(), collapsedTitles.end()));
    const bool live = storedLive();
    // setChecked emits toggled only on a change, so going to the opposite state first makes sure
    // setLive runs with the stored value, even when that is off, the button's initial state. The
    // value is read into a local beforehand because the first call may write the opposite one to
    // the setting.
    liveButton->setChecked(!live);
    liveButton->setChecked(live);
    // A stored tab outside 0..4 (an edited or foreign file) opens the first tab.
    int stored = QSettings().value(kTabKey, 0).toInt();
    if (stored < 0 || stored >= kTabCount) stored = 0;
    // The catalogues are still empty here; tiles come with the first refresh. For a saved tab of 2
    // or more no page exists yet, so the stack stays on the grid page until setPage installs the
    // matching one.
    setTab(stored);
}

void BrowserPanel::setLive(bool on) {
    liveButton->setToolTip(on ? "Live Preview On" : "Live Preview Off");
    liveButton->setStyleSheet(on ? QString("color: %1; font-weight: 600;").arg(Theme::accent.name()) : QString());
    grid->setLivePreview(on);
    // Writes only on a real difference, so a change that came in from Prefs is not stored a second
    // time.
    if (storedLive() != on) Prefs::setNumber(kLiveSetting, on ? 1 : 0);
}

// Puts back button, row and text together. Clearing the text drops the search filter through
// textChanged; with an already empty field the grid is not rebuilt.
void BrowserPanel::closeSearch() {
    searchButton->setChecked(false);
    searchRow->hide();
    searchField->clear();
}

void BrowserPanel::setTab(int index) {
    if (index < 0 || index >= kTabCount) return;
    const int previous = currentTab;
    currentTab = index;
    if (QAbstractButton* button = tabs->button(index)) button->setChecked(true);
    QSettings().setValue(kTabKey, index);
    if (index <= 1) {
        stack->setCurrentWidget(gridPage);
        // Moving to another grid tab drops the search, and so does coming back from a page tab.
        // Choosing the current tab again, as a click on its button does, keeps the text.
        if (previous != index) closeSearch();
        searchField->setPlaceholderText(index == 1 ? "Search effects..." : "Search sources...");
        {
            // Without the blocker, loading this tab's saved flag would emit toggled and run
            // populate an extra time before the call below.
            const QSignalBlocker blocker(favoritesButton);
            favoritesButton->setChecked(favoritesOnly[index]);
        }
        populate();
    } else {
        if (pages[index]) stack->setCurrentWidget(pages[index]);
        // The grid is hidden, so no preview is wanted: the pool keeps up to eight recent ones and
        // destroys the rest.
        pool->setVisibleKeys({});
    }
}

void BrowserPanel::setPage(int index, QWidget* page) {
    // Tabs 0 and 1 share gridPage, so their entries in pages stay null.
    if (index < 2 || index >= kTabCount || !page) return;
    if (QWidget* old = pages[index]) {
        stack->removeWidget(old);
        // Deferred deletion lets a page be replaced from within one of its own signal handlers.
        old->deleteLater();
    }
    pages[index] = page;
    stack->addWidget(page);
    if (index == currentTab) stack->setCurrentWidget(page);
}

QWidget* BrowserPanel::shownPage() const { return stack->currentWidget(); }

void BrowserPanel::refresh() {
    EngineBridge& bridge = EngineBridge::instance();
    // With the engine stopped the previous lists, index and tiles stay as they are.
    if (!bridge.isRunning()) return;
    sourceItems = bridge.sourceCatalog();
    effectItems = bridge.shaderCatalog();
    inputItems = bridge.inputCatalog();
    itemsByKey.clear();
    // insert replaces an existing entry, so if two items had the same key, the one from the later
    // list would win: inputs over effects over sources.
    for (const QList<CatalogItem>* list : {&sourceItems, &effectItems, &inputItems})
        for (const CatalogItem& item : *list) itemsByKey.insert(item.key(), item);
    populate();
}

QString BrowserPanel::categoryLabel(const QString& category) {
    // Generators that no browsing category claims come as "Unknown" (or none): shown as "Other".
    return category.isEmpty() || category == "Unknown" ? QString("Other") : category;
}

// Returns the raw category names, not their labels, because makeGroup compares them with
// item.category.
QStringList BrowserPanel::sourceCategories() const {
    QStringList distinct;
    for (const CatalogItem& item : sourceItems)
        if (!distinct.contains(item.category)) distinct.append(item.category);
    // By the shown name, with "Other" last.
    std::sort(distinct.begin(), distinct.end(), [](const QString& a, const QString& b) {
        const QString left = categoryLabel(a), right = categoryLabel(b);
        // When exactly one of the two is "Other", the remaining one goes first. "Unknown",
        // "plasma" and "Bars" thus come out as "Bars", "plasma", "Unknown".
        if ((left == "Other") != (right == "Other")) return right == "Other";
        return left.compare(right, Qt::CaseInsensitive) < 0;
    });
    return distinct;
}

// An item must pass category, favourites and search in turn; a null category lets all of them
// through. The search ignores case and outer spaces and looks at the name alone. A group is
// returned even when no item passes.
TileGroup BrowserPanel::makeGroup(const QList<CatalogItem>& items, const QString& title,
                                  const QString* category) const {
    const QString search = searchField->text().trimmed();
    const bool onlyFavorites = favoritesOnly[currentTab != 0 ? 1 : 0];
    TileGroup group{title, {}};
    for (const CatalogItem& item : items) {
        if (category && item.category != *category) continue;
        if (onlyFavorites && !item.favorite) continue;
        if (!search.isEmpty() && !item.name.contains(search, Qt::CaseInsensitive)) continue;
        TileItem tile;
        tile.title = item.name;
        tile.key = item.key();
        tile.livePreview = !item.isInput;
        tile.icon = item.isInput ? inputIcon(item.type) : item.isSource ? Sources : Effects;
        if (item.isInput) tile.tint = QColor(59, 130, 246);
        tile.favoritable = true;
        tile.favorite = item.favorite;
        group.items.append(tile);
    }
    return group;
}

void BrowserPanel::populate() {
    // The page tabs have no tiles, so calls from refresh stop here while one is open; setTab
    // repopulates on the way back.
    if (currentTab > 1) return;
    const bool effects = currentTab == 1;
    const QString category = effects ? effectCategory : sourceCategory;
    categoryButton->setText(PageWidgets::plainMenuText(categoryLabel(category)));
    QList<TileGroup> groups;
    if (effects && category == "All") {
        // Groups follow effectCategoryOrder, not the catalogue, so a category has to be in that
        // list for its effects to appear under "All".
        for (const QString& name : effectCategoryOrder()) groups.append(makeGroup(effectItems, name, &name));
    } else if (effects) {
        // A single category gets no group title, as the category button already names it.
        groups.append(makeGroup(effectItems, QString(), &category));
    } else if (category == "All") {
        groups.append(makeGroup(inputItems, "Input", nullptr));
        for (const QString& name : sourceCategories())
            groups.append(makeGroup(sourceItems, categoryLabel(name), &name));
    } else if (category == "Input") {
        groups.append(makeGroup(inputItems, QString(), nullptr));
    } else {
        groups.append(makeGroup(sourceItems, QString(), &category));
    }
    grid->setGroups(groups);
}

QStringList BrowserPanel::categoryChoices() const {
    if (currentTab == 1) return QStringList{"All"} + effectCategoryOrder();
    // "Input" is a choice of its own because inputs live in a separate list. Sources with an empty
    // category get no entry here but still appear under "All".
    QStringList choices{"All", "Input"};
    for (const QString& name : sourceCategories())
        if (!name.isEmpty()) choices.append(name);
    return choices;
}

void BrowserPanel::setCategory(const QString& category) {
    (currentTab == 1 ? effectCategory : sourceCategory) = category;
    populate();
}

void BrowserPanel::showCategoryMenu() {
    QMenu menu(this);
    const QString current = currentTab == 1 ? effectCategory : sourceCategory;
    for (const QString& name : categoryChoices()) {
        QAction* action =
            menu.addAction(PageWidgets::plainMenuText(categoryLabel(name)), this, [this, name] { setCategory(name); });
        action->setCheckable(true);
        // Compares raw names, as setCategory stores them; the label shown may differ, as with
        // "Unknown" and "Other".
        action->setChecked(name == current);
    }
    menu.exec(categoryButton->mapToGlobal(QPoint(0, categoryButton->height())));
}

void BrowserPanel::toggleFavorite(const CatalogItem& item) {
    EngineBridge::instance().toggleFavorite(item);
    // Reloads the catalogues so the favourite flags in the lists and the index come from the
    // engine, then rebuilds the tiles, which matters when the favourites filter is on.
    refresh();
}

// Selecting something that is not a source clears the remembered id. Nothing reaches the engine
// until the refresh button is clicked.
void BrowserPanel::setSelectedSource(const QString& id, bool isSource) { selectedSourceId = isSource ? id : QString(); }

void BrowserPanel::clearPreviews() { pool->clear(); }
