/*
 * Lays out a strip once and then keeps it in step with parameter records. The constructor leaves
 * the grid empty; refreshParameters fetches the records and hands them to applyParameters, which
 * filters them and either rebuilds the controls or updates those already there. The Bypass button
 * doubles as the state that paintEvent reads for the background. The three mouse handlers share
 * pressPos: a press near the handle arms a drag, enough movement starts it, and a release disarms
 * it.
 */
#include "app/stage/ChannelStrip.h"

#include <QApplication>
#include <QDrag>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Icons.h"
#include "app/Theme.h"
#include "app/stage/CompactParameterControl.h"
#include "app/stage/StageView.h"
#include "app/views/StageWidget.h"
#include "bridge/EngineBridge.h"

namespace {

constexpr int kPreviewIntervalMs = 100;

QToolButton* stateButton(const QString& text, const QString& toolTip, const QColor& checkedColour, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setFixedSize(28, 28);
    button->setCheckable(true);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
                                  "font-family: Consolas; font-weight: 700; }"
                                  "QToolButton:checked { background: %4; color: black; border-color: %4; }")
                              .arg(Theme::surface.name(), Theme::text.name(), Theme::border.name(),
                                   checkedColour.name()));
    return button;
}

}  // namespace

const char* const ChannelStrip::kMimeType = "application/x-halcyra-strip";

// The strip keeps its own copy of the node. Inside the body, owner means the parameter, so the
// lambdas, which run later, go through this->owner.
ChannelStrip::ChannelStrip(StageView* owner, const StageChannel& channel, QWidget* parent)
    : QWidget(parent), node(channel.node), owner(owner) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    handle = new QLabel(this);
    handle->setPixmap(Icons::icon(Tune, Theme::text3).pixmap(16, 16));
    handle->setCursor(Qt::OpenHandCursor);
    handle->setToolTip("Drag to reorder");
    header->addWidget(handle);

    stage = new StageWidget(this, StripsAndCards);
    stage->setFixedSize(64, 64);
    stage->repaintTimer().setInterval(kPreviewIntervalMs);
    stage->setSource(node.id);
    header->addWidget(stage);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new QLabel(node.name, this);
    name->setStyleSheet(QString("color: %1; font-size: 10pt; font-weight: 600;").arg(Theme::text.name()));
    auto* kind = new QLabel(node.isShader ? "Effect" : "Source", this);
    kind->setStyleSheet(QString("color: %1; font-size: 8pt;").arg(Theme::text2.name()));
    names->addWidget(name);
    names->addWidget(kind);
    header->addLayout(names, 1);

    solo = stateButton("S", "Solo — preview this node's output", QColor(255, 214, 10), this);
    const QString id = node.id;
    // Qt emits clicked for user clicks but not for setChecked, so code that sets this button
    // through soloButton() does not trigger toggleSolo again.
    connect(solo, &QToolButton::clicked, this, [this, id] { this->owner->toggleSolo(id); });
    header->addWidget(solo);
    if (node.isShader) {
        bypass = stateButton("B", "Bypass — pass input through without processing", QColor(255, 149, 0), this);
        // Set before the connection below, so that showing the engine's present state does not
        // send it back as a change.
        bypass->setChecked(EngineBridge::instance().publishedShaderBypassed(id));
        connect(bypass, &QToolButton::toggled, this, [this, id](bool on) {
            EngineBridge::instance().setShaderBypassed(id, on);
            update();
        });
        header->addWidget(bypass);
    }
    column->addLayout(header);

    grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Equal stretch gives both columns the same width, whatever the length of the parameter names.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    empty = new QLabel("No favorited parameters", this);
    empty->setStyleSheet(QString("color: %1; font-size: 8pt; padding-left: 4px;").arg(Theme::text3.name()));
    column->addWidget(empty);
}

void ChannelStrip::refreshParameters(bool showAll) {
    EngineBridge& bridge = EngineBridge::instance();
    // A source strip has no bypass button, so the && stops there and the bridge is not asked about
    // a bypass.
    applyParameters(showAll, bridge.publishedParameters(node.id), bypass && bridge.publishedShaderBypassed(node.id));
}

