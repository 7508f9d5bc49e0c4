// The node editor's strands (saving the chain that ends at a node, loading saved, template and
// community strands and placing their nodes) and its output preview windows (opened, closed, saved
// at exit, restored at start, moved along the chain when an effect is appended).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QScreen>
#include <QVariantMap>
#include <QWindow>

#include "app/Prefs.h"
#include "app/editor/NodeEditorView.h"
#include "app/views/OutputSurface.h"
#include "app/views/PreviewWindow.h"
#include "bridge/EngineBridge.h"

namespace {

constexpr QSize kStrandPreviewSize(640, 360);
// Scene distance between the lowest existing card and a loaded strand that is moved below.
constexpr qreal kBelowGap = 60;

}  // namespace

// Turns a node name into a plain file name: separators, colons and control characters become
// underscores, then leading dots do too, so the result can be neither ".." nor a hidden file.
// "../a:b" becomes "___a_b", and a blank name becomes "Strand".
QString NodeEditorView::strandFileName(const QString& nodeName) {
    QString name = nodeName.trimmed();
    for (QChar& c : name)
        if (c == '/' || c == '\\' || c == ':' || c.category() == QChar::Other_Control) c = '_';
    for (int i = 0; i < name.size() && name[i] == '.'; ++i) name[i] = '_';
    return name.isEmpty() ? QStringLiteral("Strand") : name;
}

void NodeEditorView::saveStrand(const QString& nodeId) {
    NodeItem* card = nodes.value(nodeId);
    const QString folderPath = EngineBridge::instance().strandsFolder();
    if (!card || folderPath.isEmpty()) return;
    QDir folder(folderPath);
    folder.mkpath(".");
    const QString base = strandFileName(card->name);
    QString name = base;
    // Finds a free name by counting up from 2: "Glow", "Glow 2", "Glow 3".
    for (int counter = 2; folder.exists(name + ".json"); ++counter) name = QString("%1 %2").arg(base).arg(counter);
    const QString jsonPath = folder.absoluteFilePath(name + ".json");
    QString previewPath = folder.absoluteFilePath(name + ".png");
    // The name is a plain file name by construction; a path that still leaves the folder is refused.
    const QString root = QDir::cleanPath(folder.absolutePath()) + "/";
    // The root ends in a slash, so a sibling folder whose name merely begins the same way doesn't
    // pass the prefix test.
    if (!QDir::cleanPath(jsonPath).startsWith(root) || QFileInfo(jsonPath).fileName() != name + ".json") {
        log("[strand] ERROR refusing to save outside the strands folder: " + name);
        return;
    }
    // The picture is optional: if the grab or the write fails, the strand is saved with an empty
    // preview path.
    const QImage image = grabFrame(nodeId, kStrandPreviewSize);
    if (image.isNull() || !image.save(previewPath)) previewPath.clear();
    if (EngineBridge::instance().saveStrand(nodeId, jsonPath, name, previewPath)) {
        emit strandSaved(name);
    } else {
        // A strand that wasn't saved must not leave its picture behind.
        if (!previewPath.isEmpty()) QFile::remove(previewPath);
        log("[strand] ERROR could not save " + name);
    }
}

void NodeEditorView::loadStrand(const QString& strandId, const QPointF* at) {
    const QStringList ids = EngineBridge::instance().loadStrand(strandId);
    placeLoadedNodes(ids, at);
}

// The drop point waits under the slug until loadFetchedStrand takes it. A request without a point
// removes an older one, so the strand doesn't land at a stale place.
void NodeEditorView::loadSharedStrand(const QString& slug, const QPointF* at) {
    if (at)
        pendingSharedDrops.insert(slug, *at);
    else
        pendingSharedDrops.remove(slug);
    EngineBridge::instance().fetchSharedStrand(slug);
}

void NodeEditorView::loadFetchedStrand(const QString& slug, bool ok, const QString& jsonOrError) {
    // Asked before take(), which returns (0, 0) for a missing entry and so can't be told from a
    // real drop there. The entry is removed on failure as well.
    const bool dropped = pendingSharedDrops.contains(slug);
    const QPointF point = pendingSharedDrops.take(slug);
    if (!ok) {
        emit strandLoadFailed(jsonOrError);
        return;
    }
    placeLoadedNodes(EngineBridge::instance().loadStrandFromJson(jsonOrError), dropped ? &point : nullptr);
}

