// The catalogue's live previews in the program's own main window: the mixing effects' tiles show
// their two stand-in inputs mixed, and the node editor's catalogue popup shows live tiles whose
// engine previews go when it closes (pictures saved for review).
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <memory>

#include "app/MainWindow.h"
#include "app/browser/BrowserPanel.h"
#include "app/browser/PreviewPool.h"
#include "app/browser/TileGridView.h"
#include "app/editor/CatalogPopup.h"
#include "app/editor/NodeEditorView.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

using halcyra::uitest::enginePreviewCount;

namespace {

constexpr int kMultiMix = 74;
constexpr int kPieSplit = 78;
constexpr int kPlasmaScene = 12;      // the effect previews' input while the graph has no source
constexpr int kOctahedronScene = 8;   // the second input of the mixing previews

// The picture of the grid's tile with `key` as the grid shows it (the tile is scrolled into view);
// null when the grid has no such tile.
QImage tilePicture(TileGridView* grid, const QString& key) {
    for (const TileGridView::TileRect& tile : grid->tileRects()) {
        if (grid->tileGroups()[tile.group].items[tile.item].key != key) continue;
        grid->verticalScrollBar()->setValue(tile.rect.top() - 60);  // below the pinned group header
        QTest::qWait(300);
        const QRect picture(tile.rect.x() + 8, tile.rect.y() + 8 - grid->verticalScrollBar()->value(),
                            tile.rect.width() - 16, tile.rect.height() - 34);
        return grid->viewport()->grab().toImage().copy(picture).convertToFormat(QImage::Format_RGB32);
    }
    return {};
}

double meanLevel(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += (qRed(p) + qGreen(p) + qBlue(p)) / 3.0;
        }
    return image.isNull() ? 0 : sum / (image.width() * image.height());
}

// Mean absolute difference per channel of two pictures of the same size.
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return -1;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int red = std::abs(qRed(p) - qRed(q)), green = std::abs(qGreen(p) - qGreen(q));
            sum += (red + green + std::abs(qBlue(p) - qBlue(q))) / 3.0;
        }
    return sum / (a.width() * a.height());
}

// Previews take turns on the software renderer: a tile may wait many seconds for its next frame.
constexpr int kFrameWaitMs = 90000;

// Waits until the tile of `key` shows a live frame of which `accept` approves; that picture, or null.
template <class Accept>
QImage waitForPicture(TileGridView* grid, const QString& key, Accept accept) {
    QImage picture;
    const bool shown = QTest::qWaitFor(
        [&] {
            if (!grid->hasShownLiveFrame(key)) return false;
            picture = tilePicture(grid, key);
            return accept(picture);
        },
        kFrameWaitMs);
    return shown ? picture : QImage();
}

// Waits until every tile of the grid shows a live picture that is not black; those pictures in
// tile order, or none.
QList<QImage> waitForEveryTile(TileGridView* grid, int most = 1000) {
    QList<QImage> pictures;
    for (const TileGridView::TileRect& tile : grid->tileRects().mid(0, most)) {
        const QString key = grid->tileGroups()[tile.group].items[tile.item].key;
        const QImage shown = waitForPicture(grid, key, [](const QImage& p) { return meanLevel(p) > 10; });
        if (shown.isNull()) return {};
        pictures.append(shown);
    }
    return pictures;
}

