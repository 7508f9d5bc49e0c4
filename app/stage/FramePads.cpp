/*
 * Draws small GL previews with a movable point, crop or placement on top, and turns mouse drags
 * into normalised values sent out as signals. A left press in a rectangle pad stores the pointer
 * and a copy of the current value, and each move recomputes the result from that copy with a
 * static function that needs no widget. The point pad sets its value straight from the pointer
 * instead. Painting goes from background to node frame to overlay to outline, switching between
 * QPainter and raw GL on the way. Frames are acquired from the bridge per node id and must be
 * released once for each acquire.
 */
#include "app/stage/FramePads.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/Theme.h"
#include "bridge/EngineBridge.h"

namespace {

constexpr int kRepaintMs = 33;
// Grab distance in widget pixels, measured from the pointer. Handles are drawn as 10-pixel
// squares, so a press well outside the drawn square still takes them.
constexpr qreal kReach = 13.0;
// A fraction of the pad, which keeps a crop from collapsing to nothing: on a pad 240 wide the
// narrowest dragged crop is 4.8 pixels.
constexpr float kMinimumCrop = 0.02f;
constexpr float kMinimumScale = 0.05f;
constexpr float kMaximumScale = 5.0f;
constexpr float kMoveLimit = 2.0f;

qreal distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

}  // namespace

// ---- Common ---------------------------------------------------------------------------------------

PadBase::PadBase(QWidget* parent) : QOpenGLWidget(parent) {
    // The format has to be set before the widget creates its GL context, so it is done in the
    // constructor.
    QSurfaceFormat surface = format();
    surface.setSamples(4);
    setFormat(surface);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    timer.setInterval(kRepaintMs);
    // The timer keeps running while the pad is hidden; the visibility test is what saves the
    // repaints. Passing this as the context object ends the connection together with the pad.
    connect(&timer, &QTimer::timeout, this, [this] {
        if (isVisible()) update();
    });
    timer.start();
}

// Qt calls this with the context current before the first paintGL, so the presenter is ready when
// a pad draws.
void PadBase::initializeGL() {
    presenter.initPresenter();
}

// GL objects can be freed only while their context is current. The destructors of the derived pads
// call this first, while the presenter and the context still exist.
void PadBase::releaseGl() {
    makeCurrent();
    presenter.releasePresenter();
    doneCurrent();
}