// With a point, the strand's top left corner goes there. Without one, its nodes keep their
// positions unless they overlap other cards, in which case the whole strand moves below them.
// Either way the loaded nodes end up selected.
void NodeEditorView::placeLoadedNodes(const QStringList& ids, const QPointF* at) {
    if (ids.isEmpty()) return;
    EngineBridge& bridge = EngineBridge::instance();
    const QSet<QString> loaded(ids.begin(), ids.end());
    if (at) {
        qreal minX = 0, minY = 0;
        bool first = true;
        const QList<GraphNode> snapshot = bridge.graphNodes();
        for (const GraphNode& node : snapshot) {
            if (!loaded.contains(node.id)) continue;
            minX = first ? node.pos.x() : std::min(minX, node.pos.x());
            minY = first ? node.pos.y() : std::min(minY, node.pos.y());
            first = false;
        }
        // The smallest x and y land on the point and the spacing is kept: nodes at (100, 50) and
        // (300, 20) dropped at (500, 400) go to (500, 430) and (700, 400).
        for (const GraphNode& node : snapshot)
            if (loaded.contains(node.id))
                bridge.setConnectablePosition(node.id, node.pos - QPointF(minX, minY) + *at);
    }
    // Cards for the new nodes exist only after this, and the overlap test and the selection need
    // them.
    rebuild();
    // Looks the cards up by id on each call, so it stays valid after another rebuild.
    auto loadedArea = [&] {
        QRectF area;
        for (const QString& id : ids)
            if (NodeItem* card = nodes.value(id)) area |= card->sceneBoundingRect();
        return area;
    };
    if (!at) {
        QRectF others;
        bool overlaps = false;
        for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it) {
            if (loaded.contains(it.key())) continue;
            const QRectF rect = it.value()->sceneBoundingRect();
            others |= rect;
            for (const QString& id : ids)
                if (NodeItem* card = nodes.value(id); card && card->sceneBoundingRect().intersects(rect)) overlaps = true;
        }
        if (overlaps) {
            const QRectF area = loadedArea();
            // Aligns the strand with the left edge of the other cards, 60 below their bottom: if
            // they begin at x 0 and end at y 400, a strand at (100, 50) shifts by (-100, 410) and
            // starts at y 460.
            const QPointF shift(others.left() - area.left(), others.bottom() + kBelowGap - area.top());
            for (const QString& id : ids)
                if (NodeItem* card = nodes.value(id)) bridge.setConnectablePosition(id, card->pos() + shift);
            rebuild();
        }
    }
    // Selection comes last, after any second rebuild.
    scene()->clearSelection();
    for (const QString& id : ids)
        if (NodeItem* card = nodes.value(id)) card->setSelected(true);
    if (!at) {
        const QRectF area = loadedArea();
        // The view zooms only when the strand isn't wholly visible; after a drop it stays put, as
        // the user chose the place.
        if (!area.isEmpty() && !mapToScene(viewport()->rect()).boundingRect().contains(area)) zoomToFit();
    }
}

// Draws the node's frame into an offscreen buffer of the given size. The result is null when there
// is no frame exchange, no GL context yet, an empty size or nothing drawn.
QImage NodeEditorView::grabFrame(const QString& nodeId, QSize size) {
    FrameExchange* exchange = EngineBridge::instance().frameExchange(nodeId);
    auto* glViewport = qobject_cast<QOpenGLWidget*>(viewport());
    if (!exchange || !glViewport || !glViewport->context() || size.isEmpty()) return QImage();
    glViewport->makeCurrent();
    if (!isReady()) initPresenter();
    QImage image;
    {
        // The inner block destroys the buffer while the context is still current; after
        // doneCurrent its GL objects could not be freed properly.
        QOpenGLFramebufferObject fbo(size, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D);
        if (fbo.bind()) {
            FramePresenter::setViewport(0, 0, size.width(), size.height());
            if (FramePresenter::drawFrame(exchange, 1, 1.0f, 0.0f)) image = fbo.toImage(true).convertToFormat(QImage::Format_RGB32);
            fbo.release();
        }
    }
    glViewport->doneCurrent();
    return image;
}

