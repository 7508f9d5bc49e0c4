/*
 * Shows the engine's node graph as cards and wires and turns mouse, keyboard, menu and drop input
 * into engine calls. The engine owns the graph: rebuild takes its published nodes and links, and
 * applySnapshot brings the scene into line with them by id, keeping the items that are still
 * valid. New nodes take one path: the engine returns an id, its position is sent, the scene is
 * rebuilt and the card is then selected, because a card exists only after a snapshot has named it.
 * Timers drive repainting, the audio hint and download progress. Frames are drawn with raw OpenGL
 * inside the card painting, so that part needs the GL viewport to be current.
 */
#include "app/editor/NodeEditorView.h"
#include "app/views/PreviewWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLineItem>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/WorkspaceFiles.h"
#include "app/editor/CatalogPopup.h"
#include "bridge/EngineBridge.h"

namespace {

// The payload under this type is text of the form kind:value, such as "source:12", which dropEvent
// splits at the first colon.
const char* const catalogMime = "application/x-halcyra-catalog";

using Theme::withAlpha;

// Node "a" with slot 10 gives "a/10". The key does not say whether the slot is an input or an
// output, so applySnapshot keeps a separate set for each direction.
QString portKey(const QString& id, int slot) { return id + '/' + QString::number(slot); }

// Decides which pins a wire from start may end on. Pins of opposite kinds on different cards fit.
// Two pins of one kind fit only if both are output 0, the pair that finishConnectionDrag turns
// into a blend; two inputs do not.
bool eligible(const PortItem* start, const PortItem* other) {
    if (other->card() == start->card()) return false;
    if (other->kind != start->kind) return true;
    return start->kind == OutputPort && start->index == 0 && other->index == 0;
}

}  // namespace

// Suffixes are lower case and have no dot, so callers lower the suffix of a file before they look
// it up here.
const QStringList& NodeEditorView::imageSuffixes() {
    static const QStringList list{"png", "jpg", "jpeg", "gif", "bmp", "tga", "psd", "hdr", "webp"};
    return list;
}

const QStringList& NodeEditorView::videoSuffixes() {
    static const QStringList list{"mp4", "mov", "avi", "mkv", "flv", "wmv", "webm", "m4v"};
    return list;
}

NodeEditorView::NodeEditorView(QWidget* parent) : QGraphicsView(parent) {
    connect(&EngineBridge::instance(), &EngineBridge::sharedStrandFetched, this, &NodeEditorView::loadFetchedStrand);

    hintsEnabled = Prefs::number("display.nodeHints") != 0;
    connect(&Prefs::instance(), &Prefs::changed, this, &NodeEditorView::onPrefChanged);
    connect(&downloadTimer, &QTimer::timeout, this, &NodeEditorView::pollDownloads);

    // The viewport has to be an OpenGL widget because drawNodeFrame issues GL calls between
    // painter calls. The sample count goes into the format before the widget is first shown, since
    // a format set after the context exists has no effect.
    auto* glViewport = new QOpenGLWidget;
    QSurfaceFormat format = glViewport->format();
    format.setSamples(4);
    glViewport->setFormat(format);
    // The view paints the whole viewport every time; keeping the buffer lets a grab read the last picture.
    glViewport->setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    QGraphicsView::setViewport(glViewport);

    auto* graphScene = new QGraphicsScene(this);
    // The fixed rectangle reaches 50000 units each way from the origin. It gives the scroll bars a
    // range to pan over even when there are few cards, and stops the scene from resizing as cards
    // move.
    graphScene->setSceneRect(-50000, -50000, 100000, 100000);
    graphScene->setItemIndexMethod(QGraphicsScene::NoIndex);  // cards move live; a BSP index only costs
    setScene(graphScene);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(FullViewportUpdate);
    setDragMode(RubberBandDrag);
    // With this anchor the scale() call in wheelEvent keeps the scene point under the cursor in
    // place.
    setTransformationAnchor(AnchorUnderMouse);
    // The bars are hidden but still in use: panning in mouseMoveEvent works by setting their
    // values.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    centerOn(0, 0);
    connect(graphScene, &QGraphicsScene::selectionChanged, this, &NodeEditorView::onSelectionChanged);

    repaintTimer.setTimerType(Qt::PreciseTimer);
    // The view repaints at a steady rate because node frames change without any scene item
    // changing. A hidden view skips the update but keeps the timer running.
    connect(&repaintTimer, &QTimer::timeout, this, [this] {
        if (isVisible()) viewport()->update();
    });
    auto* audioTimer = new QTimer(this);
    connect(audioTimer, &QTimer::timeout, this, &NodeEditorView::pollAudioEnabled);
    audioTimer->start(500);

    // The interval follows the screen: 60 Hz gives int(16.67) = 16 ms and 144 Hz gives 6 ms. A
    // missing screen or a rate that is not positive falls back to 60, and the lower bound of 1
    // keeps the interval from becoming 0 above 1000 Hz.
    qreal rate = screen() ? screen()->refreshRate() : 60.0;
    if (!(rate > 0)) rate = 60.0;
    repaintTimer.start(std::max(1, int(1000 / rate)));
}

// Tears down in an order that keeps callbacks and GL resources valid. Preview windows are held by
// QPointer, so one that has already gone reads as null and the delete does nothing.
NodeEditorView::~NodeEditorView() {
    for (const QPointer<PreviewWindow>& window : std::as_const(previewWindows)) delete window.data();
    // The scene is a child of the view and is destroyed only after this body has run. Its items
    // going away can change the selection, and that signal must not reach a view whose members no
    // longer exist.
    scene()->disconnect(this);
    EngineBridge& bridge = EngineBridge::instance();
    // Balances the acquireFrames call that applySnapshot made when it added each card.
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it) bridge.releaseFrames(it.key());
    // GL objects can be released only while their context is current, so the presenter is dropped
    // between makeCurrent and doneCurrent. Without a context there is nothing to make current and
    // the step is skipped.
    if (auto* glViewport = qobject_cast<QOpenGLWidget*>(viewport()); glViewport && glViewport->context()) {
        glViewport->makeCurrent();
        if (isReady()) releasePresenter();
        glViewport->doneCurrent();
    }
}

void NodeEditorView::log(const QString& text) { emit logged(text); }

// Emits two forms of one reason: the log line keeps it as written after the prefix, the notice
// gets a capital first letter. Reasons are therefore written in lower case, and an empty one is
// not indexed.
void NodeEditorView::refuse(const QString& reason) {
    QString notice = reason;
    if (!notice.isEmpty()) notice[0] = notice[0].toUpper();
    emit refused("[graph] ERROR " + reason, notice);
}

// ---- Rebuild and selection -----------------------------------------------------------------------

void NodeEditorView::rebuild() {
    EngineBridge& bridge = EngineBridge::instance();
    if (!bridge.isRunning()) return;  // the scene keeps what it shows
    // The published copies: the bridge's own edits publish the graph they leave, and a change made
    // elsewhere lets them go stale, so these are the engine's graph without a wait for a frame.
    applySnapshot(bridge.publishedGraphNodes(), bridge.publishedConnections());
}

