// The tile grid's records, layout, hit tests, preview wishes, mouse handling and drag. Painting is
// in TileGridPainting.cpp.
#include "app/browser/TileGridView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/Theme.h"
#include "app/browser/PreviewPool.h"
#include "app/views/StageWidget.h"
#include "bridge/EngineBridge.h"

namespace {
constexpr int kMargin = 6;
constexpr int kGap = 4;
constexpr int kHeaderHeight = 22;
// A header moves the layout down by its 22 px plus a 4 px gap, so the headers of two collapsed
// groups in a row lie 26 px apart.
constexpr int kHeaderStep = 26;
constexpr int kThumbnailMaxWidth = 640;
}  // namespace

TileGridView::TileGridView(PreviewPool* previewPool, QWidget* parent) : QAbstractScrollArea(parent), pool(previewPool) {
    qRegisterMetaType<TileItem>();
    auto* glViewport = new QOpenGLWidget;
    // Every paint fills the whole viewport; keeping the last picture lets a grab read it back.
    glViewport->setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // This replaces the default viewport, so the mouse tracking and the connection to viewport()
    // below have to come after it.
    setViewport(glViewport);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(24);
    if (pool) connect(pool, &PreviewPool::changed, viewport(), qOverload<>(&QWidget::update));
    repaintTimer = new QTimer(this);
    repaintTimer->setTimerType(Qt::PreciseTimer);
    // Without a screen the rate goes in as 0.0. The timer is only configured here;
    // updateWantedPreviews starts and stops it.
    repaintTimer->setInterval(StageWidget::repaintIntervalMs(screen() ? screen()->refreshRate() : 0.0));
    connect(repaintTimer, &QTimer::timeout, this, [this] {
        if (isVisible()) viewport()->update();
    });
}

// The viewport is a child widget that the base class deletes later, so its context still exists
// here and can be made current while the presenter lets go of its GL objects. A viewport that
// never got a context is skipped.
TileGridView::~TileGridView() {
    if (auto* gl = qobject_cast<QOpenGLWidget*>(viewport()); gl && gl->context()) {
        gl->makeCurrent();
        presenter.releasePresenter();
        gl->doneCurrent();
    }
}

// The caller owns the result; in startDrag the ownership passes on to the QDrag.
QMimeData* TileGridView::catalogMimeData(const QString& key) {
    auto* mime = new QMimeData;
    mime->setData(kCatalogMime, key.toUtf8());
    return mime;
}

// ---- Records -------------------------------------------------------------------------------------

void TileGridView::setGroups(const QList<TileGroup>& newGroups) {
    // Tiles and headers store group and item indexes, not records. When titles, counts and keys
    // match in order, the old layout still fits the new records, so hover, a held press and the
    // scroll position survive a mere change of progress or favourite.
    bool sameShape = newGroups.size() == groups.size();
    for (int g = 0; sameShape && g < groups.size(); ++g) {
        const TileGroup &a = groups[g], &b = newGroups[g];
        sameShape = a.title == b.title && a.items.size() == b.items.size();
        for (int i = 0; sameShape && i < a.items.size(); ++i) sameShape = a.items[i].key == b.items[i].key;
    }
    groups = newGroups;
    if (sameShape) {
        viewport()->update();
        return;
    }
    // Both are indexes into tiles, which relayout is about to rebuild with other contents.
    hover = pressed = -1;
    relayout();
}

// Replaces the whole set and lays out again without emitting collapsedChanged; a click on a header
// is what emits it.
void TileGridView::setCollapsedGroups(const QSet<QString>& titles) {
    collapsed = titles;
    relayout();
}

// With live previews off, a tile whose still is already in the pool drops out of the wanted list,
// while one without a still stays in it.
void TileGridView::setLivePreview(bool on) {
    if (on == live) return;
    live = on;
    updateWantedPreviews();
    viewport()->update();
}

void TileGridView::clearSnapshots() {
    if (!pool) return;
    // The per-key frame records go together with the stills, so hasShownLiveFrame is false again
    // and tiles that had settled on a still become wanted once more.
    pool->snapshots.clear();
    firstFrameTimes.clear();
    framesShown.clear();
    updateWantedPreviews();
    viewport()->update();
}

void TileGridView::setEmptyText(const QString& text) {
    emptyText = text;
    viewport()->update();
}

// ---- Layout and hit tests ------------------------------------------------------------------------

int TileGridView::scroll() const { return verticalScrollBar()->value(); }

// The picture is 16:9 inside 12 px of horizontal padding: a tile 142 px wide gives 130 * 9 / 16 =
// 73.125, so 73 px.
int TileGridView::pictureHeight(int tileWidth) const {
    return static_cast<int>(std::lround((tileWidth - 12) * 9.0 / 16.0));
}