QRectF PadBase::frameRect() const {
    // The half-pixel inset keeps the thin outline inside the widget: a pad 240 wide gets a frame
    // from 0.5 to 239.5.
    return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

void PadBase::paintBackground(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole widget is filled first, so the corners outside the rounded frame have a defined
    // colour.
    painter.fillRect(rect(), Theme::bg2);
    QPainterPath frame;
    frame.addRoundedRect(frameRect(), 6, 6);
    painter.fillPath(frame, Theme::surface);
}

void PadBase::paintOutline(QPainter& painter) const {
    // A caller may still have its rounded clip set, which would cut off the outer half of the
    // stroke.
    painter.setClipping(false);
    painter.setPen(QPen(Theme::border, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frameRect(), 6, 6);
}

// ---- Position pad ---------------------------------------------------------------------------------

PositionPad::PositionPad(const QString& nodeId, QWidget* parent) : PadBase(parent), nodeId(nodeId) {
    setCursor(Qt::CrossCursor);
    // Paired with the release in the destructor under the same test. This pad's nodeId does not
    // change in between, so the two calls balance.
    if (!nodeId.isEmpty()) EngineBridge::instance().acquireFrames(nodeId);
}

PositionPad::~PositionPad() {
    releaseGl();
    if (!nodeId.isEmpty()) EngineBridge::instance().releaseFrames(nodeId);
}

// Stores the values unclamped and without emitting moved, so feeding a value back in cannot start
// a signal loop. No repaint is requested; the next timer tick shows the change.
void PositionPad::setPosition(float newX, float newY) {
    if (dragging) return;
    x = newX;
    y = newY;
}

// Turns a widget position into 0..1 and reports it. On a 240 by 135 pad the pointer (60, 27) gives
// (0.25, 0.2), and x = 300 is clamped to 1. The lower bound of 1 on the size prevents a division
// by zero.
void PositionPad::place(QPointF pointer) {
    x = std::clamp(float(pointer.x() / std::max(width(), 1)), 0.0f, 1.0f);
    y = std::clamp(float(pointer.y() / std::max(height(), 1)), 0.0f, 1.0f);
    update();
    emit moved(x, y);
}

void PositionPad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging = true;
    place(event->position());
}

void PositionPad::mouseMoveEvent(QMouseEvent* event) {
    // Qt keeps sending moves to the pressed widget when the pointer leaves it, so positions
    // outside the pad do arrive here and rely on the clamp in place.
    if (dragging) place(event->position());
}

void PositionPad::mouseReleaseEvent(QMouseEvent*) {
    dragging = false;
}

void PositionPad::paintGL() {
    QPainter painter(this);
    paintBackground(painter);
    const QRectF frame = frameRect();
    const qreal ratio = devicePixelRatioF();
    // Without an exchange the pad still works: the grid and the point are drawn on the plain
    // background.
    if (FrameExchange* exchange = EngineBridge::instance().frameExchange(nodeId)) {
        // Raw GL between QPainter calls has to be bracketed like this, or the painter's cached
        // state no longer matches the context. Sizes inside are device pixels: 240 at a ratio of
        // 1.5 becomes 360, and the 6 is scaled to match the path below.
        painter.beginNativePainting();
        presenter.setViewport(0, 0, int(width() * ratio), int(height() * ratio));
        presenter.drawFrame(exchange, FramePads, 1.0f, float(ratio * 6));
        painter.endNativePainting();
        QPainterPath path;
        path.addRoundedRect(frame, 6, 6);
        // Darkens the picture by about 30 percent (77 of 255) so that the faint grid and the point
        // stay readable on bright frames.
        painter.fillPath(path, QColor(0, 0, 0, 77));
    }
    QPainterPath clip;
    clip.addRoundedRect(frame, 6, 6);
    // Keeps the grid and the cross lines from running into the rounded corners.
    painter.setClipPath(clip);
    painter.setPen(QPen(QColor(255, 255, 255, 20), 0.5));
    // Three vertical and two horizontal lines split the frame into four by three cells.
    for (int i = 1; i <= 3; ++i) {
        const qreal lineX = frame.left() + frame.width() * i / 4;
        painter.drawLine(QPointF(lineX, frame.top()), QPointF(lineX, frame.bottom()));
    }
    for (int i = 1; i <= 2; ++i) {
        const qreal lineY = frame.top() + frame.height() * i / 3;
        painter.drawLine(QPointF(frame.left(), lineY), QPointF(frame.right(), lineY));
    }
    // The point is placed within the inset frame while place divides by the full widget size. The
    // two differ by at most half a pixel: x = 1 on a pad 240 wide is drawn at 239.5.
    const QPointF point(frame.left() + frame.width() * x, frame.top() + frame.height() * y);
    painter.setPen(QPen(QColor(255, 255, 255, 89), 0.5));
    painter.drawLine(QPointF(point.x(), frame.top()), QPointF(point.x(), frame.bottom()));
    painter.drawLine(QPointF(frame.left(), point.y()), QPointF(frame.right(), point.y()));
    // The clip ends here so that the marker is not cut by the rounded frame when the point sits at
    // an edge.
    painter.setClipping(false);
    painter.setPen(Qt::NoPen);
    // Three translucent discs, one pixel lower than the point, add up to a soft shadow: the inner
    // 7 pixels get three layers, the rim just one.
    for (qreal radius : {9.0, 8.0, 7.0}) {
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawEllipse(point + QPointF(0, 1), radius, radius);
    }
    painter.setBrush(Theme::accent);
    painter.drawEllipse(point, 6, 6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1.5));
    // With a 1.5 pen the ring covers radius 6.5 to 8, which leaves a half-pixel gap around the
    // filled disc of radius 6.
    painter.drawEllipse(point, 7.25, 7.25);
    paintOutline(painter);
}

// ---- Rectangle pads -------------------------------------------------------------------------------

FramePad::FramePad(QWidget* parent) : PadBase(parent) {}

FramePad::~FramePad() {
    releaseGl();
    // Releases the id that setNode acquired last; earlier ones were released when they were
    // replaced.
    if (!nodeId.isEmpty()) EngineBridge::instance().releaseFrames(nodeId);
}

void FramePad::setNode(const QString& id) {
    // The early return spares a release and a new acquire when the inspector sets the same node
    // again.
    if (id == nodeId) return;
    EngineBridge& bridge = EngineBridge::instance();
    if (!nodeId.isEmpty()) bridge.releaseFrames(nodeId);
    nodeId = id;
    if (!nodeId.isEmpty()) bridge.acquireFrames(nodeId);
}