// Reconciles the scene with one snapshot. The order matters: cards are added or updated first,
// preview windows are moved while the deleted cards and the old input chain are still known, then
// old cards go, and wires come last because they need the ports of the new cards.
void NodeEditorView::applySnapshot(const QList<GraphNode>& snapshot, const QList<GraphConnection>& links) {
    EngineBridge& bridge = EngineBridge::instance();
    // Adding, deleting or moving items can make the scene report a selection change. The flag
    // keeps onSelectionChanged from passing these on as if the user had made them, and it must be
    // cleared again before the method ends.
    suppressSelectionSignals = true;
    QSet<QString> connectedInputs, connectedOutputs;
    for (const GraphConnection& c : links) {
        connectedInputs.insert(portKey(c.to, c.inputSlot));
        connectedOutputs.insert(portKey(c.from, c.outputSlot));
    }
    // A selected card under a held button may be in the middle of a drag. The engine learns its
    // new position only on release, so the snapshot still has the old one, and applying it would
    // pull the card back under the cursor.
    const bool buttonHeld = QGuiApplication::mouseButtons() != Qt::NoButton;
    QSet<QString> seen;
    for (const GraphNode& node : snapshot) {
        seen.insert(node.id);
        NodeItem* card = nodes.value(node.id);
        if (card) {
            const QPointF at = card->pos();
            // qFuzzyCompare is relative and fails near zero: 0 against 1e-14 counts as different.
            // Adding 1 to both sides makes that pair equal, so a card at the origin is not moved
            // for rounding noise.
            const bool same = qFuzzyCompare(at.x() + 1.0, node.pos.x() + 1.0) &&
                              qFuzzyCompare(at.y() + 1.0, node.pos.y() + 1.0);
            if (!same && !(card->isSelected() && buttonHeld)) card->setPos(node.pos);
        } else {
            card = new NodeItem(this, node.id);
            scene()->addItem(card);
            nodes.insert(node.id, card);
            card->setPos(node.pos);
            // One acquire goes with each new card. Its release comes when the card is removed
            // further down, or in the destructor.
            bridge.acquireFrames(node.id);
        }
        card->setInfo(node.name, node.isShader, node.enabled, node.inputCount, node.hasAuxOutput);
        card->type = node.type;
        bool anyInput = false;
        for (PortItem* port : card->ports) {
            const QString key = portKey(node.id, port->index);
            const bool on = port->kind == OutputPort ? connectedOutputs.contains(key) : connectedInputs.contains(key);
            port->setConnected(on);
            if (on && port->kind == InputPort) anyInput = true;
        }
        // The hint is for a shader that has input slots with none of them wired. A shader with no
        // inputs, or a source, does not get it.
        card->setNeedsSource(hintsEnabled && node.isShader && node.inputCount > 0 && !anyInput);
        // The set remembers which nodes want audio, so that pollAudioEnabled can update their
        // hints later without a new snapshot.
        if (node.needsAudio)
            audioNodes.insert(node.id);
        else
            audioNodes.remove(node.id);
        card->setNeedsAudio(hintsEnabled && node.needsAudio && !audioRunning);
    }

    // A preview window of a deleted node moves up the main-input chain to the nearest node that is
    // still there (unless that node has a window already); otherwise it closes.
    QHash<QString, QString> namesNow;
    for (const GraphNode& node : snapshot) namesNow.insert(node.id, node.name);
    // This must run before mainInputOf is refilled and before old cards are deleted, since only
    // the old map knows what fed a deleted node. With A feeding B and B feeding C, deleting B and
    // C together sends the window of C up through B to A.
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
        if (seen.contains(it.key())) continue;
        // take() drops the entry of the deleted node whatever happens next. A null pointer means
        // that the window has already been closed.
        const QPointer<PreviewWindow> window = previewWindows.take(it.key());
        if (!window) continue;
        // Remembering the visited ids ends the walk even if the old links lead back to a node
        // already passed.
        QSet<QString> visited{it.key()};
        QString up = mainInputOf.value(it.key());
        while (!up.isEmpty() && !seen.contains(up) && !visited.contains(up)) {
            visited.insert(up);
            up = mainInputOf.value(up);
        }
        // An empty id is not in seen, so a chain that runs out ends in closing the window. So does
        // a survivor that already has a live window, which keeps it to one window per node.
        if (seen.contains(up) && !previewWindows.value(up)) {
            window->setSource(up, namesNow.value(up));
            previewWindows.insert(up, window);
        } else {
            window->close();
        }
    }

    // Only input slot 0 counts as the main input. The map describes this snapshot from here on and
    // is read at the next one.
    mainInputOf.clear();
    for (const GraphConnection& c : links)
        if (c.inputSlot == 0) mainInputOf.insert(c.to, c.from);

    // The iterator moves by ++ for a kept card and by erase() for a removed one; doing both would
    // skip an entry.
    for (auto it = nodes.begin(); it != nodes.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        audioNodes.remove(it.key());
        bridge.releaseFrames(it.key());
        // The highlight pointer is raw, so it is cleared before the card is deleted. Otherwise the
        // next drag event would compare against, or write to, a freed item.
        if (dropHighlightNode == it.value()) dropHighlightNode = nullptr;
        delete it.value();
        it = nodes.erase(it);
    }

    // Windows the user closed leave null entries, which are swept here. The others get the current
    // card name, in case the node was renamed.
    for (auto it = previewWindows.begin(); it != previewWindows.end();) {
        if (!it.value()) {
            it = previewWindows.erase(it);
            continue;
        }
        if (NodeItem* card = nodes.value(it.key())) it.value()->updateTitle(card->name);
        ++it;
    }

    QSet<QString> seenLinks;
    for (const GraphConnection& c : links) {
        NodeItem* from = nodes.value(c.from);
        NodeItem* to = nodes.value(c.to);
        PortItem* out = from ? from->port(OutputPort, c.outputSlot) : nullptr;
        PortItem* in = to ? to->port(InputPort, c.inputSlot) : nullptr;
        // A link whose card or slot is not on screen is not added to seenLinks, so a wire already
        // drawn for that id is removed in the sweep below.
        if (!out || !in) continue;
        seenLinks.insert(c.id);
        EdgeItem* edge = edges.value(c.id);
        if (!edge) {
            edge = new EdgeItem(c, c.outputSlot == 10);
            scene()->addItem(edge);
            edges.insert(c.id, edge);
        }
        // Done for kept wires as well, so a wire follows if its id now joins other ports.
        edge->setEndpoints(out, in);
    }
    for (auto it = edges.begin(); it != edges.end();) {
        if (seenLinks.contains(it.key())) {
            ++it;
            continue;
        }
        if (dropHighlightEdge == it.value()) dropHighlightEdge = nullptr;
        delete it.value();
        it = edges.erase(it);
    }
    suppressSelectionSignals = false;
    pollDownloads();
    // The fit happens once, at the first snapshot, and waits for the event loop so that pending
    // layout can settle first. The flag is set even if that snapshot is empty, so a graph that
    // grows from nothing does not make the view jump.
    if (!fittedOnce) {
        fittedOnce = true;
        if (!nodes.isEmpty()) QTimer::singleShot(0, this, &NodeEditorView::zoomToFit);
    }
}

// Wires can be selected too, so the cast filters them out. Qt gives selectedItems() in no
// particular order, so the first id is not necessarily the card that was clicked first.
QStringList NodeEditorView::selectedIds() const {
    QStringList ids;
    for (QGraphicsItem* item : scene()->selectedItems())
        if (auto* card = dynamic_cast<NodeItem*>(item)) ids.append(card->id);
    return ids;
}

// value(0) gives an empty id when no card is selected, so listeners of nodeSelected receive an
// empty string for "nothing".
void NodeEditorView::onSelectionChanged() {
    if (suppressSelectionSignals) return;
    const QStringList ids = selectedIds();
    emit nodeSelected(ids.value(0));
    emit selectionChanged(ids);
}