// Rebuilds the header and tile rectangles in content coordinates, then the scroll range and the
// preview wishes that depend on them. A viewport 300 px wide gets (300 - 8) / 104 = 2 columns of
// (300 - 2 * 4 - 8) / 2 = 142 px, and tiles 73 + 30 = 103 px high. The lower bounds of 1 keep a
// very narrow viewport from dividing by zero or making tiles without width.
void TileGridView::relayout() {
    tiles.clear();
    headers.clear();
    const int width = viewport()->width();
    const int columns = std::max((width - 8) / 104, 1);
    const int tileWidth = std::max((width - columns * kGap - 8) / columns, 1);
    const int tileHeight = pictureHeight(tileWidth) + 30;
    int y = kMargin;
    for (int g = 0; g < groups.size(); ++g) {
        const TileGroup& group = groups[g];
        // An empty group gets neither header nor space, whereas a collapsed one keeps its header
        // and loses only its tiles.
        if (group.items.isEmpty()) continue;
        if (!group.title.isEmpty()) {
            headers.append({QRect(0, y, width, kHeaderHeight), g});
            y += kHeaderStep;
            if (collapsed.contains(group.title)) continue;
        }
        for (int j = 0; j < group.items.size(); ++j)
            tiles.append({QRect(kMargin + (tileWidth + kGap) * (j % columns), y + (tileHeight + kGap) * (j / columns),
                                tileWidth, tileHeight),
                          g, j});
        // Rounds up, so 5 items in 2 columns take (5 + 1) / 2 = 3 rows.
        const int rows = (static_cast<int>(group.items.size()) + columns - 1) / columns;
        y += kGap + rows * (tileHeight + kGap);
    }
    height = y + kMargin;
    verticalScrollBar()->setPageStep(viewport()->height());
    // A smaller range can move the scroll value and so call scrollContentsBy at once, which reads
    // tiles; the rectangles must be complete by now.
    verticalScrollBar()->setRange(0, std::max(height - viewport()->height(), 0));
    updateWantedPreviews();
    viewport()->update();
}

// Searches from the bottom for the last header whose top is at or above the scroll position. The
// first header starts at y 6, so nothing is pinned while the grid is scrolled to the top.
int TileGridView::pinnedHeader(int* drawnY) const {
    const int top = scroll();
    for (int i = static_cast<int>(headers.size()) - 1; i >= 0; --i) {
        if (headers[i].rect.top() > top) continue;
        int y = 0;
        // The next header pushes the pinned one out: with the view at 100 and the next header at
        // 110, y is 110 - 100 - 22 = -12.
        if (i + 1 < headers.size()) y = std::min(0, headers[i + 1].rect.top() - top - kHeaderHeight);
        if (drawnY) *drawnY = y;
        return i;
    }
    return -1;
}

// Returns an index into headers, not a group number. The pinned header is tested first because it
// is drawn away from its own content rectangle and lies over whatever has scrolled beneath it.
int TileGridView::headerAt(QPoint point) const {
    int drawnY = 0;
    const int pinned = pinnedHeader(&drawnY);
    if (pinned >= 0 && point.y() >= drawnY && point.y() < drawnY + kHeaderHeight) return pinned;
    for (int i = 0; i < headers.size(); ++i)
        if (headers[i].rect.translated(0, -scroll()).contains(point)) return i;
    return -1;
}

// Headers win over tiles, so a tile hidden under the pinned header can't be hit.
int TileGridView::tileAt(QPoint point) const {
    if (headerAt(point) >= 0) return -1;
    const QPoint content(point.x(), point.y() + scroll());
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles[i].rect.contains(content)) return i;
    return -1;
}

// The result is in the same coordinates as the rectangle passed in; the mouse handlers pass
// content rectangles and so compare it with content points.
QRect TileGridView::favoriteRect(const QRect& tile) {
    return QRect(tile.x() + tile.width() - 23, tile.y() + 8, 14, 14);
}

// ---- Preview wishes ------------------------------------------------------------------------------

