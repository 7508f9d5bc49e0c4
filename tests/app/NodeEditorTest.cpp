// The node editor on the real engine: rebuild from snapshots, gestures, drops, menus, the catalogue
// popup, and a picture of a ten-node graph for review.
#include <QtGui/qopenglcontext_platform.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/browser/TileGridView.h"
#include "app/editor/CatalogPopup.h"
#include "app/editor/NodeEditorView.h"
#include "app/views/PreviewWindow.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

// Type ids given to bridge().addShaderSource() and bridge().addShader(), and put as decimal text
// into the drop payloads such as "shader:172".
constexpr int kPlasmaSource = 12;
constexpr int kLighten = 172;
constexpr int kDarken = 173;
// An id that has to stay without an effect: the drop and bad-input tests expect an add with it to
// leave no card behind.
constexpr int kNoEffect = 99999;

// One engine bridge serves the whole process, so nodes left by one test would still be in the
// graph for the next; init() clears it for that reason.
EngineBridge& bridge() {
    return EngineBridge::instance();
}

// Leaves out separators, so indexes in the result differ from those in menu->actions(). The entry
// of a submenu counts with its own text, without its children. A null menu gives an empty list,
// which makes a comparison fail instead of crashing.
QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    if (!menu) return texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) texts.append(action->text());
    return texts;
}

// The result depends on the view's zoom and scroll at the moment of the call. Work it out after
// resetTransform() and centerOn(), not before, or the event lands on another spot.
QPoint viewPoint(NodeEditorView& view, QPointF scenePoint) {
    return view.mapFromScene(scenePoint);
}

// Plays a browser drag as the view's viewport sees it: enter first, then drop, with the same
// payload and position. sendEvent() delivers synchronously, so the drop has been handled when this
// returns and the mime data on the stack outlives both events. Callers can therefore read the new
// selection straight away.
void catalogDrop(NodeEditorView& view, const QByteArray& payload, QPoint at) {
    QMimeData mime;
    mime.setData("application/x-halcyra-catalog", payload);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
}

}  // namespace

// The tests share one main window and one engine graph, emptied by init() before each test. A
// typical test changes the graph through bridge() or by events sent to the view, calls settle() so
// that the view catches up, then compares the view's cards and wires with the bridge's nodes and
// connections. Positions are given in scene coordinates and turned into viewport points by
// viewPoint().
class NodeEditorTest : public QObject {
    Q_OBJECT
    MainWindow* window = nullptr;
    // Borrowed from the window in initTestCase(); cleanupTestCase() deletes the window alone.
    NodeEditorView* view = nullptr;

    // Lets the engine's graph-changed notices arrive: the main window rebuilds its editor on each.
    void settle() {
        // The fixed wait comes first because cardsMatchGraph() looks at ids and enabled states
        // alone. After a change of position or connection it can be true before the view has
        // rebuilt, and without the wait the test would go on with old wires or places.
        QTest::qWait(50);
        QTRY_VERIFY2(cardsMatchGraph(), qPrintable(graphText()));
    }

    // Text for the failure message of settle(). A node without a card shows "card -1", otherwise 0
    // or 1 for the card's enabled state beside the node's own. The card total at the end reveals
    // cards whose node has gone: no nodes and one leftover card read "cards 1".
    QString graphText() const {
        QString text;
        for (const GraphNode& node : bridge().graphNodes()) {
            const NodeItem* card = view->cards().value(node.id);
            text += QString("%1 %2 %3 card %4; ").arg(node.id, node.name).arg(node.enabled).arg(card ? int(card->enabled) : -1);
        }
        return text + QString("cards %1").arg(view->cards().size());
    }

    // Equal counts plus a card for each node id mean that no card is left over, since node ids are
    // distinct. Positions, names and wires are not compared.
    bool cardsMatchGraph() const {
        const QList<GraphNode> graph = bridge().graphNodes();
        if (graph.size() != view->cards().size()) return false;
        for (const GraphNode& node : graph) {
            const NodeItem* card = view->cards().value(node.id);
            if (!card || card->enabled != node.enabled) return false;
        }
        return true;
    }

    // The last picture the view painted, read back from its GL viewport.
    QImage grabView() {
        // repaint() paints at once instead of on a later pass of the event loop, so the picture
        // holds the present state. The cast below is unchecked: it relies on the viewport being a
        // QOpenGLWidget.
        view->viewport()->repaint();
        return static_cast<QOpenGLWidget*>(view->viewport())->grabFramebuffer();
    }

