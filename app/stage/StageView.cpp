/*
 * Builds the performing view: a column of channel strips beside a monitor with solo, source choice
 * and capture. rebuild derives the channels from the bridge's published graph and reconciles the
 * strips by node id, while a timer refreshes values, buttons and monitor without touching that
 * structure. Strips, solo and monitor choice last as long as the view is shown; the strip order
 * and the favourites filter are kept in QSettings. Dropping a strip computes an insertion index,
 * saves the new order and goes through rebuild again.
 */
#include "app/stage/StageView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Icons.h"
#include "app/Screenshots.h"
#include "app/Theme.h"
#include "app/Toast.h"
#include "app/editor/NodeEditorView.h"
#include "app/stage/ChannelStrip.h"
#include "app/stage/CompactParameterControl.h"
#include "app/views/StageWidget.h"
#include "bridge/EngineBridge.h"

namespace {

// Values and buttons follow the engine four times a second. A changed set of nodes is picked up by
// rebuild, which the timer does not call.
constexpr int kRefreshMs = 250;
constexpr int kToastMs = 2500;
const char* const kOrderKey = "stage/order";
const char* const kShowAllKey = "stage/showAll";
const QColor kSoloColour(255, 214, 10);

// Only the thin dimension is fixed; the layout stretches the other one.
QFrame* separator(QWidget* parent, bool vertical = false) {
    auto* line = new QFrame(parent);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    line->setStyleSheet(QString("background: %1;").arg(Theme::border.name()));
    return line;
}

// A panel whose style sheet gives it, and none of its children, a background.
QWidget* namedPanel(const QString& name, const QColor& background, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setStyleSheet(QString("#%1 { background: %2; }").arg(name, background.name()));
    return panel;
}

QToolButton* pillButton(const QString& style, const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(toolTip);
    button->setStyleSheet(style);
    return button;
}

}  // namespace

// ---- Aspect box -----------------------------------------------------------------------------------

AspectBox::AspectBox(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A new output resolution changes the fitted shape without any resize of this widget, so it
    // needs its own trigger.
    connect(&EngineBridge::instance(), &EngineBridge::resolutionChanged, this, &AspectBox::fitChild);
}

// The largest rectangle with the output's proportions, centred in the box: 1920 by 1080 in a box
// of 800 by 600 gives 800 by 450 at (0, 75). An output without a size is treated as 16 by 9.
QRect AspectBox::fittedRect(QSize box, QSize output) {
    if (output.width() < 1 || output.height() < 1) output = QSize(16, 9);
    const QSize fitted = output.scaled(box, Qt::KeepAspectRatio);
    return {(box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2, fitted.width(),
            fitted.height()};
}

void AspectBox::fitChild() {
    // The box has no layout and places its first direct child by hand. Further direct children
    // would keep whatever geometry they have.
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (children.isEmpty()) return;
    children.first()->setGeometry(fittedRect(size(), EngineBridge::instance().outputSize()));
}

void AspectBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitChild();
}

// ---- Construction ---------------------------------------------------------------------------------

