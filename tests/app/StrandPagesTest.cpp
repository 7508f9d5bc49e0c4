// Strands from the main window's node editor (saving with a preview, loading and placing, output
// preview windows) and the strands, library and community pages and the share dialog, on the real
// engine against a real HTTPS server on loopback with a test certificate authority.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <nlohmann/json.hpp>

#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/browser/BrowserPanel.h"
#include "app/browser/TileGridView.h"
#include "app/editor/NodeEditorView.h"
#include "app/pages/CommunityPage.h"
#include "app/pages/LibraryPage.h"
#include "app/pages/ShareStrandDialog.h"
#include "app/pages/StrandsPage.h"
#include "app/views/OutputSurface.h"
#include "app/views/PreviewWindow.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"
#include "tests/support/WebTestServer.h"

// The two helpers of the shared test support the web server needs (the rest drives the engine's kit).
namespace halcyra::test {
std::filesystem::path dataDir() {
    return HALCYRA_DATA_DIR;
}
// Gives every instance its own folder below the system's temporary path. Id128 writes the UUID as
// 32 hex digits without braces or hyphens, so the name needs no quoting, and two runs at once do
// not share a folder. This overload of create_directories throws when the folder cannot be made.
TempDir::TempDir() {
    dir = std::filesystem::path(QDir::tempPath().toStdString()) /
          ("halcyra-ui-" + QUuid::createUuid().toString(QUuid::Id128).toStdString());
    std::filesystem::create_directories(dir);
}
// Passing an error code keeps remove_all from throwing on a file system error. An exception
// leaving a destructor would end the program, so a folder that cannot be removed is simply left
// there.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
}  // namespace halcyra::test

namespace {

using halcyra::test::WebTestServer;
using halcyra::uitest::bridge;
using halcyra::uitest::kLighten;
using halcyra::uitest::kPlasmaSource;
using nlohmann::json;

// Answers the next modal dialog: fills an input dialog's text or presses a message box's button.
void answerNextDialog(const QString& text, QMessageBox::StandardButton button = QMessageBox::NoButton) {
    // Call this before the action that opens the dialog: a dialog run modally holds its caller in
    // a nested event loop, and the timer fires inside that loop. It fires once, so if no modal
    // dialog is up after 50 ms nothing is answered. The text and button are captured by value
    // because the lambda outlives this call.
    QTimer::singleShot(50, [text, button] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* input = qobject_cast<QInputDialog*>(modal)) {
            input->setTextValue(text);
            input->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->button(button)->click();
        }
    });
}

// Goes group by group in the order the grid holds them, so a comparison with this list also checks
// the order. Tests that do not care about the order sort the result first.
QStringList tileTitles(TileGridView* grid) {
    QStringList titles;
    for (const TileGroup& group : grid->tileGroups())
        for (const TileItem& item : group.items) titles.append(item.title);
    return titles;
}

// A page whose tile grid paints on its GL viewport: the grid draws its current tiles first.
void saveGrid(QWidget& page, TileGridView* grid, const QString& name) {
    grid->viewport()->repaint();
    QTest::qWait(50);
    halcyra::uitest::saveForReview(page.grab().toImage(), name);
}

// Takes the first strand of that name and gives an empty string when there is none.
QString strandIdNamed(const QString& name) {
    for (const StrandInfo& strand : bridge().strands())
        if (strand.name == name) return strand.id;
    return QString();
}

QString strandPath(const QString& name) {
    return QDir(bridge().strandsFolder()).filePath(name);
}

QImage pngOf(QColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Encodes in memory: QBuffer writes through to the byte array it was given, so the array holds the
// whole PNG once save returns.
QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a record with just the fields the sort test needs; slug "a" gives the title "Strand a".
// Votes and author keep the defaults of SharedStrand.
SharedStrand shared(const QString& slug, int score, const QString& createdAt, int opens = 0, int views = 0) {
    SharedStrand strand;
    strand.slug = slug;
    strand.title = "Strand " + slug;
    strand.score = score;
    strand.createdAt = createdAt;
    strand.opens = opens;
    strand.views = views;
    return strand;
}

}  // namespace

// One server, one main window and one engine serve all the tests here, which QtTest runs in the
// order they are declared. The graph is emptied before each test, but strands on disk, settings
// and server routes carry over, so a test that counts strands has to call clearStrands first.
class StrandPagesTest : public QObject {
    Q_OBJECT
    WebTestServer* server = nullptr;
    // Made in initTestCase and deleted in cleanupTestCase. The view below belongs to it and must
    // not be used after that.
    MainWindow* window = nullptr;
    NodeEditorView* view = nullptr;  // the window's

    // Waits until the window's editor shows each node of the graph at its place, and no other card.
    bool settle() {
        // Equal counts plus a card for every node leave no room for a surplus card, so the cards
        // need no second loop. On a timeout this returns false and fails nothing itself, so
        // callers have to check the result.
        return QTest::qWaitFor(
            [this] {
                const QList<GraphNode> nodes = bridge().graphNodes();
                if (nodes.size() != view->cards().size()) return false;
                for (const GraphNode& node : nodes)
                    if (!view->cards().contains(node.id) || view->cards().value(node.id)->pos() != node.pos) return false;
                return true;
            },
            5000);
    }

    // Returns the id of the Lighten at the end of the chain, or an empty string when the cards did
    // not appear in time. The 300 between the two nodes is what the layout test measures again
    // after loading.
    QString addChain() {
        const QString plasma = bridge().addShaderSource(kPlasmaSource);
        const QString lighten = bridge().addShader(kLighten, plasma);
        bridge().setConnectablePosition(plasma, QPointF(0, 0));
        bridge().setConnectablePosition(lighten, QPointF(300, 0));
        return settle() ? lighten : QString();
    }

