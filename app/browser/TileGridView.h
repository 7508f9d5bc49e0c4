#pragma once
// The scrollable grid of picture tiles in titled, collapsible groups that the browsers use. Each
// tile shows a live engine preview of its catalogue key, a still of one, an image file or an icon,
// with its title and, where asked, a favourite star, a download ring or badge. The grid paints with
// a QPainter on an OpenGL viewport and draws live frames with its own FramePresenter; it tells its
// PreviewPool which live tiles are on screen or near them (at most 24), and it is the drag source of
// the catalogue payload "application/x-halcyra-catalog" (the key as UTF-8, copy action only).
//
// Threads: GUI thread; thumbnail jobs run on the global thread pool and post back by guarded pointer.
#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>

#include <memory>

#include "app/Icons.h"
#include "app/views/FramePresenter.h"

class PreviewPool;
class QMimeData;
class QPainter;
class QTimer;

struct TileItem {
    QString title;
    QString key;  // "shader:N", "source:N", "input:N", "strand:ID", "library:ID", "shared_strand:ID"
    bool livePreview = false;
    QString imagePath;
    int icon = Effects;
    QColor tint;  // invalid: none
    bool favoritable = false;
    bool favorite = false;
    float progress = -1.0f;  // negative: no ring
    bool badge = false;
};
Q_DECLARE_METATYPE(TileItem)

struct TileGroup {
    QString title;  // empty: no header
    QList<TileItem> items;
};

class TileGridView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr const char* kCatalogMime = "application/x-halcyra-catalog";
    static constexpr int kMaxWanted = 24;
    static constexpr int kSnapshotDelayMs = 400;

    struct TileRect {
        QRect rect;  // content coordinates
        int group = 0;
        int item = 0;
    };
    struct HeaderRect {
        QRect rect;
        int group = 0;
    };

    TileGridView(PreviewPool* pool, QWidget* parent = nullptr);
    ~TileGridView() override;

    void setGroups(const QList<TileGroup>& groups);
    const QList<TileGroup>& tileGroups() const { return groups; }
    void setCollapsedGroups(const QSet<QString>& titles);
    const QSet<QString>& collapsedGroups() const { return collapsed; }
    void setLivePreview(bool on);
    bool livePreview() const { return live; }
    void clearSnapshots();
    void setEmptyText(const QString& text);
    const QString& shownEmptyText() const { return emptyText; }
    void setActivateOnClick(bool on) { activateOnClick = on; }
    void setDragEnabled(bool on) { dragEnabled = on; }

    // The payload of a tile drag: exactly one format, the key as UTF-8.
    static QMimeData* catalogMimeData(const QString& key);

    // Layout and hit tests (viewport coordinates for the points).
    const QList<TileRect>& tileRects() const { return tiles; }
    const QList<HeaderRect>& headerRects() const { return headers; }
    int contentHeight() const { return height; }
    int headerAt(QPoint point) const;
    int tileAt(QPoint point) const;
    // The header drawn pinned at the top and its drawn y; -1 when none.
    int pinnedHeader(int* drawnY = nullptr) const;
    static QRect favoriteRect(const QRect& tile);
    int hoverIndex() const { return hover; }
    // The keys last handed to the pool.
    const QStringList& wantedPreviews() const { return wanted; }
    // Whether the tile of `key` has drawn a live engine frame since the snapshots were last cleared.
    bool hasShownLiveFrame(const QString& key) const { return firstFrameTimes.contains(key); }
    void updateWantedPreviews();
    void relayout();
    // The newest frame of a preview as a top-down RGB image of `size`; null when nothing was drawn.
    // Needs the viewport's context current.
    QImage grabPreview(const QString& previewId, QSize size);

signals:
    void activated(TileItem item);
    void favoriteToggled(TileItem item);
    void contextMenuRequested(TileItem item, QPoint globalPos);
    void collapsedChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int scroll() const;
    const TileItem& itemOf(const TileRect& tile) const { return groups[tile.group].items[tile.item]; }
    void startDrag(const TileItem& item);
    QImage loadThumbnail(const QString& path);
    void deferWantedUpdate();
    // Painting (TileGridPainting.cpp).
    void paintTile(QPainter& painter, const TileRect& tile, bool hovered);
    void paintHeader(QPainter& painter, const QRect& rect, const TileGroup& group);
    // `fresh` tells whether the frame drawn is one this grid had not drawn before.
    bool drawLivePreview(QPainter& painter, const QString& previewId, const QRectF& rect, bool* fresh = nullptr);
    int pictureHeight(int tileWidth) const;

    QPointer<PreviewPool> pool;
    FramePresenter presenter;
    QTimer* repaintTimer = nullptr;
    QList<TileGroup> groups;
    QList<HeaderRect> headers;
    QList<TileRect> tiles;
    QSet<QString> collapsed;
    QHash<QString, qint64> firstFrameTimes;
    QHash<QString, int> framesShown;  // new frames drawn per key, for the stills
    QHash<QString, QImage> thumbnails;
    QString emptyText;
    bool live = true;
    bool activateOnClick = false;
    bool dragEnabled = true;
    int height = 0;
    int hover = -1;
    int pressed = -1;
    QPoint pressPosition;
    QStringList wanted;
    bool wantedUpdatePending = false;
};