// Makes the card the only selected item without emitting anything. Callers that want listeners to
// know, such as placeNewNode and selectAdjacent, emit nodeSelected themselves. An unknown id
// leaves the selection as it was.
void NodeEditorView::selectNode(const QString& id) {
    NodeItem* card = nodes.value(id);
    if (!card || (card->isSelected() && scene()->selectedItems().size() == 1)) return;
    suppressSelectionSignals = true;
    scene()->clearSelection();
    card->setSelected(true);
    suppressSelectionSignals = false;
}

// The hints are worked out in applySnapshot, so a changed preference takes effect through a
// rebuild.
void NodeEditorView::onPrefChanged(const QString& id) {
    if (id != "display.nodeHints") return;
    hintsEnabled = Prefs::number("display.nodeHints") != 0;
    rebuild();
}

// Scales to the tighter of the two directions after a margin of 60 units on each side. Bounds of
// 3000 by 1000 in a 1200 by 600 viewport give min(0.4, 0.6) = 0.4. The upper limit keeps a single
// card from being blown up beyond 1.5.
void NodeEditorView::zoomToFit() {
    if (nodes.isEmpty()) return;
    QRectF bounds;
    for (NodeItem* card : nodes) bounds |= card->sceneBoundingRect();
    bounds.adjust(-60, -60, 60, 60);
    const qreal s = std::clamp(std::min(viewport()->width() / bounds.width(), viewport()->height() / bounds.height()),
                               0.2, 1.5);
    setTransform(QTransform::fromScale(s, s));
    centerOn(bounds.center());
}

// Zoom is exponential, so equal turns in and out cancel. One usual notch of 120 gives 1.0015^120,
// about 1.2. The limit applies to the target, not the step: from 2.9 a notch would reach about
// 3.47, is held at 3.0, and scale() gets 3.0 / 2.9.
void NodeEditorView::wheelEvent(QWheelEvent* event) {
    const qreal current = transform().m11();
    const qreal target = std::clamp(current * std::pow(1.0015, event->angleDelta().y()), 0.2, 3.0);
    scale(target / current, target / current);
    event->accept();
}

// Stacks new nodes under the last one added: after a card at (100, 50) the next goes to (100,
// 278). If that card has been deleted, or none was added yet, the lookup gives null and the middle
// of the view is used.
QPointF NodeEditorView::nextNodePosition() const {
    if (NodeItem* card = nodes.value(lastAddedId)) return card->pos() + QPointF(0, 228);
    return mapToScene(viewport()->rect().center());
}

// Returns an empty rectangle for an id that has no card.
QRect NodeEditorView::nodeViewportRect(const QString& id) const {
    NodeItem* card = nodes.value(id);
    return card ? mapFromScene(card->sceneBoundingRect()).boundingRect() : QRect();
}

// Walks all wires to find those with an end on this card, so the cost grows with the whole graph
// and not with the wires of the card. Ports are child items of their card, hence the parentItem()
// test.
void NodeEditorView::updateEdgesOf(NodeItem* card) {
    for (EdgeItem* edge : std::as_const(edges))
        if ((edge->fromPort && edge->fromPort->parentItem() == card) ||
            (edge->toPort && edge->toPort->parentItem() == card))
            edge->updatePath();
}

// Updates the progress rings and decides whether polling goes on. applySnapshot calls it after
// each rebuild, so a download that begins with a new node starts the timer, and the timer stops
// itself when nothing is left to watch.
void NodeEditorView::pollDownloads() {
    EngineBridge& bridge = EngineBridge::instance();
    bool active = false;
    for (NodeItem* card : std::as_const(nodes)) {
        // Only non-shader nodes of type 8 are asked for a download state; the engine is not
        // queried for the others.
        if (card->isShader || card->type != 8) continue;
        const LibrarySourceState state = bridge.publishedLibrarySourceState(card->id);
        // A progress of -1 stands for no download, which differs from 0, a download that has just
        // begun.
        card->setDownloadProgress(state.downloading || state.failed ? state.progress : -1.0f, state.paused,
                                  state.failed);
        // A failed source plays once its clip is on disk (a retry brought it, and a set-up found
        // it): its ring is watched until it goes.
        active = active || state.downloading || state.failed;
    }
    if (!active)
        downloadTimer.stop();
    else if (!downloadTimer.isActive())
        downloadTimer.start(500);
}

// Cards are touched only when the state flips. Between snapshots audioNodes tells which cards the
// hint concerns, and the hint shows only while audio is not running.
void NodeEditorView::pollAudioEnabled() {
    const bool running = EngineBridge::instance().publishedAudioRunning();
    if (running == audioRunning) return;
    audioRunning = running;
    for (NodeItem* card : std::as_const(nodes))
        card->setNeedsAudio(hintsEnabled && !running && audioNodes.contains(card->id));
}

// ---- Painting ------------------------------------------------------------------------------------

void NodeEditorView::drawNodeFrame(QPainter* painter, NodeItem* card, const QRectF& rect, qreal radius,
                                   float opacity) {
    // Draws the newest picture of a node straight into its card. It works only during a paint,
    // when the viewport's context is current; with no exchange or no context it returns before any
    // painter state is touched.
    FrameExchange* exchange = EngineBridge::instance().frameExchange(card->id);
    if (!exchange || !QOpenGLContext::currentContext()) return;
    const QTransform device = painter->deviceTransform();
    const QRectF onView = device.mapRect(rect);
    if (!onView.intersects(viewport()->rect())) return;
    const qreal ratio = viewport()->devicePixelRatioF();
    // Rounds inwards to whole device pixels so that the picture does not spill over the rectangle
    // of the card. Edges at 10.3 and 50.7 become 11 and 50. A card zoomed down to nothing gives no
    // width or height and is skipped.
    const int left = int(std::ceil(onView.left() * ratio)), top = int(std::ceil(onView.top() * ratio));
    const int right = int(std::floor(onView.right() * ratio)), bottom = int(std::floor(onView.bottom() * ratio));
    if (right - left <= 0 || bottom - top <= 0) return;
    const int viewWidth = qRound(viewport()->width() * ratio), viewHeight = qRound(viewport()->height() * ratio);
    // QPainter must be told before foreign GL calls so that it can flush its own work, and the
    // matching end call lets it restore its state. There must be no return between the two.
    painter->beginNativePainting();
    // The presenter is set up on first use, because the constructor has no current context to do
    // it in.
    if (!isReady()) initPresenter();
    // GL counts rows from the bottom and Qt from the top. In a view 800 pixels high, a picture
    // whose lower edge is at 300 starts at row 500.
    FramePresenter::setViewport(left, viewHeight - bottom, right - left, bottom - top);
    // The corner radius is turned into device pixels: 8 units at zoom 0.5 on a display with ratio
    // 2 stay 8 pixels.
    FramePresenter::drawFrame(exchange, StripsAndCards, opacity, float(radius * device.m11() * ratio));
    // Puts the viewport back to the full view. Without it, what the painter draws next would land
    // inside the rectangle of this card.
    glViewport(0, 0, viewWidth, viewHeight);
    painter->endNativePainting();
}