// Returns false when nothing was drawn: no node, a rectangle under one pixel wide or high, or no
// exchange for the node. The background painted before then stays visible.
bool FramePad::drawNodeFrame(QPainter& painter, const QRectF& rectangle) {
    if (nodeId.isEmpty() || rectangle.width() < 1 || rectangle.height() < 1) return false;
    FrameExchange* exchange = EngineBridge::instance().frameExchange(nodeId);
    if (!exchange) return false;
    const qreal r = devicePixelRatioF();
    painter.beginNativePainting();
    // The rectangle can reach far beyond the pad when a placement is moved or enlarged, so drawing
    // is limited to the widget's own pixels.
    presenter.glEnable(GL_SCISSOR_TEST);
    presenter.glScissor(0, 0, int(width() * r), int(height() * r));
    // GL counts y from the bottom, so the rectangle's bottom edge gives the origin. On a pad 135
    // high with a ratio of 2, a bottom at 100 becomes (135 - 100) * 2 = 70.
    presenter.setViewport(qRound(rectangle.left() * r), qRound((height() - rectangle.bottom()) * r),
                          qRound(rectangle.width() * r), qRound(rectangle.height() * r));
    presenter.drawFrame(exchange, FramePads);
    // The scissor and the viewport are put back before QPainter resumes; otherwise later overlay
    // drawing could be cut or misplaced.
    presenter.glDisable(GL_SCISSOR_TEST);
    presenter.glViewport(0, 0, int(width() * r), int(height() * r));
    painter.endNativePainting();
    return true;
}

void FramePad::drawHandle(QPainter& painter, QPointF centre) {
    const QRectF square(centre.x() - 5, centre.y() - 5, 10, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawRect(square.translated(0, 1));
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Theme::accent);
    painter.drawRect(square);
}

// ---- Crop pad -------------------------------------------------------------------------------------

CropPad::CropPad(QWidget* parent) : FramePad(parent) {
    setMouseTracking(true);  // the cursor follows the handle under the pointer
}

void CropPad::setCrop(float minX, float maxX, float minY, float maxY) {
    // Any value other than None means a drag is running, and the user's rectangle must not jump
    // under the pointer.
    if (handle != None) return;
    current = {minX, maxX, minY, maxY};
}

// An inverted crop gets zero size instead of a negative one: minX 0.6 with maxX 0.4 yields a
// rectangle of width 0 at 0.6.
QRectF CropPad::cropRect(const Crop& crop, QSizeF size) {
    return {size.width() * crop.minX, size.height() * crop.minY, size.width() * std::max(crop.maxX - crop.minX, 0.0f),
            size.height() * std::max(crop.maxY - crop.minY, 0.0f)};
}

// Corners are tested before edges, because a point near a corner is also within reach of two
// edges. On a tiny crop the first match in the order below wins. For a full crop on a 240 by 135
// pad, (120, 5) misses the corners and both sides and gives Top.
int CropPad::handleAt(const Crop& crop, QSizeF size, QPointF point) {
    const QRectF r = cropRect(crop, size);
    const std::pair<QPointF, int> corners[] = {
        {r.topLeft(), TopLeft}, {r.topRight(), TopRight}, {r.bottomLeft(), BottomLeft}, {r.bottomRight(), BottomRight}};
    for (const auto& [corner, kind] : corners)
        if (distance(corner, point) <= kReach) return kind;
    // An edge can be grabbed only along its own length plus the reach, not along its extension
    // across the pad.
    const bool yInRange = point.y() > r.top() - kReach && point.y() < r.bottom() + kReach;
    const bool xInRange = point.x() > r.left() - kReach && point.x() < r.right() + kReach;
    if (yInRange && std::abs(point.x() - r.left()) <= kReach) return Left;
    if (yInRange && std::abs(point.x() - r.right()) <= kReach) return Right;
    if (xInRange && std::abs(point.y() - r.top()) <= kReach) return Top;
    if (xInRange && std::abs(point.y() - r.bottom()) <= kReach) return Bottom;
    // The fallback also covers points outside the crop, so a press anywhere on the pad starts some
    // drag and None is not returned.
    return Move;
}

