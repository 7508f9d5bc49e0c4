// The browser in the program's own main window, on the real engine: the preview pool's rules with
// the engine's own previews, the tile grid's layout, hit tests, wishes and clicks, and the window's
// browser panel with live previews (pictures saved for review).
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/browser/BrowserPanel.h"
#include "app/browser/PreviewPool.h"
#include "app/browser/TileGridView.h"
#include "app/editor/CatalogSource.h"
#include "app/editor/NodeEditorView.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

using namespace halcyra::uitest;

namespace {

// Both ends are included, so keys(1, 10) gives ten keys and a first above last gives none. The
// ascending order matters: several checks compare the list as a whole with the pool's own.
QStringList keys(int first, int last) {
    QStringList list;
    for (int i = first; i <= last; ++i) list.append(QString("shader:%1").arg(i));
    return list;
}

// An empty id stands for a preview not made yet. The cases poll this while the event loop runs,
// because previews arrive one by one; an empty wanted list counts as done.
bool allPreviewed(const PreviewPool& pool, const QStringList& wanted) {
    for (const QString& key : wanted)
        if (pool.previewIdFor(key).isEmpty()) return false;
    return true;
}

// Titles count from 0 but keys from 1, so the tile "First 0" has the key "shader:1". Keys restart
// in each group, so two groups made here share theirs. With a count of 0 the group is there but
// has no items.
TileGroup group(const QString& title, int count, bool live = false) {
    TileGroup made{title, {}};
    for (int i = 0; i < count; ++i) {
        TileItem item;
        item.title = QString("%1 %2").arg(title).arg(i);
        item.key = QString("shader:%1").arg(i + 1);
        item.livePreview = live;
        item.favoritable = true;
        made.items.append(item);
    }
    return made;
}

// Tile rectangles are in the coordinates of the scrolled content, while mouse events need viewport
// coordinates, hence the scroll offset taken off. The index runs over the tiles laid out, across
// groups, and must be in range.
QPoint tileCentre(const TileGridView& grid, int index) {
    return grid.tileRects()[index].rect.center() - QPoint(0, grid.verticalScrollBar()->value());
}

QList<QString> groupTitles(const TileGridView& grid) {
    QList<QString> titles;
    for (const TileGroup& g : grid.tileGroups()) titles.append(g.title);
    return titles;
}

}  // namespace

// The cases depend on their order, which Qt Test takes from the declarations: the first case
// starts with no engine running, then opens the window and sets panel, which the later cases use
// without checking for null. Each case that changes the shared window's state has to leave it fit
// for the next.
class BrowserTest : public QObject {
    Q_OBJECT
    MainWindow* window = nullptr;
    BrowserPanel* panel = nullptr;  // the window's
    int windowPreviews = 0;         // the engine's previews the window's own pool keeps meanwhile

