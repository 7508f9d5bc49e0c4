// How a tile grid paints its OpenGL viewport: background or empty text, the visible tiles (live
// frames in native painting, stills, thumbnails or icons, ring or badge, star, title), the group
// headers and the pinned header on top; in snapshot mode it also takes the stills of live tiles.
#include <QDateTime>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/Theme.h"
#include "app/browser/PreviewPool.h"
#include "app/browser/TileGridView.h"
#include "bridge/EngineBridge.h"

void TileGridView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.fillRect(viewport()->rect(), Theme::bg2);
    if (tiles.isEmpty() && headers.isEmpty()) {
        if (!emptyText.isEmpty()) {
            QFont font = this->font();
            font.setPixelSize(12);
            painter.setFont(font);
            painter.setPen(Theme::text3);
            painter.drawText(viewport()->rect().adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap, emptyText);
        }
        return;
    }

    // Tile and header rectangles are in content coordinates; this is the part of the content now
    // on screen. Painting subtracts scroll() to get back to the viewport.
    const QRect visible(0, scroll(), viewport()->width(), viewport()->height());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool stored = false;
    for (int i = 0; i < tiles.size(); ++i) {
        if (!tiles[i].rect.intersects(visible)) continue;
        paintTile(painter, tiles[i], i == hover);
        const TileItem& item = itemOf(tiles[i]);
        // Live mode takes no stills. In snapshot mode paintTile has just drawn the live frame and
        // updated the times and counts tested below.
        if (live || !pool || !item.livePreview) continue;
        const QString previewId = pool->previewIdFor(item.key);
        const qint64 first = firstFrameTimes.value(item.key, 0);
        // A preview's first frame can be the cleared buffer it was made with: a still waits for
        // one rendered after it.
        if (previewId.isEmpty() || pool->snapshots.contains(item.key) || first == 0 ||
            now - first < kSnapshotDelayMs || framesShown.value(item.key) < 2)
            continue;
        // QPainter and the grab share one OpenGL context; the pair makes QPainter flush its work
        // first and set its own state up again afterwards.
        painter.beginNativePainting();
        const QImage still = grabPreview(previewId, QSize(320, 180));
        painter.endNativePainting();
        // A failed grab stores nothing, so a later paint tries again.
        if (!still.isNull()) {
            pool->snapshots.insert(item.key, still);
            stored = true;
        }
    }
    // Headers come after the tiles so they cover them, and the pinned one comes last so it covers
    // both.
    for (const HeaderRect& header : headers)
        if (header.rect.intersects(visible))
            paintHeader(painter, header.rect.translated(0, -scroll()), groups[header.group]);
    int drawnY = 0;
    const int pinned = pinnedHeader(&drawnY);
    if (pinned >= 0)
        paintHeader(painter, QRect(0, drawnY, viewport()->width(), 22), groups[headers[pinned].group]);
    // One request for the whole pass, however many stills were stored, made after the loop is done
    // with the pool.
    if (stored) deferWantedUpdate();
}