    // The short wait runs the event loop, so that views told of the deletions through it have
    // caught up before a test starts counting.
    void clearStrands() {
        for (const StrandInfo& strand : bridge().strands()) bridge().deleteStrand(strand.id);
        QTest::qWait(50);
    }

private slots:
    // A failed check here makes QtTest skip the test functions, so they can rely on server, window
    // and view being set. The server is started before the window, which talks to it later.
    void initTestCase() {
        server = new WebTestServer;
        QVERIFY2(server->isRunning(), "the test HTTPS server could not be started (openssl, python3)");
        QVERIFY((window = halcyra::uitest::openMainWindow(QSize(1400, 860))));
        view = window->nodeEditorView();
    }

    // The window goes first, so the server outlives everything in it that sends requests. Both
    // pointers start as null and deleting null does nothing, so this also works when initTestCase
    // stopped early.
    void cleanupTestCase() {
        delete window;
        delete server;
    }

    // QtTest runs this before each test function. With no nodes left, settle succeeds once the
    // editor has dropped its last card, so no card of an earlier test is taken for a new one.
    void init() {
        bridge().clearGraph();
        QVERIFY(settle());
    }

    void strandFileNamesStayPlainNames() {
        // Path separators, colons, line breaks and leading dots turn into one underscore per
        // character: in "../etc/passwd" the two dots and the slash give "___" and the second slash
        // gives "_". An empty or blank name falls back to "Strand", so there is a file name in
        // every case.
        const struct {
            QString node, file;
        } cases[] = {
            {"Blur", "Blur"},         {"", "Strand"},           {"  ", "Strand"},       {"../etc/passwd", "___etc_passwd"},
            {"a\\b:c", "a_b_c"},      {"..", "__"},             {"x\ny", "x_y"},        {".hidden", "_hidden"},
        };
        for (const auto& c : cases) QCOMPARE(NodeEditorView::strandFileName(c.node), c.file);
    }

    // With "X.json" and "X 2.json" already on disk for a node named X, saving must arrive at "X
    // 3": the first strand carries no number and counting starts at 2. Nothing may be overwritten
    // on the way.
    void savingCountsUpTheNameAndWritesAPreview() {
        clearStrands();
        const QString lighten = addChain();
        QVERIFY(!lighten.isEmpty());
        const QString name = view->cards().value(lighten)->name;
        // The folder need not exist before the first strand is saved, and opening a file for
        // writing does not create it.
        QDir().mkpath(bridge().strandsFolder());
        // It is enough that the names are taken: the files hold an empty JSON object and are
        // written directly, without going through the engine.
        for (const QString& taken : {name + ".json", name + " 2.json"}) {
            QFile file(strandPath(taken));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{}");
        }
        QTest::qWait(200);  // frames reach the card's exchange
        QSignalSpy saved(view, &NodeEditorView::strandSaved);
        view->saveStrand(lighten);
        // Checked without waiting, so saveStrand has to emit strandSaved before it returns. Code
        // that made the save deferred would have to change this test too.
        QCOMPARE(saved.count(), 1);
        const QString third = name + " 3";
        QCOMPARE(saved.first().first().toString(), third);
        QVERIFY(QFileInfo::exists(strandPath(third + ".json")));
        const QImage preview(strandPath(third + ".png"));
        // The preview lies beside the JSON file under the same base name. An image that failed to
        // load has a null size, so this check also covers a missing or unreadable PNG.
        QCOMPARE(preview.size(), QSize(640, 360));
        halcyra::uitest::saveForReview(preview, "strand-preview");
        // A failed save leaves no preview behind.
        view->saveStrand("no-such-node");
        QCOMPARE(saved.count(), 1);
        // These two were written around the engine, so they are removed by path. The saved third
        // strand stays until a later test calls clearStrands.
        QFile::remove(strandPath(name + ".json"));
        QFile::remove(strandPath(name + " 2.json"));
    }

    // Loads the same strand twice: once at a given point, where its top left corner must land, and
    // once without a point on a graph that already has nodes in its place.
    void loadedStrandsKeepTheirLayoutAtTheDropOrGoBelow() {
        clearStrands();
        const QString lighten = addChain();
        QVERIFY(!lighten.isEmpty());
        view->saveStrand(lighten);
        QTest::qWait(100);
        const QList<StrandInfo> strands = bridge().strands();
        // Holds only because clearStrands ran first; strands left by the test before would be
        // counted as well.
        QCOMPARE(strands.size(), 1);
        const QString id = strands.first().id;

        const QPointF drop(-2000, 900);
        view->loadStrand(id, &drop);
        // Loading leaves the new nodes selected, which is how the test tells them from the chain
        // they were saved from. It reads them at once, so their cards must exist when loadStrand
        // returns.
        QStringList loaded = view->selectedIds();
        QCOMPARE(loaded.size(), 2);
        // Starts far above any coordinate used here, so the first node replaces both values. The
        // minima are taken separately and form the top left corner of the strand's positions, even
        // if no single node sits there.
        qreal minX = 1e9, minY = 1e9;
        QList<QPointF> positions;
        for (const QString& node : loaded) {
            const QPointF at = view->cards().value(node)->pos();
            minX = std::min(minX, at.x());
            minY = std::min(minY, at.y());
            positions.append(at);
        }
        // With the chain saved at (0, 0) and (300, 0) and dropped at (-2000, 900), the nodes have
        // to be at (-2000, 900) and (-1700, 900).
        QCOMPARE(QPointF(minX, minY), drop);
        QCOMPARE(std::abs(positions[0].x() - positions[1].x()), 300.0);  // the layout inside stays

        bridge().clearGraph();
        QVERIFY(settle());
        QVERIFY(!addChain().isEmpty());
        view->loadStrand(id, nullptr);  // lands on the chain: moved 60 below everything else
        loaded = view->selectedIds();
        QCOMPARE(loaded.size(), 2);
        // Both start as null rectangles, and uniting a null rectangle with another gives the
        // other, so the origin does not creep into the bounds.
        QRectF others, strand;
        for (auto it = view->cards().constBegin(); it != view->cards().constEnd(); ++it)
            (loaded.contains(it.key()) ? strand : others) |= it.value()->sceneBoundingRect();
        // The bounds are those of whole cards, not of node positions: the gap of 60 runs from the
        // lowest card edge to the top edge of the loaded cards, and the left edges line up.
        QCOMPARE(strand.top(), others.bottom() + 60);
        QCOMPARE(strand.left(), others.left());
        clearStrands();
    }