// The dot grid: one dot every 40 scene units, drawn as a tiled picture of one cell (a dot per cell)
// aligned to the scene origin; stroking thousands of round points costs far more on a software GL.
void NodeEditorView::drawBackground(QPainter* painter, const QRectF& rect) {
    painter->fillRect(rect, Theme::background);
    const qreal s = transform().m11();
    // At zoom 0.1 the dots would be 4 pixels apart and merge into a grey haze, so from there down
    // only the plain fill is drawn.
    if (s * 40 <= 4) return;
    const qreal ratio = viewport()->devicePixelRatioF();
    // The cell is a whole number of device pixels, as an image must be: zoom 1 at ratio 1.5 gives
    // 60. At least 1 is needed for a valid image.
    const int cell = std::max(1, qRound(40 * s * ratio));
    const QColor dot = withAlpha(Theme::text3, 0.3);
    // The tile depends on cell size and dot colour alone, so panning reuses it and only a zoom,
    // display or theme change redraws it.
    if (gridTile.width() != cell || gridTileColour != dot) {
        QImage tile(cell, cell, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        const qreal r = 1.5 * ratio;
        // Each corner gets a dot of which only a quarter falls inside the tile. Where four tiles
        // meet, the quarters form one whole dot, centred on the grid point.
        for (const QPointF corner : {QPointF(0, 0), QPointF(cell, 0), QPointF(0, cell), QPointF(cell, cell)})
            p.drawEllipse(corner, r, r);
        p.end();
        gridTile = QPixmap::fromImage(tile);
        gridTile.setDevicePixelRatio(ratio);
        gridTileColour = dot;
    }
    const QRect target = mapFromScene(rect).boundingRect().intersected(viewport()->rect());
    const QPointF origin = mapFromScene(QPointF(0, 0));
    const qreal step = cell / ratio;
    // Finds how far into a tile the left and top edges lie. fmod keeps the sign of its first
    // argument, so a negative result gets one step added below. With origin 130, left edge 0 and
    // step 40 it gives -10, then 30, so the next dot is at 10 and another falls on 130.
    const QPointF offset(std::fmod(target.left() - origin.x(), step), std::fmod(target.top() - origin.y(), step));
    painter->save();
    painter->resetTransform();
    painter->drawTiledPixmap(QRectF(target), gridTile,
                             QPointF(offset.x() < 0 ? offset.x() + step : offset.x(),
                                     offset.y() < 0 ? offset.y() + step : offset.y()));
    painter->restore();
}

// Draws the drop frame, the wire marker and the blend label. The transform is reset, so they are
// in viewport pixels and keep their size at any zoom.
void NodeEditorView::drawForeground(QPainter* painter, const QRectF&) {
    ++paints;
    if (!dragOver && !blendHintVisible) return;
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing);
    if (dragOver) {
        painter->setPen(QPen(withAlpha(Theme::accent, 0.6), 2));
        painter->setBrush(withAlpha(Theme::accent, 0.05));
        painter->drawRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 8, 8);
        // Marks the spot on the wire that highlightDropTarget found nearest to the cursor. The
        // point is kept in scene units and mapped here.
        if (dropHighlightEdge) {
            const QPoint p = mapFromScene(edgeDropPoint);
            const QPointF diamond[4] = {{qreal(p.x()), p.y() - 10.0}, {p.x() + 10.0, qreal(p.y())},
                                        {qreal(p.x()), p.y() + 10.0}, {p.x() - 10.0, qreal(p.y())}};
            painter->setBrush(Theme::warning);
            painter->setPen(QPen(QColor(255, 255, 255, 204), 1.5));
            painter->drawPolygon(diamond, 4);
        }
    }
    if (blendHintVisible) {
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        const QString text = "Blend?";
        const QSize size = QFontMetrics(font).size(0, text);
        const QPoint p = mapFromScene(blendHintPos);
        // Six pixels of padding surround the text, and the box is lifted by 16 to clear the wire.
        // Text of 40 by 16 at (200, 100) gives a box from (174, 70) that is 52 by 28, ending 2
        // pixels above the point.
        const QRectF label(p.x() - size.width() / 2.0 - 6, p.y() - size.height() / 2.0 - 6 - 16, size.width() + 12,
                           size.height() + 12);
        painter->setBrush(withAlpha(Theme::surface, 0.95));
        painter->setPen(QPen(Theme::border, 1));
        painter->drawRoundedRect(label, 8, 8);
        painter->setPen(Theme::text);
        painter->drawText(label, Qt::AlignCenter, text);
    }
    painter->restore();
}

// ---- Hit tests -----------------------------------------------------------------------------------

NodeItem* NodeEditorView::nodeAt(QPoint viewportPos) const {
    // items() lists the topmost item first, so the front card wins where cards overlap. A pin
    // counts as its card, since it may lie on top of it.
    for (QGraphicsItem* item : items(viewportPos)) {
        if (auto* card = dynamic_cast<NodeItem*>(item)) return card;
        if (auto* port = dynamic_cast<PortItem*>(item)) return port->card();
    }
    return nullptr;
}

EdgeItem* NodeEditorView::edgeAt(QPoint viewportPos) const {
    // Wires hidden behind a card are found too, so callers look for a card first.
    for (QGraphicsItem* item : items(viewportPos))
        if (auto* edge = dynamic_cast<EdgeItem*>(item)) return edge;
    return nullptr;
}

PortItem* NodeEditorView::portAt(QPointF scenePos, PortItem* start) const {
    // The reach is 30 view pixels at any zoom: at 0.5 that is 60 scene units. The nearest pin
    // within it wins. With a null start any pin will do; otherwise only those eligible() allows.
    const qreal reach = 30.0 / transform().m11();
    PortItem* best = nullptr;
    qreal bestDistance = reach;
    for (NodeItem* card : std::as_const(nodes)) {
        for (PortItem* port : card->ports) {
            if (start && !eligible(start, port)) continue;
            const qreal d = QLineF(port->scenePos(), scenePos).length();
            if (d < bestDistance) {
                bestDistance = d;
                best = port;
            }
        }
    }
    return best;
}

// ---- Mouse and keys ------------------------------------------------------------------------------

PortItem* NodeEditorView::dragSourcePort() const {
    // The drag remembers an id and a slot instead of a pointer, because a rebuild during the drag
    // may delete the card. Each use looks the pin up again and must cope with null.
    if (dragNodeId.isEmpty()) return nullptr;
    NodeItem* card = nodes.value(dragNodeId);
    return card ? card->port(dragPortKind, dragPortIndex) : nullptr;
}

// Sets the highlight of each pin afresh, so a call with a null start also clears the display. The
// candidate test follows the same rule as eligible(), so the pins that light up are the ones
// portAt will accept. Existing wires are dimmed during the drag.
void NodeEditorView::showConnectionTargets(PortItem* start, PortItem* target) {
    for (NodeItem* card : std::as_const(nodes)) {
        for (PortItem* port : card->ports) {
            int value = NoHighlight;
            if (start && port == target)
                value = TargetHighlight;
            else if (start && port->card() != start->card() &&
                     (port->kind != start->kind || (port->kind == OutputPort && port->index == 0 && start->index == 0)))
                value = CandidateHighlight;
            port->setHighlight(value);
        }
    }
    for (EdgeItem* edge : std::as_const(edges)) {
        edge->dimmed = start != nullptr;
        edge->update();
    }
}

