// The browser: the preview pool's rules on a scripted engine, the tile grid's layout, hit tests,
// wishes and clicks, and the browser panel on the real engine with live previews (pictures saved
// for review).
#include <QtGui/qopenglcontext_platform.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QMutex>
#include <QOpenGLContext>
#include <QScrollBar>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <thread>

#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/browser/BrowserPanel.h"
#include "app/browser/PreviewPool.h"
#include "app/browser/TileGridView.h"
#include "app/editor/CatalogSource.h"
#include "app/editor/NodeEditorView.h"
#include "bridge/EngineBridge.h"
#include "tests/app/UiTestSupport.h"

namespace {

// A scripted engine: ids "id:<key number>", every destroyed id recorded; creation may wait for a gate.
struct FakeEngine {
    QMutex mutex;
    QStringList destroyed;
    bool running = true;
    std::shared_ptr<QSemaphore> gate;  // when set, each creation takes one permit first

    PreviewPool::Engine calls() {
        return {[this](int type, bool asSource) {
                    if (gate) gate->acquire();
                    return QString("id:%1%2").arg(asSource ? "s" : "").arg(type);
                },
                [this](const QString& id) {
                    QMutexLocker lock(&mutex);
                    destroyed.append(id);
                },
                [this] { return running; }};
    }
    QStringList destroyedIds() {
        QMutexLocker lock(&mutex);
        return destroyed;
    }
};

QStringList keys(int first, int last) {
    QStringList list;
    for (int i = first; i <= last; ++i) list.append(QString("shader:%1").arg(i));
    return list;
}

bool allPreviewed(const PreviewPool& pool, const QStringList& wanted) {
    for (const QString& key : wanted)
        if (pool.previewIdFor(key).isEmpty()) return false;
    return true;
}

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

QPoint tileCentre(const TileGridView& grid, int index) {
    return grid.tileRects()[index].rect.center() - QPoint(0, grid.verticalScrollBar()->value());
}

QList<QString> groupTitles(const TileGridView& grid) {
    QList<QString> titles;
    for (const TileGroup& g : grid.tileGroups()) titles.append(g.title);
    return titles;
}

}  // namespace

class BrowserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        QSettings().setValue("browser/tab", 7);  // out of range: the panel opens the first tab
        Theme::applyTheme(*qApp, "Default");
        auto* glx = QOpenGLContext::globalShareContext()->nativeInterface<QNativeInterface::QGLXContext>();
        QVERIFY(glx);
        QVERIFY(EngineBridge::instance().start(reinterpret_cast<uint64_t>(glx->nativeContext()), HALCYRA_DATA_DIR));
        Prefs::instance().engineStarted();
    }

    void cleanupTestCase() {
        EngineBridge::instance().destroyAllPreviews();
        EngineBridge::instance().stop();
    }

    // ---- Preview pool ----------------------------------------------------------------------------

    void poolTakesOnlyPreviewableKeys() {
        struct Case {
            QString key;
            bool previewable;
            int type;
            bool asSource;
        };
        const QList<Case> cases = {{"shader:3", true, 3, false}, {"source:7", true, 7, true},
                                   {"shader:x", true, 0, false}, {"Shader:3", false, 0, false},
                                   {"strand:abc", false, 0, false}, {"input:5", false, 0, false},
                                   {"shader", false, 0, false}};
        for (const Case& c : cases) {
            const PreviewPool::Key key = PreviewPool::parseKey(c.key);
            QVERIFY2(key.previewable == c.previewable, qPrintable(c.key));
            if (c.previewable) {
                QCOMPARE(key.shaderType, c.type);
                QCOMPARE(key.asSource, c.asSource);
            }
        }
        FakeEngine engine;
        engine.running = false;  // nothing is created
        PreviewPool pool(engine.calls(), nullptr);
        pool.setVisibleKeys({"shader:3", "strand:abc", "source:7", "Shader:3"});
        QCOMPARE(pool.wantedKeys(), QStringList({"shader:3", "source:7"}));
        QVERIFY(!pool.isCreating());
        QSignalSpy changed(&pool, &PreviewPool::changed);
        pool.clear();
        QCOMPARE(changed.count(), 0);
    }

    void poolKeepsTheEightMostRecentBeyondTheWanted() {
        FakeEngine engine;
        PreviewPool pool(engine.calls(), nullptr);
        QSignalSpy changed(&pool, &PreviewPool::changed);
        pool.setVisibleKeys(keys(1, 10));
        QTRY_VERIFY(allPreviewed(pool, keys(1, 10)));
        QCOMPARE(changed.count(), 10);
        pool.setVisibleKeys(keys(1, 10));
        QCOMPARE(pool.recencyKeys(), keys(1, 10));
        pool.setVisibleKeys(keys(11, 20));
        QTRY_COMPARE(engine.destroyedIds(), QStringList({"id:9", "id:10"}));
        for (const QString& key : keys(1, 8)) QVERIFY(!pool.previewIdFor(key).isEmpty());
        QVERIFY(pool.previewIdFor("shader:9").isEmpty());
        QTRY_VERIFY(allPreviewed(pool, keys(11, 20)));
        QCOMPARE(pool.recencyKeys().size(), 18);
        pool.clear();
        QCOMPARE(engine.destroyedIds().size(), 20);
    }

    void poolDestroysWhatIsNoLongerWanted() {
        FakeEngine engine;
        engine.gate = std::make_shared<QSemaphore>(0);
        {
            PreviewPool pool(engine.calls(), nullptr);
            pool.setVisibleKeys({"shader:1"});
            QVERIFY(pool.isCreating());
            QVERIFY(pool.previewIdFor("shader:1").isEmpty());
            pool.setVisibleKeys({"shader:2"});
            engine.gate->release(2);
            QTRY_VERIFY(!pool.previewIdFor("shader:2").isEmpty());
            QCOMPARE(engine.destroyedIds(), QStringList({"id:1"}));

            // Destroyed while a creation runs: the destructor waits, the completion finds no pool.
            pool.setVisibleKeys({"source:5"});
            QVERIFY(pool.isCreating());
            std::thread release([gate = engine.gate] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                gate->release();
            });
            release.detach();
        }
        QTRY_VERIFY(engine.destroyedIds().contains("id:s5"));
    }

    // ---- Tile grid -------------------------------------------------------------------------------

    void gridLaysTilesOutInColumns() {
        TileGridView grid(nullptr);
        grid.resize(330, 600);
        grid.setGroups({group("", 3), group("Empty", 0), group("Second", 1)});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.viewport()->width(), 330);
        const auto& tiles = grid.tileRects();
        QCOMPARE(tiles.size(), 4);
        QCOMPARE(tiles[0].rect, QRect(6, 6, 103, 81));
        QCOMPARE(tiles[1].rect.x(), 113);
        QCOMPARE(tiles[2].rect.x(), 220);
        QCOMPARE(grid.headerRects().size(), 1);  // no header for the untitled or the empty group
        const int secondHeader = grid.headerRects()[0].rect.top();
        QCOMPARE(secondHeader, 6 + 4 + 85);
        QCOMPARE(tiles[3].rect.top(), secondHeader + 26);

        grid.setCollapsedGroups({"Second"});
        QCOMPARE(grid.tileRects().size(), 3);
        QCOMPARE(grid.headerRects().size(), 1);

        grid.resize(100, 600);
        QTRY_COMPARE(grid.viewport()->width(), 100);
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
        grid.verticalScrollBar()->setValue(second - 10);
        int drawnY = 0;
        QCOMPARE(grid.pinnedHeader(&drawnY), 0);
        QCOMPARE(drawnY, -12);
        QCOMPARE(grid.headerAt(QPoint(40, 5)), 0);
        QSignalSpy collapsed(&grid, &TileGridView::collapsedChanged);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(40, 5));
        QCOMPARE(collapsed.count(), 1);
        QVERIFY(grid.collapsedGroups().contains("First"));
        QCOMPARE(grid.verticalScrollBar()->value(), 6);  // the pinned header scrolled into its place
    }

    void gridStarsActivatesAndWantsAtMost24() {
        FakeEngine engine;
        engine.running = false;
        PreviewPool pool(engine.calls(), nullptr);
        TileGridView grid(&pool);
        grid.resize(330, 1200);
        grid.setGroups({group("", 30, true)});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTRY_COMPARE(grid.wantedPreviews(), keys(1, 24));
        QCOMPARE(pool.wantedKeys(), keys(1, 24));

        QSignalSpy starred(&grid, &TileGridView::favoriteToggled);
        QSignalSpy activated(&grid, &TileGridView::activated);
        const QPoint star = TileGridView::favoriteRect(grid.tileRects()[0].rect).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, star);
        QCOMPARE(starred.count(), 1);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, star);
        QCOMPARE(activated.count(), 0);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, tileCentre(grid, 1));
        QCOMPARE(activated.count(), 0);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, tileCentre(grid, 1));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).value<TileItem>().key, QString("shader:2"));

        std::unique_ptr<QMimeData> mime(TileGridView::catalogMimeData("shader:80"));
        QCOMPARE(mime->formats(), QStringList({"application/x-halcyra-catalog"}));
        QCOMPARE(mime->data("application/x-halcyra-catalog"), QByteArray("shader:80"));
    }

    // ---- Browser panel on the engine -------------------------------------------------------------

    void panelKeepsItsTabAndGroups() {
        {
            BrowserPanel panel;
            QCOMPARE(panel.tab(), 0);  // the stored 7 was brought into range
            panel.refresh();
            panel.setTab(1);
            QCOMPARE(groupTitles(*panel.tileGrid()), effectCategoryOrder());
            for (const TileItem& item : panel.tileGrid()->tileGroups()[2].items)
                QCOMPARE(panel.catalogByKey().value(item.key).category, QString("Glitch"));
            panel.tileGrid()->setCollapsedGroups({});
            panel.resize(330, 600);
            panel.show();
            QVERIFY(QTest::qWaitForWindowExposed(&panel));
            const QRect header = panel.tileGrid()->headerRects()[1].rect;  // "Filter"
            QTest::mouseClick(panel.tileGrid()->viewport(), Qt::LeftButton, {}, header.center());
            QCOMPARE(QSettings().value("browser/collapsed").toStringList(), QStringList({"Filter"}));
            panel.setPage(3, new QWidget);  // as the main window installs its library page
            panel.setTab(3);
            QCOMPARE(QSettings().value("browser/tab").toInt(), 3);
            QCOMPARE(panel.shownPage(), panel.page(3));
            QVERIFY(panel.previewPool()->wantedKeys().isEmpty());
        }
        BrowserPanel reopened;
        QCOMPARE(reopened.tab(), 3);
        QVERIFY(reopened.tileGrid()->collapsedGroups().contains("Filter"));
        reopened.tileGrid()->setCollapsedGroups({});
        QSettings().remove("browser/collapsed");
    }

    // Category names read as they are written: an ampersand is no mnemonic marker, and generators no
    // category claims are listed as "Other", after the named categories.
    void categoryMenuShowsNamesAsWritten() {
        BrowserPanel panel;
        panel.refresh();
        panel.setTab(0);
        panel.resize(330, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* button = panel.findChild<QToolButton*>("Category");
        QVERIFY(button);
        QStringList texts;
        QTimer::singleShot(300, &panel, [&texts] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) texts << action->text();
            halcyra::uitest::saveForReview(menu->grab().toImage(), "browser-category-menu");
            for (QAction* action : menu->actions())
                if (action->text() == "Shapes && Solids") menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        button->click();
        QTRY_VERIFY(!texts.isEmpty());
        QVERIFY2(texts.contains("Shapes && Solids"), qPrintable(texts.join(", ")));
        QVERIFY(!texts.contains("Unknown"));
        QCOMPARE(texts.last(), QString("Other"));
        QTRY_COMPARE(button->text(), QString("Shapes && Solids"));
        panel.setCategory("All");
        const QList<QString> titles = groupTitles(*panel.tileGrid());
        QVERIFY(titles.contains("Shapes & Solids"));
        QCOMPARE(titles.last(), QString("Other"));
        QVERIFY(!titles.contains("Unknown"));
        halcyra::uitest::saveForReview(panel.grab().toImage(), "browser-sources-by-category");
    }

    void panelStarsTilesAndDragsIntoTheEditor() {
        BrowserPanel panel;
        panel.refresh();
        panel.setTab(1);
        panel.setCategory("Basic");
        panel.resize(330, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        TileGridView* grid = panel.tileGrid();
        const TileItem first = grid->tileGroups()[0].items[0];
        QCOMPARE(first.key, QString("shader:1"));
        QVERIFY(!first.favorite);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, TileGridView::favoriteRect(grid->tileRects()[0].rect).center());
        QVERIFY(grid->tileGroups()[0].items[0].favorite);
        QVERIFY(EngineBridge::instance().shaderCatalog().first().favorite);
        panel.favoritesToggle()->click();
        QCOMPARE(grid->tileGroups()[0].items.size(), 1);
        panel.favoritesToggle()->click();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, TileGridView::favoriteRect(grid->tileRects()[0].rect).center());
        QVERIFY(!EngineBridge::instance().shaderCatalog().first().favorite);

        // The tile's payload adds its effect where it is dropped.
        NodeEditorView editor;
        editor.resize(600, 400);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const int before = EngineBridge::instance().graphNodes().size();
        std::unique_ptr<QMimeData> mime(TileGridView::catalogMimeData(first.key));
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &enter);
        QDropEvent drop(QPointF(200, 200), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &drop);
        QTRY_COMPARE(EngineBridge::instance().graphNodes().size(), before + 1);
        const QList<GraphNode> nodes = EngineBridge::instance().graphNodes();
        QVERIFY(std::any_of(nodes.begin(), nodes.end(), [](const GraphNode& n) { return n.isShader && n.type == 1; }));
        EngineBridge::instance().clearGraph();
    }

    void panelShowsLivePreviewsAndTakesStills() {
        BrowserPanel panel;
        panel.refresh();
        panel.setTab(1);
        panel.setCategory("Basic");
        panel.resize(330, 420);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        PreviewPool* pool = panel.previewPool();
        const QString firstKey = panel.tileGrid()->tileGroups()[0].items[0].key;
        QTRY_VERIFY_WITH_TIMEOUT(!pool->previewIdFor(firstKey).isEmpty(), 10000);
        QTest::qWait(1500);
        halcyra::uitest::saveForReview(panel.grab().toImage(), "browser-effects");

        panel.setTab(0);
        panel.setCategory("All");
        const QString sceneKey = panel.tileGrid()->tileGroups()[1].items[0].key;
        QVERIFY(sceneKey.startsWith("source:"));
        QTRY_VERIFY_WITH_TIMEOUT(!pool->previewIdFor(sceneKey).isEmpty(), 10000);
        QTest::qWait(1500);
        halcyra::uitest::saveForReview(panel.grab().toImage(), "browser-sources");

        // Stills: only once a preview has shown frames for 400 ms, then it is no longer wanted.
        panel.liveToggle()->setChecked(false);
        QCOMPARE(Prefs::number("browser.livePreview"), 0.0);
        const QString mixKey = "shader:80";  // Blend, the first of "Mix"
        QElapsedTimer sinceCreated;
        connect(pool, &PreviewPool::changed, this, [&] {
            if (!sinceCreated.isValid() && !pool->previewIdFor(mixKey).isEmpty()) sinceCreated.start();
        });
        panel.setTab(1);
        panel.setCategory("Mix");
        QCOMPARE(panel.tileGrid()->tileGroups()[0].items[0].key, mixKey);
        QTRY_VERIFY_WITH_TIMEOUT(pool->snapshots.contains(mixKey), 10000);
        QVERIFY(sinceCreated.isValid());
        QVERIFY2(sinceCreated.elapsed() >= 400, qPrintable(QString::number(sinceCreated.elapsed())));
        QCOMPARE(pool->snapshots.value(mixKey).size(), QSize(320, 180));
        QTRY_VERIFY(!panel.tileGrid()->wantedPreviews().contains(mixKey));
        halcyra::uitest::saveForReview(panel.grab().toImage(), "browser-stills");
        panel.liveToggle()->setChecked(true);
        panel.clearPreviews();
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<BrowserTest>(argc, argv);
}
#include "BrowserTest.moc"
