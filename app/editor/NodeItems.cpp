/*
 * Draws the graph's cards, pins and curved wires as scene items and turns mouse input on a card
 * into calls on the owning view. Setters store state and ask for a repaint only when a value
 * changed; the paint methods then read that state and never alter it. Pins are children of their
 * card, so they move with it, and a moved card has the view refresh its wires, which recompute
 * their curves from the pins' scene positions. Wires hold plain pointers to pins, so after a card
 * rebuilds its pins the wires need new endpoints before their paths are updated again. Selection
 * decides whether a card's footer buttons are drawn and can be hit.
 */
#include "app/editor/NodeItems.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "app/Theme.h"
#include "app/editor/NodeEditorView.h"
#include "bridge/BridgeRecords.h"

namespace {

using Theme::withAlpha;

// Builds on the font passed in, so family and weight carry over from whatever the painter used
// last. A weight of zero or less keeps the base weight.
QFont sizedFont(const QFont& base, qreal points, int weight = -1) {
    QFont font = base;
    font.setPointSizeF(points);
    if (weight > 0) font.setWeight(QFont::Weight(weight));
    return font;
}

// The bottom 30 units of the card. Buttons, title and status dot are placed from this strip, and
// the hint area in paint() leaves out the same 30 units.
constexpr QRectF footerRect() {
    return {NodeItem::cardRect.left(), NodeItem::cardRect.bottom() - 30, NodeItem::cardRect.width(), 30};
}

QPainterPath cardPath() {
    QPainterPath path;
    path.addRoundedRect(NodeItem::cardRect, 14, 14);
    return path;
}

}  // namespace

// Horizontal handles make the wire leave rightwards and arrive from the left, even when the target
// lies behind the source. The handle length is the largest of 60, a quarter of the height
// difference and half the width difference. From (0, 0) to (300, 100) that is max(60, 25, 150) =
// 150, so the control points are (150, 0) and (150, 100).
QPainterPath edgePath(QPointF a, QPointF b) {
    const qreal c = std::max({60.0, std::abs(b.y() - a.y()) * 0.25, std::abs(b.x() - a.x()) * 0.5});
    QPainterPath path(a);
    path.cubicTo(QPointF(a.x() + c, a.y()), QPointF(b.x() - c, b.y()), b);
    return path;
}

// ---- NodeItem ------------------------------------------------------------------------------------

NodeItem::NodeItem(NodeEditorView* owner, const QString& nodeId) : view(owner), id(nodeId) {
    // ItemSendsGeometryChanges is what makes Qt report moves to itemChange(); without it the wires
    // would stay behind when a card is dragged.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    // One level above the wires, which sit at 0, so cards cover them.
    setZValue(1);
}

// Pins are recreated only when the input count or the auxiliary output changes. That destroys the
// old PortItem objects along with their connected and highlight state, so port pointers taken
// before such a call must not be used after it.
void NodeItem::setInfo(const QString& newName, bool shader, bool isEnabled, int inputs, bool aux) {
    const bool changed = newName != name || shader != isShader || isEnabled != enabled;
    name = newName;
    isShader = shader;
    enabled = isEnabled;
    if (inputs != inputCount || aux != hasAuxOutput) {
        rebuildPorts(inputs, aux);
        update();
    } else if (changed) {
        update();  // an unchanged card is left alone, so an idle rebuild repaints nothing
    }
}

void NodeItem::setNeedsSource(bool on) {
    if (on == needsSource) return;
    needsSource = on;
    update();
}

void NodeItem::setNeedsAudio(bool on) {
    if (on == needsAudio) return;
    needsAudio = on;
    update();
}

// A negative progress means no download display, since paint() draws the ring only from 0 upwards.
// The range 0 to 1 maps to an empty to full ring.
void NodeItem::setDownloadProgress(float progress, bool paused, bool failed) {
    // NaN never compares equal
    if (progress == downloadProgress && paused == downloadPaused && failed == downloadFailed) return;
    downloadProgress = progress;
    downloadPaused = paused;
    downloadFailed = failed;
    update();
}

