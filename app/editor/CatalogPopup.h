#pragma once
// A small floating catalogue for picking one effect or one generator scene without the browser: a
// search field, a row of category buttons and a grid of tiles with live previews from a preview pool
// of its own. A click on a tile closes the popup and hands the tile's type number to the callback; a
// click elsewhere or "Cancel" closes it. The popup deletes itself when closed, and its previews go
// with it.
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>

#include "app/editor/CatalogSource.h"

class PreviewPool;
class QButtonGroup;
class QLineEdit;
class TileGridView;

class CatalogPopup : public QFrame {
    Q_OBJECT

public:
    CatalogPopup(bool effectsMode, std::function<void(int)> picked, CatalogSource source, QWidget* parent = nullptr);
    // Destroys the popup's engine previews and waits for its pool's worker.
    ~CatalogPopup() override;

    static const QStringList& effectCategories();
    // Places the popup at a screen point, kept inside that screen's available area; shows it.
    void popupAt(QPoint globalPos);
    // The rectangle popupAt would use on a screen with the given available area.
    static QRect placedRect(QRect rect, const QRect& available);
    void filter();

    QStringList categories() const { return categoryNames; }
    TileGridView* tileGrid() const { return grid; }
    PreviewPool* previewPool() const { return pool; }
    QLineEdit* search() const { return searchField; }
    void setCategory(const QString& name);

private:
    void pick(const QString& key);

    bool effectsMode;
    std::function<void(int)> picked;
    CatalogSource source;
    QString category = "All";
    QStringList categoryNames;
    QLineEdit* searchField = nullptr;
    QButtonGroup* buttons = nullptr;
    PreviewPool* pool = nullptr;
    TileGridView* grid = nullptr;
};