// A picture reduced to a common size, so that tiles of grids of different widths compare.
QImage comparable(const QImage& picture) {
    return picture.scaled(96, 54, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

class CataloguePreviewsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        QSettings().setValue("browser/tab", 2);  // no catalogue previews before the test asks for them
        window.reset(halcyra::uitest::openMainWindow(QSize(1500, 950)));
        QVERIFY(window);
        browser = window->findChild<BrowserPanel*>();
        QVERIFY(browser);
        EngineBridge::instance().clearGraph();  // the effect previews' input is then the Plasma scene
    }

    void cleanupTestCase() {
        hlc_debug_freeze_time(-1);
        window.reset();
    }

    // The browser's effects go live; then "Add Effect…" from the canvas's menu, first as it opens,
    // then searched for "blend": the popup's tiles show live pictures no later than the browser's
    // first tiles did, and like the browser's.
    void popupTilesGoLiveAsSoonAsTheBrowsers() {
        hlc_debug_freeze_time(3.0);  // the tiles of one effect show the same picture
        browser->setTab(1);
        browser->setCategory("All");
        TileGridView* browserGrid = browser->tileGrid();
        QTRY_VERIFY(!browserGrid->tileRects().isEmpty());
        QElapsedTimer clock;
        clock.start();
        const QList<QImage> inBrowser = waitForEveryTile(browserGrid, 2);
        const qint64 browserMs = clock.elapsed();
        halcyra::uitest::saveForReview(browser->grab().toImage(), "catalogue-browser-live");
        QVERIFY2(!inBrowser.isEmpty(), "a browser tile stays black");

        // A right click on the empty canvas, "Add Effect…" in its menu.
        auto* view = window->findChild<NodeEditorView*>();
        QVERIFY(view);
        bool chosen = false;
        QTimer menuWatch;
        menuWatch.setInterval(50);
        connect(&menuWatch, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            menuWatch.stop();
            for (QAction* action : menu->actions())
                if (action->text() == "Add Effect…") menu->setActiveAction(action);
            chosen = menu->activeAction() != nullptr;
            if (!chosen) menu->close();
            QTest::keyClick(menu, Qt::Key_Return);
        });
        menuWatch.start();
        const QPoint at = view->viewport()->rect().center() + QPoint(250, 150);
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, at);
        clock.restart();
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, at);
        QVERIFY(chosen);
        QPointer<CatalogPopup> popup = view->findChild<CatalogPopup*>();
        QVERIFY(popup);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        TileGridView* grid = popup->tileGrid();
        QTRY_VERIFY(!grid->tileRects().isEmpty());
        const QList<QImage> opened = waitForEveryTile(grid, 2);
        const qint64 openedMs = clock.elapsed();
        halcyra::uitest::saveForReview(popup->grab().toImage(), "catalogue-popup-opened");
        QVERIFY2(!opened.isEmpty(), "a popup tile stays black");
        for (int i = 0; i < opened.size(); ++i) {
            const double difference = meanDifference(comparable(inBrowser[i]), comparable(opened[i]));
            QVERIFY2(difference < 40, qPrintable(QString("popup tile %1 unlike the browser's: %2").arg(i).arg(difference)));
        }

        clock.restart();
        QTest::keyClicks(popup->search(), "blend");
        QTRY_COMPARE(grid->tileRects().size(), 2);  // Blend and Match Blend
        const QList<QImage> searched = waitForEveryTile(grid);
        const qint64 searchedMs = clock.elapsed();
        halcyra::uitest::saveForReview(popup->grab().toImage(), "catalogue-popup-blend");
        qInfo("first two tiles live: browser %lld ms, popup %lld ms, popup's \"blend\" %lld ms", browserMs, openedMs,
              searchedMs);
        QVERIFY2(!searched.isEmpty(), "a popup tile found by the search stays black");
        // The browser's first tiles waited for their previews' first turns as the popup's do; twice
        // as long and a few seconds more is beyond any turn order that puts new previews first.
        const qint64 limit = 2 * browserMs + 5000;
        QVERIFY2(openedMs <= limit && searchedMs <= limit, qPrintable(QString("limit %1 ms").arg(limit)));
        popup->close();
        QTRY_VERIFY(!popup);
        hlc_debug_freeze_time(-1);
    }

    void mixingTilesShowBothInputs() {
        // Frozen time: every preview of one scene shows the same picture, whenever it renders.
        hlc_debug_freeze_time(3.0);
        browser->setTab(0);
        browser->setCategory("All");
        TileGridView* grid = browser->tileGrid();
        QImage inputs[2];
        const int scenes[2] = {kPlasmaScene, kOctahedronScene};
        for (int i = 0; i < 2; ++i) {
            const QString key = QString("source:%1").arg(scenes[i]);
            QVERIFY(!tilePicture(grid, key).isNull());
            const QImage shown = waitForPicture(grid, key, [](const QImage& p) { return meanLevel(p) > 3; });
            QVERIFY2(!shown.isNull(), qPrintable(key));
            halcyra::uitest::saveForReview(shown, QString("catalogue-input-%1").arg(scenes[i]));
            inputs[i] = comparable(shown);
        }
        QVERIFY(meanDifference(inputs[0], inputs[1]) > 20);

        browser->setTab(1);
        browser->setCategory("Mix");
        QTest::qWait(200);
        for (int type : {kPieSplit, kMultiMix}) {
            const QString key = QString("shader:%1").arg(type);
            QVERIFY2(!tilePicture(grid, key).isNull(), qPrintable(key));
            const QImage shown = waitForPicture(grid, key, [](const QImage& p) { return meanLevel(p) > 25; });
            QVERIFY2(!shown.isNull(), qPrintable(key + " stays black"));
            halcyra::uitest::saveForReview(shown, QString("catalogue-mix-%1").arg(type));
            const QImage mixed = comparable(shown);
            for (const QImage& input : inputs) {
                const double difference = meanDifference(mixed, input);
                QVERIFY2(difference > 8, qPrintable(QString("%1 like an input: %2").arg(key).arg(difference)));
            }
        }
        grid->verticalScrollBar()->setValue(0);
        QTest::qWait(300);
        halcyra::uitest::saveForReview(browser->grab().toImage(), "catalogue-mix-tiles");
        browser->setCategory("Mask");  // Masker, Match Blend and Mask Engine mix a second input too
        QTest::qWait(8000);
        halcyra::uitest::saveForReview(browser->grab().toImage(), "catalogue-mask-tiles");
        hlc_debug_freeze_time(-1);
    }

    void popupShowsLiveTilesAndReleasesThem() {
        browser->setTab(2);  // the browser wants no previews; its pool keeps its most recent few
        QTRY_VERIFY(enginePreviewCount() >= 0 && enginePreviewCount() <= PreviewPool::kKeptBeyondWanted);
        const int before = enginePreviewCount();

        auto* view = window->findChild<NodeEditorView*>();
        QVERIFY(view);
        std::unique_ptr<QMenu> menu(view->buildContextMenu(view->viewport()->rect().center() + QPoint(300, 200)));
        QVERIFY(menu);
        bool triggered = false;
        for (QAction* action : menu->actions())
            if (action->text() == "Add Effect…") {
                action->trigger();
                triggered = true;
            }
        QVERIFY(triggered);
        QPointer<CatalogPopup> popup = view->findChild<CatalogPopup*>();
        QVERIFY(popup);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        TileGridView* grid = popup->tileGrid();
        QTRY_VERIFY(!grid->tileRects().isEmpty());
        const QString key = grid->tileGroups()[0].items[0].key;
        const QImage first = waitForPicture(grid, key, [](const QImage& p) { return meanLevel(p) > 10; });
        QVERIFY2(!first.isNull(), qPrintable(key));
        QVERIFY(enginePreviewCount() > before);
        halcyra::uitest::saveForReview(popup->grab().toImage(), "catalogue-popup");
        const QImage later =
            waitForPicture(grid, key, [&](const QImage& p) { return meanDifference(first, p) > 2; });
        QVERIFY2(!later.isNull(), "the popup's tile stands still");
        halcyra::uitest::saveForReview(popup->grab().toImage(), "catalogue-popup-later");

        QPushButton* cancel = nullptr;
        for (QPushButton* button : popup->findChildren<QPushButton*>())
            if (button->text() == "Cancel") cancel = button;
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!popup);
        QTRY_COMPARE(enginePreviewCount(), before);
    }

private:
    std::unique_ptr<MainWindow> window;
    BrowserPanel* browser = nullptr;
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<CataloguePreviewsTest>(argc, argv, "default");
}

#include "CataloguePreviewsTest.moc"
