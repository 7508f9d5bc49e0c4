/*
 * Draws icons as vector shapes on a 16 by 16 grid, so one drawing serves different sizes and
 * colours. icon and toggleIcon wrap kinds and colours in a QIcon, whose engine picks the pair for
 * the on or off state and calls Icons::paint. That function fits the grid into the rectangle,
 * aligns it to device pixels, sets the pen and hands over to drawKind, whose switch draws the
 * shape. The pen carries the colour down: filling helpers take their brush from it.
 */
#include "app/Icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "app/Theme.h"

namespace {

// Holds just two kinds and two colours and draws afresh on each request, so no bitmap has to be
// scaled. QIcon calls either paint with a painter or one of the pixmap functions, which end in the
// same paint.
class VectorIconEngine : public QIconEngine {
public:
    VectorIconEngine(int offKind, int onKind, QColor offColour, QColor onColour)
        : offKind(offKind), onKind(onKind), offColour(offColour), onColour(onColour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // An invalid on-colour means there is no separate on look: the off kind and the off colour
        // then serve both states.
        const bool useOn = state == QIcon::On && onColour.isValid();
        QColor colour = useOn ? onColour : offColour;
        // Halves whatever opacity the colour has, so a colour at 0.8 is drawn at 0.4.
        if (mode == QIcon::Disabled) colour.setAlphaF(colour.alphaF() * 0.5f);
        Icons::paint(painter, rect, useOn ? onKind : offKind, colour);
    }
    // Vector shapes fit whatever size is asked for, so the request is granted unchanged.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // Qt 6.4 asks with the size already in device pixels (logical size x scale).
    QPixmap scaledPixmap(const QSize& deviceSize, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pixmap(deviceSize);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap holds undefined pixels until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // With the pixel ratio set, the painter works in logical units, so the rectangle is the
        // device size divided by the scale: 40 at scale 2 makes 20. Fractions round up, so 25 at
        // 1.5 makes 17 instead of 16.67.
        paint(&painter,
              QRect(0, 0, int(std::ceil(deviceSize.width() / scale)), int(std::ceil(deviceSize.height() / scale))),
              mode, state);
        return pixmap;
    }
    QString key() const override { return "HalcyraVectorIcon"; }
    // QIcon clones its engine when a shared icon is about to be changed, so the copy must carry
    // all four fields.
    QIconEngine* clone() const override { return new VectorIconEngine(offKind, onKind, offColour, onColour); }

private:
    int offKind;
    int onKind;
    QColor offColour;
    QColor onColour;
};

using Points = std::initializer_list<QPointF>;

void polyline(QPainter* p, Points points) {
    p->drawPolyline(QPolygonF(QList<QPointF>(points)));
}
void polygon(QPainter* p, Points points) {
    p->drawPolygon(QPolygonF(QList<QPointF>(points)));
}
void circle(QPainter* p, QPointF centre, qreal r) {
    p->drawEllipse(centre, r, r);
}
// Angles in degrees, 0 at three o'clock, positive anticlockwise on screen.
void arc(QPainter* p, QRectF rect, qreal from, qreal span) {
    // QPainter counts angles in sixteenths of a degree: 60 degrees become 960.
    p->drawArc(rect, int(from * 16), int(span * 16));
}

// Runs a drawing with a solid brush of the pen's colour (and the outline still stroked unless noPen).
template <class Draw>
void filled(QPainter* p, Draw draw, bool noPen = false) {
    p->save();
    // Read before NoPen replaces the pen below, which would lose the colour.
    p->setBrush(p->pen().color());
    if (noPen) p->setPen(Qt::NoPen);
    draw();
    p->restore();
}

// A four-point star with concave sides.
void sparkle(QPainter* p, qreal cx, qreal cy, qreal r) {
    // The control points lie 0.22 r from the centre on both axes. The middle of a straight side
    // would lie at 0.5 r, so the smaller figure bends the sides inwards.
    const qreal c = 0.22 * r;
    QPainterPath path({cx, cy - r});
    path.quadTo({cx + c, cy - c}, {cx + r, cy});
    path.quadTo({cx + c, cy + c}, {cx, cy + r});
    path.quadTo({cx - c, cy + c}, {cx - r, cy});
    path.quadTo({cx - c, cy - c}, {cx, cy - r});
    p->drawPath(path);
}

// Ten points 36 degrees apart alternate between the outer and the inner radius. Starting at -90
// degrees puts the first tip at the top, since y grows downwards.
void star(QPainter* p, qreal cx, qreal cy, qreal outer, qreal inner) {
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        const qreal a = (36.0 * i - 90.0) * std::numbers::pi / 180.0;
        const qreal r = i % 2 == 0 ? outer : inner;
        points << QPointF(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    p->drawPolygon(points);
}

// Shared by Delete and ClearAll, which add their own lines on top.
void trashBody(QPainter* p) {
    p->drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
    p->drawLine(QPointF(6.2, 2), QPointF(9.8, 2));
    polyline(p, {{4, 4}, {4.8, 14}, {11.2, 14}, {12, 4}});
}

void speaker(QPainter* p) {
    filled(p, [&] { polygon(p, {{2, 6}, {4.5, 6}, {8, 3}, {8, 13}, {4.5, 10}, {2, 10}}); });
}

void undoArrow(QPainter* p) {
    QPainterPath path({4, 6});
    path.lineTo(10, 6);
    path.cubicTo(14.5, 6, 14.5, 13, 10, 13);
    path.lineTo(6, 13);
    p->drawPath(path);
    polyline(p, {{6.5, 3.2}, {3.6, 6}, {6.5, 8.8}});
}

// Draws one kind in grid units; the pen is set up, the brush empty.
void drawKind(QPainter* p, int kind, qreal penWidthOf1_6) {
    switch (kind) {
        case Sources:
            p->drawRoundedRect(QRectF(1.5, 4, 9, 8), 1.5, 1.5);
            polygon(p, {{10.5, 7}, {14.5, 4.8}, {14.5, 11.2}, {10.5, 9}});
            break;
        case Effects:
            // Drawn without the outline, whose round joins would blunt the points and thicken the
            // smallest stars.
            filled(
                p,
                [&] {
                    sparkle(p, 6.5, 9, 5.5);
                    sparkle(p, 12.5, 3.8, 2.6);
                    sparkle(p, 12.8, 12.6, 1.9);
                },
                true);
            break;
        case Wave: {
            QPolygonF points;
            // 29 points run from x = 1 to x = 15. The first sine is 0 at both ends and 1 at i =
            // 14, so the faster second one swells and dies away, at most 5.5 units from the middle
            // line at y = 8.
            for (int i = 0; i <= 28; ++i)
                points << QPointF(1 + 0.5 * i, 8 - 5.5 * std::sin(std::numbers::pi * i / 28) * std::sin(0.9 * i));
            p->drawPolyline(points);
            break;
        }
        case Library:
            p->drawRect(QRectF(2, 3, 3, 11));
            p->drawRect(QRectF(6, 2, 3, 12));
            p->save();
            // Moves the origin to the foot of the third bar, so that the rotation tilts it to the
            // left about its bottom centre instead of swinging it round the grid's corner.
            p->translate(11.5, 14);
            p->rotate(-14);
            p->drawRect(QRectF(-1.5, -11, 3, 11));
            p->restore();
            break;
        case Strands:
            p->drawRoundedRect(QRectF(2, 6, 12, 8), 1.5, 1.5);
            p->drawLine(QPointF(3.5, 4), QPointF(12.5, 4));
            p->drawLine(QPointF(5, 2), QPointF(11, 2));
            break;
        case Search:
            circle(p, {6.8, 6.8}, 4.3);
            p->drawLine(QPointF(10, 10), QPointF(14, 14));
            break;
        case Star:
            star(p, 8, 8.6, 6.6, 2.9);
            break;
        case StarFilled:
            filled(p, [&] { star(p, 8, 8.6, 6.6, 2.9); });
            break;
        case Refresh:
            // Runs anticlockwise from 60 to 350 degrees and leaves a gap of 70, with the arrowhead
            // at the 60 degree end.
            arc(p, QRectF(2.5, 2.5, 11, 11), 60, 290);
            filled(p, [&] { polygon(p, {{10.2, 0.8}, {13.6, 3.2}, {9.8, 4.9}}); });
            break;
        case Close:
            p->drawLine(QPointF(4, 4), QPointF(12, 12));
            p->drawLine(QPointF(12, 4), QPointF(4, 12));
            break;
        case Text: {
            QPen pen = p->pen();
            // Can only thicken the stroke. At one device pixel per grid unit the usual 1.3 rounds
            // to 1 and 1.6 to 2, so this icon is drawn twice as heavy. The pen is not put back
            // here, because Icons::paint restores the painter after drawKind.
            pen.setWidthF(std::max(pen.widthF(), penWidthOf1_6));
            p->setPen(pen);
            p->drawLine(QPointF(3, 3.5), QPointF(13, 3.5));
            p->drawLine(QPointF(8, 3.5), QPointF(8, 13.5));
            p->drawLine(QPointF(6, 13.5), QPointF(10, 13.5));
            break;
        }
        case Smiley:
            circle(p, {8, 8}, 6.3);
            // From 200 to 340 degrees the arc passes 270, the lowest point, which makes it a
            // smile.
            arc(p, QRectF(4.8, 5.5, 6.4, 5.6), 200, 140);
            filled(
                p,
                [&] {
                    circle(p, {5.9, 6.4}, 0.9);
                    circle(p, {10.1, 6.4}, 0.9);
                },
                true);
            break;
        case Image:
            p->drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
            polyline(p, {{2, 12.5}, {6, 8}, {9, 11}, {11, 9}, {14, 12}});
            circle(p, {11, 5.6}, 1.1);
            break;
        case Webcam:
            circle(p, {8, 6.5}, 4.8);
            circle(p, {8, 6.5}, 1.8);
            p->drawLine(QPointF(5, 14.5), QPointF(11, 14.5));
            p->drawLine(QPointF(8, 11.3), QPointF(8, 14.5));
            break;
        case ChevronDown:
            polyline(p, {{4, 6}, {8, 10}, {12, 6}});
            break;
        case ChevronRight:
            polyline(p, {{6, 4}, {10, 8}, {6, 12}});
            break;
        case ChevronUp:
            polyline(p, {{4, 10}, {8, 6}, {12, 10}});
            break;
        case Film:
            p->drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1.2, 1.2);
            p->drawLine(QPointF(5, 1.5), QPointF(5, 14.5));
            p->drawLine(QPointF(11, 1.5), QPointF(11, 14.5));
            p->drawLine(QPointF(5, 8), QPointF(11, 8));
            for (qreal y : {4.0, 8.0, 12.0}) {
                p->drawLine(QPointF(2.5, y), QPointF(5, y));
                p->drawLine(QPointF(11, y), QPointF(13.5, y));
            }
            break;
        case Download: {
            // The outline is left open between x = 4.5 and x = 11.8 at the bottom, where the arrow
            // comes through.
            QPainterPath cloud({4.5, 11.5});
            cloud.cubicTo(1.5, 11.5, 1.2, 7.4, 4.2, 7);
            cloud.cubicTo(4.6, 3.4, 9.6, 2.6, 10.8, 5.8);
            cloud.cubicTo(14.4, 5.6, 15.4, 11.5, 11.8, 11.5);
            p->drawPath(cloud);
            p->drawLine(QPointF(8, 7.5), QPointF(8, 14.5));
            polyline(p, {{6, 12.5}, {8, 14.5}, {10, 12.5}});
            break;
        }
        case Audio:
            p->drawLine(QPointF(6, 12), QPointF(6, 3));
            p->drawLine(QPointF(6, 3), QPointF(13, 1.8));
            p->drawLine(QPointF(13, 1.8), QPointF(13, 10.5));
            filled(p, [&] {
                p->drawEllipse(QPointF(4.3, 12.4), 2.1, 1.7);
                p->drawEllipse(QPointF(11.3, 10.9), 2.1, 1.7);
            });
            break;
        case Midi:
            p->drawRoundedRect(QRectF(1.5, 3, 13, 10), 1.2, 1.2);
            for (qreal x : {4.75, 8.0, 11.25}) p->drawLine(QPointF(x, 8.5), QPointF(x, 13));
            filled(
                p,
                [&] {
                    // Each bar is centred on a dividing line and ends at y = 8.5, where that line
                    // begins.
                    for (qreal x : {4.75, 8.0, 11.25}) p->drawRect(QRectF(x - 0.9, 3, 1.8, 5.5));
                },
                true);
            break;
        case Reset:
            // The arc of Refresh turned by 60 degrees, so the gap lies between 50 and 120 degrees,
            // at the top.
            arc(p, QRectF(2.5, 2.5, 11, 11), 120, 290);
            filled(p, [&] { polygon(p, {{2, 2.4}, {5.6, 3.6}, {3, 6.4}}); });
            break;
        case Plus:
            p->drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
            p->drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
            break;
        case Minus:
            p->drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
            break;
        case Play:
            filled(p, [&] { polygon(p, {{4.5, 2.5}, {13, 8}, {4.5, 13.5}}); });
            break;
        case Pause:
            filled(p, [&] {
                p->drawRoundedRect(QRectF(4, 3, 2.8, 10), 0.8, 0.8);
                p->drawRoundedRect(QRectF(9.2, 3, 2.8, 10), 0.8, 0.8);
            });
            break;
        case Undo:
            undoArrow(p);
            break;
        case Redo:
            p->save();
            // Mirrors the undo arrow: x becomes 16 - x, so its tip at 3.6 lands at 12.4.
            p->translate(16, 0);
            p->scale(-1, 1);
            undoArrow(p);
            p->restore();
            break;
        case Sidebar:
            p->drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
            p->drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
            break;
        case Tune:
            p->drawLine(QPointF(2, 5), QPointF(14, 5));
            p->drawLine(QPointF(2, 11), QPointF(14, 11));
            p->save();
            // An opaque brush hides the line behind each knob. It is a theme colour and not the
            // pen's, so the knobs blend in only on a bg2 surface.
            p->setBrush(Theme::bg2);
            circle(p, {10, 5}, 2);
            circle(p, {6, 11}, 2);
            p->restore();
            break;
        case Delete:
            trashBody(p);
            p->drawLine(QPointF(6.7, 6.5), QPointF(6.9, 11.5));
            p->drawLine(QPointF(9.3, 6.5), QPointF(9.1, 11.5));
            break;
        case Camera:
            p->drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.8, 1.8);
            polyline(p, {{5.5, 4.5}, {6.5, 2.5}, {9.5, 2.5}, {10.5, 4.5}});
            circle(p, {8, 9}, 2.6);
            break;
        case Help:
            circle(p, {8, 8}, 6.5);
            // A negative span runs clockwise: from the left over the top and the right side to -70
            // degrees, just above the short stem.
            arc(p, QRectF(5.8, 3.8, 4.4, 4.4), 180, -250);
            p->drawLine(QPointF(8, 8.4), QPointF(8, 9.6));
            filled(p, [&] { circle(p, {8, 11.8}, 0.6); });
            break;
        case Fit:
            // The signs a and b choose the corner. For a = 1, b = -1 the line goes from (14.5,
            // 1.5) to (10, 6), and the polyline through (13, 6), (10, 6) and (10, 3) puts the
            // arrowhead at the inner end.
            for (int a : {-1, 1})
                for (int b : {-1, 1}) {
                    p->drawLine(QPointF(8 + 6.5 * a, 8 + 6.5 * b), QPointF(8 + 2 * a, 8 + 2 * b));
                    polyline(p, {{8 + 5.0 * a, 8 + 2.0 * b}, {8 + 2.0 * a, 8 + 2.0 * b}, {8 + 2.0 * a, 8 + 5.0 * b}});
                }
            break;
        case ChevronLeft:
            polyline(p, {{10, 4}, {6, 8}, {10, 12}});
            break;
        case ClearAll:
            trashBody(p);
            p->drawLine(QPointF(2, 15), QPointF(14, 1));
            break;
        case Lock:
            filled(p, [&] { p->drawRoundedRect(QRectF(3.5, 7.5, 9, 7), 1.2, 1.2); });
            arc(p, QRectF(5, 2.5, 6, 10), 0, 180);
            p->drawLine(QPointF(5, 7.5), QPointF(5, 7));
            p->drawLine(QPointF(11, 7.5), QPointF(11, 7));
            break;
        case Unlock:
            filled(p, [&] { p->drawRoundedRect(QRectF(3.5, 7.5, 9, 7), 1.2, 1.2); });
            // Lock's shackle moved 3 units right and 1 up; it stops 20 degrees short on the right,
            // so it hangs open.
            arc(p, QRectF(8, 1.5, 6, 10), 20, 160);
            break;
        case Stop:
            filled(p, [&] { p->drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5); });
            break;
        case Folder:
            polyline(p, {{1.5, 13.5}, {1.5, 3}, {6, 3}, {7.5, 4.8}, {14.5, 4.8}, {14.5, 13.5}, {1.5, 13.5}});
            p->drawLine(QPointF(1.5, 6.8), QPointF(14.5, 6.8));
            break;
        case AddSlot: {
            QPen dashed = p->pen();
            // Dash lengths count in pen widths, so the dashes grow with the stroke. The restore
            // below brings back the solid pen for the plus.
            dashed.setDashPattern({1.6, 1.4});
            p->save();
            p->setPen(dashed);
            p->drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
            p->restore();
            p->drawLine(QPointF(8, 5), QPointF(8, 11));
            p->drawLine(QPointF(5, 8), QPointF(11, 8));
            break;
        }
        case Volume:
            speaker(p);
            // From -60 to 60 degrees the arcs lie evenly about three o'clock and open towards the
            // speaker.
            arc(p, QRectF(6.5, 5, 5, 6), -60, 120);
            arc(p, QRectF(6.5, 2.5, 8, 11), -60, 120);
            break;
        case Mute:
            speaker(p);
            p->drawLine(QPointF(10.5, 6), QPointF(14.5, 10));
            p->drawLine(QPointF(14.5, 6), QPointF(10.5, 10));
            break;
        // A kind without a case of its own leaves the icon empty.
        default:
            break;
    }
}

}  // namespace

