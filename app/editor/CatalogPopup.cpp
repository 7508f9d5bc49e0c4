/*
 * Builds a popup that narrows a catalogue by category and search text and reports the number of
 * the tile picked. The source is asked once in the constructor for the category names and again on
 * every filter run, so the tiles follow the catalogue while the buttons stay as built. Typing and
 * category clicks both end in filter(), which hands the grid a fresh group of tiles. A click on a
 * tile comes back as its key, and pick() turns that into a number, closes the popup and then calls
 * the callback.
 */
#include "app/editor/CatalogPopup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Icons.h"
#include "app/Theme.h"
#include "app/browser/PreviewPool.h"
#include "app/browser/TileGridView.h"

const QStringList& CatalogPopup::effectCategories() {
    static const QStringList list = QStringList{"All"} + effectCategoryOrder();
    return list;
}

CatalogPopup::CatalogPopup(bool effects, std::function<void(int)> callback, CatalogSource catalogSource,
                           QWidget* parent)
    : QFrame(parent, Qt::Popup), effectsMode(effects), picked(std::move(callback)), source(std::move(catalogSource)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("CatalogPopup");
    setStyleSheet(QString("#CatalogPopup { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(Theme::bg2.name(), Theme::border.name()));
    resize(300, 440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    searchField = new QLineEdit(this);
    searchField->setPlaceholderText("Search...");
    searchField->setClearButtonEnabled(true);
    searchField->addAction(Icons::icon(Search, Theme::text2), QLineEdit::LeadingPosition);
    connect(searchField, &QLineEdit::textChanged, this, &CatalogPopup::filter);
    layout->addWidget(searchField);

    const QList<CatalogItem> items = source ? source(effectsMode) : QList<CatalogItem>{};
    // Effects use the fixed list, so a category without any effect still gets a button. Scene
    // categories are collected from the items themselves.
    if (effectsMode) {
        categoryNames = effectCategories();
    } else {
        QStringList distinct;
        for (const CatalogItem& item : items)
            if (!item.category.isEmpty() && !distinct.contains(item.category)) distinct.append(item.category);
        // Ignoring case puts "noise" before "Shapes", where a plain comparison would put capitals
        // first.
        std::sort(distinct.begin(), distinct.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        categoryNames = QStringList{"All"} + distinct;
    }

    auto* bar = new QScrollArea(this);
    bar->setFrameShape(QFrame::NoFrame);
    bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setFixedHeight(26);
    bar->setWidgetResizable(true);
    auto* barContent = new QWidget(bar);
    auto* barLayout = new QHBoxLayout(barContent);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(4);
    buttons = new QButtonGroup(this);
    buttons->setExclusive(true);
    const QString buttonStyle =
        QString("QToolButton { background: %1; color: %2; border: none; border-radius: 10px; padding: 2px 9px; "
                "font-size: 8pt; }QToolButton:checked { background: %3; color: %4; }")
            .arg(Theme::surface.name(), Theme::text2.name(), Theme::accent.name(), Theme::onAccent.name());
    for (const QString& name : categoryNames) {
        auto* button = new QToolButton(barContent);
        button->setText(name);
        button->setCheckable(true);
        button->setChecked(name == category);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(buttonStyle);
        buttons->addButton(button);
        barLayout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, name] { setCategory(name); });
    }
    barLayout->addStretch();
    bar->setWidget(barContent);
    layout->addWidget(bar);

    // The grid holds the pool by guarded pointer, so either child may be deleted first.
    pool = new PreviewPool(this);
    grid = new TileGridView(pool, this);
    grid->setActivateOnClick(true);
    grid->setDragEnabled(false);
    grid->setEmptyText("No matches");
    connect(grid, &TileGridView::activated, this, [this](const TileItem& tile) { pick(tile.key); });
    layout->addWidget(grid, 1);

    auto* cancel = new QPushButton("Cancel", this);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    // Fills the grid for the first time; it reads the search field and the grid, so both must
    // exist by now.
    filter();
}

// Runs before the base class deletes the children, so the pool is still there to be cleared.
CatalogPopup::~CatalogPopup() { pool->clear(); }

void CatalogPopup::setCategory(const QString& name) {
    category = name;
    // An exclusive group refuses to uncheck its current button; checking the new one is what
    // releases it. The loop also keeps the buttons right when the category is set from code.
    for (QAbstractButton* button : buttons->buttons()) button->setChecked(button->text() == name);
    filter();
}

void CatalogPopup::filter() {
    const QString text = searchField->text().trimmed();
    const QList<CatalogItem> items = source ? source(effectsMode) : QList<CatalogItem>{};
    TileGroup tiles;
    QSet<QString> shown;  // an effect listed in two categories is one tile under "All"
    for (const CatalogItem& item : items) {
        // The category test comes before the key is noted. Otherwise an effect listed under Filter
        // and then Glitch would be marked as shown by its Filter entry and be missing under
        // Glitch.
        if (category != "All" && item.category != category) continue;
        if (shown.contains(item.key())) continue;
        shown.insert(item.key());
        if (!text.isEmpty() && !item.name.contains(text, Qt::CaseInsensitive)) continue;
        TileItem tile;
        tile.title = item.name;
        tile.key = item.key();
        tile.livePreview = true;
        tile.icon = effectsMode ? Effects : Sources;
        tiles.items.append(tile);
    }
    // The group has no title, so the grid draws no header; with no matches it is empty and the
    // grid lays out no tiles.
    grid->setGroups({tiles});
}

// Takes the number after the colon, so "shader:12" gives 12; a key without a colon gives 0.
void CatalogPopup::pick(const QString& key) {
    const int colon = key.indexOf(':');
    const int type = colon < 0 ? 0 : key.mid(colon + 1).toInt();  // no number after the colon: 0
    // Closing also schedules the popup's deletion, so the callback is copied first and only locals
    // are used afterwards.
    std::function<void(int)> callback = picked;
    close();
    if (callback) callback(type);
}

// Right and bottom are corrected first, left and top last, so a popup larger than the area keeps
// its top left corner visible. At x 1800 a 300 px popup ends at 2099; on an area ending at 1919 it
// moves to x 1620.
QRect CatalogPopup::placedRect(QRect rect, const QRect& available) {
    if (rect.right() > available.right()) rect.moveRight(available.right());
    if (rect.bottom() > available.bottom()) rect.moveBottom(available.bottom());
    if (rect.left() < available.left()) rect.moveLeft(available.left());
    if (rect.top() < available.top()) rect.moveTop(available.top());
    return rect;
}

void CatalogPopup::popupAt(QPoint globalPos) {
    QRect rect(globalPos, size());
    // A point on no screen leaves the rectangle unclamped.
    if (QScreen* screen = QGuiApplication::screenAt(globalPos)) rect = placedRect(rect, screen->availableGeometry());
    move(rect.topLeft());
    show();
    searchField->setFocus();
}