StageView::StageView(NodeEditorView* editor, QWidget* parent) : QWidget(parent), editor(editor) {
    setObjectName("StageView");
    // The id selector limits the background to this widget, so the child widgets do not inherit
    // it.
    setStyleSheet(QString("#StageView { background: %1; }").arg(Theme::background.name()));
    setAcceptDrops(true);
    QSettings settings;
    // A missing key gives an empty list, which stands for the derived order; the filter starts out
    // showing the full parameter set.
    order = settings.value(kOrderKey).toStringList();
    showAll = settings.value(kShowAllKey, true).toBool();

    auto* pages = new QVBoxLayout(this);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);

    // Empty page.
    emptyPanel = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(emptyPanel);
    emptyColumn->addStretch();
    auto* icon = new QLabel(emptyPanel);
    icon->setPixmap(Icons::icon(Tune, Theme::text3).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    auto* message = new QLabel(
        "No active chains yet. Set up your visuals in the node editor, then come back here to perform.", emptyPanel);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(QString("color: %1;").arg(Theme::text2.name()));
    emptyColumn->addWidget(message);
    exit = new QPushButton("Exit Stage Mode", emptyPanel);
    connect(exit, &QPushButton::clicked, this, &StageView::exitRequested);
    emptyColumn->addWidget(exit, 0, Qt::AlignCenter);
    emptyColumn->addStretch();
    pages->addWidget(emptyPanel);

    // Main page: strips | line | monitor side.
    mainPanel = new QWidget(this);
    auto* row = new QHBoxLayout(mainPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    pages->addWidget(mainPanel, 1);

    auto* stripPanel = namedPanel("StageStrips", Theme::bg2, mainPanel);
    stripPanel->setMinimumWidth(350);
    stripPanel->setMaximumWidth(520);
    auto* stripColumn = new QVBoxLayout(stripPanel);
    stripColumn->setContentsMargins(0, 0, 0, 0);
    stripColumn->setSpacing(0);
    auto* stripHeader = new QHBoxLayout;
    stripHeader->setContentsMargins(12, 8, 12, 8);
    filter = new QToolButton(stripPanel);
    filter->setIconSize(QSize(13, 13));
    filter->setCursor(Qt::PointingHandCursor);
    // The choice is stored at once and applied through refresh, without waiting for the next tick
    // or rebuilding the strips.
    connect(filter, &QToolButton::clicked, this, [this] {
        showAll = !showAll;
        QSettings().setValue(kShowAllKey, showAll);
        refresh();
    });
    filterLabel = new QLabel(stripPanel);
    filterLabel->setStyleSheet(QString("color: %1; font-size: 8pt;").arg(Theme::text2.name()));
    reset = new QToolButton(stripPanel);
    reset->setIcon(Icons::icon(Reset, Theme::text2));
    reset->setIconSize(QSize(11, 11));
    reset->setToolTip("Reset to default order");
    connect(reset, &QToolButton::clicked, this, &StageView::resetOrder);
    stripHeader->addWidget(filter);
    stripHeader->addWidget(filterLabel);
    stripHeader->addStretch();
    stripHeader->addWidget(reset);
    stripColumn->addLayout(stripHeader);
    stripColumn->addWidget(separator(stripPanel));
    scroll = new QScrollArea(stripPanel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content = new QWidget;
    // Ignoring the content's own width lets the scroll area squeeze the strips to the viewport.
    // The horizontal bar is off, so wider content would be cut without a way to reach it.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stripLayout = new QVBoxLayout(content);
    stripLayout->setContentsMargins(12, 8, 12, 8);
    stripLayout->setSpacing(8);
    // Takes ownership of content, which was created without a parent.
    scroll->setWidget(content);
    stripColumn->addWidget(scroll, 1);
    // The drop marker is a child of content but not part of its layout: it scrolls with the
    // strips, is positioned by hand during a drag and survives the emptying of the layout in
    // rebuild.
    indicator = new QFrame(content);
    indicator->setFixedHeight(3);
    indicator->setStyleSheet(QString("background: %1; border-radius: 1px;").arg(Theme::accent.name()));
    indicator->hide();
    row->addWidget(stripPanel);
    row->addWidget(separator(mainPanel, true));

    auto* monitorSide = new QWidget(mainPanel);
    auto* sideColumn = new QVBoxLayout(monitorSide);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    row->addWidget(monitorSide, 1);

    auto* header = namedPanel("StageHeader", Theme::bg2, monitorSide);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->setSpacing(8);
    monitorMenuButton = pillButton(
        QString("QToolButton { background: %1; color: %2; border: none; border-radius: 11px; padding: 3px 10px; "
                "font-size: 8pt; font-weight: 600; }QToolButton:hover { background: %3; }")
            .arg(Theme::surface.name(), Theme::text.name(), Theme::hover.name()),
        "Choose what the monitor shows", header);
    connect(monitorMenuButton, &QToolButton::clicked, this, &StageView::showMonitorMenu);
    badge = pillButton(QString("QToolButton { background: %1; color: black; border: none; border-radius: 10px; "
                               "padding: 3px 8px; font-size: 7pt; font-weight: 700; }")
                           .arg(kSoloColour.name()),
                       "Click to clear solo", header);
    // Toggling the id that is already soloed clears it, so the badge needs no separate reset path.
    connect(badge, &QToolButton::clicked, this, [this] { toggleSolo(soloId); });
    popOut = pillButton(QString("QToolButton { background: %1; color: %2; border: none; border-radius: 6px; "
                                "padding: 3px 8px; font-size: 8pt; }QToolButton:hover { background: %3; }")
                            .arg(Theme::surface.name(), Theme::text.name(), Theme::hover.name()),
                        "Open in a separate window", header);
    popOut->setText("Pop Out");
    connect(popOut, &QToolButton::clicked, this, [this] {
        const QString id = monitorNodeId();
        // The member is named through this because the constructor parameter of the same name
        // hides it and is not captured.
        if (!id.isEmpty() && this->editor) this->editor->openPreview(id);
    });
    headerRow->addWidget(monitorMenuButton);
    headerRow->addWidget(badge);
    headerRow->addStretch();
    headerRow->addWidget(popOut);
    sideColumn->addWidget(header);
    sideColumn->addWidget(separator(monitorSide));

    auto* centre = new QVBoxLayout;
    centre->setContentsMargins(12, 12, 12, 12);
    centre->setSpacing(12);
    aspect = new AspectBox(monitorSide);
    // Being the direct child of the aspect box is what gets the monitor its fitted geometry.
    monitorView = new StageWidget(aspect, StageMonitor);
    monitorView->setMinimumSize(160, 90);
    // As a child of the monitor the label stays at the picture's corner when the aspect box moves
    // or resizes it.
    overlay = new QLabel(monitorView);
    overlay->move(8, 8);
    overlay->setStyleSheet("QLabel { background: rgba(0,0,0,150); color: white; border-radius: 4px; padding: 3px 6px; "
                           "font-family: Consolas; font-size: 8pt; font-weight: 700; }");
    overlay->hide();
    centre->addWidget(aspect, 1);
    windows = new QWidget(monitorSide);
    windowsLayout = new QVBoxLayout(windows);
    windowsLayout->setContentsMargins(0, 0, 0, 0);
    windowsLayout->setSpacing(2);
    windows->hide();
    centre->addWidget(windows);
    sideColumn->addLayout(centre, 1);
    sideColumn->addWidget(separator(monitorSide));

    auto* bottom = namedPanel("StageBottom", Theme::bg2, monitorSide);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 8, 16, 8);
    bpm = new QLabel("0 BPM", bottom);
    bpm->setStyleSheet(QString("color: %1; font-family: Consolas; font-size: 10pt;").arg(Theme::text2.name()));
    undo = new QToolButton(bottom);
    undo->setToolTip("Undo (Ctrl+Z)");
    connect(undo, &QToolButton::clicked, this, [] { EngineBridge::instance().undo(); });
    redo = new QToolButton(bottom);
    redo->setToolTip("Redo (Ctrl+Shift+Z)");
    connect(redo, &QToolButton::clicked, this, [] { EngineBridge::instance().redo(); });
    bottomRow->addWidget(bpm);
    bottomRow->addStretch();
    bottomRow->addWidget(undo);
    bottomRow->addWidget(redo);
    sideColumn->addWidget(bottom);

    // Starts with the empty page; the first rebuild decides which of the two panels is visible.
    mainPanel->hide();
    reset->setVisible(!order.isEmpty());
    // The timer is only set up here. showEvent starts it and hideEvent stops it, so a hidden view
    // does no periodic work.
    timer.setInterval(kRefreshMs);
    connect(&timer, &QTimer::timeout, this, [this] {
        refresh();
        updateMonitor();
    });
}

// ---- Rebuild and refresh --------------------------------------------------------------------------

void StageView::rebuild() {
    // Calls while hidden are dropped without loss, since showEvent rebuilds from the current graph
    // anyway.
    if (!isVisible()) return;
    EngineBridge& bridge = EngineBridge::instance();
    channels = stageChains::derive(bridge.publishedGraphNodes(), bridge.publishedConnections(), order);
    // Ids and names in channel order identify the strip column. A changed parameter value leaves
    // the signature alone, so the strips and any control in use stay in place.
    QString signature;
    for (const StageChannel& channel : std::as_const(channels)) signature += channel.node.id + channel.node.name + ";";
    emptyPanel->setVisible(channels.isEmpty());
    mainPanel->setVisible(!channels.isEmpty());
    reset->setVisible(!order.isEmpty());

    if (signature != stripSignature) {
        // Taking the items out of the layout and deleting them frees just the layout entries; the
        // strip widgets live on and are added again below.
        stripSignature = signature;
        while (QLayoutItem* item = stripLayout->takeAt(0)) delete item;
        QHash<QString, ChannelStrip*> kept;
        for (const StageChannel& channel : std::as_const(channels)) {
            // take removes the strip from the old map and gives null for an unknown id. What is
            // still in the old map after the loop therefore has no channel any more.
            ChannelStrip* strip = strips.take(channel.node.id);
            if (!strip) strip = new ChannelStrip(this, channel, content);
            kept.insert(channel.node.id, strip);
            stripLayout->addWidget(strip);
        }
        // Deferred deletion lets a strip finish an event it may still be handling.
        for (ChannelStrip* strip : std::as_const(strips)) strip->deleteLater();
        strips = kept;
        // The old stretch went out with the other items. Without a new one, a few strips would
        // spread over the full height.
        stripLayout->addStretch();
    }
    // Fills new strips and updates the monitor right away, so nothing stays blank until the next
    // tick.
    refresh();
    updateMonitor();
}

// Pairs each id with its shader flag, so that the reading step needs no access to the widgets. The
// order follows the hash and does not matter, as the results are looked up by id.
QList<QPair<QString, bool>> StageView::stripNodes() const {
    QList<QPair<QString, bool>> nodes;
    for (const ChannelStrip* strip : strips) nodes.append({strip->node.id, strip->node.isShader});
    return nodes;
}

// Gathers the values for one refresh into a plain record and leaves the widgets alone;
// applyReading does the widget side.
StageReading StageView::readPublished(const QList<QPair<QString, bool>>& nodes) {
    EngineBridge& bridge = EngineBridge::instance();
    StageReading reading;
    for (const auto& [id, isShader] : nodes) {
        reading.parameters.insert(id, bridge.publishedParameters(id));
        // The bypass state is asked for shaders only; for other nodes the later lookup yields the
        // hash's default value.
        if (isShader) reading.bypassed.insert(id, bridge.publishedShaderBypassed(id));
    }
    reading.bpm = bridge.publishedAudioState().bpm;
    return reading;
}

void StageView::refresh() {
    applyReading(readPublished(stripNodes()));
}

// Pushes one reading into the widgets. Undo, redo and the running state are taken from the bridge
// at this moment, not from the reading.
void StageView::applyReading(const StageReading& result) {
    EngineBridge& bridge = EngineBridge::instance();
    filter->setIcon(showAll ? Icons::icon(Star, Theme::text2) : Icons::icon(StarFilled, Theme::accent));
    filter->setToolTip(showAll ? "Show favorites only" : "Showing favorites only");
    filterLabel->setText(showAll ? "All Parameters" : "Favorites Only");
    for (ChannelStrip* strip : std::as_const(strips)) {
        // A strip without an entry in the reading keeps what it shows instead of being emptied.
        if (const auto found = result.parameters.constFind(strip->node.id); found != result.parameters.constEnd())
            strip->applyParameters(showAll, *found, result.bypassed.value(strip->node.id));
        // Setting the state from soloId on each pass brings a button back in line if it was
        // toggled by other means.
        strip->soloButton()->setChecked(strip->node.id == soloId);
    }
    // The tempo is cut, not rounded: 127.9 shows as 127. A stopped engine shows 0.
    bpm->setText(QString("%1 BPM").arg(bridge.isRunning() ? int(result.bpm) : 0));
    // The running test comes first, so the undo state is not asked of a stopped engine.
    const bool canUndo = bridge.isRunning() && bridge.canUndo();
    const bool canRedo = bridge.isRunning() && bridge.canRedo();
    const QColor dimmed = Theme::text3.darker(130);
    undo->setEnabled(canUndo);
    redo->setEnabled(canRedo);
    undo->setIcon(Icons::icon(Undo, canUndo ? Theme::text2 : dimmed));
    redo->setIcon(Icons::icon(Redo, canRedo ? Theme::text2 : dimmed));
    refreshWindows();
}

void StageView::refreshWindows() {
    // The hook is optional; without it the list counts as empty and the section is hidden.
    const QStringList ids = hooks.openWindowIds ? hooks.openWindowIds() : QStringList();
    const QString signature = ids.join(";");
    // This runs on each tick, so the rows are rebuilt only when the ids change. Otherwise a close
    // button could be replaced between press and release, and the click would be lost.
    if (signature == windowsSignature) return;
    windowsSignature = signature;
    while (QLayoutItem* item = windowsLayout->takeAt(0)) {
        // Unlike the strips, these rows are not reused, so the widget goes along with its layout
        // item. It has to be fetched before the item is deleted.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    if (!ids.isEmpty()) {
        auto* title = new QLabel("WINDOWS", windows);
        title->setStyleSheet(QString("color: %1; font-family: Consolas; font-size: 7pt; font-weight: 700;")
                                 .arg(Theme::text3.name()));
        windowsLayout->addWidget(title);
    }
    for (const QString& id : ids) {
        auto* row = new QWidget(windows);
        row->setObjectName("WindowRow");
        row->setStyleSheet(QString("#WindowRow { background: %1; border-radius: 5px; }").arg(Theme::surface.name()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        const QString name = channelName(id);
        // A window can show a node that is not among the channels; its id then serves as the
        // label.
        auto* label = new QLabel(name.isEmpty() ? id : name, row);
        label->setStyleSheet(
            QString("color: %1; font-size: 8pt; background: transparent;").arg(Theme::text.name()));
        auto* close = new QToolButton(row);
        close->setIcon(Icons::icon(Close, Theme::text2));
        close->setIconSize(QSize(10, 10));
        close->setStyleSheet("background: transparent; border: none;");
        // The id is captured by value because the loop variable is gone when the click comes, and
        // the hook is tested at that time too.
        connect(close, &QToolButton::clicked, this, [this, id] {
            if (hooks.closeWindow) hooks.closeWindow(id);
        });
        line->addWidget(label, 1);
        line->addWidget(close);
        windowsLayout->addWidget(row);
    }
    windows->setVisible(!ids.isEmpty());
}

// An empty result means that the id is not among the channels. updateMonitor relies on this to
// notice a solo or a choice whose node has gone.
QString StageView::channelName(const QString& id) const {
    for (const StageChannel& channel : channels)
        if (channel.node.id == id) return channel.node.name;
    return QString();
}

// ---- Monitor and solo -----------------------------------------------------------------------------

QString StageView::monitorNodeId() const {
    // A solo or choice whose node has vanished is passed over but not cleared, so it takes effect
    // again if the node returns while the view is open.
    return stageChains::monitorNode(channels, soloId, monitorChoice);
}

void StageView::updateMonitor() {
    const QString id = monitorNodeId();
    monitorView->setSource(id);
    overlay->setText(channelName(id));
    // The label is in no layout, so it has to be resized to its new text by hand.
    overlay->adjustSize();
    overlay->setVisible(!id.isEmpty());
    const QString chosen = channelName(monitorChoice);
    // Auto also appears when the chosen node no longer exists, which matches what the monitor then
    // falls back to.
    monitorMenuButton->setText(QString("▣  %1  ⌄").arg(chosen.isEmpty() ? QString("Auto") : chosen));
    const QString soloName = channelName(soloId);
    badge->setText("●  SOLO: " + soloName);
    // Visibility follows the name found, not soloId, so the badge disappears together with the
    // soloed node.
    badge->setVisible(!soloName.isEmpty());
}

void StageView::toggleSolo(const QString& id) {
    // At most one node is soloed: another id replaces the old one, and the same id again clears
    // it.
    soloId = soloId == id ? QString() : id;
    // The strip buttons are synchronised at once, so the button of the previous solo does not stay
    // checked until the next refresh.
    for (ChannelStrip* strip : std::as_const(strips)) strip->soloButton()->setChecked(strip->node.id == soloId);
    updateMonitor();
}

void StageView::setMonitorChoice(const QString& id) {
    monitorChoice = id;
    updateMonitor();
}

void StageView::showMonitorMenu() {
    QMenu menu(this);
    // An empty choice stands for the automatic selection, hence the check mark when monitorChoice
    // is empty.
    QAction* automatic = menu.addAction("Auto (deepest output)", [this] { setMonitorChoice(QString()); });
    automatic->setCheckable(true);
    automatic->setChecked(monitorChoice.isEmpty());
    menu.addSeparator();
    for (const StageChannel& channel : std::as_const(channels)) {
        // Copied for the action, so it does not depend on the channel list while the menu runs its
        // own event loop.
        const QString id = channel.node.id;
        QAction* action = menu.addAction(channel.node.name, [this, id] { setMonitorChoice(id); });
        action->setCheckable(true);
        action->setChecked(monitorChoice == id);
    }
    // Opens at the button's lower left corner and blocks until the menu closes, which is why the
    // menu can live on the stack.
    menu.exec(monitorMenuButton->mapToGlobal(QPoint(0, monitorMenuButton->height())));
}

// ---- Order ----------------------------------------------------------------------------------------

bool StageView::moveStrip(const QString& id, int index) {
    const std::optional<QStringList> moved = stageChains::reorder(channels, id, index);
    if (!moved) return false;
    // The saved order now names the full current channel list, including nodes that were not in it
    // before; ids of nodes that are absent now are dropped from it.
    order = *moved;
    QSettings().setValue(kOrderKey, order);
    // Forces the strips to be laid out again even if the order comes out unchanged.
    stripSignature.clear();
    rebuild();
    return true;
}

void StageView::resetOrder() {
    order.clear();
    // Removing the key, rather than storing an empty list, restores the state of a first start.
    QSettings().remove(kOrderKey);
    stripSignature.clear();
    rebuild();
}

// ---- Keyboard work --------------------------------------------------------------------------------

QList<ParameterInfo> StageView::visibleParameters() const {
    QList<ParameterInfo> visible;
    // Goes through the channels and not the strip map, because the hash has no order and the
    // result should follow the strips from top to bottom.
    for (const StageChannel& channel : channels)
        if (const ChannelStrip* strip = strips.value(channel.node.id)) visible += strip->parameters;
    return visible;
}

// Looks the id up in each strip, since the caller does not say which one holds it. Strips without
// such a control are skipped, and 24 pixels of vertical margin keep the control off the edge.
void StageView::revealParameter(const QString& paramId) {
    for (const ChannelStrip* strip : std::as_const(strips))
        if (CompactParameterControl* control = strip->controls.value(paramId))
            scroll->ensureWidgetVisible(control, 0, 24);
}

QImage StageView::grabMonitoredFrame() const {
    const QString id = monitorNodeId();
    if (id.isEmpty()) return QImage();
    const QSize size = EngineBridge::instance().outputSize();
    // A supplied hook takes precedence and is asked for the picture at output size; grabbing the
    // monitor widget is the fallback.
    if (hooks.grabFrame) return hooks.grabFrame(id, size);
    // The monitor shows exactly this node; its picture, scaled to the output size, stands in for a render.
    QImage image = monitorView->grabFramebuffer();
    // Without a picture there is nothing to scale, and without an output size no target, so the
    // grab goes back as it is.
    if (image.isNull() || size.isEmpty()) return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// S saves the monitored picture to a file and any other key passed in copies it to the clipboard.
// False means there was no node to capture; true means the key is used up, even when no folder was
// chosen or no picture came back.
bool StageView::captureKey(QKeyEvent* event, Toast* toast) {
    if (monitorNodeId().isEmpty()) return false;
    const bool save = event->key() == Qt::Key_S;
    // Shift with S asks for the folder before the grab, and an empty answer ends the capture with
    // nothing saved.
    if (save && (event->modifiers() & Qt::ShiftModifier) && chooseScreenshotFolder(window()).isEmpty()) return true;
    const QImage image = grabMonitoredFrame();
    if (image.isNull()) return true;
    if (!save) {
        QGuiApplication::clipboard()->setImage(image);
        if (toast) toast->showMessage("Copied the output", kToastMs);
        return true;
    }
    const QString path = saveScreenshot(image, window());
    if (path.isEmpty()) return true;
    flashWidget(this);
    if (toast)
        toast->showMessage("Screenshot saved to " + QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
                           kToastMs);
    return true;
}

// ---- Show, hide, drag and drop --------------------------------------------------------------------

void StageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // hideEvent deleted the strips, so the signature must not match an earlier one. isVisible
    // already holds inside the show event, so rebuild does not return early.
    stripSignature.clear();
    rebuild();
    timer.start();
}

void StageView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stopped before the strips go away, so no tick refreshes a view that is being emptied.
    timer.stop();
    monitorView->setSource(QString());
    // Solo and monitor choice do not outlast the visit: the next show starts with the automatic
    // selection.
    soloId.clear();
    monitorChoice.clear();
    for (ChannelStrip* strip : std::as_const(strips)) strip->deleteLater();
    // Emptied right after the deferred deletes, so that no later loop reaches a strip that is
    // about to go.
    strips.clear();
    stripSignature.clear();
}

int StageView::dropIndexAt(QPoint position) const {
    // Mapping into the content widget accounts for the scroll position, as the strip geometries
    // are relative to it.
    const int y = content->mapFrom(this, position).y();
    int index = 0;
    // The index is the number of strips whose centre lies above the pointer. With centres at 50,
    // 150 and 250, a pointer at 160 gives 2, which means insertion before the third strip; below
    // the last centre it equals the channel count.
    for (const StageChannel& channel : channels)
        if (const ChannelStrip* strip = strips.value(channel.node.id); strip && strip->geometry().center().y() < y)
            ++index;
    return index;
}

void StageView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(ChannelStrip::kMimeType)) event->acceptProposedAction();
}