// Chooses the gesture in order of priority: pan, wire drag, cut, then Qt's own selecting and
// moving. The chosen gesture is recorded in panning, dragWire or cutLine, which the move and
// release handlers test.
void NodeEditorView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The right button both pans and opens the menu. Which one it was is settled on release,
        // by whether the mouse has moved.
        panning = true;
        panMoved = false;
        panPressPos = panLastPos = event->position().toPoint();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    pressPos = event->position().toPoint();
    const QPointF p = mapToScene(pressPos);
    // Pins come before cards because they sit at the cards and can be caught from 30 pixels away.
    // A press that near a pin starts a wire and does not move the card.
    if (PortItem* port = portAt(p, nullptr)) {
        dragNodeId = port->nodeId();
        dragPortKind = port->kind;
        dragPortIndex = port->index;
        dragWire = new QGraphicsPathItem;
        QPen pen(Theme::accent, 2.5, Qt::DashLine);
        dragWire->setPen(pen);
        dragWire->setZValue(3);
        scene()->addItem(dragWire);
        showConnectionTargets(port, nullptr);
        return;
    }
    NodeItem* card = nodeAt(pressPos);
    // Cutting starts only off the cards; Alt with a press on a card goes on to the normal
    // handling.
    if ((event->modifiers() & Qt::AltModifier) && !card) {
        cutLine = new QGraphicsLineItem(QLineF(p, p));
        cutLine->setPen(QPen(Theme::danger, 2, Qt::DashLine));
        cutLine->setZValue(3);
        scene()->addItem(cutLine);
        return;
    }
    pressedOnNode = card != nullptr;
    // An empty id tells the engine that nothing is selected. With Ctrl held the user is adding to
    // a selection, so it is left alone.
    if (!card && !edgeAt(pressPos) && !(event->modifiers() & Qt::ControlModifier))
        EngineBridge::instance().selectConnectable(QString());
    QGraphicsView::mousePressEvent(event);
}

void NodeEditorView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (panning) {
        // A move of up to 4 pixels still counts as a click, so a slightly shaky right click opens
        // the menu.
        if ((pos - panPressPos).manhattanLength() > 4) panMoved = true;
        // The difference is old minus new, so the canvas follows the hand: moving the mouse 10
        // pixels right lowers the scroll value by 10.
        const QPoint delta = panLastPos - pos;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + delta.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() + delta.y());
        panLastPos = pos;
        return;
    }
    if (dragWire) {
        PortItem* start = dragSourcePort();
        // The card the wire started from may have been deleted meanwhile. The wire then stays as
        // it is until the release cleans it up.
        if (!start) return;
        const QPointF c = mapToScene(pos);
        PortItem* target = portAt(c, start);
        showConnectionTargets(start, target);
        // The loose end snaps to a pin in reach. If both ends are outputs, releasing makes a
        // blend, and the label halfway along says so.
        const QPointF end = target ? target->scenePos() : c;
        blendHintVisible = target && start->kind == OutputPort && target->kind == OutputPort;
        blendHintPos = (end + start->scenePos()) / 2;
        // The output end goes first in both calls, so the curve bends the same way whichever end
        // the drag began at.
        dragWire->setPath(start->kind == OutputPort ? edgePath(start->scenePos(), end)
                                                    : edgePath(end, start->scenePos()));
        return;
    }
    if (cutLine) {
        cutLine->setLine(QLineF(cutLine->line().p1(), mapToScene(pos)));
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void NodeEditorView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (panning && event->button() == Qt::RightButton) {
        panning = false;
        if (!panMoved) showContextMenu(pos);
        return;
    }
    if (dragWire) {
        finishConnectionDrag(pos);
        return;
    }
    if (cutLine) {
        cutEdges();
        return;
    }
    // The base class runs first so that it can finish moving the items. The positions read after
    // it are then the final ones.
    QGraphicsView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && pressedOnNode && (pos - pressPos).manhattanLength() > 4) {
        // Qt moves all selected cards together, so each one is reported, not just the one under
        // the cursor. A press that moved 4 pixels or less is a click and sends nothing.
        for (QGraphicsItem* item : scene()->selectedItems())
            if (auto* card = dynamic_cast<NodeItem*>(item))
                EngineBridge::instance().setConnectablePosition(card->id, card->pos());
    }
    pressedOnNode = false;
}

// Ends the wire drag on every path: the temporary wire, the drag id, the label and the highlights
// are reset before anything is asked of the engine.
void NodeEditorView::finishConnectionDrag(QPoint pos) {
    delete dragWire;
    dragWire = nullptr;
    // Must come before dragNodeId is cleared, since dragSourcePort looks the pin up by that id.
    PortItem* start = dragSourcePort();
    dragNodeId.clear();
    blendHintVisible = false;
    if (!start) {
        showConnectionTargets(nullptr, nullptr);
        return;
    }
    PortItem* target = portAt(mapToScene(pos), start);
    showConnectionTargets(nullptr, nullptr);
    viewport()->update();
    if (!target) {
        // Let go on another pin of the same card: a wire from a node into itself.
        PortItem* own = portAt(mapToScene(pos), nullptr);
        if (own && own != start && own->card() == start->card() && own->kind != start->kind)
            refuse("cannot connect " + start->card()->name + " to itself");
        return;
    }
    EngineBridge& bridge = EngineBridge::instance();
    if (start->kind == OutputPort && target->kind == OutputPort) {
        const QString first = start->nodeId(), second = target->nodeId();
        placeBlend(bridge.createBlendBetween(first, second), first, second);
        return;
    }
    // Sorts the two pins into output and input. A drag from an input of B to an output of A still
    // connects A to B.
    PortItem* out = start->kind == OutputPort ? start : target;
    PortItem* in = start->kind == OutputPort ? target : start;
    bool closesCycle = false;
    // An empty result means that no connection was made. Only a cycle is explained to the user;
    // other failures stay silent.
    if (!bridge.makeConnection(out->nodeId(), in->nodeId(), out->index, in->index, &closesCycle).isEmpty())
        autoAdvancePreview(out->nodeId(), in->nodeId(), out->index);
    else if (closesCycle)
        refuse(QString("cannot connect %1 to %2: it would close a cycle, %2 already feeds %1")
                   .arg(out->card()->name, in->card()->name));
}

// Puts the blend 300 units right of the further card and halfway between their heights: cards at
// (0, 0) and (100, 200) give (400, 100). Only the engine is told; the card takes the position from
// a snapshot.
void NodeEditorView::placeBlend(const QString& blendId, const QString& first, const QString& second) {
    NodeItem* a = nodes.value(first);
    NodeItem* b = nodes.value(second);
    if (blendId.isEmpty() || !a || !b) return;
    EngineBridge::instance().setConnectablePosition(
        blendId, QPointF(std::max(a->pos().x(), b->pos().x()) + 300, (a->pos().y() + b->pos().y()) / 2));
}

// Copies the line into a path before deleting the item that holds it. The ids are gathered first
// and removed afterwards, so that the wires are not changed while the loop walks them.
void NodeEditorView::cutEdges() {
    QPainterPath segment(cutLine->line().p1());
    segment.lineTo(cutLine->line().p2());
    delete cutLine;
    cutLine = nullptr;
    QStringList crossed;
    for (EdgeItem* edge : std::as_const(edges))
        if (edge->path().intersects(segment)) crossed.append(edge->connectionId);
    for (const QString& id : crossed) EngineBridge::instance().removeConnection(id);
}