void NodeItem::rebuildPorts(int inputs, bool aux) {
    inputCount = inputs;
    hasAuxOutput = aux;
    // Deleting a pin also takes it out of the card's children and out of the scene, so nothing
    // else has to be detached here.
    qDeleteAll(ports);
    ports.clear();
    const QRectF r = cardRect;
    for (int i = 0; i < inputs; ++i) {
        auto* input = new PortItem(this, InputPort, i);
        // Spaces the inputs evenly down the left edge without using the corners: two inputs sit at
        // one third and two thirds of the height, a single one at half.
        input->setPos(r.left(), r.top() + r.height() * (i + 1) / (inputs + 1));
        ports.append(input);
    }
    auto* output = new PortItem(this, OutputPort, 0);
    // A lone output sits at y 0; with an auxiliary output the two move apart to -22 and 22.
    output->setPos(r.right(), aux ? -22 : 0);
    ports.append(output);
    if (aux) {
        // The auxiliary output has index 10, not 1. PortItem::paint() recognises it by that
        // number, and port() must be asked for it by the same one.
        auto* auxiliary = new PortItem(this, OutputPort, 10);
        auxiliary->setPos(r.right(), 22);
        ports.append(auxiliary);
    }
}

// Returns null when the card has no such pin, for instance output 10 on a card without an
// auxiliary output.
PortItem* NodeItem::port(PortKind kind, int index) const {
    for (PortItem* p : ports)
        if (p->kind == kind && p->index == index) return p;
    return nullptr;
}

QRectF NodeItem::buttonRect(int button) const {
    const QRectF f = footerRect();
    // Slots count from the right edge: delete 0, swap 1, pause 2. With 20 unit buttons on a 24
    // unit pitch, their left edges lie 28, 52 and 76 units from the footer's right edge.
    const int k = button == DeleteButton ? 0 : button == SwapButton ? 1 : 2;
    return {f.right() - 8 - 20 - k * 24, f.center().y() + 2 - 10, 20, 20};
}

int NodeItem::buttonAt(QPointF itemPos) const {
    // Buttons are painted only on a selected card, so an unselected one reports no hit, and the
    // click that selects a card cannot trigger a button under the pointer.
    if (!isSelected()) return NoButton;
    for (int b : {PauseButton, SwapButton, DeleteButton})
        if (buttonRect(b).contains(itemPos)) return b;
    return NoButton;
}

// Must enclose everything paint() draws outside the card, or moving it leaves traces. The shadow
// reaches 8 units sideways and 12 down, and the 8 unit wide glow reaches 4 beyond the outline.
QRectF NodeItem::boundingRect() const { return cardRect.adjusted(-10, -10, 10, 14); }

void NodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r = cardRect;
    const QRectF f = footerRect();
    const QPainterPath body = cardPath();

    // Soft shadow falling 4 px down.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 15));
    // Eight faint layers overlap, so the shadow is darkest next to the card and fades outwards.
    // The largest, k = 8, extends 8 to each side, 4 up and 12 down.
    for (int k = 8; k >= 1; --k)
        painter->drawRoundedRect(r.adjusted(-k, -(k - 4), k, k + 4), 14 + k, 14 + k);

    painter->setBrush(Theme::bg3);
    painter->drawPath(body);

    if (view) view->drawNodeFrame(painter, this, r, 14, enabled ? 1.0f : 0.4f);

    const QRectF hintRect = r.adjusted(0, 0, 0, -30);
    // The missing source takes precedence in the text when both hints are set.
    if (needsSource || needsAudio) {
        painter->fillPath(body, withAlpha(Theme::background, 0.6));
        painter->setPen(Theme::text2);
        painter->setFont(sizedFont(painter->font(), 9));
        painter->drawText(hintRect, Qt::AlignCenter | Qt::TextWordWrap,
                          needsSource ? QStringLiteral("Connect a source")
                                      : QStringLiteral("Enable audio from the Audio menu"));
    }

    if (downloadProgress >= 0) {
        // The ring switches the painter to a bold Consolas font. The title further down derives
        // its font from the painter's current one, so without this save and its restore it would
        // inherit that family.
        painter->save();
        painter->fillPath(body, withAlpha(Theme::background, 0.8));
        QRectF ring(0, 0, 50, 50);
        ring.moveCenter(hintRect.center() - QPointF(0, 8));
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(withAlpha(Theme::text3, 0.3), 4));
        painter->drawEllipse(ring);
        // A failed download closes its ring in the danger colour: what had arrived is gone.
        QPen arc(downloadFailed ? Theme::danger : downloadPaused ? QColor(255, 149, 0) : Theme::accent, 4);
        arc.setCapStyle(Qt::RoundCap);
        painter->setPen(arc);
        const float shown = downloadFailed ? 1.0f : std::clamp(downloadProgress, 0.0f, 1.0f);
        // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at 90 * 16 puts the origin at the top, and the negative span runs clockwise:
        // 0.25 gives -1440, a quarter turn.
        painter->drawArc(ring, 90 * 16, int(-shown * 360.0f * 16.0f));
        QFont mono("Consolas", 10);
        mono.setWeight(QFont::Bold);
        painter->setFont(mono);
        painter->setPen(Theme::text);
        painter->drawText(ring, Qt::AlignCenter,
                          downloadFailed ? QStringLiteral("!") : QString("%1%").arg(int(downloadProgress * 100)));
        painter->setFont(sizedFont(painter->font(), 8));
        painter->setPen(Theme::text2);
        painter->drawText(QRectF(r.left(), ring.bottom() + 4, r.width(), 18), Qt::AlignHCenter | Qt::AlignTop,
                          downloadFailed   ? QStringLiteral("Download failed")
                          : downloadPaused ? QStringLiteral("Paused")
                                           : QStringLiteral("Downloading..."));
        painter->restore();
    }

    // Footer shade, title and status dot.
    QLinearGradient shade(f.topLeft(), f.bottomLeft());
    const QColor dark(0, 0, 0, isSelected() ? 255 : 153);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(0.45, dark);
    shade.setColorAt(1, dark);
    // Clipping the strip to the card's body keeps the shade inside the rounded bottom corners.
    QPainterPath footer;
    footer.addRect(f);
    painter->fillPath(footer.intersected(body), shade);

    painter->setPen(Qt::NoPen);
    painter->setBrush(!enabled ? Theme::text3 : isShader ? Theme::accent : Theme::success);
    painter->drawEllipse(QPointF(f.left() + 14, f.center().y() + 2), 3, 3);

    // On a selected card the title ends 6 units before the pause button, the leftmost of the
    // three, and is elided to fit.
    const qreal right = isSelected() ? buttonRect(PauseButton).left() - 6 : f.right() - 12;
    const QRectF titleRect(f.left() + 24, f.top() + 4, right - f.left() - 24, f.height() - 4);
    painter->setPen(Qt::white);
    painter->setFont(sizedFont(painter->font(), 9, 700));
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, int(titleRect.width())));

    if (isSelected())
        for (int b : {PauseButton, SwapButton, DeleteButton}) paintButton(painter, b);

    painter->setBrush(Qt::NoBrush);
    if (isSelected()) {
        painter->setPen(QPen(withAlpha(Theme::accent, 70 / 255.0), 8));
        painter->drawPath(body);
        painter->setPen(QPen(Theme::accent, 2.5));
        painter->drawPath(body);
    } else {
        QPen outline(QColor(255, 255, 255, 102), 1);
        // A cosmetic pen stays one pixel wide at any zoom, while the selection and drop outlines
        // scale with the card.
        outline.setCosmetic(true);
        painter->setPen(outline);
        painter->drawPath(body);
    }
    // Drawn last, so the drop highlight shows over the selection outline as well.
    if (dropHighlight) {
        painter->setPen(QPen(withAlpha(Theme::success, 0.3), 8));
        painter->drawPath(body);
        painter->setPen(QPen(Theme::success, 2.5));
        painter->drawPath(body);
    }
}