    // Waits for the view as well as the engine, so a test starts without cards from the one
    // before.
    void clearGraph() {
        bridge().clearGraph();
        settle();
    }

private slots:
    void initTestCase() {
        // Before the window opens, so that its settings come from the temporary place.
        halcyra::uitest::useTemporarySettings();
        // The assignment sits inside the check so that a null window ends the setup here, before
        // the next line dereferences it.
        QVERIFY((window = halcyra::uitest::openMainWindow(QSize(1600, 1000))));
        view = window->nodeEditorView();
        // The pan and zoom test uses fixed viewport points such as (600, 380), which have to lie
        // inside the viewport.
        QVERIFY(view->viewport()->width() >= 800 && view->viewport()->height() >= 500);
    }

    void cleanupTestCase() { delete window; }

    // Qt Test runs this before each test function.
    void init() { clearGraph(); }

    // A rebuild with an unchanged graph has to keep the same item objects, not equal new ones, so
    // the test holds on to the card and wire pointers and compares them afterwards.
    void rebuildKeepsItemsAndDrawsLiveFrames() {
        const QString plasma = bridge().addShaderSource(kPlasmaSource);
        const QString lighten = bridge().addShader(kLighten, plasma);
        bridge().setConnectablePosition(plasma, QPointF(0, 0));
        bridge().setConnectablePosition(lighten, QPointF(400, 0));
        settle();
        QCOMPARE(view->cards().size(), 2);
        QCOMPARE(view->wires().size(), 1);
        NodeItem* card = view->cards().value(lighten);
        EdgeItem* wire = view->wires().begin().value();
        // QGraphicsScene reports changes when control returns to the event loop. This wait lets
        // the reports of the first build go out before the spy is attached; the one after
        // rebuild() gives a wrongly touched item time to be reported.
        QTest::qWait(100);
        QSignalSpy sceneChanges(view->scene(), &QGraphicsScene::changed);
        view->rebuild();
        QTest::qWait(50);
        QCOMPARE(sceneChanges.count(), 0);  // nothing changed: no item is touched
        QCOMPARE(view->cards().value(lighten), card);
        QCOMPARE(view->wires().begin().value(), wire);
        // The kept wire must also still point at the ports of the cards now in the view, not
        // merely exist.
        QVERIFY(wire->fromPort == view->cards().value(plasma)->port(OutputPort, 0));
        QVERIFY(wire->toPort == card->port(InputPort, 0));
        QVERIFY(card->port(InputPort, 0)->connected);
        // The card holds one share of its node's frames; after the node is removed, the count has
        // to be back at 0.
        QCOMPARE(bridge().frameShareCount(lighten), 1);

        // The card shows its node's live frame, read back from the viewport.
        view->centerOn(card);
        // Frames arrive from the engine in their own time, so the exchange is null at first. The
        // further wait gives the view time to paint one.
        QTRY_VERIFY_WITH_TIMEOUT(bridge().frameExchange(lighten) != nullptr, 5000);
        QTest::qWait(300);
        const QImage shot = grabView();
        // A point 20 above the card's position, where its picture is. The colour may be neither of
        // the two theme colours nor close to black (value() runs from 0 to 255), so an empty or
        // black picture fails.
        const QColor seen = shot.pixelColor(view->mapFromScene(card->pos() + QPointF(0, -20)));
        QVERIFY2(seen != Theme::bg3 && seen != Theme::background && seen.value() > 20, qPrintable(seen.name()));
        // Outside the cards the canvas background shows.
        QCOMPARE(shot.pixelColor(view->mapFromScene(QPointF(200, 300)) + QPoint(7, 7)), Theme::background);

        // A removed node takes its card, its wire and its frame share with it.
        bridge().removeConnectable(lighten);
        // The share count is read after settle(), since the view has to drop the card before its
        // share is given back.
        settle();
        QCOMPARE(view->cards().size(), 1);
        QVERIFY(view->wires().isEmpty());
        QCOMPARE(bridge().frameShareCount(lighten), 0);
    }