void NodeEditorView::openPreview(const QString& id) {
    NodeItem* card = nodes.value(id);
    if (!card) return;
    QPointer<PreviewWindow>& slot = previewWindows[id];
    // The guarded pointer is null once a window has been deleted, so a new one is made; a window
    // that still exists is just shown and raised.
    if (!slot) {
        QPointer<NodeEditorView> self(this);
        slot = new PreviewWindow(
            id, card->name,
            [self](const QString& nodeId) {
                // The node id is an argument, not a capture, since autoAdvancePreview can move the
                // window to another node. The guarded pointer covers a view that has gone before
                // its window.
                return self ? self->grabFrame(nodeId, EngineBridge::instance().outputSize()) : QImage();
            },
            window());
        connect(slot->stage(), &OutputSurface::presentingThreadRefused, this,
                [this, name = card->name](const QString& reason) {
                    emit refused(QString("[output] ERROR no thread of its own for the output window of %1 (%2): "
                                         "the main window's thread presents it")
                                     .arg(name, reason),
                                 "The output window has no thread of its own: it may stutter while the main "
                                 "window is busy");
                });
    }
    PreviewWindow* preview = slot;
    preview->show();
    preview->raise();
    preview->activateWindow();
}

PreviewWindow* NodeEditorView::previewWindow(const QString& id) const {
    return previewWindows.value(id).data();
}

void NodeEditorView::closePreview(const QString& id) {
    if (PreviewWindow* window = previewWindows.value(id)) window->close();
}

QStringList NodeEditorView::openPreviewIds() const {
    QStringList ids;
    for (auto it = previewWindows.constBegin(); it != previewWindows.constEnd(); ++it)
        if (it.value() && it.value()->isVisible()) ids.append(it.key());
    return ids;
}

QVariantList NodeEditorView::previewWindowStates() const {
    QVariantList states;
    for (auto it = previewWindows.constBegin(); it != previewWindows.constEnd(); ++it) {
        PreviewWindow* window = it.value();
        if (!window || !window->isVisible()) continue;
        QVariantMap state;
        state["node"] = it.key();
        state["screen"] = window->screen() ? window->screen()->name() : QString();
        // A full-screen window records its normal geometry, so restoring it still gives it a
        // windowed size to return to.
        state["geometry"] = window->isFullScreen() ? window->normalGeometry() : window->geometry();
        state["fullScreen"] = window->isFullScreen();
        states.append(state);
    }
    return states;
}

void NodeEditorView::restorePreviewWindows(const QVariantList& states) {
    for (const QVariant& entry : states) {
        const QVariantMap state = entry.toMap();
        const QString id = state.value("node").toString();
        // The saved node may no longer be in the graph; its window is then skipped.
        if (!nodes.contains(id)) continue;
        openPreview(id);
        PreviewWindow* window = previewWindows.value(id);
        if (!window) continue;
        QScreen* screen = nullptr;
        for (QScreen* candidate : QGuiApplication::screens())
            if (candidate->name() == state.value("screen").toString()) screen = candidate;
        // If the saved screen is not connected, the window stays open where openPreview put it,
        // without its saved geometry or full-screen state.
        if (!screen) continue;
        const QRect geometry = state.value("geometry").toRect();
        const QRect available = screen->availableGeometry();
        // A rectangle that no longer touches the screen's available area would open out of sight,
        // so the window keeps its current size and is centred there instead.
        if (geometry.isValid() && geometry.intersects(available)) {
            window->setGeometry(geometry);
        } else {
            QRect frame = window->geometry();
            frame.moveCenter(available.center());
            window->move(frame.topLeft());
        }
        if (state.value("fullScreen").toBool()) {
            // The screen is set before going full screen so that the window fills the saved one.
            if (window->windowHandle()) window->windowHandle()->setScreen(screen);
            window->showFullScreen();
        }
    }
}

// Moves an open preview from one node to the next, only for output slot 0 and unless the
// preference is 0. If the target already has a window, both stay as they are.
void NodeEditorView::autoAdvancePreview(const QString& fromId, const QString& toId, int outputSlot) {
    if (outputSlot != 0 || Prefs::number("output.autoAdvance") == 0) return;
    PreviewWindow* window = previewWindows.value(fromId);
    if (!window || previewWindows.value(toId)) return;
    NodeItem* card = nodes.value(toId);
    window->advanceTo(toId, card ? card->name : QStringLiteral("Preview"));
    // The entry moves to the new id, so later lookups, closing and the saved states find the
    // window under the node it now shows.
    previewWindows.remove(fromId);
    previewWindows.insert(toId, window);
}