void StageView::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(ChannelStrip::kMimeType)) return;
    event->acceptProposedAction();
    const int index = dropIndexAt(event->position().toPoint());
    // The marker goes into the 8-pixel gap above the strip at the index, or just below the last
    // strip when the index is past the end. The 4 remains when no strip is found.
    int y = 4;
    if (index < channels.size()) {
        if (const ChannelStrip* strip = strips.value(channels[index].node.id)) y = strip->geometry().top() - 6;
    } else if (!channels.isEmpty()) {
        if (const ChannelStrip* strip = strips.value(channels.last().node.id)) y = strip->geometry().bottom() + 3;
    }
    // The 12 pixels on each side match the margins of the strip layout.
    indicator->setGeometry(12, y, content->width() - 24, 3);
    indicator->show();
    // Strips created after the marker are stacked above it, so it has to be brought to the front.
    indicator->raise();
}

void StageView::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    indicator->hide();
}

void StageView::dropEvent(QDropEvent* event) {
    // Qt sends a drop in place of a leave event, so the marker must be hidden here as well.
    indicator->hide();
    const QString id = QString::fromUtf8(event->mimeData()->data(ChannelStrip::kMimeType));
    const int index = dropIndexAt(event->position().toPoint());
    // The id comes from the drag data, so it is checked against the current channels: the node may
    // have vanished during the drag. An unknown id is ignored and the order stays as it is.
    const bool known = std::any_of(channels.begin(), channels.end(),
                                   [&id](const StageChannel& channel) { return channel.node.id == id; });
    if (!known) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The index was measured against the current strip order, including the dragged strip, which
    // is the counting that reorder expects.
    moveStrip(id, index);
}