    // One graph carried through three gestures: a port drag that connects, one that blends, and an
    // Alt-drag that cuts. Each part builds on the wires made before it.
    void dragsConnectBlendAndCut() {
        const QString a = bridge().addShaderSource(kPlasmaSource);
        const QString b = bridge().addShaderSource(kPlasmaSource);
        const QString fx = bridge().addShader(kLighten, QString());
        // The places matter for the later checks. The two sources at (0, -200) and (0, 200) put
        // their blend at x = 0 + 300 and y = (-200 + 200) / 2, that is (300, 0).
        bridge().setConnectablePosition(a, QPointF(0, -200));
        bridge().setConnectablePosition(b, QPointF(0, 200));
        bridge().setConnectablePosition(fx, QPointF(400, 0));
        settle();
        // Sets scale 1 whatever zoom an earlier test left, before the port positions are turned
        // into viewport points.
        view->resetTransform();
        view->centerOn(200, 0);

        // Input to output connects output 0 of the source to input 0 of the effect.
        PortItem* in = view->cards().value(fx)->port(InputPort, 0);
        PortItem* out = view->cards().value(a)->port(OutputPort, 0);
        // The drag starts at the input and ends at the output, against the flow of the picture.
        // The connection must still come out as source to effect, as the checks on from and to
        // show.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, viewPoint(*view, in->scenePos()));
        QTest::mouseMove(view->viewport(), viewPoint(*view, out->scenePos()));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, viewPoint(*view, out->scenePos()));
        settle();
        QCOMPARE(view->wires().size(), 1);
        const GraphConnection made = bridge().connections().first();
        QCOMPARE(made.from, a);
        QCOMPARE(made.to, fx);
        QCOMPARE(made.outputSlot, 0);
        QCOMPARE(made.inputSlot, 0);