void TileGridView::updateWantedPreviews() {
    if (!pool) return;
    const QRect visible(0, scroll(), viewport()->width(), viewport()->height());
    const int extra = viewport()->height() / 2;
    // Tiles up to half a viewport above or below are wanted too, so their previews can be under
    // way before they scroll into view.
    const QRect near = visible.adjusted(0, -extra, 0, extra);
    QStringList onScreen, nearby;
    for (const TileRect& tile : tiles) {
        const TileItem& item = itemOf(tile);
        if (!item.livePreview) continue;
        if (!live && pool->snapshots.contains(item.key)) continue;
        if (tile.rect.intersects(visible))
            onScreen.append(item.key);
        else if (tile.rect.intersects(near))
            nearby.append(item.key);
    }
    // On-screen keys come first, so the limit of 24 cuts nearby tiles before visible ones.
    wanted = (onScreen + nearby).mid(0, kMaxWanted);
    const bool shown = isVisible();
    // A hidden grid asks the pool for nothing and stops its repaint timer, while wanted still
    // holds the list just computed.
    pool->setVisibleKeys(shown ? wanted : QStringList());
    if (!shown || wanted.isEmpty())
        repaintTimer->stop();
    else if (!repaintTimer->isActive())
        repaintTimer->start();
}

// Runs updateWantedPreviews from the event loop once the show or hide has been handled, so
// isVisible() gives the settled state. The flag folds several requests into one run.
void TileGridView::deferWantedUpdate() {
    if (wantedUpdatePending) return;
    wantedUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        wantedUpdatePending = false;
        updateWantedPreviews();
    });
}

// ---- Events --------------------------------------------------------------------------------------

void TileGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// No pixels are shifted: hit tests read the scroll value afresh, so a new set of wishes and a full
// repaint are enough.
void TileGridView::scrollContentsBy(int, int) {
    updateWantedPreviews();
    viewport()->update();
}

bool TileGridView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) deferWantedUpdate();
    return QAbstractScrollArea::viewportEvent(event);
}

void TileGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    pressPosition = point;
    const int header = headerAt(point);
    if (header >= 0) {
        // A copy, because relayout clears headers while the target is still in use.
        const HeaderRect target = headers[header];
        // A pinned header's real place is above the view. Scrolling there first keeps the clicked
        // header at the top when its tiles fold away.
        if (target.rect.top() < scroll()) verticalScrollBar()->setValue(target.rect.top());
        const QString title = groups[target.group].title;
        // The state is kept by title, so groups that share a title fold together.
        if (collapsed.contains(title))
            collapsed.remove(title);
        else
            collapsed.insert(title);
        relayout();
        emit collapsedChanged();
        pressed = -1;
        return;
    }
    pressed = tileAt(point);
}

void TileGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (dragEnabled && pressed >= 0 && (event->buttons() & Qt::LeftButton) &&
        (point - pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        // The press is dropped and the item copied before the drag, because QDrag::exec runs its
        // own event loop, in which setGroups may replace the records. A tile without a key starts
        // no drag, and its release no longer counts as a click.
        const TileItem item = itemOf(tiles[pressed]);
        pressed = -1;
        if (!item.key.isEmpty()) startDrag(item);
        return;
    }
    const int under = tileAt(point);
    if (under == hover) return;
    hover = under;
    setToolTip(hover >= 0 ? itemOf(tiles[hover]).title : QString());
    viewport()->setCursor(hover >= 0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

// A click counts only when press and release hit the same tile. The star, with 3 px of slack on
// each side, takes the click for itself; elsewhere the tile is activated only in single-click
// mode.
void TileGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int was = pressed;
    pressed = -1;
    const QPoint point = event->position().toPoint();
    if (was < 0 || tileAt(point) != was) return;
    // A copy, since a slot may call setGroups and replace the record while the signal is being
    // handled.
    const TileItem item = itemOf(tiles[was]);
    const QPoint content(point.x(), point.y() + scroll());
    if (item.favoritable && favoriteRect(tiles[was].rect).adjusted(-3, -3, 3, 3).contains(content))
        emit favoriteToggled(item);
    else if (activateOnClick)
        emit activated(item);
}

// In single-click mode the first click has already activated the tile, so the double click is
// ignored. On the star it is ignored too, as the first click was a toggle.
void TileGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (activateOnClick) return;
    const QPoint point = event->position().toPoint();
    const int index = tileAt(point);
    if (index < 0) return;
    const TileItem item = itemOf(tiles[index]);
    const QPoint content(point.x(), point.y() + scroll());
    if (item.favoritable && favoriteRect(tiles[index].rect).adjusted(-3, -3, 3, 3).contains(content)) return;
    emit activated(item);
}

void TileGridView::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    if (hover < 0) return;
    hover = -1;
    viewport()->update();
}

void TileGridView::contextMenuEvent(QContextMenuEvent* event) {
    const int index = tileAt(event->pos());
    if (index >= 0) emit contextMenuRequested(itemOf(tiles[index]), event->globalPos());
}

// ---- Stills, thumbnails and drag -----------------------------------------------------------------