    // Follows one preview window through its life: opened on a source, moved on to an effect added
    // after it, written to the settings, closed, and restored both at its old place and from a
    // place off every screen.
    void previewWindowsOpenFollowTheChainAndComeBack() {
        const QString plasma = bridge().addShaderSource(kPlasmaSource);
        QVERIFY(settle());
        view->openPreview(plasma);
        QVERIFY(view->previewWindow(plasma));
        QCOMPARE(view->openPreviewIds(), QStringList{plasma});
        QTRY_VERIFY(view->previewWindow(plasma)->stage()->shownFrames() > 0);
        halcyra::uitest::saveForReview(halcyra::uitest::screenPixels(view->previewWindow(plasma)),
                                       "strand-preview-window");

        // With this preference on, adding an effect behind the previewed node moves the open
        // window to the effect instead of leaving it on the source. It is set back at the end so
        // that later tests do not inherit it.
        Prefs::setNumber("output.autoAdvance", 1);
        const QString effect = view->addShader(kLighten, false, plasma, nullptr);
        QVERIFY(!effect.isEmpty());
        QCOMPARE(view->openPreviewIds(), QStringList{effect});
        QCOMPARE(view->previewWindow(effect)->nodeId(), effect);
        // From the auxiliary output nothing moves.
        view->autoAdvancePreview(effect, plasma, 10);
        QCOMPARE(view->openPreviewIds(), QStringList{effect});

        view->previewWindow(effect)->setGeometry(100, 120, 480, 270);
        QTest::qWait(100);
        const QVariantList states = view->previewWindowStates();
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().toMap().value("node").toString(), effect);
        {
            // QSettings objects for the same file share their data within a process, so the
            // separate object that reads the value further down sees it even before it is written
            // to disk.
            QSettings().setValue("outputWindows/open", states);
        }
        view->closePreview(effect);
        QTest::qWait(50);
        QVERIFY(view->openPreviewIds().isEmpty());

