#pragma once
// The catalogue sidebar of the main window. Five tabs: "Sources" and "Effects" show the engine's
// catalogues as a grid of live tiles grouped by category, searchable and filterable to favourites;
// "Osc", "Library" and "Strands" show the pages the main window installs.
// A tile is used by dragging it onto the node editor, by activating it, or by "Add to Canvas" in its
// context menu; the last two emit itemPicked. The panel keeps its tab and collapsed groups in the Qt
// settings ("browser/tab", "browser/collapsed") and the live-preview switch in "browser.livePreview".
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

#include "bridge/BridgeRecords.h"

class PreviewPool;
class QButtonGroup;
class QStackedWidget;
class QToolButton;
class TileGridView;
struct TileGroup;

// A line edit whose Escape runs a callback (when one is set).
class SearchField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class BrowserPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTabCount = 5;

    explicit BrowserPanel(QWidget* parent = nullptr);

    void setTab(int index);
    int tab() const { return currentTab; }
    // Installs the widget of tab 2, 3 or 4 (null is ignored); the panel owns it from then on.
    void setPage(int index, QWidget* page);
    // Reads the three catalogues from the engine (nothing while it is stopped) and repopulates.
    void refresh();
    // Rebuilds the tile groups of the Sources or Effects tab.
    void populate();
    // Remembers a selected video source as the preferred preview input for the next "Refresh Previews".
    void setSelectedSource(const QString& id, bool isSource);
    void clearPreviews();
    // Shows the category (as in its menu) on the current catalogue tab.
    void setCategory(const QString& category);
    QStringList categoryChoices() const;
    // The name a category is shown under in the menu, the button and the group titles.
    static QString categoryLabel(const QString& category);

    TileGridView* tileGrid() const { return grid; }
    PreviewPool* previewPool() const { return pool; }
    SearchField* search() const { return searchField; }
    QToolButton* favoritesToggle() const { return favoritesButton; }
    QToolButton* liveToggle() const { return liveButton; }
    QWidget* page(int index) const { return index >= 0 && index < kTabCount ? pages[index] : nullptr; }
    QWidget* shownPage() const;
    const QHash<QString, CatalogItem>& catalogByKey() const { return itemsByKey; }

signals:
    void itemPicked(CatalogItem item);

private:
    void setLive(bool on);
    void closeSearch();
    void toggleFavorite(const CatalogItem& item);
    void showCategoryMenu();
    TileGroup makeGroup(const QList<CatalogItem>& items, const QString& title, const QString* category) const;
    QStringList sourceCategories() const;

    QButtonGroup* tabs = nullptr;
    QStackedWidget* stack = nullptr;
    QWidget* gridPage = nullptr;
    QWidget* searchRow = nullptr;
    SearchField* searchField = nullptr;
    QToolButton* searchButton = nullptr;
    QToolButton* favoritesButton = nullptr;
    QToolButton* categoryButton = nullptr;
    QToolButton* liveButton = nullptr;
    TileGridView* grid = nullptr;
    PreviewPool* pool = nullptr;
    std::array<QWidget*, kTabCount> pages{};
    int currentTab = 1;
    QList<CatalogItem> sourceItems, effectItems, inputItems;
    QHash<QString, CatalogItem> itemsByKey;
    QString sourceCategory = "All";
    QString effectCategory = "All";
    std::array<bool, 2> favoritesOnly{false, false};
    QString selectedSourceId;
};