// Selected wires take precedence: if there are any, only they are removed and the selected cards
// stay.
void NodeEditorView::deleteSelection() {
    EngineBridge& bridge = EngineBridge::instance();
    QStringList wiresToRemove;
    for (QGraphicsItem* item : scene()->selectedItems())
        if (auto* edge = dynamic_cast<EdgeItem*>(item)) wiresToRemove.append(edge->connectionId);
    if (!wiresToRemove.isEmpty()) {
        for (const QString& id : wiresToRemove) bridge.removeConnection(id);
        return;
    }
    for (const QString& id : selectedIds()) bridge.removeConnectable(id);
}

// Steps through the cards in reading order, by height and then from left to right, and wraps at
// both ends. With 4 cards, forward from 3 gives 0 and backward from 0 gives (0 + 3) % 4 = 3. With
// nothing selected it starts at the first card, or at the last when going backward.
void NodeEditorView::selectAdjacent(bool backward) {
    if (nodes.isEmpty()) return;
    QList<NodeItem*> order = nodes.values();
    std::sort(order.begin(), order.end(), [](NodeItem* a, NodeItem* b) {
        if (a->pos().y() != b->pos().y()) return a->pos().y() < b->pos().y();
        return a->pos().x() < b->pos().x();
    });
    const QStringList selected = selectedIds();
    const int n = int(order.size());
    int place = -1;
    if (!selected.isEmpty())
        for (int i = 0; i < n; ++i)
            if (order[i]->id == selected.first()) place = i;
    const int next = place < 0 ? (backward ? n - 1 : 0) : backward ? (place + n - 1) % n : (place + 1) % n;
    NodeItem* card = order[next];
    selectNode(card->id);
    emit nodeSelected(card->id);
    ensureVisible(card, 40, 40);
}

void NodeEditorView::keyPressEvent(QKeyEvent* event) {
    EngineBridge& bridge = EngineBridge::instance();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int key = event->key();
    if (key == Qt::Key_Space) {
        // Each card is switched from its own state, so a mixed selection stays mixed with the
        // states swapped.
        for (const QString& id : selectedIds())
            if (NodeItem* card = nodes.value(id)) bridge.setConnectableEnabled(id, !card->enabled);
    } else if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        deleteSelection();
    } else if (ctrl && key == Qt::Key_A) {
        for (NodeItem* card : std::as_const(nodes)) card->setSelected(true);
    } else if (ctrl && key == Qt::Key_C) {
        bridge.copyConnectables(selectedIds());
    } else if (ctrl && key == Qt::Key_V) {
        // The pasted nodes have no cards until the rebuild, so it must come before they can be
        // selected.
        const QStringList pasted = bridge.pasteConnectables();
        rebuild();
        scene()->clearSelection();
        for (const QString& id : pasted)
            if (NodeItem* card = nodes.value(id)) card->setSelected(true);
    } else if (ctrl && key == Qt::Key_Z) {
        shift ? bridge.redo() : bridge.undo();
    } else if (ctrl && key == Qt::Key_Y) {
        bridge.redo();
    } else if (ctrl && key == Qt::Key_Tab) {
        selectAdjacent(!shift);
    } else if (ctrl && key == Qt::Key_Backtab) {
        selectAdjacent(false);
    } else {
        // Keys without a meaning here go to Qt, and the early return leaves it to the base class
        // whether the event is accepted.
        QGraphicsView::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ---- Adding nodes and drops ----------------------------------------------------------------------

void NodeEditorView::placeNewNode(const QString& id, QPointF position) {
    // The position goes to the engine first, so that the snapshot read by rebuild already has it
    // and the card appears in the right place. Selecting needs the card, so it comes after, and
    // the signal is emitted here because selectNode is silent.
    EngineBridge::instance().setConnectablePosition(id, position);
    lastAddedId = id;
    rebuild();
    selectNode(id);
    emit nodeSelected(id);
}

// connectFrom counts only for an effect and only if that node has a card; otherwise the node is
// added unconnected. An explicit position wins, then 300 units to the right of the upstream card,
// then nextNodePosition(). An empty result means that nothing was added.
QString NodeEditorView::addShader(int type, bool asSource, const QString& connectFrom, const QPointF* pos) {
    EngineBridge& bridge = EngineBridge::instance();
    NodeItem* upstream = !asSource && !connectFrom.isEmpty() ? nodes.value(connectFrom) : nullptr;
    const QString id = asSource ? bridge.addShaderSource(type) : bridge.addShader(type, upstream ? connectFrom : QString());
    if (id.isEmpty()) return id;
    placeNewNode(id, pos ? *pos : upstream ? upstream->pos() + QPointF(300, 0) : nextNodePosition());
    if (upstream) autoAdvancePreview(connectFrom, id, 0);
    return id;
}

// Every input kind goes to the engine only after its file or device was found usable, so that a bad
// file or a missing camera leaves the graph as it was, with one line that says why.
QString NodeEditorView::addInputSource(int kind, const QPointF* pos) {
    QString path;
    if (kind == 1 || kind == 2) {
        const bool image = kind == 2;
        const QString folderKind = image ? "image" : "video";
        path = QFileDialog::getOpenFileName(
            this, image ? "Choose an image file" : "Choose a video file", WorkspaceFiles::dialogFolder(folderKind),
            image ? "Images (*.png *.jpg *.jpeg *.gif *.bmp *.tga *.psd *.hdr)"
                  : "Videos (*.mp4 *.mov *.avi *.mkv *.flv *.wmv *.webm *.m4v)");
        // Cancelling the dialog is the user's choice, so it is only logged and not shown as an
        // error.
        if (path.isEmpty()) {
            log(QString("[graph] no %1 file chosen: nothing added").arg(folderKind));
            return QString();
        }
        WorkspaceFiles::rememberDialogFolder(folderKind, path);
    } else if (kind == 0 && EngineBridge::instance().cameraCount() == 0) {
        refuse("no camera found: no webcam source added");
        return QString();
    }
    return addCheckedInput(kind, path, pos);
}

// The common last step for dialog picks and dropped files. The file is checked before the engine
// is called, and the node is placed only if an id came back.
QString NodeEditorView::addCheckedInput(int kind, const QString& path, const QPointF* pos) {
    if (const QString problem = fileProblem(kind, path); !problem.isEmpty()) {
        refuse(QString("cannot add %1: %2").arg(QFileInfo(path).fileName(), problem));
        return QString();
    }
    const QString id = EngineBridge::instance().addInputSource(kind, path);
    if (id.isEmpty())
        refuse("the engine added no source for " + (path.isEmpty() ? QString("input kind %1").arg(kind) : path));
    else
        placeNewNode(id, pos ? *pos : nextNodePosition());
    return id;
}

// Returns the reason why a file cannot be used, or an empty string if it can. The cheap file
// checks come first, so the probe opens only an existing, readable file. Kinds that take no file
// pass at once.
QString NodeEditorView::fileProblem(int kind, const QString& path) {
    if (kind != 1 && kind != 2) return QString();
    const QFileInfo info(path);
    if (!info.exists()) return "the file does not exist";
    if (info.isDir()) return "it is a folder, not a file";
    if (!info.isReadable()) return "the file cannot be read";
    if (kind == 2) {
        if (!EngineBridge::instance().probeImageFile(path)) return "not an image that can be read";
    } else if (!EngineBridge::instance().probeVideoFile(path)) {
        return "no video that can be played";
    }
    return QString();
}

QString NodeEditorView::addLibrarySource(const QString& libraryFileId, const QPointF* pos) {
    const QString id = EngineBridge::instance().addLibraryVideoSource(libraryFileId);
    if (!id.isEmpty()) placeNewNode(id, pos ? *pos : nextNodePosition());
    return id;
}

// The suffix alone picks the kind: "clip.MP4" becomes "mp4" and gives 1. An unknown suffix returns
// an empty id without a message.
QString NodeEditorView::addFileSource(const QString& path, const QPointF* pos) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    const int kind = videoSuffixes().contains(suffix) ? 1 : imageSuffixes().contains(suffix) ? 2 : -1;
    if (kind < 0) return QString();
    return addCheckedInput(kind, path, pos);
}

