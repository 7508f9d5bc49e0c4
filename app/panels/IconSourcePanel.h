#pragma once
// Chooses the icon of an icon source: category chips, a search field and a grid of thumbnails.
// Thumbnails are decoded at thumbnail size on the global thread pool, once per image file for the
// whole process (a cache kept until exit), so a grid of hundreds opens at once and fills in as the
// pictures arrive. The panel is not refreshed: it shows the state it was made with, adjusted by
// its own clicks.
#include <QImage>
#include <QString>
#include <QWidget>

#include "bridge/BridgeRecords.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;

class IconSourcePanel : public QWidget {
public:
    IconSourcePanel(const QString& nodeId, const IconSourceState& state, QWidget* parent = nullptr);

    // Refills the grid from the category chip and the search text.
    void rebuildGrid();

    // Loads started over the process's life, and how many of them decoded off the GUI thread.
    static int loadsStarted();
    static int loadsDecodedOffGuiThread();

private:
    // On a pool thread: the picture at `path`, decoded to fit 80 x 80; a null image when unreadable.
    static QImage loadIcon(const QString& path);
    void iconLoaded(const QString& path);

    QString nodeId;
    IconSourceState state;
    QString categoryFilter;  // empty: every category
    QButtonGroup* chipGroup = nullptr;
    QLineEdit* searchEdit = nullptr;
    QListWidget* grid = nullptr;
};
