/*
 * Shows the engine's video library as searchable tiles and keeps them up to date while files are
 * still arriving. Everything meets in refresh(), which reads the catalogue anew, rebuilds the
 * tiles and decides whether the poll timer runs and whether the error appears. The timer and the
 * engine's libraryChanged signal reach it through reload(), which does nothing while the page is
 * hidden; showEvent catches up. The fetch flags and the count of unchanged refreshes tell loading
 * from failure.
 */
#include "app/pages/LibraryPage.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Icons.h"
#include "app/Theme.h"
#include "app/browser/TileGridView.h"
#include "app/pages/PageWidgets.h"
#include "bridge/EngineBridge.h"

LibraryPage::LibraryPage(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 2, 10, 4);
    header->setSpacing(2);
    searchButton = PageWidgets::searchButton(this);
    categoryButton = PageWidgets::categoryButton("All", this);
    categoryButton->hide();
    header->addWidget(searchButton);
    header->addWidget(categoryButton);
    header->addStretch();
    outer->addLayout(header);
    searchRow = PageWidgets::searchRow(searchButton, &searchEdit, "Search library...", this);
    outer->addWidget(searchRow);
    outer->addWidget(PageWidgets::rule(this));
    grid = new TileGridView(nullptr, this);
    grid->setActivateOnClick(true);
    outer->addWidget(grid, 1);
    // On the grid, just under its centred message, so the button reads as part of it.
    retry = new QPushButton("Retry", grid->viewport());
    retry->setCursor(Qt::PointingHandCursor);
    retry->setToolTip("Fetch the library again");
    retry->hide();
    grid->viewport()->installEventFilter(this);
    pollTimer.setInterval(kPollMs);

    connect(searchEdit, &QLineEdit::textChanged, this, &LibraryPage::refresh);
    connect(categoryButton, &QToolButton::clicked, this, &LibraryPage::showCategoryMenu);
    connect(grid, &TileGridView::activated, this, [this](const TileItem& item) {
        emit addRequested(PageWidgets::keyValue(item.key));
        // Polling may have stopped by now, so this one delayed refresh picks up a download that
        // the request has started.
        QTimer::singleShot(100, this, &LibraryPage::reload);
    });
    connect(grid, &TileGridView::contextMenuRequested, this, [this](const TileItem& item, QPoint globalPos) {
        QMenu* menu = buildContextMenu(item);
        menu->exec(globalPos);
        // The menu is a child of the page and would otherwise live as long as the page does. A
        // chosen action has already run when exec returns.
        delete menu;
    });
    connect(&pollTimer, &QTimer::timeout, this, &LibraryPage::reload);
    connect(&EngineBridge::instance(), &EngineBridge::libraryChanged, this, [this] {
        // Set before reload(), because refresh() reads it, and set even while the page is hidden,
        // so the next show knows that the fetch has ended.
        fetchAnswered = true;
        reload();
    });
    connect(retry, &QPushButton::clicked, this, &LibraryPage::fetch);
}

void LibraryPage::fetch() {
    EngineBridge& bridge = EngineBridge::instance();
    if (!bridge.isRunning()) return;
    // The flags are reset before the request, so an answer during the call is not lost. Clearing
    // them also takes back an earlier failure, and refresh() returns to the loading text.
    fetchRequested = true;
    fetchAnswered = false;
    unchangedPolls = 0;
    bridge.fetchLibrary();
    refresh();
}

bool LibraryPage::eventFilter(QObject* watched, QEvent* event) {
    // Only watches for the new size; the event still goes on to the viewport.
    if (watched == grid->viewport() && event->type() == QEvent::Resize) placeRetry();
    return QWidget::eventFilter(watched, event);
}

void LibraryPage::placeRetry() {
    // The message is two 12 px lines centred in the viewport; the button sits 16 px below them.
    const QRect area = grid->viewport()->rect();
    // The size must be settled first, since centring uses the width. In a 400 x 300 viewport the
    // centre is 199, 149, so an 80 pixel wide button lands at 159, 181.
    retry->adjustSize();
    retry->move(area.center().x() - retry->width() / 2, area.center().y() + 16 + 16);
}

void LibraryPage::reload() {
    if (isVisible()) refresh();
}

void LibraryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    EngineBridge& bridge = EngineBridge::instance();
    // True when polling ran to its limit and the catalogue is still empty; showing the page then
    // starts a new fetch. In other cases only the count restarts, which allows another full round
    // of polls.
    const bool again = fetchRequested && unchangedPolls >= kGiveUpPolls && bridge.libraryFiles().isEmpty();
    if ((!fetchRequested || again) && bridge.isRunning()) {
        fetch();
        return;
    }
    unchangedPolls = 0;
    if (isVisible()) refresh();
}

void LibraryPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    pollTimer.stop();
}

void LibraryPage::refresh() {
    const QString search = searchEdit->text().trimmed();
    const QList<LibraryFileInfo> files = EngineBridge::instance().libraryFiles();
    // Polling goes on until a requested catalogue has files, and then while any file is
    // downloading or lacks its thumbnail.
    bool needsPolling = !(fetchRequested && !files.isEmpty());
    QMap<QString, TileGroup> groups;
    QStringList found;
    QString signature = QString::number(files.size());
    for (const LibraryFileInfo& file : files) {
        const bool thumbExists = !file.thumbnailPath.isEmpty() && QFileInfo::exists(file.thumbnailPath);
        // The signature is built before the filters, so searching does not look like a change. Two
        // files, one on disk with progress 1 and a thumbnail, the other at 0.5 without either,
        // give "2|111|00.50".
        signature += QString("|%1%2%3").arg(file.onDisk ? 1 : 0).arg(QString::number(file.progress, 'g', -1)).arg(thumbExists ? 1 : 0);
        if (!found.contains(file.category)) found.append(file.category);
        if (file.downloading || !thumbExists) needsPolling = true;
        if (!search.isEmpty() && !file.name.contains(search, Qt::CaseInsensitive)) continue;
        if (category != "All" && file.category != category) continue;
        TileItem tile;
        tile.title = file.name;
        tile.key = "library:" + file.id;
        tile.imagePath = thumbExists ? file.thumbnailPath : QString();
        tile.icon = Film;
        tile.tint = Theme::success;
        // -1 means no ring. Paused downloads get it too, and buildContextMenu relies on it to
        // decide about the pause entry.
        tile.progress = file.downloading && !file.paused ? file.progress : -1.0f;
        tile.badge = !file.onDisk && !file.downloading;
        // A group comes into being with its first matching tile, so filtered-out categories leave
        // no empty heading.
        TileGroup& group = groups[file.category];
        group.title = category == "All" ? file.category : QString();
        group.items.append(tile);
    }
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    categories = found;
    categoryButton->setVisible(!categories.isEmpty());
    // At 500 ms a poll, 120 unchanged refreshes take about a minute.
    unchangedPolls = signature == lastSignature ? unchangedPolls + 1 : 0;
    lastSignature = signature;
    if (needsPolling && unchangedPolls < kGiveUpPolls && isVisible()) {
        // Starting a running timer would restart its interval, so quick typing in the search field
        // could hold off the next poll.
        if (!pollTimer.isActive()) pollTimer.start();
    } else {
        pollTimer.stop();
    }
    // The engine tells at once when a fetch failed; polling that never changes is the fallback.
    const bool failed = files.isEmpty() && ((fetchAnswered && !EngineBridge::instance().libraryFetchError().isEmpty()) ||
                                            unchangedPolls >= kGiveUpPolls);
    // An empty catalogue counts as needing polls, so the timer may have been started just above.
    if (failed) pollTimer.stop();
    retry->setVisible(failed);
    if (failed) placeRetry();
    grid->setEmptyText(!files.isEmpty() ? "No videos match your search."
                       : failed         ? "Couldn't load the library.\nCheck your internet connection."
                                        : "Loading library...");
    grid->viewport()->update();
    grid->setGroups(groups.values());
}

void LibraryPage::setCategory(const QString& name) {
    category = name;
    // Only the button gets the converted text; category keeps the raw name, which refresh()
    // compares with the files.
    categoryButton->setText(PageWidgets::plainMenuText(name));
    refresh();
}

void LibraryPage::showCategoryMenu() {
    QMenu menu(this);
    for (const QString& name : QStringList{"All"} + categories) {
        QAction* action = menu.addAction(PageWidgets::plainMenuText(name), this, [this, name] { setCategory(name); });
        action->setCheckable(true);
        action->setChecked(name == category);
    }
    menu.exec(categoryButton->mapToGlobal(QPoint(0, categoryButton->height())));
}

// The caller has to delete the menu after use.
QMenu* LibraryPage::buildContextMenu(const TileItem& item) {
    const QString id = PageWidgets::keyValue(item.key);
    auto* menu = new QMenu(this);
    menu->addAction("Add to Canvas", this, [this, id] { emit addRequested(id); });
    // Zero counts as downloading, so a download that has just begun can be paused.
    if (item.progress >= 0) {
        menu->addAction("Pause Download", this, [this, id] {
            EngineBridge::instance().pauseLibraryDownload(id);
            if (isVisible()) refresh();
        });
    }
    return menu;
}
