#pragma once
// Shared by the tests that drive the program's own main window.
#include <QScrollBar>
#include <QSettings>
#include <QSize>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/browser/BrowserPanel.h"
#include "app/browser/TileGridView.h"
#include "bridge/EngineBridge.h"

namespace halcyra::uitest {

// The program's main window at `size`, shown, with the engine it starts running: the welcome screen
// and the tour stay away and no scripted additions run. Null when the engine did not start.
inline MainWindow* openMainWindow(QSize size) {
    QSettings().setValue("welcome/enabled", false);
    QSettings().setValue("help/autostarted", true);
    qunsetenv("HALCYRA_ADD");
    auto* window = new MainWindow(HALCYRA_DATA_DIR);
    window->resize(size);
    window->show();
    const bool started = QTest::qWaitForWindowExposed(window) &&
                         QTest::qWaitFor([] { return EngineBridge::instance().isRunning(); }, 15000);
    if (!started) {
        delete window;
        return nullptr;
    }
    return window;
}

// Double-clicks the browser's tile of the catalogue key ("source:12", "shader:55", "input:5"), as a
// user adds a node, on the sources or the effects tab; the tile is scrolled into view first. False
// when the browser shows no such tile.
inline bool doubleClickTile(MainWindow* window, const QString& key) {
    auto* browser = window->findChild<BrowserPanel*>();
    if (!browser) return false;
    browser->setTab(key.startsWith("shader:") ? 1 : 0);
    TileGridView* grid = browser->tileGrid();
    if (!QTest::qWaitFor([grid] { return !grid->tileRects().isEmpty(); }, 5000)) return false;
    for (const TileGridView::TileRect& tile : grid->tileRects()) {
        if (grid->tileGroups()[tile.group].items[tile.item].key != key) continue;
        grid->verticalScrollBar()->setValue(tile.rect.top() - 40);
        const QPoint at = tile.rect.center() - QPoint(0, grid->verticalScrollBar()->value());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        return true;
    }
    return false;
}

}  // namespace halcyra::uitest