QString NodeEditorView::droppableFile(const QMimeData* mime) {
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) continue;
        const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
        if (imageSuffixes().contains(suffix) || videoSuffixes().contains(suffix)) return url.toLocalFile();
    }
    return QString();
}

void NodeEditorView::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!mime->hasFormat(catalogMime) && droppableFile(mime).isEmpty()) {
        // Refused; the drag ends with the no-drop cursor, and the window says why.
        QStringList names;
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile()) names << QFileInfo(url.toLocalFile()).fileName();
        // The reason is given here, once per entry, and not in dragMoveEvent, which runs again and
        // again. Drags without local files, such as plain text, are turned away silently.
        if (!names.isEmpty()) refuse("cannot drop " + names.join(", ") + ": only image and video files become sources");
        return;
    }
    event->acceptProposedAction();
    dragOver = true;
    highlightDropTarget(event->mimeData(), event->position().toPoint());
}

void NodeEditorView::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(catalogMime) && droppableFile(event->mimeData()).isEmpty()) return;
    event->acceptProposedAction();
    highlightDropTarget(event->mimeData(), event->position().toPoint());
}

void NodeEditorView::dragLeaveEvent(QDragLeaveEvent*) { clearDropHighlight(); }

// The stored pointers may be out of date, so each is first looked for among the live items by
// address and only then written to. This also ends dragOver, which removes the drop frame.
void NodeEditorView::clearDropHighlight() {
    if (dropHighlightNode && std::find(nodes.cbegin(), nodes.cend(), dropHighlightNode) != nodes.cend() &&
        dropHighlightNode->dropHighlight) {
        dropHighlightNode->dropHighlight = false;
        dropHighlightNode->update();
    }
    if (dropHighlightEdge && std::find(edges.cbegin(), edges.cend(), dropHighlightEdge) != edges.cend() &&
        dropHighlightEdge->dropHighlight) {
        dropHighlightEdge->dropHighlight = false;
        dropHighlightEdge->update();
    }
    dropHighlightNode = nullptr;
    dropHighlightEdge = nullptr;
    dragOver = false;
    viewport()->update();
}

void NodeEditorView::highlightDropTarget(const QMimeData* mime, QPoint viewportPos) {
    NodeItem* card = nullptr;
    EdgeItem* edge = nullptr;
    // Only an effect can land on a card or a wire, so other payloads highlight nothing. The card
    // is tried before the wire, in the same order as in dropEvent, so the highlight matches what a
    // drop will do.
    if (QString::fromUtf8(mime->data(catalogMime)).startsWith("shader:")) {
        card = nodeAt(viewportPos);
        if (!card) edge = edgeAt(viewportPos);
    }
    // Items are touched only when the target changes. The old one is checked against the live
    // cards before it is reset.
    if (card != dropHighlightNode) {
        if (dropHighlightNode && std::find(nodes.cbegin(), nodes.cend(), dropHighlightNode) != nodes.cend()) {
            dropHighlightNode->dropHighlight = false;
            dropHighlightNode->update();
        }
        dropHighlightNode = card;
        if (card) {
            card->dropHighlight = true;
            card->update();
        }
    }
    if (edge != dropHighlightEdge) {
        if (dropHighlightEdge && std::find(edges.cbegin(), edges.cend(), dropHighlightEdge) != edges.cend()) {
            dropHighlightEdge->dropHighlight = false;
            dropHighlightEdge->update();
        }
        dropHighlightEdge = edge;
        if (edge) {
            edge->dropHighlight = true;
            edge->update();
        }
    }
    if (dropHighlightEdge) {
        const QPointF c = mapToScene(viewportPos);
        qreal best = -1;
        // Finds the point of the wire nearest the cursor by trying 65 points along it, from 0 to
        // 64 sixty-fourths; i = 16 is a quarter of the way. A best of -1 means that no point has
        // been measured yet, so the first is taken.
        for (int i = 0; i <= 64; ++i) {
            const QPointF sample = dropHighlightEdge->path().pointAtPercent(i / 64.0);
            const qreal d = QLineF(sample, c).length();
            if (best < 0 || d < best) {
                best = d;
                edgeDropPoint = sample;
            }
        }
    }
    viewport()->update();
}

void NodeEditorView::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight and the frame have to be cleared
    // here.
    clearDropHighlight();
    const QMimeData* mime = event->mimeData();
    const QPoint at = event->position().toPoint();
    const QPointF dropPoint = mapToScene(at);
    if (!mime->hasFormat(catalogMime)) {
        const QString path = droppableFile(mime);
        if (path.isEmpty()) return;
        event->acceptProposedAction();
        addFileSource(path, &dropPoint);
        return;
    }
    const QString text = QString::fromUtf8(mime->data(catalogMime));
    const int colon = text.indexOf(':');
    // For "source:12" the colon is at 6, kind is "source" and number is 12. Text without a colon
    // is ignored.
    if (colon < 0) return;
    const QString kind = text.left(colon), value = text.mid(colon + 1);
    const int number = value.toInt();  // text that is not a number reads as 0
    event->acceptProposedAction();
    if (kind == "library") {
        addLibrarySource(value, &dropPoint);
    } else if (kind == "shared_strand") {
        loadSharedStrand(value, &dropPoint);
    } else if (kind == "strand") {
        loadStrand(value, &dropPoint);
    } else if (kind == "input") {
        // Adding an input may open a file dialog that blocks, so it waits until the drop has been
        // finished. The point is captured by value because the local one is gone by then.
        QTimer::singleShot(0, this, [this, number, dropPoint] { addInputSource(number, &dropPoint); });
    } else if (kind == "source") {
        addShader(number, true, QString(), &dropPoint);
    } else if (NodeItem* card = nodeAt(at)) {
        addShader(number, false, card->id, nullptr);
    } else if (EdgeItem* edge = edgeAt(at)) {
        insertIntoEdge(edge, number, dropPoint);
    } else {
        addShader(number, false, QString(), &dropPoint);
    }
}

// Rebuilds the link record from the wire's two pins, since both the slots and the node ids are
// needed to split it. The record is complete before placeNewNode rebuilds the scene, after which
// the wire item may no longer exist.
void NodeEditorView::insertIntoEdge(EdgeItem* edge, int type, QPointF dropPoint) {
    if (!edge->fromPort || !edge->toPort) return;
    GraphConnection wire;
    wire.id = edge->connectionId;
    wire.from = edge->fromPort->nodeId();
    wire.to = edge->toPort->nodeId();
    wire.outputSlot = edge->fromPort->index;
    wire.inputSlot = edge->toPort->index;
    const QString id = EngineBridge::instance().insertShader(type, wire);
    if (!id.isEmpty()) placeNewNode(id, dropPoint);
}

// ---- Menus and card buttons ----------------------------------------------------------------------