// Works from the crop at the press, not from the previous step, so going past a limit and back
// returns the crop to where it was under the pointer.
CropPad::Crop CropPad::dragged(const Crop& start, int handle, float dx, float dy) {
    Crop crop = start;
    if (handle == Move) {
        const float w = start.maxX - start.minX;
        const float h = start.maxY - start.minY;
        // The position is limited and the far edge derived from it, so the size survives a push
        // against the border. A crop from 0.5 to 0.75 moved by 0.5 stops at 0.75 to 1.
        crop.minX = std::max(std::min(start.minX + dx, 1 - w), 0.0f);
        crop.minY = std::max(std::min(start.minY + dy, 1 - h), 0.0f);
        crop.maxX = crop.minX + w;
        crop.maxY = crop.minY + h;
        return crop;
    }
    // The four tests are independent, so a corner handle passes two of them and moves two edges.
    // Dragging the left edge of 0.2 to 0.5 by 0.4 stops at 0.48, the minimum width before the
    // fixed right edge.
    if (handle == Left || handle == TopLeft || handle == BottomLeft)
        crop.minX = std::max(std::min(start.minX + dx, start.maxX - kMinimumCrop), 0.0f);
    if (handle == Right || handle == TopRight || handle == BottomRight)
        crop.maxX = std::max(std::min(start.maxX + dx, 1.0f), start.minX + kMinimumCrop);
    if (handle == Top || handle == TopLeft || handle == TopRight)
        crop.minY = std::max(std::min(start.minY + dy, start.maxY - kMinimumCrop), 0.0f);
    if (handle == Bottom || handle == BottomLeft || handle == BottomRight)
        crop.maxY = std::max(std::min(start.maxY + dy, 1.0f), start.minY + kMinimumCrop);
    return crop;
}

void CropPad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    handle = handleAt(current, size(), event->position());
    pressPos = event->position();
    atPress = current;
}

void CropPad::mouseMoveEvent(QMouseEvent* event) {
    if (handle == None) {
        // Indexed by the Handle value, so the order here must follow the enum: a handle inserted
        // there needs its cursor at the same place.
        static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,    Qt::SizeAllCursor,  Qt::SizeHorCursor,
                                                 Qt::SizeHorCursor,  Qt::SizeVerCursor,  Qt::SizeVerCursor,
                                                 Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor,
                                                 Qt::SizeFDiagCursor};
        setCursor(shapes[handleAt(current, size(), event->position())]);
        return;
    }
    // Pixel distance becomes a share of the pad: 60 pixels on a width of 240 are 0.25.
    const float dx = float((event->position().x() - pressPos.x()) / std::max(width(), 1));
    const float dy = float((event->position().y() - pressPos.y()) / std::max(height(), 1));
    current = dragged(atPress, handle, dx, dy);
    update();
    emit cropChanged(current.minX, current.maxX, current.minY, current.maxY);
}

void CropPad::mouseReleaseEvent(QMouseEvent*) {
    handle = None;
}