    // The window's browser on its oscillators tab, where no tile wants a preview: the engine's count
    // of previews then moves only with the pools a case makes.
    void quietWindowBrowser() {
        panel->setTab(2);
        QVERIFY(panel->previewPool()->wantedKeys().isEmpty());
        // A creation still under way would add to the engine's count after it was read, so the
        // baseline is taken only once the window's pool is idle.
        QTRY_VERIFY(!panel->previewPool()->isCreating());
        // Read afresh for each case, since the window's pool may keep recent previews that no tile
        // wants. The cases therefore compare with this number plus their own previews, never with
        // a bare total.
        windowPreviews = enginePreviewCount();
    }

private slots:
    // The tab number has to be stored before the first case opens the window, whose panel picks
    // its tab from it.
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        QSettings().setValue("browser/tab", 7);  // out of range: the panel opens the first tab
    }

    // The window is still null if the first case failed before opening it; deleting null does
    // nothing.
    void cleanupTestCase() { delete window; }

    // ---- Preview pool ----------------------------------------------------------------------------

    // Runs first: a pool made before the engine runs creates nothing until it does; then the main
    // window starts the engine the later cases use.
    void poolTakesOnlyPreviewableKeys() {
        struct Case {
            QString key;
            bool previewable;
            int type;
            bool asSource;
        };
        // The prefix decides, in exact lower case and with its colon: "Shader:3" and "shader" are
        // refused. What follows the colon does not: "shader:x" is accepted, with type 0 for the
        // unreadable number.
        const QList<Case> cases = {{"shader:3", true, 3, false}, {"source:7", true, 7, true},
                                   {"shader:x", true, 0, false}, {"Shader:3", false, 0, false},
                                   {"strand:abc", false, 0, false}, {"input:5", false, 0, false},
                                   {"shader", false, 0, false}};
        for (const Case& c : cases) {
            const PreviewPool::Key key = PreviewPool::parseKey(c.key);
            QVERIFY2(key.previewable == c.previewable, qPrintable(c.key));
            // For a refused key the type and the source flag are left unchecked; their values in
            // the table are only fillers.
            if (c.previewable) {
                QCOMPARE(key.shaderType, c.type);
                QCOMPARE(key.asSource, c.asSource);
            }
        }
        QVERIFY(!bridge().isRunning());
        PreviewPool pool;
        // The wishes are filtered and remembered even with no engine: of four keys the two
        // previewable ones stay, in the order given, while no creation starts.
        pool.setVisibleKeys({"shader:3", "strand:abc", "source:7", "Shader:3"});
        QCOMPARE(pool.wantedKeys(), QStringList({"shader:3", "source:7"}));
        QVERIFY(!pool.isCreating());
        // The spy stays connected through the rest of the case, so the count of 2 further down
        // also covers this clear(), which must add nothing because no preview existed.
        QSignalSpy changed(&pool, &PreviewPool::changed);
        pool.clear();
        QCOMPARE(changed.count(), 0);

        // The assignment sits inside the check, so a null window or panel ends the case before it
        // is used.
        QVERIFY((window = openMainWindow(QSize(1400, 860))));
        QVERIFY((panel = window->findChild<BrowserPanel*>()));
        QCOMPARE(panel->tab(), 0);  // the stored 7 was brought into range
        quietWindowBrowser();
        // The keys are handed over again now that the engine runs. One changed signal comes with
        // each finished preview, so two of the four keys give two signals and two engine previews.
        pool.setVisibleKeys({"shader:3", "strand:abc", "source:7", "Shader:3"});
        QTRY_VERIFY_WITH_TIMEOUT(allPreviewed(pool, {"shader:3", "source:7"}), 10000);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(enginePreviewCount(), windowPreviews + 2);
        pool.clear();
        // The engine lets previews go some time after clear(), so the count is polled until it is
        // back at the baseline.
        QTRY_COMPARE(enginePreviewCount(), windowPreviews);
    }

    void poolKeepsTheEightMostRecentBeyondTheWanted() {
        quietWindowBrowser();
        PreviewPool pool;
        QSignalSpy changed(&pool, &PreviewPool::changed);
        pool.setVisibleKeys(keys(1, 10));
        QTRY_VERIFY_WITH_TIMEOUT(allPreviewed(pool, keys(1, 10)), 20000);
        QCOMPARE(changed.count(), 10);
        QCOMPARE(enginePreviewCount(), windowPreviews + 10);
        // Naming the same keys again must not reverse or reshuffle the recency list. Its front is
        // the most recent end: "shader:1" stays first and "shader:10" last, which decides who is
        // dropped next.
        pool.setVisibleKeys(keys(1, 10));
        QCOMPARE(pool.recencyKeys(), keys(1, 10));
        pool.setVisibleKeys(keys(11, 20));
        // Checked without waiting: the pool has to forget keys 9 and 10 within setVisibleKeys
        // itself, before the new previews exist. Only the engine's own count follows later.
        for (const QString& key : keys(1, 8)) QVERIFY(!pool.previewIdFor(key).isEmpty());
        QVERIFY(pool.previewIdFor("shader:9").isEmpty());
        QVERIFY(pool.previewIdFor("shader:10").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(allPreviewed(pool, keys(11, 20)), 20000);
        // Ten wanted keys, 11 to 20, and the eight kept from before, 1 to 8.
        QCOMPARE(pool.recencyKeys().size(), 18);
        QTRY_COMPARE(enginePreviewCount(), windowPreviews + 18);  // the previews of 9 and 10 went
        pool.clear();
        QTRY_COMPARE(enginePreviewCount(), windowPreviews);
    }

    void poolDestroysWhatIsNoLongerWanted() {
        quietWindowBrowser();
        {
            // The inner block exists for its closing brace, where the pool is destroyed with a
            // creation still running.
            PreviewPool pool;
            pool.setVisibleKeys({"shader:1"});
            // Creation starts within setVisibleKeys but ends later, so the pool is busy at once
            // while the key has no id yet.
            QVERIFY(pool.isCreating());
            QVERIFY(pool.previewIdFor("shader:1").isEmpty());
            pool.setVisibleKeys({"shader:2"});  // while the first one is being made
            QTRY_VERIFY_WITH_TIMEOUT(!pool.previewIdFor("shader:2").isEmpty(), 10000);
            // A finished preview may stay among the recent ones, but one whose key was dropped
            // while it was being made is not kept. The engine therefore ends up with one preview
            // more than the baseline, not two.
            QVERIFY(pool.previewIdFor("shader:1").isEmpty());
            QTRY_COMPARE(enginePreviewCount(), windowPreviews + 1);

            // Destroyed while a creation runs: the destructor waits, the completion finds no pool.
            pool.setVisibleKeys({"source:5"});
            QVERIFY(pool.isCreating());
        }
        QTRY_COMPARE(enginePreviewCount(), windowPreviews);
    }

    // ---- Tile grid -------------------------------------------------------------------------------

    void gridLaysTilesOutInColumns() {
        // Without a pool the grid can still lay out its tiles, which is all this case needs.
        TileGridView grid(nullptr);
        grid.resize(330, 600);
        grid.setGroups({group("", 3), group("Empty", 0), group("Second", 1)});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.viewport()->width(), 330);
        const auto& tiles = grid.tileRects();
        QCOMPARE(tiles.size(), 4);
        // Three columns share the width after margins of 6 and gaps of 4: (330 - 12 - 8) / 3 gives
        // 103, rounded down. The columns then start at 6, 6 + 107 = 113 and 113 + 107 = 220.
        QCOMPARE(tiles[0].rect, QRect(6, 6, 103, 81));
        QCOMPARE(tiles[1].rect.x(), 113);
        QCOMPARE(tiles[2].rect.x(), 220);
        QCOMPARE(grid.headerRects().size(), 1);  // no header for the untitled or the empty group
        const int secondHeader = grid.headerRects()[0].rect.top();
        // The top margin of 6, one row of 85 (a tile of 81 and a gap of 4), and 4 more between the
        // groups.
        QCOMPARE(secondHeader, 6 + 4 + 85);
        QCOMPARE(tiles[3].rect.top(), secondHeader + 26);

        // Collapsing takes away the group's tile but not its header, which is still needed to open
        // it again.
        grid.setCollapsedGroups({"Second"});
        QCOMPARE(grid.tileRects().size(), 3);
        QCOMPARE(grid.headerRects().size(), 1);

        grid.resize(100, 600);
        QTRY_COMPARE(grid.viewport()->width(), 100);
        // Only one column fits now, and it takes the whole width between the margins: 100 - 12 =
        // 88. The second tile wraps to the left edge.
        QCOMPARE(grid.tileRects()[0].rect.width(), 88);
        QCOMPARE(grid.tileRects()[1].rect.x(), 6);
    }

    void gridPinsTheHeaderAboveTheScroll() {
        TileGridView grid(nullptr);
        grid.resize(330, 300);
        grid.setGroups({group("First", 15), group("Second", 15)});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.headerRects()[0].rect.top(), 6);
        const int second = grid.headerRects()[1].rect.top();
        // This puts the second header 10 pixels below the viewport's top, too close for the pinned
        // first header to fit above it.
        grid.verticalScrollBar()->setValue(second - 10);
        int drawnY = 0;
        QCOMPARE(grid.pinnedHeader(&drawnY), 0);
        // The pinned header is pushed up by the next one instead of being covered: it starts 22
        // above the second header's top, 10 - 22 = -12.
        QCOMPARE(drawnY, -12);
        // Hit tests must follow the header where it is drawn: y = 5 lies between -12 and 10,
        // although the first header's own place has long scrolled away.
        QCOMPARE(grid.headerAt(QPoint(40, 5)), 0);
        QSignalSpy collapsed(&grid, &TileGridView::collapsedChanged);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(40, 5));
        QCOMPARE(collapsed.count(), 1);
        QVERIFY(grid.collapsedGroups().contains("First"));
        QCOMPARE(grid.verticalScrollBar()->value(), 6);  // the pinned header scrolled into its place
    }

    void gridStarsActivatesAndWantsAtMost24() {
        // Declared before the grid, which is given its address, so that it is destroyed after the
        // grid.
        PreviewPool pool;
        TileGridView grid(&pool);
        // Tall enough for all 30 tiles, ten rows of 85, so the limit of 24 shows itself and not
        // merely the edge of the visible area.
        grid.resize(330, 1200);
        grid.setGroups({group("", 30, true)});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTRY_COMPARE(grid.wantedPreviews(), keys(1, 24));
        QCOMPARE(pool.wantedKeys(), keys(1, 24));

        QSignalSpy starred(&grid, &TileGridView::favoriteToggled);
        QSignalSpy activated(&grid, &TileGridView::activated);
        // No scroll offset is needed because the grid has not been scrolled.
        const QPoint star = TileGridView::favoriteRect(grid.tileRects()[0].rect).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, star);
        QCOMPARE(starred.count(), 1);
        // A double click on the star belongs to the star and must not also activate the tile.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, star);
        QCOMPARE(activated.count(), 0);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, tileCentre(grid, 1));
        QCOMPARE(activated.count(), 0);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, tileCentre(grid, 1));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).value<TileItem>().key, QString("shader:2"));

        // The caller owns the returned data, hence the unique_ptr.
        std::unique_ptr<QMimeData> mime(TileGridView::catalogMimeData("shader:80"));
        QCOMPARE(mime->formats(), QStringList({"application/x-halcyra-catalog"}));
        QCOMPARE(mime->data("application/x-halcyra-catalog"), QByteArray("shader:80"));
    }

    // ---- The window's browser panel -------------------------------------------------------------

    void panelKeepsItsTabAndGroups() {
        panel->setTab(1);
        // Compared as a whole list, so each category must have its group, in exactly this order.
        QCOMPARE(groupTitles(*panel->tileGrid()), effectCategoryOrder());
        for (const TileItem& item : panel->tileGrid()->tileGroups()[2].items)
            QCOMPARE(panel->catalogByKey().value(item.key).category, QString("Glitch"));
        // With nothing collapsed, the click below folds "Filter" rather than unfolding it, and the
        // stored list holds that one title.
        panel->tileGrid()->setCollapsedGroups({});
        const QRect header = panel->tileGrid()->headerRects()[1].rect;  // "Filter"
        QTest::mouseClick(panel->tileGrid()->viewport(), Qt::LeftButton, {},
                          header.center() - QPoint(0, panel->tileGrid()->verticalScrollBar()->value()));
        QCOMPARE(QSettings().value("browser/collapsed").toStringList(), QStringList({"Filter"}));
        panel->setTab(3);  // the window's library page
        QCOMPARE(QSettings().value("browser/tab").toInt(), 3);
        QCOMPARE(panel->shownPage(), panel->page(3));
        QVERIFY(panel->shownPage()->isVisible());
        QVERIFY(panel->previewPool()->wantedKeys().isEmpty());

        // A panel made on the next start opens where this one was left.
        BrowserPanel reopened;
        // Both the tab and the collapsed groups come from the settings, as this second panel
        // shares nothing else with the window's.
        QCOMPARE(reopened.tab(), 3);
        QVERIFY(reopened.tileGrid()->collapsedGroups().contains("Filter"));
        // The living panel and the stored list are cleared separately; the later cases pick tiles
        // by position and need the groups open.
        panel->tileGrid()->setCollapsedGroups({});
        QSettings().remove("browser/collapsed");
    }

    // Category names read as they are written: an ampersand is no mnemonic marker, and generators no
    // category claims are listed as "Other", after the named categories.
    void categoryMenuShowsNamesAsWritten() {
        panel->setTab(0);
        QToolButton* button = nullptr;  // the catalogue's; the pages of other tabs have theirs, hidden
        for (QToolButton* candidate : panel->findChildren<QToolButton*>("Category"))
            if (candidate->isVisible()) button = candidate;
        QVERIFY(button);
        QStringList texts;
        // Armed before the click, so the menu is handled whether or not click() returns while it
        // is open. If no popup is up, texts stays empty and the wait below reports it.
        QTimer::singleShot(300, panel, [&texts] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) texts << action->text();
            halcyra::uitest::saveForReview(menu->grab().toImage(), "browser-category-menu");
            // Qt reads a single ampersand in an action's text as a mnemonic marker, so the literal
            // one is written twice here and on the button. The grid's group titles keep it single.
            for (QAction* action : menu->actions())
                if (action->text() == "Shapes && Solids") menu->setActiveAction(action);
            if (!menu->activeAction()) menu->close();  // no such entry: the checks below say so
            QTest::keyClick(menu, Qt::Key_Return);
        });
        button->click();
        QTRY_VERIFY(!texts.isEmpty());
        QVERIFY2(texts.contains("Shapes && Solids"), qPrintable(texts.join(", ")));
        QVERIFY(!texts.contains("Unknown"));
        QCOMPARE(texts.last(), QString("Other"));
        QTRY_COMPARE(button->text(), QString("Shapes && Solids"));
        panel->setCategory("All");
        const QList<QString> titles = groupTitles(*panel->tileGrid());
        QVERIFY(titles.contains("Shapes & Solids"));
        QCOMPARE(titles.last(), QString("Other"));
        QVERIFY(!titles.contains("Unknown"));
        halcyra::uitest::saveForReview(panel->grab().toImage(), "browser-sources-by-category");
    }

    void panelStarsTilesAndDragsIntoTheEditor() {
        panel->setTab(1);
        panel->setCategory("Basic");
        TileGridView* grid = panel->tileGrid();
        grid->verticalScrollBar()->setValue(0);
        // A copy, because starring and filtering change the grid's groups while the key is still
        // needed for the drop.
        const TileItem first = grid->tileGroups()[0].items[0];
        QCOMPARE(first.key, QString("shader:1"));
        QVERIFY(!first.favorite);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, TileGridView::favoriteRect(grid->tileRects()[0].rect).center());
        QVERIFY(grid->tileGroups()[0].items[0].favorite);
        // The star must reach the engine's catalogue, not just the tile.
        QVERIFY(bridge().shaderCatalog().first().favorite);
        panel->favoritesToggle()->click();
        // One tile is left because only the first was starred; the second click on the toggle
        // brings the others back so that the star can be taken off again.
        QCOMPARE(grid->tileGroups()[0].items.size(), 1);
        panel->favoritesToggle()->click();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, TileGridView::favoriteRect(grid->tileRects()[0].rect).center());
        QVERIFY(!bridge().shaderCatalog().first().favorite);

        // The tile's payload adds its effect where it is dropped on the window's canvas.
        NodeEditorView* editor = window->nodeEditorView();
        const int before = bridge().graphNodes().size();
        // The drag events hold only a pointer to this data, so it has to outlive both of them.
        std::unique_ptr<QMimeData> mime(TileGridView::catalogMimeData(first.key));
        // The enter event goes first, as in a real drag, and both go to the viewport, where a
        // scroll area receives its drops.
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &enter);
        QDropEvent drop(QPointF(200, 200), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &drop);
        QTRY_COMPARE(bridge().graphNodes().size(), before + 1);
        const QList<GraphNode> nodes = bridge().graphNodes();
        QVERIFY(std::any_of(nodes.begin(), nodes.end(), [](const GraphNode& n) { return n.isShader && n.type == 1; }));
        QTRY_COMPARE(editor->cards().size(), before + 1);
        // Leaves the graph empty for the cases that follow.
        bridge().clearGraph();
    }

    void panelShowsLivePreviewsAndTakesStills() {
        panel->setTab(1);
        panel->setCategory("Basic");
        PreviewPool* pool = panel->previewPool();
        const QString firstKey = panel->tileGrid()->tileGroups()[0].items[0].key;
        QTRY_VERIFY_WITH_TIMEOUT(!pool->previewIdFor(firstKey).isEmpty(), 10000);
        // An id only says that the engine has made the preview; the pause gives the tiles time to
        // show frames before the picture is saved.
        QTest::qWait(1500);
        halcyra::uitest::saveForReview(panel->grab().toImage(), "browser-effects");

        panel->setTab(0);
        panel->setCategory("All");
        const QString sceneKey = panel->tileGrid()->tileGroups()[1].items[0].key;
        QVERIFY(sceneKey.startsWith("source:"));
        QTRY_VERIFY_WITH_TIMEOUT(!pool->previewIdFor(sceneKey).isEmpty(), 10000);
        QTest::qWait(1500);
        halcyra::uitest::saveForReview(panel->grab().toImage(), "browser-sources");

        // Stills: only once a preview has shown frames for 400 ms, then it is no longer wanted.
        panel->liveToggle()->setChecked(false);
        QCOMPARE(Prefs::number("browser.livePreview"), 0.0);
        const QString mixKey = "shader:80";  // Blend, the first of "Mix"
        QElapsedTimer sinceCreated;
        // Connected before the tab changes, since that can start the creation. The clock starts at
        // the first signal after which the key has an id, and the validity check keeps later
        // signals from restarting it.
        const QMetaObject::Connection timing = connect(pool, &PreviewPool::changed, this, [&] {
            if (!sinceCreated.isValid() && !pool->previewIdFor(mixKey).isEmpty()) sinceCreated.start();
        });
        panel->setTab(1);
        panel->setCategory("Mix");
        QCOMPARE(panel->tileGrid()->tileGroups()[0].items[0].key, mixKey);
        QTRY_VERIFY_WITH_TIMEOUT(pool->snapshots.contains(mixKey), 10000);
        QVERIFY(sinceCreated.isValid());
        // Only a lower bound: the clock also runs on until the polling notices the still, so the
        // reading may be longer than the pool's own wait but not shorter.
        QVERIFY2(sinceCreated.elapsed() >= 400, qPrintable(QString::number(sinceCreated.elapsed())));
        QCOMPARE(pool->snapshots.value(mixKey).size(), QSize(320, 180));
        QTRY_VERIFY(!panel->tileGrid()->wantedPreviews().contains(mixKey));
        halcyra::uitest::saveForReview(panel->grab().toImage(), "browser-stills");
        // The lambda refers to this case's local variables, while the pool lives on with the
        // window.
        disconnect(timing);
        panel->liveToggle()->setChecked(true);
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<BrowserTest>(argc, argv, "Default");
}
#include "BrowserTest.moc"