void NodeEditorView::openCatalog(bool effects, QPoint globalPos, std::function<void(int)> picked) {
    // The popup is a child of the view. It may call back long after this returns, so the callbacks
    // passed in hold a guarded pointer to the view and ids instead of cards.
    auto* popup = new CatalogPopup(effects, std::move(picked), catalog, this);
    popup->popupAt(globalPos);
}

// The replacement has a new id, so the rebuild swaps the card before the new one can be selected.
// If the engine returns no id, the scene is left alone.
void NodeEditorView::replaceNode(const QString& id, bool asSource, int type) {
    const QString newId = EngineBridge::instance().replaceConnectable(id, type, asSource);
    if (newId.isEmpty()) return;
    rebuild();
    selectNode(newId);
    emit nodeSelected(newId);
}

void NodeEditorView::nodeButtonClicked(NodeItem* item, int button, QPoint globalPos) {
    EngineBridge& bridge = EngineBridge::instance();
    // The id is copied because the catalogue answers later, when this card may have been deleted.
    const QString id = item->id;
    const bool source = !item->isShader;
    if (button == PauseButton) {
        bridge.setConnectableEnabled(id, !item->enabled);
    } else if (button == SwapButton) {
        QPointer<NodeEditorView> self(this);
        openCatalog(!source, globalPos, [self, id, source](int type) {
            if (self) self->replaceNode(id, source, type);
        });
    } else if (button == DeleteButton) {
        bridge.removeConnectable(id);
    }
}

void NodeEditorView::showContextMenu(const QPoint& viewportPos) {
    QMenu* menu = buildContextMenu(viewportPos);
    if (!menu) return;
    // exec() blocks until the menu closes and runs the chosen action on the way, so the menu can
    // be deleted straight after.
    menu->exec(viewport()->mapToGlobal(viewportPos));
    delete menu;
}

// Builds the menu for whatever is under the point, in the same order as a press: pin, card, then
// empty canvas. The caller owns the result, which is null if there is nothing to offer. Actions
// capture ids and guarded pointers, since the graph can change while the menu is open.
QMenu* NodeEditorView::buildContextMenu(const QPoint& viewportPos) {
    EngineBridge& bridge = EngineBridge::instance();
    const QPointF scenePoint = mapToScene(viewportPos);
    const QPoint globalPos = viewport()->mapToGlobal(viewportPos);
    QPointer<NodeEditorView> self(this);
    auto* menu = new QMenu(this);
    auto otherName = [this](const QString& id) {
        NodeItem* card = nodes.value(id);
        return card ? card->name : QString();
    };

    if (PortItem* port = portAt(scenePoint, nullptr)) {
        for (EdgeItem* edge : std::as_const(edges)) {
            const bool out = port->kind == OutputPort && edge->fromPort == port;
            const bool in = port->kind == InputPort && edge->toPort == port;
            if (!out && !in) continue;
            const QString other = out ? edge->toPort->nodeId() : edge->fromPort->nodeId();
            const QString connection = edge->connectionId;
            menu->addAction(QString("Break Connection %1 %2").arg(out ? "→" : "←", otherName(other)),
                            [&bridge, connection] { bridge.removeConnection(connection); });
        }
    } else if (NodeItem* card = nodeAt(viewportPos)) {
        // A right click on an unselected card selects it alone. On a selected card the selection
        // is kept, which is what lets "Blend Selected" see two cards.
        if (!card->isSelected()) {
            scene()->clearSelection();
            card->setSelected(true);
        }
        const QString id = card->id, name = card->name;
        const bool source = !card->isShader;
        QPointer<NodeItem> cardRef(card);
        // The label shows the state at the time the menu opened, but the action reads the state
        // again when it is chosen.
        menu->addAction(card->enabled ? "Pause" : "Resume", [&bridge, cardRef, id] {
            if (cardRef) bridge.setConnectableEnabled(id, !cardRef->enabled);
        });
        menu->addAction(QString("Delete %1").arg(name), [&bridge, id] { bridge.removeConnectable(id); });
        menu->addAction(source ? "Swap Source…" : "Swap Effect…", [self, id, source] {
            if (!self) return;
            self->openCatalog(!source, QCursor::pos(), [self, id, source](int type) {
                if (self) self->replaceNode(id, source, type);
            });
        });
        menu->addAction("Open Preview Window", [self, id] {
            if (self) self->openPreview(id);
        });
        if (card->isShader || card->type == 4) {
            menu->addAction("Edit Shader Code…", [self, cardRef, id] {
                if (self && cardRef) emit self->editShaderRequested(id, cardRef->name);
            });
            const QString path = bridge.shaderSourcePath(id);
            const QString appFolder = QDir(QCoreApplication::applicationDirPath()).absolutePath() + "/";
            // Files inside the application folder are not offered for editing. The slash at the
            // end of appFolder keeps a neighbour out of the match: "/opt/app-data/x" does not
            // start with "/opt/app/".
            if (!path.isEmpty() && !QFileInfo(path).absoluteFilePath().startsWith(appFolder, Qt::CaseInsensitive)) {
                const QString file = QFileInfo(path).absoluteFilePath();
                menu->addAction("Edit Effect File", [file] { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); });
            }
        }
        menu->addAction("Save Strand...", [self, id] {
            if (self) self->saveStrand(id);
        });
        menu->addAction("Share Strand...", [self, id, name] {
            if (self) emit self->shareRequested(id, name);
        });
        menu->addSeparator();
        QStringList attached;
        for (EdgeItem* edge : std::as_const(edges))
            if ((edge->fromPort && edge->fromPort->card() == card) || (edge->toPort && edge->toPort->card() == card))
                attached.append(edge->connectionId);
        if (!attached.isEmpty()) {
            QMenu* breakMenu = menu->addMenu("Break Connections");
            for (const QString& connection : attached) {
                EdgeItem* edge = edges.value(connection);
                const bool start = edge->fromPort->card() == card;
                const QString other = start ? edge->toPort->nodeId() : edge->fromPort->nodeId();
                breakMenu->addAction(QString("%1 %2").arg(start ? "→" : "←", otherName(other)),
                                     [&bridge, connection] { bridge.removeConnection(connection); });
            }
            if (attached.size() > 1) {
                breakMenu->addSeparator();
                // The list is captured by value, so the loop runs over its own ids and not over
                // the wires that are being removed.
                breakMenu->addAction("Break All", [&bridge, attached] {
                    for (const QString& connection : attached) bridge.removeConnection(connection);
                });
            }
        }
        const QStringList selected = selectedIds();
        // Counts cards only, so a wire that is also selected does not matter.
        if (selected.size() == 2) {
            menu->addAction("Blend Selected", [self, &bridge, selected] {
                const QString blend = bridge.createBlendBetween(selected[0], selected[1]);
                if (self) self->placeBlend(blend, selected[0], selected[1]);
            });
        }
    } else {
        // Both positions are captured when the menu is built, so the catalogue opens, and the node
        // lands, where the user clicked and not where the cursor ended up on the menu.
        menu->addAction("Add Effect…", [self, globalPos, scenePoint] {
            if (!self) return;
            self->openCatalog(true, globalPos, [self, scenePoint](int type) {
                if (self) self->addShader(type, false, QString(), &scenePoint);
            });
        });
        menu->addAction("Add Source…", [self, globalPos, scenePoint] {
            if (!self) return;
            self->openCatalog(false, globalPos, [self, scenePoint](int type) {
                if (self) self->addShader(type, true, QString(), &scenePoint);
            });
        });
    }
    // Happens for a pin with no wires, as the pin branch adds nothing but break actions.
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}