// The signature joins the mode with each listed id and type: favourites a (type 0) and b (type 1)
// give "fava0;b1;". A changed order, type, mode or set of parameters alters it and forces a
// rebuild, while a new value does not. It is never empty, so the first call always builds.
void ChannelStrip::applyParameters(bool showAll, const QList<ParameterInfo>& all, bool bypassed) {
    QList<ParameterInfo> kept;
    QString signature = showAll ? "all" : "fav";
    for (const ParameterInfo& parameter : all) {
        // Type 4 is the kind for which CompactParameterControl builds no widgets, so it is left
        // out even when everything is shown.
        if (parameter.type == 4 || parameter.hidden || !(parameter.favorited || showAll)) continue;
        kept.append(parameter);
        signature += parameter.paramId + QString::number(parameter.type) + ";";
    }
    if (signature != parameterSignature) {
        parameterSignature = signature;
        rebuildControls(kept);
    }
    parameters = kept;
    for (const ParameterInfo& parameter : std::as_const(kept))
        if (CompactParameterControl* control = controls.value(parameter.paramId)) control->refresh(parameter);
    empty->setVisible(kept.isEmpty() && !showAll);
    if (bypass) {
        // The toggled handler would send this state to the engine. Blocking it also skips the
        // handler's update(), hence the explicit call below.
        const QSignalBlocker blocker(bypass);
        bypass->setChecked(bypassed);
        update();
    }
}

void ChannelStrip::rebuildControls(const QList<ParameterInfo>& list) {
    while (QLayoutItem* item = grid->takeAt(0)) {
        // Deleting a layout item does not delete its widget. deleteLater keeps the old control
        // alive until control returns to the event loop, in case one of its handlers is still
        // running.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    controls.clear();
    for (int i = 0; i < list.size(); ++i) {
        auto* control = new CompactParameterControl(list[i], this);
        // Queued, so the star's click handler finishes before the view refreshes and a rebuild can
        // discard the control that sent the signal.
        connect(control, &CompactParameterControl::favoritesChanged, owner, &StageView::refresh,
                Qt::QueuedConnection);
        controls.insert(list[i].paramId, control);
        // Fills row by row: index 3 lands in row 1, column 1, and index 4 opens row 2.
        grid->addWidget(control, i / 2, i % 2, Qt::AlignTop);
    }
}

QMimeData* ChannelStrip::dragPayload(const QString& nodeId) {
    auto* mime = new QMimeData;
    mime->setData(kMimeType, nodeId.toUtf8());
    return mime;
}

void ChannelStrip::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // The 6 px slack makes the small handle easier to hit. With the layout's 10 px margins, an
    // accepted press still lies at least 4 px from the edges, so it cannot be mistaken for the
    // null point that means no drag is armed.
    if (event->button() == Qt::LeftButton && handle->geometry().adjusted(-6, -6, 6, 6).contains(at)) {
        pressPos = at;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ChannelStrip::mouseMoveEvent(QMouseEvent* event) {
    if (pressPos.isNull()) return;
    // Horizontal and vertical travel are added: with a start distance of 10, moving 6 right and 4
    // down starts the drag.
    if ((event->position().toPoint() - pressPos).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared first because exec blocks in its own event loop until the drop, and the release may
    // not reach this widget; a leftover position would let a later move start a second drag.
    pressPos = QPoint();
    auto* drag = new QDrag(this);
    drag->setMimeData(dragPayload(node.id));
    drag->setPixmap(grab().scaledToWidth(240, Qt::SmoothTransformation));
    drag->exec(Qt::MoveAction);
}

void ChannelStrip::mouseReleaseEvent(QMouseEvent* event) {
    pressPos = QPoint();
    QWidget::mouseReleaseEvent(event);
}

void ChannelStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::surface;
    // Half opacity marks a bypassed effect. It follows the button, so whatever changes the button
    // must also call update().
    if (bypass && bypass->isChecked()) fill.setAlphaF(0.5f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), 8, 8);
}
