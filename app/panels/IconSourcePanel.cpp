/*
 * Shows an icon source's pictures in a grid narrowed by a category chip and a search text, and
 * sends the index of a clicked one to the engine. Chips and search both lead to rebuildGrid, which
 * refills the grid from the record and takes thumbnails from the process-wide cache. A path not
 * yet cached is decoded on a pool thread; the result returns to the GUI thread, enters the cache
 * and reaches the visible cells through iconLoaded.
 */
#include "app/panels/IconSourcePanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

#include "app/Theme.h"
#include "bridge/EngineBridge.h"

namespace {

// Image path -> thumbnail, for the whole process; GUI thread only. An empty icon while its image
// loads, or when it could not be read.
QHash<QString, QIcon>& iconCache() {
    static QHash<QString, QIcon> cache;
    return cache;
}

// Running totals for the process. They are atomic because offGuiThread is raised on pool threads,
// possibly several at once, while other threads may read it.
std::atomic<int> started{0};
std::atomic<int> offGuiThread{0};

QString chipText(const QString& category) {
    if (category.isEmpty()) return "All";
    return category.left(1).toUpper() + category.mid(1);
}

}  // namespace

int IconSourcePanel::loadsStarted() {
    return started.load();
}
int IconSourcePanel::loadsDecodedOffGuiThread() {
    return offGuiThread.load();
}

IconSourcePanel::IconSourcePanel(const QString& id, const IconSourceState& initial, QWidget* parent)
    : QWidget(parent), nodeId(id), state(initial) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);

    QStringList categories;
    QSet<QString> seen;
    for (const IconEntry& entry : state.icons)
        if (!seen.contains(entry.category)) {
            seen.insert(entry.category);
            categories.append(entry.category);
        }
    // Ignoring case affects the order alone: "Arrows" and "arrows" count as different in the set
    // above and get a chip each.
    std::sort(categories.begin(), categories.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // The empty string stands for no filter and must come first exactly once, whether or not an
    // icon has an empty category. From "weather", "" and "Arrows" the chips become All, Arrows,
    // Weather.
    categories.removeAll(QString());
    categories.prepend(QString());

    auto* chips = new QWidget(this);
    chips->setObjectName("chips");
    auto* chipLine = new QHBoxLayout(chips);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->setSpacing(4);
    chipGroup = new QButtonGroup(this);
    chipGroup->setExclusive(true);
    const QString chipStyle =
        QString(
            "QToolButton { background: %1; color: %2; border: none; border-radius: 10px; padding: 3px 9px; "
            "font-size: 8pt; }QToolButton:checked { background: %3; color: white; }"
            "QToolButton:hover:!checked { background: %4; }")
            .arg(Theme::surface.name(), Theme::text.name(), Theme::accent.name(), Theme::hover.name());
    for (const QString& category : categories) {
        auto* chip = new QToolButton(chips);
        chip->setText(chipText(category));
        chip->setCheckable(true);
        chip->setChecked(category.isEmpty());
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(chipStyle);
        chipGroup->addButton(chip);
        chipLine->addWidget(chip);
        // The category is captured by value, since the list it comes from ends with the
        // constructor.
        connect(chip, &QToolButton::clicked, this, [this, category] {
            categoryFilter = category;
            rebuildGrid();
        });
    }
    chipLine->addStretch();
    layout->addWidget(chips);

    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName("searchEdit");
    searchEdit->setPlaceholderText("Search icons...");
    searchEdit->setClearButtonEnabled(true);
    connect(searchEdit, &QLineEdit::textChanged, this, [this] { rebuildGrid(); });
    layout->addWidget(searchEdit);

    grid = new QListWidget(this);
    grid->setObjectName("grid");
    grid->setViewMode(QListView::IconMode);
    grid->setIconSize(QSize(40, 40));
    grid->setGridSize(QSize(52, 52));
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setUniformItemSizes(true);
    grid->setFixedHeight(200);
    grid->setStyleSheet(QString("QListWidget { background: transparent; border: none; }"
                                "QListWidget::item { background: %1; border-radius: 6px; margin: 2px; }"
                                "QListWidget::item:selected { background: %1; border: 2px solid %2; }"
                                "QListWidget::item:hover { background: %3; }")
                            .arg(Theme::surface.name(), Theme::accent.name(), Theme::hover.name()));
    connect(grid, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The engine is given the index in state.icons, not the grid row. Keeping it in
        // currentIcon lets the next rebuild select the same icon again.
        const int index = item->data(Qt::UserRole).toInt();
        EngineBridge::instance().setIconSourceIcon(nodeId, index);
        state.currentIcon = index;
    });
    layout->addWidget(grid);
    // Needs both searchEdit and grid, so it runs after they exist.
    rebuildGrid();
}