        // The next launch reads them back from the settings file.
        QVariantList stored = QSettings().value("outputWindows/open").toList();
        // A copy of the stored state with just the geometry replaced, so the second restore
        // differs from the first in nothing but the place.
        QVariantMap offScreen = stored.first().toMap();
        offScreen["geometry"] = QRect(-9000, -9000, 300, 200);
        // The second entry names a node the graph does not have. It must be passed over without
        // opening a window and without stopping the valid entry from being restored.
        view->restorePreviewWindows({stored.first(), QVariantMap{{"node", "gone"}}});
        QCOMPARE(view->openPreviewIds(), QStringList{effect});
        QTest::qWait(100);
        QCOMPARE(view->previewWindow(effect)->geometry().topLeft(), QPoint(100, 120));
        view->closePreview(effect);
        QTest::qWait(50);
        view->restorePreviewWindows({offScreen});
        QTest::qWait(100);
        const QRect available = view->previewWindow(effect)->screen()->availableGeometry();
        // Asks only for the centre to be on the screen: where exactly a window is brought back to
        // may differ with the desktop's size and panels.
        QVERIFY(available.contains(view->previewWindow(effect)->geometry().center()));
        view->closePreview(effect);
        Prefs::setNumber("output.autoAdvance", 0);
    }

    // Uses a page of its own rather than the window's, while the strands are saved through the
    // window's editor. The page therefore has to learn of each change from the engine.
    void strandsPageCountsSearchesRenamesAndDeletes() {
        clearStrands();
        StrandsPage page;
        page.resize(300, 420);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.count()->text(), "0 strands");
        const QString lighten = addChain();
        QVERIFY(!lighten.isEmpty());
        view->saveStrand(lighten);
        QTRY_COMPARE(page.count()->text(), "1 strand");
        view->saveStrand(lighten);
        QTRY_COMPARE(page.count()->text(), "2 strands");
        const QString name = view->cards().value(lighten)->name;
        QStringList titles = tileTitles(page.tileGrid());
        // The order of the tiles is not what this checks, so the titles are sorted before the
        // comparison.
        titles.sort();
        QCOMPARE(titles, (QStringList{name, name + " 2"}));
        QTest::qWait(300);
        saveGrid(page, page.tileGrid(), "strands-page");

        page.searchToggle()->setChecked(true);
        // The leading space is part of the search: it matches the " 2" at the end of the second
        // strand's name, and the first strand drops out.
        page.search()->setText(" 2");
        QCOMPARE(tileTitles(page.tileGrid()), QStringList{name + " 2"});
        page.search()->setText("nothing like it");
        QVERIFY(tileTitles(page.tileGrid()).isEmpty());
        // The count tells how many strands there are, not how many match, so it stays at 2 while
        // the grid is empty.
        QCOMPARE(page.count()->text(), "2 strands");
        // Closing the search has to clear its text as well, otherwise the grid would stay filtered
        // with no visible reason.
        page.searchToggle()->setChecked(false);
        QCOMPARE(page.search()->text(), QString());
        QCOMPARE(tileTitles(page.tileGrid()).size(), 2);

        const QString second = strandIdNamed(name + " 2");
        answerNextDialog("  " + name + " 2  ");  // the same name with spaces: nothing is sent
        page.renameStrand(second, name + " 2");
        // The first rename has returned by now, so its dialog has already used up its own answer
        // and this one goes to the second dialog.
        answerNextDialog("Renamed");
        page.renameStrand(second, name + " 2");
        // The rename reaches the disk some time after the call, hence the retry. Checking the new
        // file first means that the old one can then be expected to be gone.
        QTRY_VERIFY(QFileInfo::exists(strandPath("Renamed.json")));
        QVERIFY(!QFileInfo::exists(strandPath(name + " 2.json")));
        QTRY_VERIFY(tileTitles(page.tileGrid()).contains("Renamed"));

        // Looked up again under the new name instead of reusing the earlier id, so the test does
        // not depend on an id surviving the rename.
        const QString renamedId = strandIdNamed("Renamed");
        answerNextDialog({}, QMessageBox::Cancel);
        page.deleteStrand(renamedId, "Renamed");
        // Gives a deletion that should not happen time to show itself; checking at once would pass
        // even if one were on its way.
        QTest::qWait(100);
        QVERIFY(QFileInfo::exists(strandPath("Renamed.json")));
        answerNextDialog({}, QMessageBox::Yes);
        page.deleteStrand(renamedId, "Renamed");
        QTRY_COMPARE(page.count()->text(), "1 strand");
        QVERIFY(!QFileInfo::exists(strandPath("Renamed.json")));

        QSignalSpy load(&page, &StrandsPage::loadRequested);
        const QList<TileGridView::TileRect>& rects = page.tileGrid()->tileRects();
        QVERIFY(!rects.isEmpty());
        // Tile rectangles are in the coordinates of the whole scrolled content, while the click
        // needs viewport coordinates, so the scroll position is subtracted.
        QTest::mouseClick(page.tileGrid()->viewport(), Qt::LeftButton, {},
                          rects.first().rect.center() - QPoint(0, page.tileGrid()->verticalScrollBar()->value()));
        QTRY_COMPARE(load.count(), 1);
        QCOMPARE(load.first().first().toString(), bridge().strands().first().id);

        auto* community = new QLabel("community");
        // The community view is asked for before it has a page. Setting the page afterwards must
        // still bring it up, so the order of these two calls is the point of the check.
        page.showCommunity();
        page.setCommunityPage(community);
        QCOMPARE(page.currentView(), community);
        clearStrands();
    }

    void libraryPageGivesUpAfter120UnchangedRefreshes() {
        server->setRoute("/api/media", 500, "");
        LibraryPage page;
        page.resize(300, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Calling refresh directly stands in for the minutes of polling. The failing route keeps
        // the catalogue from changing, so the calls add up, and the check asks for at least the
        // limit instead of an exact count.
        for (int i = 0; i < LibraryPage::kGiveUpPolls + 2; ++i) page.refresh();
        QVERIFY(!page.polling());
        QVERIFY(page.unchangedPollCount() >= LibraryPage::kGiveUpPolls);
        saveGrid(page, page.tileGrid(), "library-page-gave-up");
    }

    // Offline, the failed fetch shows at once with a button that fetches again; once the service
    // answers, that retry fills the page.
    void libraryPageShowsAFailedFetchWithARetry() {
        // Kept so that the address can be put back for the retry below and for the tests that
        // follow.
        const QByteArray serviceUrl = qgetenv("HALCYRA_WEB_URL");
        qputenv("HALCYRA_WEB_URL", "https://127.0.0.1:9");  // nothing listens there
        LibraryPage page;
        page.resize(300, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY_WITH_TIMEOUT(page.retryButton()->isVisible(), 15000);
        QCOMPARE(page.tileGrid()->shownEmptyText(), QString("Couldn't load the library.\nCheck your internet connection."));
        QVERIFY(!page.polling());
        QVERIFY(page.unchangedPollCount() < LibraryPage::kGiveUpPolls);  // told, not given up
        QVERIFY(!bridge().libraryFetchError().isEmpty());
        // The button sits just under the centred message, not at the foot of the page.
        const QRect area = page.tileGrid()->viewport()->rect();
        const QRect button = page.retryButton()->geometry();
        // A widget's geometry is relative to its parent. Only with the viewport as parent are the
        // two rectangles in the same coordinates, which the comparisons below need.
        QCOMPARE(page.retryButton()->parentWidget(), page.tileGrid()->viewport());
        // In a viewport 200 pixels high the centre lies at 99, so the top of the button may be
        // from 112 to 146: below the two lines of text but still close to them.
        QVERIFY2(button.top() > area.center().y() + 12 && button.top() < area.center().y() + 48,
                 qPrintable(QString("button top %1, message centre %2").arg(button.top()).arg(area.center().y())));
        // Centres of integer rectangles are rounded, so an odd and an even width can differ by one
        // pixel.
        QVERIFY(qAbs(button.center().x() - area.center().x()) <= 1);
        saveGrid(page, page.tileGrid(), "library-page-offline");

        qputenv("HALCYRA_WEB_URL", serviceUrl);
        server->setRoute("/api/media", 200,
                         json::array({json{{"id", "r"}, {"name", "Clip r"}, {"filename", "r.mp4"},
                                           {"url", server->url("/files/r.mp4")}, {"thumbnailUrl", server->url("/files/r.png")},
                                           {"thumbnailFilename", "r.png"}, {"category", "Shapes & Solids"}}})
                             .dump());
        QTest::mouseClick(page.retryButton(), Qt::LeftButton);
        // Checked straight after the click, without waiting: the page must hide the button and
        // show the loading text before any answer arrives, or the user could press again.
        QVERIFY(!page.retryButton()->isVisible());
        QCOMPARE(page.tileGrid()->shownEmptyText(), QString("Loading library..."));
        QTRY_COMPARE_WITH_TIMEOUT(tileTitles(page.tileGrid()), QStringList{"Clip r"}, 10000);
        QVERIFY(bridge().libraryFetchError().isEmpty());
        // A category's own ampersand is shown, not taken as a mnemonic marker.
        page.setCategory("Shapes & Solids");
        // Qt reads a single ampersand in a button's text as the marker of a shortcut key and draws
        // a doubled one as "&".
        QCOMPARE(page.categoryMenuButton()->text(), QString("Shapes && Solids"));
        saveGrid(page, page.tileGrid(), "library-page-retried");
    }

    // Takes one clip through waiting, downloading and paused, and a second one to the finished
    // file. Clip a is served slowly so that its states in between last long enough to be seen.
    void libraryPageFollowsARealDownload() {
        // A real clip (a download is kept only when it is one) of a few megabytes: the slow answer
        // runs for seconds.
        QTemporaryDir media;
        const QString made = media.filePath("clip.mp4");
        QProcess::execute("sh", {"-c", "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=640x360:r=25:d=8 -c:v "
                                       "libx264 -b:v 4M -pix_fmt yuv420p '" + made + "'"});
        QFile madeFile(made);
        QVERIFY(madeFile.open(QIODevice::ReadOnly));
        const QByteArray video = madeFile.readAll();
        // 4 Mbit/s over 8 seconds aims at about 4,000,000 bytes, and the check asks for more than
        // 2,097,152. A smaller file could arrive before the test has seen it in progress.
        QVERIFY(video.size() > 2 * 1024 * 1024);
        server->putFile("clip.mp4", video.toStdString());
        server->putFile("a.png", pngBytes(pngOf(QColor(200, 60, 40), QSize(320, 180))).toStdString());
        server->putFile("b.png", pngBytes(pngOf(QColor(40, 90, 200), QSize(320, 180))).toStdString());
        // Both entries lead to the same video and differ in the query, so the speed of the answer
        // can be set for each clip without a second file.
        auto entry = [this](const std::string& id, const std::string& category, const std::string& query) {
            return json{{"id", id},
                        {"name", "Clip " + id},
                        {"filename", id + ".mp4"},
                        {"url", server->url("/files/clip.mp4" + query)},
                        {"thumbnailUrl", server->url("/files/" + id + ".png")},
                        {"thumbnailFilename", id + ".png"},
                        {"category", category}};
        };
        server->setRoute("/api/media", 200,
                         json::array({entry("a", "Loops", "?slow=1"), entry("b", "abstract", "")}).dump());
        LibraryPage page;
        page.resize(300, 420);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE_WITH_TIMEOUT(tileTitles(page.tileGrid()), (QStringList{"Clip a", "Clip b"}), 10000);
        // This list ignores case and puts "abstract" before "Loops". The groups in the grid are
        // compared as plain text, where the capital "L" (76) comes before "a" (97), so Clip a is
        // in the first group.
        QCOMPARE(page.categoryList(), (QStringList{"abstract", "Loops"}));
        QCOMPARE(page.tileGrid()->tileGroups().first().title, "Loops");  // plain text order of the groups
        auto firstTile = [&page] { return page.tileGrid()->tileGroups().first().items.first(); };
        QTRY_VERIFY_WITH_TIMEOUT(!firstTile().imagePath.isEmpty(), 10000);
        const TileItem idle = firstTile();
        QVERIFY(idle.badge);
        // A negative progress means no ring is drawn. Together with the badge it marks a clip that
        // has not been fetched yet.
        QCOMPARE(idle.progress, -1.0f);

        // Adding the clip starts its download: the ring follows it and the badge goes.
        QVERIFY(!bridge().addLibraryVideoSource("a").isEmpty());
        // The comma expression refreshes the page on every retry and then yields the condition, so
        // the test does not depend on the page's own timing. The outer parentheses keep the macro
        // from taking the comma as a separator of its arguments.
        QTRY_VERIFY_WITH_TIMEOUT((page.refresh(), firstTile().progress > 0.0f), 10000);
        TileItem running = firstTile();
        QVERIFY(!running.badge);
        QVERIFY(page.polling());
        saveGrid(page, page.tileGrid(), "library-page-downloading");
        QMenu* menu = page.buildContextMenu(running);
        QCOMPARE(menu->actions().size(), 2);
        menu->actions().at(1)->trigger();  // Pause Download
        delete menu;
        QTRY_VERIFY_WITH_TIMEOUT(firstTile().progress < 0.0f, 5000);
        running = firstTile();
        QVERIFY(!running.badge);  // paused: neither ring nor badge
        QCOMPARE(page.buildContextMenu(running)->actions().size(), 1);

        QVERIFY(!bridge().addLibraryVideoSource("b").isEmpty());  // the other clip has no slow answer
        auto lastTile = [&page] { return page.tileGrid()->tileGroups().last().items.first(); };
        // Both parts are needed: the progress is also negative before a download starts, and the
        // badge is also gone while one runs. Only together do they show that the clip has arrived.
        QTRY_VERIFY_WITH_TIMEOUT((page.refresh(), !lastTile().badge && lastTile().progress < 0.0f), 15000);
        QVERIFY(!page.polling());  // the download ended and every thumbnail is there: nothing left to watch
        saveGrid(page, page.tileGrid(), "library-page");

        page.setCategory("abstract");
        QCOMPARE(tileTitles(page.tileGrid()), QStringList{"Clip b"});
        // With one category chosen its name would merely repeat the menu button, and the group is
        // expected without a heading.
        QCOMPARE(page.tileGrid()->tileGroups().first().title, QString());
        page.search()->setText("zzz");
        QVERIFY(tileTitles(page.tileGrid()).isEmpty());
    }

    // Runs the window's own community page against two feed pages, then checks paging, the picture
    // cache and voting. The last part depends on record s5 as set up in the loop below.
    void communityPagesVotesAndPreviews() {
        const QByteArray picture = pngBytes(pngOf(QColor(30, 160, 120), QSize(1200, 600)));
        server->putFile("p.png", picture.toStdString());
        json first = json::array();
        // Fills one whole page of 20. Records 17 to 19 share one existing picture and the other 17
        // share an address with no file. The dates run from 2026-01-10 to 2026-01-29, so s19 is
        // the newest.
        for (int i = 0; i < 20; ++i)
            first.push_back({{"slug", "s" + std::to_string(i)},
                             {"title", "Strand " + std::to_string(i)},
                             {"author", i % 2 ? "mika" : ""},
                             {"preview_url", server->url(i >= 17 ? "/files/p.png" : "/files/missing.png")},
                             {"upvotes", 2},
                             {"score", i},
                             {"created_at", "2026-01-" + std::to_string(10 + i)}});
        const std::string voter = CommunityPage::communityVoterId().toStdString();
        QCOMPARE(QString::fromStdString(voter), QSettings().value("community/voterId").toString());
        QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(QString::fromStdString(voter))
                    .hasMatch());
        // The route includes the query, so the page gets its records only if it asks for exactly
        // this page number, limit and voter.
        server->setRoute("/api/strands/feed?page=1&limit=20&voter_id=" + voter, 200,
                         json{{"strands", first}, {"pagination", {{"total_pages", 2}}}}.dump());
        server->setRoute("/api/strands/feed?page=2&limit=20&voter_id=" + voter, 200,
                         json{{"strands", json::array({{{"slug", "late"}, {"title", "Late"}}})},
                              {"pagination", {{"total_pages", 2}}}}
                             .dump());
        // The window's community page, opened from its strands tab: it fetches the feed when first shown.
        CommunityPage& page = *window->communityView();
        QVERIFY(!page.isVisible());
        window->findChild<BrowserPanel*>()->setTab(4);
        window->strandsView()->showCommunity();
        QTRY_VERIFY(page.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(page.count()->text(), "20 strands", 10000);
        QVERIFY(page.loadMore()->isVisible());
        page.loadMore()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page.count()->text(), "21 strands", 10000);
        QVERIFY(!page.loadMore()->isVisible());
        // Refreshing starts over at the first page, so the record loaded from page two goes and
        // the count falls from 21 back to 20.
        page.refreshControl()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page.count()->text(), "20 strands", 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!page.preview(server->url("/files/p.png").c_str()).isNull(), 10000);
        // The picture served is 1200 pixels wide; the page keeps it scaled down to 600.
        QCOMPARE(page.preview(server->url("/files/p.png").c_str()).width(), 600);
        int previewFetches = 0, missingFetches = 0;
        for (const auto& request : server->requests()) {
            previewFetches += request.path == "/files/p.png";
            missingFetches += request.path == "/files/missing.png";
        }
        // Three cards show this picture and the first feed page was loaded twice, yet it is
        // fetched once. The missing picture is asked for once too, so a failure has to be
        // remembered just like a success.
        QCOMPARE(previewFetches, 1);
        QCOMPARE(missingFetches, 1);
        QCOMPARE(page.cards().first()->record().slug, "s19");  // newest first
        QTest::qWait(200);
        halcyra::uitest::saveForReview(page.grab().toImage(), "community-page");

        // Votes change the card at once; the service's answer wins.
        auto record = [&page](const QString& slug) {
            for (const SharedStrand& s : page.records())
                if (s.slug == slug) return s;
            return SharedStrand();
        };
        server->setRoute("/api/strands/s5/vote", 200, R"({"upvotes": 9, "downvotes": 4, "score": 5, "user_vote": "down"})");
        // The record starts with 2 upvotes, no downvotes and score 5. "up" gives 3, 0, 6; the same
        // vote again withdraws it and gives 2, 0, 5; "up" once more gives 3, 0, 6; "down" then
        // moves the vote, taking one upvote and adding one downvote: 2, 1, 4.
        const struct {
            const char* vote;
            int up, down, score;
            const char* userVote;
        } steps[] = {{"up", 3, 0, 6, "up"}, {"up", 2, 0, 5, ""}, {"up", 3, 0, 6, "up"}, {"down", 2, 1, 4, "down"}};
        for (const auto& step : steps) {
            page.vote("s5", step.vote);
            // Read before the event loop runs again, so no answer of the service can have replaced
            // the numbers the page worked out itself.
            const SharedStrand s = record("s5");
            QCOMPARE(s.upvotes, step.up);
            QCOMPARE(s.downvotes, step.down);
            QCOMPARE(s.score, step.score);
            QCOMPARE(s.userVote, QString(step.userVote));
        }
        auto sentVotes = [this] {
            QStringList sent;
            for (const auto& request : server->requests())
                if (request.path == "/api/strands/s5/vote")
                    sent.append(QString::fromStdString(json::parse(request.body).value("vote", "")));
            return sent;
        };
        // Withdrawing a vote is sent as "none", not as a second "up". The requests must also
        // arrive in the order of the clicks, because the last one decides what the service keeps.
        QTRY_COMPARE_WITH_TIMEOUT(sentVotes(), (QStringList{"up", "none", "up", "down"}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(record("s5").upvotes, 9, 10000);
        QCOMPARE(record("s5").score, 5);
        QCOMPARE(record("s5").userVote, "down");
    }

    // Emits the engine's feed signal directly, so the page gets exactly these three records
    // without a request to the server.
    void communitySortsAreStable() {
        CommunityPage& page = *window->communityView();
        const QList<SharedStrand> list{shared("a", 1, "2026-01-01", 5, 1), shared("b", 3, "2026-01-03", 5, 9),
                                       shared("c", 1, "2026-01-02", 7, 9)};
        emit bridge().communityFeedFetched(true, list, 1, 1);
        const struct {
            // Order 0 goes by date, 1 by opens, 2 by views and 3 by score, highest or newest
            // first. Ties keep the order of the received list, not of the previous sort: after b,
            // c, a, sorting by opens gives c (7) and then a before b (5 each).
            int order;
            QStringList slugs;
        } cases[] = {{0, {"b", "c", "a"}}, {1, {"c", "a", "b"}}, {2, {"b", "c", "a"}}, {3, {"b", "a", "c"}}};
        for (const auto& c : cases) {
            page.setSortOrder(c.order);
            QStringList slugs;
            for (StrandCard* card : page.cards()) slugs.append(card->record().slug);
            QCOMPARE(slugs, c.slugs);
        }
        emit bridge().communityFeedFetched(false, {}, 0, 0);  // a failure with records keeps them
        QCOMPARE(page.count()->text(), "3 strands");
        QVERIFY(page.status()->text().isEmpty());
    }

    // Sends the same dialog through two refusals and then a success. The success has to come last,
    // because it turns the button into "Done" and locks the title.
    void shareDialogUploadsAndReportsTheService() {
        const QString lighten = addChain();
        QVERIFY(!lighten.isEmpty());
        const struct {
            int status;
            // The second case has a success status but an empty slug. Without a slug there is no
            // link to offer, so the dialog must report it as a failure.
            std::string body;
            bool ok;
            QString text;
        } cases[] = {
            {429, "", false, "Too many shares. Please wait."},
            {201, R"({"slug": ""})", false, "The service returned no link for the shared strand."},
            {201, R"({"slug": "fresh-1"})", true, "Shared successfully!\n" + CommunityPage::publicLink("fresh-1")},
        };
        QSettings().setValue("community/author", "Remembered");
        ShareStrandDialog dialog(lighten, "Lighten", pngOf(QColor(220, 120, 30), QSize(640, 360)));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.author()->text(), "Remembered");
        // A title of spaces counts as empty and keeps the button off.
        dialog.title()->setText("   ");
        QVERIFY(!dialog.share()->isEnabled());
        dialog.title()->setText("My chain");
        QVERIFY(dialog.share()->isEnabled());
        dialog.author()->clear();
        QSignalSpy done(&dialog, &ShareStrandDialog::shared);
        for (const auto& c : cases) {
            server->setRoute("/api/strands/share", c.status, c.body);
            dialog.share()->click();
            QCOMPARE(dialog.status()->text(), "Uploading...");
            // The button stays off while an upload runs, so a second click cannot share the strand
            // twice. It comes back after each answer, which is what lets this loop try again.
            QVERIFY(!dialog.share()->isEnabled());
            QTRY_COMPARE_WITH_TIMEOUT(dialog.status()->text(), c.text, 10000);
            QCOMPARE(dialog.copyLink()->isVisibleTo(&dialog), c.ok);
            // The spy counts over the whole loop, so the expected totals are 0, 0 and then 1.
            QCOMPARE(done.count(), c.ok ? 1 : 0);
            QVERIFY(dialog.share()->isEnabled());
        }
        QCOMPARE(QSettings().value("community/author").toString(), "Remembered");  // an empty field keeps it
        QCOMPARE(dialog.share()->text(), "Done");
        QVERIFY(!dialog.title()->isEnabled());
        halcyra::uitest::saveForReview(dialog.grab().toImage(), "share-dialog");
        dialog.copyLink()->click();
        QCOMPARE(QApplication::clipboard()->text(), CommunityPage::publicLink("fresh-1"));
        const auto upload = server->requests().back();
        QVERIFY(upload.body.find("My chain") != std::string::npos);
        // The picture travels as raw bytes: this looks for the first four bytes of the PNG
        // signature. The hex escape ends before "P", which is not a hex digit.
        QVERIFY(upload.body.find("\x89PNG") != std::string::npos);
    }

    // A download the library refuses shows on its node as failed, keeps no file and leaves the
    // program running; activating the clip's tile again tries again, and once that brings the clip,
    // no failed ring stays. Whatever HTTP's framing says of an answer (none, a length, a last chunk),
    // only the check of the clip itself refuses it.
    void aRefusedDownloadShowsOnItsNodeAndItsTileTriesAgain() {
        QTemporaryDir media;
        // Returns an empty array when the file cannot be opened, for instance because ffmpeg is
        // missing. The check below then stops the test before it serves empty bodies.
        auto ffmpeg = [&media](const QString& name, const QString& arguments) {
            const QString path = media.filePath(name);
            QProcess::execute("sh", {"-c", "ffmpeg -nostdin -v error -y " + arguments + " '" + path + "'"});
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray audioOnly = ffmpeg("a.m4a", "-f lavfi -i sine=d=3 -c:a aac");
        const QByteArray clip = ffmpeg("c.mp4", "-f lavfi -i testsrc2=s=320x240:r=25:d=2 -c:v libx264 -pix_fmt yuv420p");
        QVERIFY(!audioOnly.isEmpty() && !clip.isEmpty());
        QByteArray junk(3 << 20, '\0');
        // A fixed pattern, so each run serves the same 3,145,728 bytes. The product exceeds 32
        // bits for large i; with an unsigned type it wraps around by definition, while a signed
        // overflow would be undefined.
        for (int i = 0; i < junk.size(); ++i) junk[i] = char((uint32_t(i) * 7919u) >> 3);
        const struct {
            QString id;
            QByteArray body;
            std::string query;
        } refused[] = {{"audio", audioOnly, "?nolength=1"},
                       {"junk", junk, "?nolength=1"},
                       {"chunked", audioOnly, "?chunked=1"},
                       {"page", "<!DOCTYPE html><html><body>Link expired</body></html>", ""}};
        json catalogue = json::array();
        QStringList titles;
        for (const auto& c : refused) {
            const std::string id = c.id.toStdString();
            server->putFile(id + ".mp4", c.body.toStdString());
            titles.append("Clip " + c.id);
            catalogue.push_back({{"id", id}, {"name", "Clip " + id}, {"filename", id + ".mp4"},
                                 {"url", server->url("/files/" + id + ".mp4" + c.query)},
                                 {"thumbnailUrl", server->url("/files/" + id + ".png")},
                                 {"thumbnailFilename", id + ".png"}, {"category", "Loops"}});
        }
        server->setRoute("/api/media", 200, catalogue.dump());
        auto* browser = window->findChild<BrowserPanel*>();
        auto* page = window->findChild<LibraryPage*>();
        QVERIFY(browser && page);
        browser->setTab(3);
        // Fetches explicitly, because the page may still hold the catalogue of an earlier test.
        page->fetch();
        titles.sort();
        QTRY_COMPARE_WITH_TIMEOUT(tileTitles(page->tileGrid()), titles, 10000);

        // Activates the clip's tile as the user does; the id of the node it added, "" when none.
        auto activateTile = [this, page](const QString& id) {
            // The cards are noted before the click, so the new node is the one whose id is not
            // among them. This also tells a second node for the same clip from the first.
            const QStringList before = view->cards().keys();
            TileGridView* grid = page->tileGrid();
            for (const TileGridView::TileRect& tile : grid->tileRects()) {
                if (grid->tileGroups()[tile.group].items[tile.item].key != "library:" + id) continue;
                const QPoint at = tile.rect.center() - QPoint(0, grid->verticalScrollBar()->value());
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                break;
            }
            QString added;
            (void)QTest::qWaitFor(
                [&] {
                    for (const QString& card : view->cards().keys())
                        if (!before.contains(card)) added = card;
                    return !added.isEmpty();
                },
                5000);
            return added;
        };
        // Returns a copy of the engine's present record, so it has to be called again after each
        // change. A clip the engine does not list gives a default record.
        auto libraryFile = [](const QString& id) {
            for (const LibraryFileInfo& file : bridge().libraryFiles())
                if (file.id == id) return file;
            return LibraryFileInfo{};
        };
        for (const auto& c : refused) {
            const QString node = activateTile(c.id);
            QVERIFY2(!node.isEmpty(), qPrintable(c.id));
            // This pointer is used again at the end of the pass, after a second node has been
            // added, to see the first node's own ring disappear.
            NodeItem* card = view->cards().value(node);
            QTRY_VERIFY2_WITH_TIMEOUT(card->downloadFailed, qPrintable(c.id), 30000);
            QVERIFY(card->downloadProgress >= 0.0f);  // the ring stays, marked as failed
            QVERIFY(bridge().isRunning());
            QVERIFY(bridge().librarySourceState(node).failed);
            // The folder is taken from the thumbnail's path, and both the final name and the
            // ".part" name must be absent, so a refused download leaves no remainder either.
            const QDir folder = QFileInfo(libraryFile(c.id).thumbnailPath).dir();
            QVERIFY2(!folder.exists(c.id + ".mp4") && !folder.exists(c.id + ".mp4.part"), qPrintable(c.id));
            QVERIFY(!libraryFile(c.id).onDisk);
            view->centerOn(card);
            view->viewport()->repaint();
            halcyra::uitest::saveForReview(view->viewport()->grab(view->nodeViewportRect(node)).toImage(),
                                           "library-node-download-failed-" + c.id);

            // The same gesture fetches the clip again, which now is a video.
            server->putFile(c.id.toStdString() + ".mp4", clip.toStdString());
            const QString again = activateTile(c.id);
            // The second click adds a node of its own instead of reusing the failed one, so there
            // are now two nodes for the same clip.
            QVERIFY(!again.isEmpty() && again != node);
            QTRY_VERIFY_WITH_TIMEOUT(bridge().librarySourceState(again).state == 2, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(view->cards().value(again)->downloadProgress < 0.0f, 5000);
            QVERIFY(!view->cards().value(again)->downloadFailed);
            QVERIFY(libraryFile(c.id).onDisk);
            // The failed node plays the clip too once it is set up again (a change of the output's
            // size sets up every source): its failed ring goes.
            bridge().setResolution(bridge().outputResolution() == 0 ? 1 : 0);
            // The size is switched between 0 and 1 depending on the present value, so it is a real
            // change in every pass. The first node recovers from this without being activated
            // again.
            QTRY_VERIFY2_WITH_TIMEOUT(bridge().librarySourceState(node).state == 2, qPrintable(c.id), 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(!card->downloadFailed && card->downloadProgress < 0.0f, qPrintable(c.id), 5000);
        }
    }
};

int main(int argc, char** argv) {
    // Cleared before the application and its window start, so a value inherited from the calling
    // shell does not reach them.
    qunsetenv("HALCYRA_NO_PUBLISH");
    // Has to come before runUiTest: the tests write and read back settings such as the voter id,
    // the author and the open preview windows.
    halcyra::uitest::useTemporarySettings();
    return halcyra::uitest::runUiTest<StrandPagesTest>(argc, argv, "default");
}

#include "StrandPagesTest.moc"