QImage TileGridView::grabPreview(const QString& previewId, QSize size) {
    FrameExchange* exchange = EngineBridge::instance().frameExchange(previewId);
    if (!exchange || size.isEmpty()) return {};
    // The GL calls below go through the presenter, so it has to be initialised first.
    if (!presenter.isReady()) presenter.initPresenter();
    // The GL viewport is state of the whole context; it is saved and put back so the caller's own
    // drawing is not left at the size of the grab.
    GLint saved[4] = {};
    presenter.glGetIntegerv(GL_VIEWPORT, saved);
    QOpenGLFramebufferObject target(size, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D);
    target.bind();
    presenter.setViewport(0, 0, size.width(), size.height());
    QImage image;
    if (presenter.drawFrame(exchange, PreviewsAndTiles)) image = target.toImage(true).convertToFormat(QImage::Format_RGB32);
    target.release();
    presenter.glViewport(saved[0], saved[1], saved[2], saved[3]);
    return image;
}

// Returns the cached picture, or a null image while it is still loading; the repaint after loading
// picks it up.
QImage TileGridView::loadThumbnail(const QString& path) {
    if (thumbnails.contains(path)) return thumbnails.value(path);
    // The null entry marks the path as requested, so repeated paints don't start more jobs. A file
    // that can't be read keeps it and is not tried again.
    thumbnails.insert(path, QImage());
    QPointer<TileGridView> self(this);
    QThreadPool::globalInstance()->start([self, path] {
        QImage image(path);
        // Only the width is limited: 1920 x 1080 becomes 640 x 360, and smaller pictures stay as
        // they are.
        if (!image.isNull() && image.width() > kThumbnailMaxWidth)
            image = image.scaledToWidth(kThumbnailMaxWidth, Qt::SmoothTransformation);
        // The result is posted to the application object, which lives on the GUI thread, so the
        // guarded pointer is tested and the cache changed there even if the grid has gone
        // meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, image] {
                if (!self) return;
                self->thumbnails.insert(path, image);
                self->viewport()->update();
            },
            Qt::QueuedConnection);
    });
    return {};
}

void TileGridView::startDrag(const TileItem& item) {
    QImage picture;
    if (item.livePreview && pool) {
        const QString previewId = pool->previewIdFor(item.key);
        if (!previewId.isEmpty()) {
            if (auto* gl = qobject_cast<QOpenGLWidget*>(viewport()); gl && gl->context()) {
                // Outside a paint event the viewport's context is not current by itself, and
                // grabPreview needs it.
                gl->makeCurrent();
                picture = grabPreview(previewId, QSize(160, 90));
                gl->doneCurrent();
            }
        }
        // Without a live frame the last still is used, and if that is missing too, the icon is
        // drawn below.
        if (picture.isNull()) picture = pool->snapshots.value(item.key);
    } else if (!item.imagePath.isEmpty()) {
        picture = loadThumbnail(item.imagePath);
    }

    const qreal ratio = devicePixelRatioF();
    // Drawn in device pixels for sharpness: at a ratio of 1.5 the 124 x 92 picture is 186 x 138
    // pixels, while the painter goes on using logical units.
    QPixmap pixmap(QSize(qRound(124 * ratio), qRound(92 * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        // The painter's block ends before the pixmap goes to the drag, since painting must be
        // finished by then.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::accent, 1.5));
        painter.setBrush(Theme::hover);
        painter.drawRoundedRect(QRectF(0.5, 0.5, 123, 91), 8, 8);
        const QRectF area(6, 6, 112, 63);
        QPainterPath clip;
        clip.addRoundedRect(area, 6, 6);
        painter.fillPath(clip, Theme::bg3);
        if (!picture.isNull()) {
            painter.setClipPath(clip);
            // Fills the area and crops the excess: a 400 x 300 picture becomes 112 x 84, and the
            // clip hides 10.5 px above and below.
            const QSizeF scaled = QSizeF(picture.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(area.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), picture);
            painter.setClipping(false);
        } else {
            Icons::paint(&painter, QRectF(area.center() - QPointF(10, 10), QSizeF(20, 20)), item.icon,
                         item.tint.isValid() ? item.tint : Theme::text2);
        }
        QFont font = this->font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(Theme::text);
        painter.drawText(QRectF(4, 72, 116, 16), Qt::AlignCenter,
                         QFontMetrics(font).elidedText(item.title, Qt::ElideRight, 116));
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(catalogMimeData(item.key));
    drag->setPixmap(pixmap);
    // Half of 124 x 92, so the picture is centred on the cursor.
    drag->setHotSpot(QPoint(62, 46));
    drag->exec(Qt::CopyAction);
}