// The pause button shows two bars while the card is enabled and a play triangle while it is
// disabled.
void NodeItem::paintButton(QPainter* painter, int button) {
    const QRectF rect = buttonRect(button);
    const QPointF c = rect.center();
    const qreal x = c.x(), y = c.y();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, hoveredButton == button ? 40 : 18));
    painter->drawRoundedRect(rect, 5, 5);
    const QColor glyph = button == DeleteButton ? Theme::danger : Theme::text;
    painter->setPen(QPen(glyph, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    if (button == PauseButton && enabled) {
        painter->drawLine(QPointF(x - 2.5, y - 4.5), QPointF(x - 2.5, y + 4.5));
        painter->drawLine(QPointF(x + 2.5, y - 4.5), QPointF(x + 2.5, y + 4.5));
    } else if (button == PauseButton) {
        painter->setBrush(glyph);
        const QPointF triangle[3] = {{x - 3, y - 5}, {x + 5, y}, {x - 3, y + 5}};
        painter->drawPolygon(triangle, 3);
    } else if (button == SwapButton) {
        painter->drawLine(QPointF(x - 5, y - 2.5), QPointF(x + 5, y - 2.5));
        painter->drawLine(QPointF(x + 2.5, y - 5), QPointF(x + 5, y - 2.5));
        painter->drawLine(QPointF(x + 5, y + 2.5), QPointF(x - 5, y + 2.5));
        painter->drawLine(QPointF(x - 2.5, y + 5), QPointF(x - 5, y + 2.5));
    } else {
        painter->drawLine(QPointF(x - 5, y - 3.5), QPointF(x + 5, y - 3.5));
        painter->drawLine(QPointF(x - 1.5, y - 5.5), QPointF(x + 1.5, y - 5.5));
        painter->drawRect(QRectF(QPointF(x - 3.5, y - 3.5), QPointF(x + 3.5, y + 5.5)));
    }
}

void NodeItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    const int b = buttonAt(event->pos());
    // Repaints only when the pointer enters or leaves a button, as a repaint also redraws the live
    // frame.
    if (b != hoveredButton) {
        hoveredButton = b;
        update();
    }
    QGraphicsObject::hoverMoveEvent(event);
}

void NodeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    if (hoveredButton != NoButton) {
        hoveredButton = NoButton;
        update();
    }
    QGraphicsObject::hoverLeaveEvent(event);
}

void NodeItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Only the left button can press a footer button; other presses go on to the base class, which
    // handles selection.
    const int b = event->button() == Qt::LeftButton ? buttonAt(event->pos()) : NoButton;
    if (b != NoButton && view) {
        event->accept();
        view->nodeButtonClicked(this, b, event->screenPos());
        return;
    }
    QGraphicsObject::mousePressEvent(event);
}

// Qt delivers the second press of a quick pair here instead of to mousePressEvent(), so
// double-clicking a footer button acts once and opens no preview.
void NodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton && buttonAt(event->pos()) == NoButton && view) view->openPreview(id);
}

QVariant NodeItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    // This notice comes after the move, so the pins' scene positions are already the new ones when
    // the wires are recomputed.
    if (change == ItemPositionHasChanged && view) view->updateEdgesOf(this);
    if (change == ItemSelectedHasChanged) update();
    return QGraphicsObject::itemChange(change, value);
}

// ---- PortItem ------------------------------------------------------------------------------------

PortItem::PortItem(NodeItem* owner, PortKind portKind, int portIndex)
    : QGraphicsItem(owner), kind(portKind), index(portIndex) {
    setAcceptHoverEvents(true);
    setZValue(2);
}

QString PortItem::nodeId() const { return card()->id; }

void PortItem::setConnected(bool on) {
    if (on == connected) return;
    connected = on;
    update();
}

void PortItem::setHighlight(int value) {
    if (value == highlight) return;
    highlight = value;
    update();
}

void PortItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(withAlpha(Theme::background, 200 / 255.0));
    painter->drawRoundedRect(QRectF(-7, -7, 14, 14), 7, 7);
    const bool auxiliary = kind == OutputPort && index == 10;
    const bool target = highlight == TargetHighlight;
    const QColor colour = target ? Theme::success : auxiliary ? Theme::warning : Theme::accent;
    // The target highlight wins over the candidate one: a target is a filled dot of the normal
    // radius 3, a candidate grows to 4.5 and stays hollow unless connected.
    const qreal radius = !target && highlight == CandidateHighlight ? 4.5 : 3;
    if (connected || target) {
        painter->setBrush(colour);
    } else {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(colour, 1.5));
    }
    painter->drawEllipse(QPointF(0, 0), radius, radius);
    if (auxiliary) {
        painter->setPen(Theme::warning);
        painter->setFont(sizedFont(painter->font(), 7, 700));
        painter->drawText(QRectF(7, -7, 10, 14), Qt::AlignCenter, QStringLiteral("A"));
    }
}

// ---- EdgeItem ------------------------------------------------------------------------------------

EdgeItem::EdgeItem(const GraphConnection& connection, bool isAuxiliary)
    : connectionId(connection.id), auxiliary(isAuxiliary) {
    setFlags(ItemIsSelectable);
    setZValue(0);
}

// Recomputes the curve only for a new pair of pins. When the same pins have merely moved,
// updatePath() has to be called; with a null pin the last curve stays.
void EdgeItem::setEndpoints(PortItem* from, PortItem* to) {
    const bool same = from == fromPort && to == toPort;
    fromPort = from;
    toPort = to;
    if (from && to && !same) updatePath();
}

void EdgeItem::updatePath() {
    if (!fromPort || !toPort) return;
    const QPainterPath next = edgePath(fromPort->scenePos(), toPort->scenePos());
    // Setting an identical path would still make the scene refresh the item, so an unchanged curve
    // is skipped.
    if (next != path()) setPath(next);
}

// The strokes are sized in pixels, so they cover more scene units when zoomed out. The widest, 12
// pixels, reaches 6 to each side, which is 40 units at zoom 0.15.
QRectF EdgeItem::boundingRect() const { return path().boundingRect().adjusted(-40, -40, 40, 40); }

// Keeps the clickable band about 12 screen pixels wide by dividing by the first view's zoom: at
// 0.5 it is 24 scene units. The floor of 0.05 avoids division by zero and caps the band at 240;
// without a view the zoom counts as 1.
QPainterPath EdgeItem::shape() const {
    qreal s = 1.0;
    if (scene() && !scene()->views().isEmpty()) s = scene()->views().first()->transform().m11();
    QPainterPathStroker stroker;
    stroker.setWidth(12.0 / std::max(0.05, s));
    return stroker.createStroke(path());
}

void EdgeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    const QColor base = auxiliary ? Theme::warning : Theme::accent;
    const qreal k = dimmed ? 0.3 : 1.0;
    const bool selected = isSelected();
    auto stroke = [&](const QColor& colour, qreal width, bool dashed) {
        QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap);
        pen.setCosmetic(true);
        // Qt counts dash lengths in pen widths, so dividing by the width yields 6 pixel dashes and
        // 4 pixel gaps for thick and thin strokes alike. At width 2.5 the pattern is 2.4 and 1.6.
        if (dashed) pen.setDashPattern({6.0 / width, 4.0 / width});
        painter->setPen(pen);
        painter->drawPath(path());
    };
    // A wide, faint glow goes down first and the narrow core over it. Only the core of an
    // auxiliary wire is dashed, and dimming scales the opacity of both.
    stroke(withAlpha(base, k * (selected ? 0.25 : 0.12)), selected ? 12 : 8, false);
    stroke(withAlpha(base, k * (selected ? 1.0 : 0.8)), selected ? 4 : 2.5, auxiliary);
    if (dropHighlight) {
        stroke(withAlpha(Theme::warning, 0.25), 10, false);
        stroke(withAlpha(Theme::warning, 0.9), 3, false);
    }
}