void CropPad::paintGL() {
    QPainter painter(this);
    paintBackground(painter);
    drawNodeFrame(painter, QRectF(rect()));
    const QRectF crop = cropRect(current, size());
    QPainterPath veil;
    veil.addRoundedRect(frameRect(), 6, 6);
    veil.addRect(crop);
    // With odd-even filling, the area inside both the frame and the crop counts as outside, so the
    // veil darkens just what the crop removes.
    veil.setFillRule(Qt::OddEvenFill);
    painter.fillPath(veil, QColor(0, 0, 0, 140));
    // The thirds are left out when the crop is too small for the lines to be told apart.
    if (crop.width() > 4 && crop.height() > 4) {
        painter.setPen(QPen(QColor(255, 255, 255, 46), 0.5));
        for (int i = 1; i <= 2; ++i) {
            const qreal lineX = crop.left() + crop.width() * i / 3;
            const qreal lineY = crop.top() + crop.height() * i / 3;
            painter.drawLine(QPointF(lineX, crop.top()), QPointF(lineX, crop.bottom()));
            painter.drawLine(QPointF(crop.left(), lineY), QPointF(crop.right(), lineY));
        }
    }
    painter.setPen(QPen(Theme::accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(crop);
    // Smoothing is off for the square handles to keep their edges sharp, and on again for the
    // rounded outline.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Offsets from a corner to the middle of a side, which place the four edge handles between the
    // four corner handles.
    const QPointF middleY(0, crop.height() / 2), middleX(crop.width() / 2, 0);
    for (QPointF point : {crop.topLeft(), crop.topRight(), crop.bottomLeft(), crop.bottomRight(),
                          crop.topLeft() + middleY, crop.topRight() + middleY, crop.topLeft() + middleX,
                          crop.bottomLeft() + middleX})
        drawHandle(painter, point);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintOutline(painter);
}

// ---- Place pad ------------------------------------------------------------------------------------

PlacePad::PlacePad(QWidget* parent) : FramePad(parent) {}

void PlacePad::setPlacement(float x, float y, float scale, float width, float height) {
    // The crop size enters each drag step, so a change during a drag takes effect at the next
    // mouse move.
    cropWidth = width;
    cropHeight = height;
    if (handle == None) current = {x, y, scale};
}

// The size is the crop's share of the pad times the scale: a crop width of 0.5 at scale 2 fills a
// pad 240 wide. Negative sizes become 0.
QRectF PlacePad::placeRect() const {
    return {width() * qreal(current.x), height() * qreal(current.y),
            width() * qreal(std::max(cropWidth * current.scale, 0.0f)),
            height() * qreal(std::max(cropHeight * current.scale, 0.0f))};
}

PlacePad::Placement PlacePad::dragged(const Placement& start, int handle, float dx, float dy, float cropWidth,
                                      float cropHeight) {
    Placement placed = start;
    if (handle == Move) {
        placed.x = std::clamp(start.x + dx, -kMoveLimit, kMoveLimit);
        placed.y = std::clamp(start.y + dy, -kMoveLimit, kMoveLimit);
        return placed;
    }
    // The lower bound keeps the divisions below finite when the crop is empty.
    const float cw = std::max(cropWidth, 0.001f);
    const float ch = std::max(cropHeight, 0.001f);
    const float w0 = start.scale * cw;
    const float h0 = start.scale * ch;
    const bool growsRight = handle == BottomRight || handle == TopRight;
    const bool growsDown = handle == BottomRight || handle == BottomLeft;
    // Each axis proposes a scale and the larger one wins, which keeps the proportions. From scale
    // 1 with a full crop, dragging BottomRight by (0.25, 0.1) proposes 1.25 and 1.1 and gives
    // 1.25.
    const float byHeight = std::max(growsDown ? h0 + dy : h0 - dy, 0.0f) / ch;
    const float byWidth = std::max(growsRight ? w0 + dx : w0 - dx, 0.0f) / cw;
    placed.scale = std::clamp(std::max(byHeight, byWidth), kMinimumScale, kMaximumScale);
    // The clamped scale is used here, so the opposite corner holds even at the scale limits.
    // Dragging TopLeft by (-0.25, 0) from scale 1 at (0, 0) gives scale 1.25 at (-0.25, -0.25),
    // and the far corner stays at (1, 1).
    if (!growsDown) placed.y = start.y + h0 - placed.scale * ch;  // the bottom edge stays
    if (!growsRight) placed.x = start.x + w0 - placed.scale * cw;  // the right edge stays
    return placed;
}

void PlacePad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QRectF r = placeRect();
    // Move is the default for a press anywhere on the pad; a corner within reach replaces it, and
    // the first match wins when several are close together.
    handle = Move;
    const std::pair<QPointF, int> corners[] = {
        {r.topLeft(), TopLeft}, {r.topRight(), TopRight}, {r.bottomLeft(), BottomLeft}, {r.bottomRight(), BottomRight}};
    for (const auto& [corner, kind] : corners)
        if (distance(corner, event->position()) <= kReach) {
            handle = kind;
            break;
        }
    pressPos = event->position();
    atPress = current;
}

void PlacePad::mouseMoveEvent(QMouseEvent* event) {
    if (handle == None) return;
    const float dx = float((event->position().x() - pressPos.x()) / std::max(width(), 1));
    const float dy = float((event->position().y() - pressPos.y()) / std::max(height(), 1));
    current = dragged(atPress, handle, dx, dy, cropWidth, cropHeight);
    update();
    emit placementChanged(current.x, current.y, current.scale);
}

void PlacePad::mouseReleaseEvent(QMouseEvent*) {
    handle = None;
}

void PlacePad::paintGL() {
    QPainter painter(this);
    paintBackground(painter);
    const QRectF placed = placeRect();
    drawNodeFrame(painter, placed);
    QPainterPath clip;
    clip.addRoundedRect(frameRect(), 6, 6);
    // Set after the node frame, so it cuts the border and the handles at the rounded frame.
    // paintOutline switches it off again.
    painter.setClipPath(clip);
    painter.setPen(QPen(Theme::accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(placed);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (QPointF point : {placed.topLeft(), placed.topRight(), placed.bottomLeft(), placed.bottomRight()})
        drawHandle(painter, point);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintOutline(painter);
}