void TileGridView::paintTile(QPainter& painter, const TileRect& tile, bool hovered) {
    const QRect rect = tile.rect.translated(0, -scroll());
    const TileItem& item = itemOf(tile);
    painter.setPen(QPen(hovered ? Theme::border : Theme::borderSoft, 1));
    painter.setBrush(hovered ? Theme::hover : Theme::surface);
    // The half-pixel inset centres the 1-pixel outline on pixels, which keeps it sharp.
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const QRect area(rect.x() + 6, rect.y() + 6, rect.width() - 12, pictureHeight(rect.width()));
    QPainterPath clip;
    clip.addRoundedRect(QRectF(area), 6, 6);
    QColor areaColour = Theme::bg3;
    if (item.tint.isValid()) {
        areaColour = item.tint;
        areaColour.setAlphaF(0.15f);
    }
    painter.fillPath(clip, areaColour);

    QImage picture;
    bool drewLive = false;
    if (item.livePreview && pool) {
        picture = pool->snapshots.value(item.key);
        const QString previewId = pool->previewIdFor(item.key);
        // Live mode draws the running preview whenever there is one; snapshot mode does so just
        // until a still exists. The still fetched above also fills in when the live draw fails.
        if (!previewId.isEmpty() && (live || picture.isNull())) {
            bool fresh = false;
            drewLive = drawLivePreview(painter, previewId, QRectF(area), &fresh);
            if (drewLive && !firstFrameTimes.contains(item.key))
                firstFrameTimes.insert(item.key, QDateTime::currentMSecsSinceEpoch());
            // Counts new frames, not repaints: drawing the same frame again does not bring the
            // tile closer to its still.
            if (fresh) ++framesShown[item.key];
        }
    } else if (!item.imagePath.isEmpty()) {
        picture = loadThumbnail(item.imagePath);
    }
    if (!drewLive) {
        if (picture.isNull()) {
            // A tinted tile's icon grows with the picture area up to 24: a height of 28 gives 20,
            // a height of 40 gives 24. Others stay at 14.
            const int size = item.tint.isValid() ? std::min(area.height() - 8, 24) : 14;
            const QRectF iconRect(QPointF(area.center()) - QPointF(size / 2.0, size / 2.0), QSizeF(size, size));
            Icons::paint(&painter, iconRect, item.icon, item.tint.isValid() ? item.tint : Theme::text3);
        } else {
            painter.save();
            painter.setClipPath(clip);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Fills the area and lets the clip cut the overhang: a 100x100 picture in a 160x90
            // area becomes 160x160, centred, losing 35 at top and bottom.
            const QSizeF scaled = QSizeF(picture.size()).scaled(QSizeF(area.size()), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRectF(QPointF(area.center()) - QPointF(scaled.width() / 2, scaled.height() / 2), scaled),
                              picture);
            painter.restore();
        }
    }

    // A negative progress means no ring; 0 already shows the empty one. The ring takes the place
    // of the badge.
    if (item.progress >= 0) {
        const QRectF ring(QPointF(area.center()) - QPointF(12, 12), QSizeF(24, 24));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        painter.drawEllipse(ring.adjusted(-3, -3, 3, 3));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 60), 2.5));
        painter.drawEllipse(ring);
        QPen arc(Theme::accent, 2.5);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        const float fraction = std::clamp(item.progress, 0.0f, 1.0f);
        // Angles are in sixteenths of a degree, starting at twelve o'clock, and a negative span
        // runs clockwise. A progress of 0.25 gives -1440, a quarter turn to three o'clock.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(fraction * 360 * 16)));
    } else if (item.badge) {
        const QRectF disc(area.right() - 21, area.bottom() - 21, 18, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawEllipse(disc);
        Icons::paint(&painter, disc.adjusted(3, 3, -3, -3), Download, QColor(255, 255, 255, 220));
    }

    if (item.favoritable) {
        const QRect star = favoriteRect(rect);
        // A favourite keeps its filled star at all times, while the outline star appears on hover.
        // Its dark copy one pixel lower keeps it readable on bright pictures.
        if (item.favorite) {
            Icons::paint(&painter, star, StarFilled, Theme::warning);
        } else if (hovered) {
            Icons::paint(&painter, QRectF(star).translated(0, 1), Star, QColor(0, 0, 0, 130));
            Icons::paint(&painter, star, Star, QColor(255, 255, 255, 180));
        }
    }

    QFont font = this->font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Theme::text);
    const QRect titleRect(rect.x() + 4, area.bottom() + 4, rect.width() - 8, 14);
    painter.drawText(titleRect, Qt::AlignCenter,
                     QFontMetrics(font).elidedText(item.title, Qt::ElideRight, titleRect.width()));
}

void TileGridView::paintHeader(QPainter& painter, const QRect& rect, const TileGroup& group) {
    QColor fill = Theme::bg2;
    // Slightly see-through, so tiles scrolling under the pinned header shimmer through faintly.
    fill.setAlphaF(0.97f);
    painter.fillRect(rect, fill);
    // Collapsing goes by title, so groups with the same title collapse together.
    const bool isCollapsed = collapsed.contains(group.title);
    Icons::paint(&painter, QRectF(rect.left() + 6, rect.center().y() + 0.5 - 4.5, 9, 9),
                 isCollapsed ? ChevronRight : ChevronDown, Theme::text3);
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Theme::text2);
    painter.drawText(rect.adjusted(20, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, group.title);
}

bool TileGridView::drawLivePreview(QPainter& painter, const QString& previewId, const QRectF& rect, bool* fresh) {
    FrameExchange* exchange = EngineBridge::instance().frameExchange(previewId);
    // Returning false makes paintTile draw the still or the icon instead.
    if (!exchange || rect.isEmpty()) return false;
    const qreal r = viewport()->devicePixelRatioF();
    // Converts to device pixels and rounds inwards, so the frame never spills over the picture
    // area. At a ratio of 1.25, a left edge of 10 and a width of 100 give 13 to 137.
    const int x0 = static_cast<int>(std::ceil(rect.left() * r));
    const int x1 = static_cast<int>(std::floor((rect.left() + rect.width()) * r));
    const int y0 = static_cast<int>(std::ceil(rect.top() * r));
    const int y1 = static_cast<int>(std::floor((rect.top() + rect.height()) * r));
    const int fullHeight = qRound(viewport()->height() * r);
    painter.beginNativePainting();
    // Set up on the first draw, because here, during painting, the widget's OpenGL context is sure
    // to be current.
    if (!presenter.isReady()) presenter.initPresenter();
    // OpenGL counts y from the bottom: in a viewport 600 pixels high, an area ending at 200 from
    // the top starts at 400.
    presenter.setViewport(x0, fullHeight - y1, x1 - x0, y1 - y0);
    const bool drew = presenter.drawFrame(exchange, PreviewsAndTiles, 1.0f, static_cast<float>(r * 6), fresh);
    // Restores the full viewport, which was narrowed to one tile above.
    presenter.glViewport(0, 0, qRound(viewport()->width() * r), fullHeight);
    painter.endNativePainting();
    return drew;
}
