// Canvas scenarios of the stress harness: the node editor as a user sees it. "canvasimage" saves screen
// grabs of the main window at three zoom levels; "blenddrag" checks the engine's blend between two
// outputs, then the same gesture as synthetic mouse input on the editor's viewport (exactly one new
// node), and a second later samples every node's frame so that a Blend rendering nothing shows.
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointingDevice>
#include <QScreen>
#include <QTimer>

#include <memory>

#include "app/MainWindow.h"
#include "app/editor/NodeEditorView.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

namespace {

int nodeCount() { return int(EngineBridge::instance().graphNodes().size()); }

// The main output (not the auxiliary one) of a node's card, or null.
PortItem* mainOutputPort(QGraphicsScene* scene, const QString& nodeId) {
    for (QGraphicsItem* item : scene->items()) {
        auto* port = dynamic_cast<PortItem*>(item);
        if (port && port->kind == OutputPort && port->index == 0 && port->nodeId() == nodeId) return port;
    }
    return nullptr;
}

// One mouse event delivered to the viewport at once, with its global position, as a user's would be.
void sendMouse(QWidget* viewport, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(viewport, &event);
}

QString shortest(int value) { return QString::number(double(value), 'g', QLocale::FloatingPointShortest); }

}  // namespace

void StressTest::grabWindowImage(const QString& fileName) {
    QScreen* screen = window->screen();
    if (!screen) return;
    // Paint now: after a step that kept the GUI thread busy, the screen may still show an older picture.
    window->repaint();
    const QRect frame = window->frameGeometry().translated(-screen->geometry().topLeft());
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(QDir(workDir).filePath(fileName));
}

void StressTest::canvasImage() {
    schedule(
        [this] {
            EngineBridge::instance().clearGraph();
            addSourceWithEffect();
            editor()->zoomToFit();
            window->raise();
            window->activateWindow();
        },
        300);
    schedule([this] { grabWindowImage("canvas-screen.png"); }, 2000);
    schedule([this] { editor()->scale(0.35, 0.35); }, 15);
    schedule([this] { grabWindowImage("canvas-out.png"); }, 700);
    schedule([this] { editor()->scale(2.6 / 0.35, 2.6 / 0.35); }, 15);
    schedule([this] { grabWindowImage("canvas-in.png"); }, 700);
}

void StressTest::blendDrag() {
    const auto pair = std::make_shared<QStringList>();
    schedule(
        [this, pair] {
            EngineBridge& bridge = EngineBridge::instance();
            bridge.clearGraph();
            const QString a = addRandomSource();
            const QString b = addRandomSource();
            *pair = {a, b};
            bridge.setConnectablePosition(a, QPointF(0, 0));
            bridge.setConnectablePosition(b, QPointF(0, 420));
            editor()->rebuild();
            editor()->zoomToFit();
        },
        300);
    schedule(
        [this, pair] {
            EngineBridge& bridge = EngineBridge::instance();
            const int before = nodeCount();
            const QString id = bridge.createBlendBetween(pair->value(0), pair->value(1));
            log(QString("[stress] blenddrag: engine blend '%1', nodes %2 -> %3").arg(id).arg(before).arg(nodeCount()));
            if (id.isEmpty())
                fail("blenddrag: the engine didn't create a blend");
            else
                bridge.removeConnectable(id);
            editor()->rebuild();
        },
        500);
    schedule(
        [this, pair] {
            NodeEditorView* view = editor();
            PortItem* from = mainOutputPort(view->scene(), pair->value(0));
            PortItem* to = mainOutputPort(view->scene(), pair->value(1));
            if (!from || !to) {
                fail("blenddrag: output ports not found on the canvas");
                return;
            }
            const int before = nodeCount();
            const QPoint p = view->mapFromScene(from->scenePos());
            const QPoint q = view->mapFromScene(to->scenePos());
            QWidget* viewport = view->viewport();
            sendMouse(viewport, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            for (int i = 1; i <= 10; ++i)
                sendMouse(viewport, QEvent::MouseMove, p + (q - p) * i / 10, Qt::NoButton, Qt::LeftButton);
            sendMouse(viewport, QEvent::MouseButtonRelease, q, Qt::LeftButton, Qt::NoButton);
            const int after = nodeCount();
            log(QString("[stress] blenddrag: drag from (%1,%2) to (%3,%4): nodes %5 -> %6")
                    .arg(shortest(p.x()), shortest(p.y()), shortest(q.x()), shortest(q.y()))
                    .arg(before)
                    .arg(after));
            if (after != before + 1) fail("blenddrag: dragging output onto output didn't blend");
            EngineBridge& bridge = EngineBridge::instance();
            for (const GraphConnection& link : bridge.connections())
                log(QString("[stress] blenddrag: edge %1 [%2] -> %3 [%4] type %5")
                        .arg(link.from.left(8))
                        .arg(link.outputSlot)
                        .arg(link.to.left(8))
                        .arg(link.inputSlot)
                        .arg(link.type));
            for (const GraphNode& node : bridge.graphNodes())
                log(QString("[stress] blenddrag: node %1 %2").arg(node.id.left(8), node.name));
            QTimer::singleShot(1000, window, [this] { logFramePixels(); });
            // The new card is there at once, not only when the graph notification arrives, so that the
            // fit and the picture include the blend.
            view->rebuild();
            view->zoomToFit();
            window->raise();
            window->activateWindow();
        },
        500);
    schedule([this] { grabWindowImage("blend.png"); }, 2000);
}

void StressTest::logFramePixels() {
    for (const GraphNode& node : EngineBridge::instance().graphNodes()) {
        const QByteArray id = node.id.toUtf8();
        QStringList values;
        for (const float at : {0.25f, 0.5f, 0.75f})
            values << QString::number(hlc_debug_frame_pixel(id.constData(), at, at), 16);
        log(QString("[stress] blenddrag: %1 frame pixels %2").arg(node.name, values.join(' ')));
        if (node.name == "Blend" && values == QStringList{"0", "0", "0"})
            fail("blenddrag: the Blend renders nothing (its frame is empty)");
    }
}
