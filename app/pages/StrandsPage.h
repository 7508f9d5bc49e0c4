#pragma once
// The Strands tab of the browser: a Local / Community switch; Local is a grid of the strands saved on
// this computer (count, search, rename, delete; a click asks for the strand to be loaded), Community
// is the community page the main window installs.
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class TileGridView;
struct TileItem;

class StrandsPage : public QWidget {
    Q_OBJECT
public:
    explicit StrandsPage(QWidget* parent = nullptr);

    void refresh();
    // Installs the community view; with none, a placeholder text.
    void setCommunityPage(QWidget* page);
    void showCommunity();

    TileGridView* tileGrid() const { return grid; }
    QLabel* count() const { return countLabel; }
    QLineEdit* search() const { return searchEdit; }
    QToolButton* searchToggle() const { return searchButton; }
    QWidget* currentView() const;
    QWidget* communityView() const { return communityWidget; }
    // The context menu's actions without a menu (the dialogs still ask).
    void renameStrand(const QString& id, const QString& currentName);
    void deleteStrand(const QString& id, const QString& currentName);

public slots:
    void reload();

signals:
    void loadRequested(QString strandId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showContextMenu(const TileItem& item, QPoint globalPos);

    QToolButton* localButton = nullptr;
    QToolButton* communityButton = nullptr;
    QStackedWidget* stack = nullptr;
    QWidget* localPage = nullptr;
    QWidget* communityWidget = nullptr;
    QToolButton* searchButton = nullptr;
    QLabel* countLabel = nullptr;
    QWidget* searchRow = nullptr;
    QLineEdit* searchEdit = nullptr;
    TileGridView* grid = nullptr;
};