void IconSourcePanel::rebuildGrid() {
    grid->clear();
    // Blanks around the query are dropped, so a search of spaces alone filters nothing.
    const QString query = searchEdit->text().trimmed();
    QHash<QString, QIcon>& cache = iconCache();
    for (int i = 0; i < state.icons.size(); ++i) {
        const IconEntry& entry = state.icons[i];
        if (!categoryFilter.isEmpty() && categoryFilter != entry.category) continue;
        if (!query.isEmpty() && !entry.name.contains(query, Qt::CaseInsensitive)) continue;
        auto* item = new QListWidgetItem(grid);
        item->setToolTip(entry.name);
        // Rows and icon indices part as soon as a filter skips something: if only icons 1 and 3
        // pass, they sit in rows 0 and 1, and a click on row 1 must send 3.
        item->setData(Qt::UserRole, i);
        item->setSelected(i == state.currentIcon);
        // A fixed cell: with uniform sizes the view would otherwise size every cell after the first
        // item, whose picture may not have arrived yet, and squeeze the thumbnails to slivers.
        item->setSizeHint(QSize(48, 48));
        const auto cached = cache.constFind(entry.path);
        // An empty cached icon also counts as found. Its load is still under way, and iconLoaded
        // fills the cell later, or it failed, and the cell stays blank without another try.
        if (cached != cache.constEnd()) {
            item->setIcon(*cached);
            continue;
        }
        cache.insert(entry.path, QIcon());  // no second load starts for this path
        ++started;
        // The panel may be deleted while the image loads, so the job holds a guarded pointer and
        // tests it back on the GUI thread. The result is posted to qApp and not to the panel: it
        // is cached even when the panel is gone, as otherwise the empty entry would keep this path
        // blank for later panels.
        QPointer<IconSourcePanel> panel(this);
        const QString path = entry.path;
        QThreadPool::globalInstance()->start([panel, path] {
            QImage image = loadIcon(path);
            QMetaObject::invokeMethod(
                qApp,
                [panel, path, image] {
                    // The pool thread hands over a QImage because a QPixmap belongs on the GUI
                    // thread, where this part runs.
                    iconCache().insert(path, QIcon(QPixmap::fromImage(image)));
                    if (panel) panel->iconLoaded(path);
                },
                Qt::QueuedConnection);
        });
    }
}

QImage IconSourcePanel::loadIcon(const QString& path) {
    if (QThread::currentThread() != qApp->thread()) ++offGuiThread;
    QImageReader reader(path);
    const QSize size = reader.size();
    // Asks for a picture that fits 80 by 80, twice the grid's icon size, with its proportions
    // kept: 200 by 100 becomes 80 by 40. If the size cannot be told beforehand, the image is read
    // at full size. A failed read returns a null image.
    if (size.isValid()) reader.setScaledSize(size.scaled(80, 80, Qt::KeepAspectRatio));
    return reader.read();
}

// Looks cells up by path because the grid may have been rebuilt since the load began, so a
// remembered item could be gone. Several entries with the same path are all updated; one that is
// filtered out gets its picture from the cache at the next rebuild.
void IconSourcePanel::iconLoaded(const QString& path) {
    const QIcon icon = iconCache().value(path);
    for (int row = 0; row < grid->count(); ++row) {
        QListWidgetItem* item = grid->item(row);
        const int index = item->data(Qt::UserRole).toInt();
        if (index >= 0 && index < state.icons.size() && state.icons[index].path == path) item->setIcon(icon);
    }
}