        // Output to output adds one blend at max x + 300 and the mean y.
        PortItem* outB = view->cards().value(b)->port(OutputPort, 0);
        const int before = bridge().graphNodes().size();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, viewPoint(*view, outB->scenePos()));
        QTest::mouseMove(view->viewport(), viewPoint(*view, out->scenePos()));
        // Checked with the button still held: the hint belongs to the drag and has to be gone
        // after the release.
        QVERIFY(view->blendHintShown());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, viewPoint(*view, out->scenePos()));
        settle();
        QVERIFY(!view->blendHintShown());
        QString blend;
        // The new node's id is not returned by the gesture, so the blend is found as the one node
        // that is none of the three known ones.
        for (const GraphNode& node : bridge().graphNodes())
            if (node.id != a && node.id != b && node.id != fx) {
                blend = node.id;
                QCOMPARE(node.type, 80);              // Blend
                QCOMPARE(node.pos, QPointF(300, 0));  // max x + 300, mean y
            }
        QVERIFY(!blend.isEmpty());
        QCOMPARE(bridge().graphNodes().size(), before + 1);
        QStringList blended;
        for (const GraphConnection& c : bridge().connections())
            if (c.to == blend) blended << c.from;
        // Sorted on both sides because the order of the blend's two inputs is not part of the
        // check.
        blended.sort();
        QStringList expected{a, b};
        expected.sort();
        QCOMPARE(blended, expected);

        // An Alt-drag across two wires removes both, one call each.
        const QString fx2 = bridge().addShader(kDarken, b);
        // Four wires exist now: a to fx, a and b to the blend, b to fx2. Ports sit about 130 to
        // either side of a card's position, so the wires to the blend at x = 300 end near x = 170.
        // The cut along x = 200 misses them and crosses the two that end near x = 270, leaving 4 -
        // 2 = 2.
        bridge().setConnectablePosition(fx2, QPointF(400, 200));
        settle();
        const int wiresBefore = view->wires().size();
        QVERIFY(wiresBefore >= 2);
        view->centerOn(200, 0);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::AltModifier, viewPoint(*view, QPointF(200, -300)));
        QTest::mouseMove(view->viewport(), viewPoint(*view, QPointF(200, 300)));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::AltModifier, viewPoint(*view, QPointF(200, 300)));
        settle();
        QCOMPARE(view->wires().size(), wiresBefore - 2);
        // Checks which wires went, since the count alone would also pass if the blend had lost its
        // inputs.
        for (const GraphConnection& c : bridge().connections()) QVERIFY(c.to != fx && c.to != fx2);
    }

    void rightDragPansAndZoomClamps() {
        bridge().addShaderSource(kPlasmaSource);
        settle();
        view->resetTransform();
        // Taken at scale 1, where one viewport pixel is one scene unit. Dragging the canvas 100
        // pixels to the left therefore moves the scene point at the centre 100 to the right.
        const QPointF centre = view->mapToScene(view->viewport()->rect().center());
        const QPoint start(600, 380);
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, start);
        // Built by hand to state that the right button is held during the move. A move changes no
        // button, hence Qt::NoButton before it.
        QMouseEvent move(QEvent::MouseMove, start + QPoint(-100, 0),
                         view->viewport()->mapToGlobal(start + QPoint(-100, 0)), Qt::NoButton, Qt::RightButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, start + QPoint(-100, 0));
        QCOMPARE(view->mapToScene(view->viewport()->rect().center()).x(), centre.x() + 100);

        // An angle delta of 1200 is ten usual wheel notches of 120. Twenty such events go far past
        // the limit, so the scale, read from m11(), must stop at exactly 3.
        for (int i = 0; i < 20; ++i) {
            QWheelEvent wheel(QPointF(600, 380), view->mapToGlobal(QPoint(600, 380)), {}, QPoint(0, 1200), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
        }
        QCOMPARE(view->transform().m11(), 3.0);
        // More events than on the way in, as the way is longer: from 3 down to 0.2 is a factor of
        // 15, from 1 up to 3 a factor of 3.
        for (int i = 0; i < 40; ++i) {
            QWheelEvent wheel(QPointF(600, 380), view->mapToGlobal(QPoint(600, 380)), {}, QPoint(0, -1200),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
        }
        QCOMPARE(view->transform().m11(), 0.2);
        // Leaves scale 1 behind, as the view is shared and not every later test resets it.
        view->resetTransform();
    }

    // Runs the editor's keys one after another on the same two nodes, so each part has to leave a
    // and b in place for the next.
    void keysFollowTheTable() {
        const QString a = bridge().addShaderSource(kPlasmaSource);
        const QString b = bridge().addShader(kDarken, a);
        bridge().setConnectablePosition(a, QPointF(0, 0));
        bridge().setConnectablePosition(b, QPointF(300, 0));
        settle();
        view->setFocus();
        // Space acts on the selection. Pressed twice, it pauses the node and enables it again.
        view->selectNode(b);
        QTest::keyClick(view, Qt::Key_Space);
        settle();
        QVERIFY(!view->cards().value(b)->enabled);
        QTest::keyClick(view, Qt::Key_Space);
        settle();
        QVERIFY(view->cards().value(b)->enabled);

        // Undo and redo of an add; Ctrl+Shift+Z redoes as Ctrl+Y does.
        bridge().addShader(kLighten, b);
        settle();
        QCOMPARE(view->cards().size(), 3);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        settle();
        QCOMPARE(view->cards().size(), 2);
        QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
        settle();
        QCOMPARE(view->cards().size(), 3);
        // Undoes once more so that there is something to redo with Ctrl+Shift+Z. The card count
        // goes 3, 2, 3, 2, 3 and back to 2.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        settle();
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        settle();
        QCOMPARE(view->cards().size(), 3);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        settle();
        QCOMPARE(view->cards().size(), 2);

        // Paste selects the pasted card at once; Delete removes it.
        view->selectNode(b);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        // No settle() before these checks: the pasted card must exist and be selected as soon as
        // the key press returns. The old selection has to be dropped too, or Delete would remove b
        // with the copy.
        QCOMPARE(view->cards().size(), 3);
        QCOMPARE(view->selectedIds().size(), 1);
        QVERIFY(!view->selectedIds().contains(b));
        QTest::keyClick(view, Qt::Key_Delete);
        settle();
        QCOMPARE(view->cards().size(), 2);

        // Ctrl+Tab walks backwards in (y, x) order and wraps; nothing selected starts at the end.
        view->scene()->clearSelection();
        // Both cards have y = 0, so x decides and the order is a, b. Walking backwards from no
        // selection gives b, then a, then wraps to b.
        QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(view->selectedIds(), QStringList{b});
        QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(view->selectedIds(), QStringList{a});
        QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(view->selectedIds(), QStringList{b});

        // The walk ended on b, so b is what goes and a is what remains.
        QTest::keyClick(view, Qt::Key_Delete);
        settle();
        QCOMPARE(view->cards().size(), 1);
        QCOMPARE(view->cards().begin().key(), a);
    }

    // A preview window whose node is deleted moves up the main-input chain to the nearest node left
    // and takes its name; with no node left up the chain, or one with its own window, it closes.
    void previewWindowsFollowTheChainWhenTheirNodeGoes() {
        // A chain a, b, c, d, with preview windows on its two ends.
        const QString a = bridge().addShaderSource(kPlasmaSource);
        const QString b = bridge().addShader(kLighten, a);
        const QString c = bridge().addShader(kDarken, b);
        const QString d = bridge().addShader(kLighten, c);
        settle();
        view->openPreview(d);
        view->openPreview(a);
        // QPointer turns null when the window is deleted, which is how the test sees a window
        // close. The local name hides the main window member in this function.
        QPointer<PreviewWindow> window = view->previewWindow(d);
        QPointer<PreviewWindow> onSource = view->previewWindow(a);
        QVERIFY(window && onSource);

        // Deleting the effect and its upstream effect in one go: the window goes two steps up.
        view->scene()->clearSelection();
        // With both selected, one key press removes both. The window on d must pass over c, which
        // goes in the same step, and land on b.
        view->cards().value(c)->setSelected(true);
        view->cards().value(d)->setSelected(true);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        QTRY_VERIFY(!view->cards().contains(d) && !view->cards().contains(c));
        QVERIFY(window);
        QCOMPARE(window->nodeId(), b);
        QCOMPARE(window->windowTitle(), view->cards().value(b)->name + QString::fromUtf8(" — Halcyra Preview"));
        // The lookup must follow the window to its new node: b finds it and d finds nothing.
        QCOMPARE(view->previewWindow(b), window.data());
        QVERIFY(!view->previewWindow(d));

        // The next node up already has a window of its own: this one closes.
        view->selectNode(b);
        // The next node up from b is a, which has onSource. Moving there would put two windows on
        // one node.
        QTest::keyClick(view, Qt::Key_Delete);
        QTRY_VERIFY(!window);
        QVERIFY(onSource && onSource->nodeId() == a);
        // Nothing up the chain of a source: its window closes with it.
        view->selectNode(a);
        QTest::keyClick(view, Qt::Key_Delete);
        QTRY_VERIFY(!onSource);
        QVERIFY(view->openPreviewIds().isEmpty());
    }

    // Drops on a card, on a wire and on free canvas, with one undo or removal after the first
    // three so that each starts again from the single wire a to b.
    void dropsOnCardsWiresAndCanvas() {
        const QString a = bridge().addShaderSource(kPlasmaSource);
        const QString b = bridge().addShader(kDarken, a);
        // The 600 between the cards leaves a free stretch of wire around its middle for the drops
        // onto it.
        bridge().setConnectablePosition(a, QPointF(0, 0));
        bridge().setConnectablePosition(b, QPointF(600, 0));
        settle();
        view->resetTransform();
        view->centerOn(300, 0);

        // On a card: connected after it, 300 to its right.
        catalogDrop(*view, "shader:" + QByteArray::number(kLighten), viewPoint(*view, QPointF(0, -30)));
        // A drop selects what it added, so the selection gives the new node's id.
        const QString added = view->selectedIds().value(0);
        QVERIFY(!added.isEmpty() && added != a);
        QCOMPARE(view->cards().value(added)->pos(), QPointF(300, 0));
        bool connected = false;
        for (const GraphConnection& c : bridge().connections()) connected |= c.from == a && c.to == added;
        QVERIFY(connected);
        // One undo has to take back both the node and its connection; the later check for a single
        // wire relies on it.
        bridge().undo();
        settle();

        // "source:" ignores the card under the cursor.
        const int before = view->cards().size();
        // The same point over card a as in the drop before, so the payload's kind alone makes the
        // difference.
        catalogDrop(*view, "source:" + QByteArray::number(kPlasmaSource), viewPoint(*view, QPointF(0, -30)));
        QCOMPARE(view->cards().size(), before + 1);
        const QString source = view->selectedIds().value(0);
        QVERIFY(!view->cards().value(source)->isShader);
        for (const GraphConnection& c : bridge().connections()) QVERIFY(c.to != source && c.from != source);
        bridge().removeConnectable(source);
        settle();

        // On the wire: inserted with the wire's slots kept, in one undo step.
        QCOMPARE(view->wires().size(), 1);
        EdgeItem* wire = view->wires().begin().value();
        // The wire's path is used as scene coordinates, so its halfway point can go straight to
        // viewPoint().
        const QPointF onWire = wire->path().pointAtPercent(0.5);
        catalogDrop(*view, "shader:" + QByteArray::number(kLighten), viewPoint(*view, onWire));
        settle();
        const QString inserted = view->selectedIds().value(0);
        QVERIFY(!inserted.isEmpty());
        QCOMPARE(view->wires().size(), 2);
        QStringList links;
        // Writes each connection as "from>to output/input". An end that is neither a nor b is
        // called "fx", so the inserted node gives "a>fx 0/0" and "fx>b 0/0" whatever its id is.
        for (const GraphConnection& c : bridge().connections())
            links.append(QString("%1>%2 %3/%4")
                             .arg(c.from == a   ? "a"
                                  : c.from == b ? "b"
                                                : "fx",
                                  c.to == a   ? "a"
                                  : c.to == b ? "b"
                                              : "fx")
                             .arg(c.outputSlot)
                             .arg(c.inputSlot));
        links.sort();
        QCOMPARE(links, (QStringList{"a>fx 0/0", "fx>b 0/0"}));
        // Inserting removes one wire and adds a node and two wires. A single undo has to bring
        // back the old wire as well as remove the node.
        bridge().undo();
        settle();
        QCOMPARE(view->cards().size(), 2);
        QCOMPARE(bridge().connections().size(), 1);
        QCOMPARE(bridge().connections().first().from, a);
        QCOMPARE(bridge().connections().first().to, b);

        // A type without an effect adds nothing and leaves the wire as it was.
        wire = view->wires().begin().value();
        catalogDrop(*view, "shader:" + QByteArray::number(kNoEffect),
                    viewPoint(*view, wire->path().pointAtPercent(0.5)));
        settle();
        QCOMPARE(view->cards().size(), 2);
        QCOMPARE(bridge().connections().size(), 1);

        // Bad payloads: no colon is ignored, an unknown kind is a shader, a non-number reads as 0.
        catalogDrop(*view, "shader12", viewPoint(*view, QPointF(300, 300)));
        QCOMPARE(view->cards().size(), 2);
        catalogDrop(*view, "mystery:" + QByteArray::number(kLighten), viewPoint(*view, QPointF(300, 300)));
        QCOMPARE(view->cards().size(), 3);
        QVERIFY(view->cards().value(view->selectedIds().value(0))->isShader);
        catalogDrop(*view, "shader:abc", viewPoint(*view, QPointF(300, 500)));  // type 0 has no effect
        QCOMPARE(view->cards().size(), 3);
    }

    // Only the first droppable file of a drag is added; TIFF files can be chosen but not dropped.
    void filesDropBySuffix() {
        QTemporaryDir dir;
        QImage still(32, 18, QImage::Format_RGB32);
        still.fill(Qt::darkCyan);
        // The upper-case suffix is deliberate input: it must be recognised like a lower-case one.
        QVERIFY(still.save(dir.filePath("b.PNG"), "PNG"));
        QFile tiffFile(dir.filePath("d.tiff"));  // refused by its suffix, whatever it holds
        // The length is given because the data ends in a zero byte, which a write of a plain C
        // string would leave out.
        QVERIFY(tiffFile.open(QIODevice::WriteOnly) && tiffFile.write("II*\0", 4) == 4);
        tiffFile.close();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(dir.filePath("a.txt")), QUrl::fromLocalFile(dir.filePath("b.PNG")),
                      QUrl::fromLocalFile(dir.filePath("c.mp4"))});
        QCOMPARE(NodeEditorView::droppableFile(&mime), dir.filePath("b.PNG"));
        QDragEnterEvent enterFiles(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enterFiles);
        // In a real drag Qt delivers a drop only after an accepted enter. Here both events are
        // sent by hand, so acceptance needs a check of its own.
        QVERIFY(enterFiles.isAccepted());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        settle();
        QCOMPARE(view->cards().size(), 1);
        const GraphNode added = bridge().graphNodes().first();
        QCOMPARE(added.type, 2);
        // The node is named after the file without its folder, with the case of the suffix kept.
        QCOMPARE(added.name, QString("b.PNG"));
        QCOMPARE(view->selectedIds(), QStringList{added.id});

        QMimeData tiff;
        tiff.setUrls({QUrl::fromLocalFile(dir.filePath("d.tiff"))});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &tiff, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        // Calling the add directly has to refuse the file too, so the refusal does not rest on the
        // drag-enter answer alone. An empty id means that nothing was added.
        QVERIFY(view->addFileSource(dir.filePath("d.tiff"), nullptr).isEmpty());
        QVERIFY(view->addFileSource(dir.filePath("e.webm"), nullptr).isEmpty());  // no such file
        settle();
        QCOMPARE(view->cards().size(), 1);
    }

    // The context menu depends on what lies under the point: an output port, an effect card, a
    // source card, free canvas or an unconnected port. The menus are built and read without being
    // shown.
    void menusCarryTheirTexts() {
        const QString a = bridge().addShaderSource(kPlasmaSource);
        const QString b = bridge().addShader(kLighten, a);
        const QString c = bridge().addShader(kDarken, a);
        bridge().setConnectablePosition(a, QPointF(0, 0));
        bridge().setConnectablePosition(b, QPointF(400, -200));
        bridge().setConnectablePosition(c, QPointF(400, 200));
        settle();
        view->resetTransform();
        view->centerOn(200, 0);
        const QString nameB = view->cards().value(b)->name, nameC = view->cards().value(c)->name;

        // The point lies on a's output port, 130 to the right of the card's position. The menu
        // there has one entry for each wire leaving the port, here two, compared without regard to
        // order.
        std::unique_ptr<QMenu> menu(view->buildContextMenu(viewPoint(*view, QPointF(130, 0))));
        QStringList texts = menuTexts(menu.get());
        texts.sort();
        QStringList expected{"Break Connection → " + nameB, "Break Connection → " + nameC};
        expected.sort();
        QCOMPARE(texts, expected);

        // 20 above the position of c, so on the card itself. The order of the first four entries
        // is checked; the others need only be present.
        menu.reset(view->buildContextMenu(viewPoint(*view, QPointF(400, 180))));
        texts = menuTexts(menu.get());
        QCOMPARE(texts.mid(0, 4), (QStringList{"Pause", "Delete " + nameC, "Swap Effect…", "Open Preview Window"}));
        QVERIFY(texts.contains("Edit Shader Code…"));
        QVERIFY(texts.contains("Edit Effect File"));  // the program lies in the data folder, outside the program's
        QVERIFY(texts.contains("Save Strand..."));
        QVERIFY(texts.contains("Share Strand..."));
        QVERIFY(texts.contains("Break Connections"));
        QVERIFY(!texts.contains("Blend Selected"));
        for (QAction* action : menu->actions())
            if (action->text() == "Save Strand..." || action->text() == "Open Preview Window")
                QVERIFY(action->isEnabled());
        QMenu* breaks = nullptr;
        // Finds the submenu by its having a menu, not by its text. Card c has one incoming wire,
        // so it lists a alone.
        for (QAction* action : menu->actions())
            if (action->menu()) breaks = action->menu();
        QCOMPARE(menuTexts(breaks), QStringList{"← " + view->cards().value(a)->name});

        // Two selected cards offer "Blend Selected"; the source's menu says "Swap Source…".
        view->cards().value(a)->setSelected(true);
        view->cards().value(c)->setSelected(true);
        menu.reset(view->buildContextMenu(viewPoint(*view, QPointF(0, -30))));
        texts = menuTexts(menu.get());
        QVERIFY(texts.contains("Swap Source…"));
        QVERIFY(texts.contains("Blend Selected"));
        // Taken before the trigger: blending two selected cards must add one node, and the count
        // of blend nodes below must be 1.
        const int nodesBefore = bridge().graphNodes().size();
        for (QAction* action : menu->actions())
            if (action->text() == "Blend Selected") action->trigger();
        settle();
        QCOMPARE(bridge().graphNodes().size(), nodesBefore + 1);
        int blends = 0;
        for (const GraphNode& node : bridge().graphNodes()) blends += node.type == 80 && node.isShader ? 1 : 0;
        QCOMPARE(blends, 1);

        menu.reset(view->buildContextMenu(viewPoint(*view, QPointF(-600, 600))));
        QCOMPARE(menuTexts(menu.get()), (QStringList{"Add Effect…", "Add Source…"}));
        // An effect with no input. Its input port is at x = 400 - 130 = 270, and a port without
        // wires gives a null menu, not an empty one.
        const QString loose = bridge().addShader(kLighten, QString());
        bridge().setConnectablePosition(loose, QPointF(400, 600));
        settle();
        QVERIFY(view->buildContextMenu(viewPoint(*view, QPointF(270, 600))) == nullptr);  // an unconnected port
    }

    void catalogPopupListsCategoriesAndStaysOnScreen() {
        // One scene has an empty category. It must add no entry to the category list, which is
        // expected to be "All", "Retro" and "space".
        QList<CatalogItem> scenes;
        for (auto [name, category] : {std::pair{"Plasma", "Retro"}, {"Galaxy", "space"}, {"Melter", ""}})
            scenes.append(CatalogItem{name, category, kPlasmaSource, true});
        QList<CatalogItem> effects{CatalogItem{"Lighten", "Basic", kLighten}, CatalogItem{"Darken", "Basic", kDarken}};
        // Holds both lists by reference, so they have to outlive the popups that ask it for items.
        CatalogSource source = [&](bool fx) { return fx ? effects : scenes; };
        int picked = -1;
        // Made with new and not deleted here: the popup goes away by itself after a pick, which
        // the QPointer below confirms.
        auto* popup = new CatalogPopup(
            true, [&](int type) { picked = type; }, source);
        // Counts the first group's tiles. No groups at all, as after a search without matches,
        // counts as 0.
        const auto tileCount = [](const CatalogPopup& shown) {
            const QList<TileGroup>& groups = shown.tileGrid()->tileGroups();
            return groups.isEmpty() ? qsizetype(0) : groups.first().items.size();
        };
        // The effect popup offers its fixed seven categories even though both items are in
        // "Basic"; the scene popup further down takes its list from the items.
        QCOMPARE(popup->categories(), CatalogPopup::effectCategories());
        QCOMPARE(popup->categories().size(), 7);
        QCOMPARE(tileCount(*popup), 2);
        popup->search()->setText("zzz");
        QCOMPARE(tileCount(*popup), 0);
        QCOMPARE(popup->tileGrid()->shownEmptyText(), QString("No matches"));
        // Lower-case text finds "Darken", so the search ignores case and leaves one of the two
        // tiles.
        popup->search()->setText("dark");
        QCOMPARE(tileCount(*popup), 1);
        QPointer<CatalogPopup> alive(popup);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Asks for a place two pixels from the corner of the screen, where the popup cannot fit
        // unless it is moved back inside.
        popup->popupAt(available.bottomRight() - QPoint(2, 2));
        QVERIFY(available.contains(popup->geometry()));
        // A popup of 300 by 440 cannot fit into 200 by 200. Its top left corner then stays at the
        // area's own corner, so the overflow is at the right and bottom.
        QCOMPARE(CatalogPopup::placedRect(QRect(0, 0, 300, 440), QRect(0, 0, 200, 200)).topLeft(), QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        TileGridView* grid = popup->tileGrid();
        // Tile rectangles come with the layout, so they are waited for. The search still holds,
        // which makes the first tile Darken.
        QTRY_COMPARE(grid->tileRects().size(), 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRects()[0].rect.center());
        // The pick is reported during the click, while the popup may be deleted a little later,
        // hence the waiting check after it.
        QCOMPARE(picked, kDarken);
        QTRY_VERIFY(!alive);

        // On the stack, since it is neither shown nor clicked and so does not delete itself.
        CatalogPopup scenesPopup(
            false, [](int) {}, source);
        QCOMPARE(scenesPopup.categories(), (QStringList{"All", "Retro", "space"}));
        scenesPopup.setCategory("Retro");
        QCOMPARE(tileCount(scenesPopup), 1);
    }

    void badInputLeavesTheScene() {
        const QString a = bridge().addShaderSource(kPlasmaSource);
        settle();
        // A failed add returns an empty id and leaves the existing card alone.
        QVERIFY(view->addShader(kNoEffect, false, a, nullptr).isEmpty());
        QCOMPARE(view->cards().size(), 1);
        // A connection to a slot the card does not have draws no wire.
        const QString fx = bridge().addShader(kLighten, QString());
        bridge().makeConnection(a, fx, 3, 0);
        // settle() compares cards and not wires, so it passes although this connection has no wire
        // in the view.
        settle();
        QVERIFY(view->wires().isEmpty());
    }

    void tenNodeGraphForReview() {
        const QString a = bridge().addShaderSource(kPlasmaSource);
        const QString b = bridge().addShaderSource(kPlasmaSource);
        QString up = a;
        QStringList chain;
        // Each new effect becomes the input of the next, which makes a row of four behind a; the
        // loop below does the same behind b with the two types swapped.
        for (int i = 0; i < 4; ++i) chain.append(up = bridge().addShader(i % 2 ? kDarken : kLighten, up));
        QString side = b;
        for (int i = 0; i < 4; ++i) chain.append(side = bridge().addShader(i % 2 ? kLighten : kDarken, side));
        const QList<QPointF> spots{{0, 0},    {0, 420},   {320, 0},   {640, 0},   {960, -40},
                                   {1280, 0}, {320, 420}, {640, 460}, {960, 420}, {1280, 440}};
        // The order ties ids to spots by index: two sources, then the eight effects. chain[0] gets
        // the third spot, (320, 0), and chain[4] the seventh, (320, 420), so each row starts
        // beside its own source.
        const QStringList ids = QStringList{a, b} + chain;
        for (int i = 0; i < ids.size(); ++i) bridge().setConnectablePosition(ids[i], spots.value(i));
        // One disabled card, and one selected further down, put both looks into the picture.
        bridge().setConnectableEnabled(chain[2], false);
        settle();
        QCOMPARE(view->cards().size(), 10);
        // After settle(), because fitting the zoom needs all ten cards in their final places.
        view->zoomToFit();
        view->selectNode(chain[1]);
        // Gives the cards time to receive and paint live frames before the picture is taken.
        QTest::qWait(800);
        halcyra::uitest::saveForReview(grabView(), "node-editor");
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<NodeEditorTest>(argc, argv, "default");
}

#include "NodeEditorTest.moc"