namespace Icons {

// Draws nothing for a kind outside 0 to kIconKindCount - 1. The painter is handed back with its
// state restored.
void paint(QPainter* painter, const QRectF& rect, int kind, const QColor& colour) {
    if (kind < 0 || kind >= kIconKindCount) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale and the grid is centred: a 32 by 20 rectangle gives s = 1.25
    // and an origin 6 units in from the left.
    const qreal s = std::min(rect.width(), rect.height()) / 16.0;
    QPointF origin = rect.center() - QPointF(8 * s, 8 * s);
    qreal p = s;
    const QTransform device = painter->deviceTransform();
    // Holds for plain shifts and scalings. Under rotation or shear the strokes do not follow the
    // pixel rows, so the origin stays unrounded and p stays the logical scale.
    if (device.type() <= QTransform::TxScale) {
        // Start the grid on a whole device pixel so strokes land on pixels.
        const QPointF snapped = device.map(origin);
        origin = device.inverted().map(QPointF(std::round(snapped.x()), std::round(snapped.y())));
        // Device pixels per grid unit: s = 1.25 on a display scaled by 2 gives 2.5.
        p = device.m11() * s;
    }
    painter->translate(origin);
    painter->scale(s, s);
    // A whole number of device pixels, at least one.
    auto widthFor = [p](qreal ideal) { return p > 0 ? std::max(std::round(ideal * p), 1.0) / p : ideal; };
    // The painter is already scaled, so widths are in grid units. With p = 2.5 the ideal 1.3 is
    // 3.25 pixels, rounded to 3, and 3 / 2.5 gives 1.2 units. With p at 0 or below, as in a
    // mirrored painter, the ideal width is used as it is.
    QPen pen(colour, widthFor(1.3), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    drawKind(painter, kind, widthFor(1.6));
    painter->restore();
}

// The QIcon takes ownership of the engine. Both states share one shape and differ only in colour,
// provided onColour is valid.
QIcon icon(int kind, const QColor& colour, const QColor& onColour) {
    return QIcon(new VectorIconEngine(kind, kind, colour, onColour));
}

QIcon toggleIcon(int offKind, const QColor& offColour, int onKind, const QColor& onColour) {
    return QIcon(new VectorIconEngine(offKind, onKind, offColour, onColour));
}

}  // namespace Icons
