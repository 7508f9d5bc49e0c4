/*
 * Shows the selection as one of three pages: a hint when no node is found, a clickable list for
 * several nodes, or the full page of one. showNodes picks the page and tears down the previous
 * one, unless the same single node stays selected. While the panel is visible with a single node,
 * a timer calls refresh every 100 ms; it writes the engine's published values into the widgets, or
 * rebuilds the parameter rows when their signature has changed. The page's widgets are held as
 * plain pointers that refresh tests for null, so teardown has to clear them.
 */
#include "app/inspector/InspectorPanel.h"

// In order: helpers and private classes; construction; showing nodes; the page of a single node;
// refresh; keyboard and tour hooks; the parameter rows (grouping, rebuild signature, X/Y pads).

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/Icons.h"
#include "app/Theme.h"
#include "app/inspector/InspectorPads.h"
#include "app/inspector/InspectorSections.h"
#include "app/inspector/InspectorWidgets.h"
#include "app/inspector/ParameterRow.h"
#include "app/views/StageWidget.h"
#include "bridge/EngineBridge.h"

using namespace InspectorWidgets;

namespace {

// Sources and effects keep their type number in the same field, so the effect numbers below are
// tested together with isShader.
constexpr int kGeneratorSceneSource = 4;
constexpr int kFeedbackEffect = 7;
constexpr int kBounceEffect = 58;
constexpr int kPaintEffect = 55;
constexpr int kSwitcherEffect = 76;
constexpr int kMaskEffect = 182;

// The live preview of the shown node: 16:9 at any width.
class WidePreview : public StageWidget {
public:
    explicit WidePreview(QWidget* parent) : StageWidget(parent, InspectorPreview) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {288, 162}; }
    QSize minimumSizeHint() const override { return {64, 36}; }
    bool hasHeightForWidth() const override { return true; }
    // Multiplying before dividing keeps the rounding small: a width of 288 gives 162, and 100
    // gives 56, where dividing first would give 54.
    int heightForWidth(int width) const override { return width * 9 / 16; }
};

// Runs the callable on the next turn of the event loop after every mouse release on the watched
// label, so the label has its event before the call tears down the page that holds it.
class ClickForwarder : public QObject {
public:
    // The watched label is the parent, so the forwarder is deleted along with it and the caller
    // need not keep a pointer.
    ClickForwarder(QObject* watched, std::function<void()> call) : QObject(watched), call(std::move(call)) {
        watched->installEventFilter(this);
    }
    // The callable is copied into the queued call and the application is its context, so it still
    // runs if label and forwarder are gone by then. Returning false lets the label handle the
    // event as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(QCoreApplication::instance(), call, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void()> call;
};

// Parameter names that get special rows; names compare exactly, case included.
const QSet<QString>& alwaysWithoutRow() {
    static const QSet<QString> names{"width", "height", "start", "end"};
    return names;
}
// Left out of the rows while the page has a text panel.
const QSet<QString>& positionFamily() {
    static const QSet<QString> names{"X", "Y", "X Position", "Y Position", "Orb X", "Orb Y"};
    return names;
}
// Left out of the rows while the page has an icon panel.
const QSet<QString>& iconFamily() {
    static const QSet<QString> names{"icon", "texture", "Enable Texture"};
    return names;
}
// Left out of the rows when the transform section takes their place. Scale and Mode are required
// for that section but are not in this set, so this rule does not remove their rows.
const QSet<QString>& transformFamily() {
    static const QSet<QString> names{"Min X", "Max X", "Min Y", "Max Y", "X", "Y", "Center", "Scale From Center"};
    return names;
}
const QStringList& transformRequirement() {
    static const QStringList names{"Min X", "Max X", "Min Y", "Max Y", "X", "Y", "Scale", "Mode"};
    return names;
}
// Compared letter for letter with the parameter's name, so the spelling here has to stay the same
// as the engine's.
const QString kAuxiliarySwitch = "Allow Auxillary";

// A range of 0.2..0.8 passes as well as 0..1, while -1..1 does not.
bool withinUnitRange(const ParameterInfo& p) {
    return p.minimum >= 0 && p.maximum <= 1;
}

// The last parameter of the name whose type is not Internal, or null.
const ParameterInfo* lastNamed(const QList<ParameterInfo>& list, const QString& name) {
    // The result points into the caller's list, so it may be used only while that list lives
    // unchanged.
    const ParameterInfo* found = nullptr;
    for (const ParameterInfo& p : list)
        if (p.name == name && p.type != kInternal) found = &p;
    return found;
}

// Takes the first match and, unlike lastNamed, does not skip Internal parameters. The pointer is
// into the caller's list.
const ParameterInfo* findById(const QList<ParameterInfo>& list, const QString& paramId) {
    for (const ParameterInfo& p : list)
        if (p.paramId == paramId) return &p;
    return nullptr;
}

QPixmap dotPixmap(const QColor& colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(4, 4, 8, 8));
    return pixmap;
}

// A QWidget holding a vertical layout with the margins, added to `into`.
QVBoxLayout* addBlock(QVBoxLayout* into, QWidget* parent, int left, int top, int right, int bottom) {
    // Callers that need the block itself get it from the returned layout's parentWidget().
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(left, top, right, bottom);
    into->addWidget(block);
    return layout;
}

}  // namespace

// ---- Helpers for the parameter rows ----------------------------------------------------------------

QString positionPartnerName(const ParameterInfo& p) {
    // Answers for the X half of a pair only; a Y gets an empty string. "Orb X" pairs whatever its
    // range is, the others only within 0..1, so an X of -1..1 has no partner here and is dealt
    // with at the end of buildParameterRows.
    if (p.name == "Orb X") return "Orb Y";
    if (!withinUnitRange(p)) return QString();
    if (p.name == "X") return "Y";
    if (p.name == "X Position") return "Y Position";
    return QString();
}

bool hasTransformParameters(const QList<ParameterInfo>& list) {
    // Hidden and Internal parameters count too: the names have to exist, not to have a row.
    QSet<QString> names;
    for (const ParameterInfo& p : list) names.insert(p.name);
    return std::all_of(transformRequirement().begin(), transformRequirement().end(),
                       [&](const QString& name) { return names.contains(name); });
}

QString parameterSignature(const QList<ParameterInfo>& shown) {
    // Holds what decides the structure of the rows, in order: a parameter "p1" of type 2 with no
    // options and an oscillator adds "p1/2/0/1;". Values and ranges are left out on purpose of the
    // comparison in refresh, so moving a slider updates rows in place instead of rebuilding them.
    QString signature;
    for (const ParameterInfo& p : shown)
        signature +=
            QString("%1/%2/%3/%4;").arg(p.paramId).arg(p.type).arg(p.options.size()).arg(p.hasOscillator ? 1 : 0);
    return signature;
}

float normalisedPosition(float value, float minimum, float maximum) {
    // An empty range would divide by zero, so it yields 0. A value of 0.5 in -1..1 gives 1.5 / 2 =
    // 0.75. Nothing is clamped: a value outside its range gives a result outside 0..1.
    return maximum == minimum ? 0.0f : (value - minimum) / (maximum - minimum);
}

// ---- Construction ----------------------------------------------------------------------------------

InspectorPanel::InspectorPanel(QWidget* parent) : QWidget(parent) {
    // The style sheet below selects by this name and by "InspectorContent", so renaming either
    // widget loses its background, and here also the line edit style.
    setObjectName("InspectorPanel");
    setStyleSheet(QString("#InspectorPanel, #InspectorContent { background: %1; }"
                          "#InspectorPanel QLineEdit { background: %2; border: 1px solid %3; border-radius: 5px; "
                          "padding: 3px 6px; color: %4; }")
                      .arg(Theme::bg2.name(), Theme::bg3.name(), Theme::border.name(), Theme::text.name()));

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    headerWidget = new QWidget(this);
    auto* header = new QHBoxLayout(headerWidget);
    header->setContentsMargins(16, 12, 12, 12);
    header->setSpacing(8);
    dotLabel = new QLabel(headerWidget);
    dotLabel->setObjectName("headerDot");
    nameLabel = new QLabel(headerWidget);
    nameLabel->setStyleSheet(QString("color: %1; font-size: 11pt; font-weight: 600;").arg(Theme::text.name()));
    resetButton = makePanelIconButton(Reset, "Reset all parameters", headerWidget);
    auto* deselect = makePanelIconButton(Close, "Deselect", headerWidget);
    header->addWidget(dotLabel, 0);
    header->addWidget(nameLabel, 1);
    header->addWidget(resetButton);
    header->addWidget(deselect);
    // The refresh at the end reads the parameters straight away instead of waiting for the next
    // tick.
    connect(resetButton, &QToolButton::clicked, this, [this] {
        EngineBridge::instance().resetConnectableParameters(nodeId);
        emit graphMayChange();
        refresh();
    });
    connect(deselect, &QToolButton::clicked, this, &InspectorPanel::deselectRequested);

    scrollArea = new QScrollArea(this);
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content = new QWidget;
    content->setObjectName("InspectorContent");
    // Ignored takes the content's width hints out of the scroll area's minimum, so a wide row is
    // fitted to the viewport. With the horizontal bar switched off, anything beyond the edge could
    // not be reached.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    scrollArea->setWidget(content);

    emptyLabel = new QLabel("Select a node to see its parameters", this);
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setWordWrap(true);
    emptyLabel->setStyleSheet(QString("color: %1; padding: 24px;").arg(Theme::text3.name()));

    main->addWidget(headerWidget);
    main->addWidget(makeRule(this));
    // Scroll area and hint both stretch over the same space; showNodes keeps one of them hidden.
    main->addWidget(scrollArea, 1);
    main->addWidget(emptyLabel, 1);

    refreshTimer.setInterval(100);
    connect(&refreshTimer, &QTimer::timeout, this, &InspectorPanel::refresh);
    // Comes last because it hides and shows the widgets made above and empties contentLayout.
    showNodes({});
}

void InspectorPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The page survives hiding, so with a node set it is enough to restart the timer; the next
    // tick brings the values up to date.
    if (!nodeId.isEmpty()) refreshTimer.start();
}

void InspectorPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refreshTimer.stop();
}

// ---- Showing nodes ---------------------------------------------------------------------------------

void InspectorPanel::showNodes(const QStringList& ids) {
    // Ids without a node in the engine's answer drop out, so two ids of which one is found lead to
    // the page of a single node. The order is the engine's, not that of ids.
    QList<GraphNode> found;
    if (!ids.isEmpty())
        for (const GraphNode& each : EngineBridge::instance().publishedGraphNodes(ids))
            if (ids.contains(each.id)) found.append(each);

    // The same single node with the same selection: keep the page, follow a rename or a pause.
    if (found.size() == 1 && found.first().id == nodeId && ids == selectedIds) {
        followNode(found.first());
        return;
    }

    selectedIds = ids;
    // Also clears nodeId and stops the timer. Only showNode sets them again, so the hint and the
    // list of several nodes are not polled.
    teardown();
    if (found.isEmpty()) {
        headerWidget->hide();
        scrollArea->hide();
        emptyLabel->show();
        return;
    }
    headerWidget->show();
    scrollArea->show();
    emptyLabel->hide();
    if (found.size() == 1)
        showNode(found.first());
    else
        showMultiple(found);
    // A layout request that reached the content while it was hidden left its layout inactive, and an
    // inactive layout passes on no later change: the rows shown on the next turn of the event loop would
    // never grow the scroll area and were squeezed into the old height. Activating it here re-arms that.
    contentLayout->activate();
}

// Deletes the page's widgets immediately, with their children, and then drops what pointed into
// them. It must therefore not run from an event handler of a widget on the page, which is why the
// labels of showMultiple queue their clicks. A stretch item has no widget, and deleting null does
// nothing.
void InspectorPanel::teardown() {
    while (QLayoutItem* item = contentLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    preview = nullptr;
    rowsWidget = nullptr;
    rowsLayout = nullptr;
    optionalEffects = nullptr;
    textPanel = {};
    iconPanel = {};
    filePanel = {};
    transformSection = nullptr;
    auxSection = nullptr;
    modBadge = nullptr;
    presetRow = nullptr;
    switcherButton = nullptr;
    rowsById.clear();
    positionBlocks.clear();
    rowSignature.clear();
    nodeId.clear();
    refreshTimer.stop();
}

void InspectorPanel::showMultiple(const QList<GraphNode>& nodes) {
    dotLabel->setPixmap(Icons::icon(Strands, Theme::accent).pixmap(14, 14));
    nameLabel->setText(QString("%1 nodes selected").arg(nodes.size()));
    // A reset needs one nodeId, and that is empty on this page; showNode brings the button back.
    resetButton->hide();

    auto* list = addBlock(contentLayout, content, 16, 16, 16, 16);
    list->setSpacing(4);
    const QString style = QString(
                              "QLabel { background: %1; border-radius: 5px; padding: 5px 10px; color: %2; }"
                              "QLabel:hover { background: %3; }")
                              .arg(Theme::surface.name(), Theme::text.name(), Theme::hover.name());
    for (const GraphNode& each : nodes) {
        // The label is rich text, so the name is escaped and "a<b" shows as typed. Both strings go
        // in through one arg call, so a "%1" inside a name is not replaced.
        auto* label = new QLabel(
            QString("<span style='color:%1'>●</span>&nbsp; %2").arg(Theme::accent.name(), each.name.toHtmlEscaped()),
            content);
        label->setStyleSheet(style);
        label->setCursor(Qt::PointingHandCursor);
        label->setToolTip(each.isShader ? "Effect" : "Source");
        const QString id = each.id;
        // The call runs on a later turn of the event loop, when the panel may already be
        // destroyed, hence the guarded pointer. The id is copied because the node list is gone by
        // then.
        new ClickForwarder(label, [self = QPointer<InspectorPanel>(this), id] {
            if (self) emit self->nodeRequested(id);
        });
        list->addWidget(label);
    }
    list->addStretch();
}

// ---- The page of a single node --------------------------------------------------------------------

void InspectorPanel::showNode(const GraphNode& shown) {
    // Expects an empty content layout, so teardown has to run first. Blocks are added from top to
    // bottom, and the source panels have to be made before the rows, because groupParameters looks
    // at them to decide which parameters get a row.
    EngineBridge& bridge = EngineBridge::instance();
    nodeId = shown.id;
    node = shown;
    showHeaderDot();
    nameLabel->setText(node.name);
    resetButton->show();

    auto* previewBlock = addBlock(contentLayout, content, 16, 8, 16, 8);
    preview = new WidePreview(previewBlock->parentWidget());
    preview->setSource(nodeId);
    previewBlock->addWidget(preview);
    contentLayout->addWidget(makeRule(content));

    if (node.isShader && node.type == kMaskEffect) addPresetRow();

    if (!node.isShader) {
        // Adds a panel only when a maker is installed, the engine's state for this node is valid
        // and the maker returned a widget. Otherwise the page simply goes without it.
        auto addSource = [&](SourcePanel& slot, auto&& make, const auto& state) {
            if (!make || !state.valid) return;
            slot = make(nodeId, state, content);
            if (!slot.widget) return;
            contentLayout->addWidget(slot.widget);
            contentLayout->addWidget(makeRule(content));
        };
        addSource(textPanel, sourceMakers.text, bridge.publishedTextSourceState(nodeId));
        addSource(filePanel, sourceMakers.file, bridge.publishedFileSourceState(nodeId));
        addSource(iconPanel, sourceMakers.icon, bridge.publishedIconSourceState(nodeId));
    }

    // Added empty to keep its place between the source panels and the actions; it is filled once
    // the rest of the page exists.
    rowsWidget = new QWidget(content);
    rowsLayout = new QVBoxLayout(rowsWidget);
    rowsLayout->setContentsMargins(10, 10, 10, 10);
    rowsLayout->setSpacing(4);
    contentLayout->addWidget(rowsWidget);

    addActions();

    if (node.isShader && node.hasAuxOutput) {
        auto* block = addBlock(contentLayout, content, 16, 4, 16, 4);
        auxSection = new AuxStrandSection(this, node, block->parentWidget());
        block->addWidget(auxSection);
    }
    auto* optional = addBlock(contentLayout, content, 16, 4, 16, 16);
    optionalEffects = new OptionalEffectsSection(nodeId, optional->parentWidget());
    optional->addWidget(optionalEffects);
    contentLayout->addStretch(1);

    // Building the rows ends in a refresh that goes over the sections and buttons made above, so
    // it has to come after them.
    buildParameterRows(bridge.publishedParameters(nodeId));
    // On a hidden panel the timer stays off here and showEvent starts it later.
    if (isVisible()) refreshTimer.start();
}

// The dot says what the node's card says: grey while paused, else the colour of its kind.
void InspectorPanel::showHeaderDot() {
    dotLabel->setPixmap(dotPixmap(!node.enabled ? Theme::text3 : node.isShader ? Theme::accent : Theme::success));
}

void InspectorPanel::followNode(const GraphNode& fresh) {
    if (fresh.name != node.name) nameLabel->setText(fresh.name);
    // Compared before node is overwritten, while the dot is redrawn after it, since showHeaderDot
    // reads node.
    const bool isPauseChanged = fresh.enabled != node.enabled;
    node = fresh;
    if (isPauseChanged) showHeaderDot();
}

void InspectorPanel::addPresetRow() {
    QString sourceModeId, outputModeId;
    for (const ParameterInfo& p : EngineBridge::instance().publishedParameters(nodeId)) {
        if (p.name == "Source Mode") sourceModeId = p.paramId;
        if (p.name == "Output Mode") outputModeId = p.paramId;
    }
    // Without a Source Mode there is nothing for a preset to set, so the row is left out. Output
    // Mode is optional and is checked on each click.
    if (sourceModeId.isEmpty()) return;
    presetRow = new QWidget(content);
    auto* layout = new QVBoxLayout(presetRow);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(6);
    layout->addWidget(makeSmallTitle("Preset", presetRow));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    const QString style =
        QString(
            "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; "
            "padding: 4px; font-size: 8pt; }"
            "QPushButton:checked { background: %4; color: white; border-color: %4; }")
            .arg(Theme::surface.name(), Theme::text.name(), Theme::border.name(), Theme::accent.name());
    const QStringList names{"Luma", "Color Key", "Match Blend"};
    for (int i = 0; i < names.size(); ++i) {
        auto* button = new QPushButton(names[i], presetRow);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // refreshPresetRow reads this number back to find the button that matches Source Mode.
        button->setProperty("preset", i);
        button->setStyleSheet(style);
        buttons->addWidget(button);
        // The button's index is the Source Mode it sets: "Match Blend" writes 2 and turns Output
        // Mode to 1, while "Luma" writes 0 to both. A click toggles a checkable button by itself,
        // so refresh sets the checks again from the engine's value.
        connect(button, &QPushButton::clicked, this, [this, i, sourceModeId, outputModeId] {
            EngineBridge::instance().setParameterInt(sourceModeId, i);
            if (!outputModeId.isEmpty()) EngineBridge::instance().setParameterInt(outputModeId, i == 2 ? 1 : 0);
            refresh();
        });
    }
    layout->addLayout(buttons);
    contentLayout->addWidget(presetRow);
    contentLayout->addWidget(makeRule(content));
}

void InspectorPanel::addActions() {
    auto* actions = addBlock(contentLayout, content, 16, 4, 16, 4);
    actions->setSpacing(8);
    QWidget* block = actions->parentWidget();
    if (node.isShader || node.type == kGeneratorSceneSource) {
        auto* line = new QHBoxLayout;
        auto* edit = makeActionButton("Edit Shader Code…", block);
        edit->setToolTip("Edit this shader's fragment GLSL for the current session");
        // Reads node at the time of the click, so a rename taken over by followNode is already in
        // the name that is sent.
        connect(edit, &QPushButton::clicked, this, [this] { emit editShaderRequested(nodeId, node.name); });
        modBadge = new QLabel("MOD", block);
        modBadge->setToolTip("This shader has a session-only edit. Open the editor to revert.");
        modBadge->setStyleSheet(QString("color: %1; border: 1px solid %1; border-radius: 3px; padding: 1px 5px; "
                                        "font-family: Consolas; font-size: 7pt; font-weight: 700;")
                                    .arg(Theme::warning.name()));
        modBadge->setVisible(EngineBridge::instance().publishedSourceOverride(nodeId));
        line->addWidget(edit, 1);
        line->addWidget(modBadge, 0);
        actions->addLayout(line);
    }
    if (node.isShader && node.type == kFeedbackEffect) {
        auto* clear = makeActionButton("Clear Feedback Buffer", block);
        // This and the bounce reset are passed on as signals for the panel's owner to carry out;
        // the paint button below calls the engine directly.
        connect(clear, &QPushButton::clicked, this, [this] { emit clearFeedbackRequested(nodeId); });
        actions->addWidget(clear);
    }
    if (node.isShader && node.type == kBounceEffect) {
        auto* reset = makeActionButton("Reset Position", block);
        connect(reset, &QPushButton::clicked, this, [this] { emit resetBounceRequested(nodeId); });
        actions->addWidget(reset);
    }
    if (node.isShader && node.type == kPaintEffect) {
        auto* clear = makeActionButton("Clear", block);
        clear->setToolTip("Start a new painting from the current input");
        connect(clear, &QPushButton::clicked, this, [this] { EngineBridge::instance().clearPaint(nodeId); });
        actions->addWidget(clear);
    }
    if (node.isShader && node.type == kSwitcherEffect) {
        switcherButton = makeActionButton(QString(), block);
        // The new state is derived from what the engine reports at the click, not from the
        // button's text, which can be up to one poll old.
        connect(switcherButton, &QPushButton::clicked, this, [this] {
            EngineBridge& bridge = EngineBridge::instance();
            bridge.setSwitcherPlaying(nodeId, !bridge.publishedSwitcherPlaying(nodeId));
            refreshSwitcherButton();
        });
        actions->addWidget(switcherButton);
        refreshSwitcherButton();
    }
}

// ---- Refresh ---------------------------------------------------------------------------------------

void InspectorPanel::refresh() {
    // On the hint page and the list of several nodes there are no rows to update.
    if (nodeId.isEmpty() || !rowsLayout) return;
    EngineBridge& bridge = EngineBridge::instance();
    const QList<ParameterInfo> fresh = bridge.publishedParameters(nodeId);
    if (fresh.isEmpty() && !rowsById.isEmpty()) return;  // transient: keep the page as it is
    // The refresh that ends a rebuild updates in place even when the engine changed in between, so
    // a set of rows that keeps changing cannot rebuild recursively; the next poll catches up.
    if (!building && parameterSignature(groupParameters(fresh)) != rowSignature) {
        // Returning here skips nothing, because buildParameterRows ends with a refresh of its own
        // that runs through the steps below.
        buildParameterRows(fresh);
        return;
    }
    // Parameters shown in the transform section or in a position block have no entry in rowsById;
    // the two calls after this loop update them.
    for (const ParameterInfo& p : fresh)
        if (ParameterRow* row = rowsById.value(p.paramId)) row->update(p);
    if (transformSection) transformSection->updateFromParameters(fresh);
    refreshPositionBlocks(fresh);
    if (optionalEffects) optionalEffects->refresh();
    if (auxSection) auxSection->refresh();
    refreshPresetRow(fresh);
    if (modBadge) modBadge->setVisible(bridge.publishedSourceOverride(nodeId));
    refreshSwitcherButton();
    if (textPanel.refresh) textPanel.refresh();
    if (filePanel.refresh) filePanel.refresh();
}

// The Switcher's button offers the opposite of what the effect is doing now.
void InspectorPanel::refreshSwitcherButton() {
    if (!switcherButton) return;
    const bool playing = EngineBridge::instance().publishedSwitcherPlaying(nodeId);
    switcherButton->setText(playing ? "Pause" : "Play");
    switcherButton->setToolTip(playing ? "Stop switching: keep showing the current input"
                                       : "Switch between the inputs again");
}

void InspectorPanel::refreshPresetRow(const QList<ParameterInfo>& fresh) {
    if (!presetRow) return;
    // Stays -1 when the parameter is missing, which matches no button, so none is checked.
    int sourceMode = -1;
    for (const ParameterInfo& p : fresh)
        if (p.name == "Source Mode") sourceMode = p.intValue;
    for (QPushButton* button : presetRow->findChildren<QPushButton*>())
        button->setChecked(button->property("preset").toInt() == sourceMode);
}

// ---- Keyboard and tour hooks -----------------------------------------------------------------------

QList<ParameterInfo> InspectorPanel::visibleParameters() const {
    // rowsById is keyed by id, so the order on the page comes from each row's height inside
    // content. isVisibleTo ignores whether the panel itself is hidden and drops only rows hidden
    // within the page. Parameters in position blocks or in the transform section are not part of
    // the result.
    QList<QPair<int, ParameterInfo>> placed;
    for (ParameterRow* row : rowsById)
        if (row->isVisibleTo(content) && row->parameter().type != kInternal)
            placed.append({row->mapTo(content, QPoint(0, 0)).y(), row->parameter()});
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<ParameterInfo> ordered;
    for (const auto& each : placed) ordered.append(each.second);
    return ordered;
}

bool InspectorPanel::typeIntoParameter(const QString& paramId, const QString& text) {
    ParameterRow* row = rowsById.value(paramId);
    // False when the id has no row of its own, or when the row does not accept the edit.
    return row && row->beginTypedEdit(text);
}

void InspectorPanel::revealParameter(const QString& paramId) {
    // The vertical margin of 24 keeps some space between the row and the edge of the viewport.
    if (ParameterRow* row = rowsById.value(paramId)) scrollArea->ensureWidgetVisible(row, 0, 24);
}

QRect InspectorPanel::parameterRowRect(const QString& paramId) const {
    ParameterRow* row = rowsById.value(paramId);
    // isVisible knows nothing about scrolling: a row outside the viewport still returns its
    // rectangle in screen coordinates, so call revealParameter first when it has to be on screen.
    if (!row || !row->isVisible()) return QRect();
    return QRect(row->mapToGlobal(QPoint(0, 0)), row->size());
}

// ---- The parameter rows ----------------------------------------------------------------------------

QList<ParameterInfo> InspectorPanel::groupParameters(const QList<ParameterInfo>& list) const {
    // Works in two passes: the first collects the Y halves that a pad will cover, the second drops
    // them and whatever another part of the page shows. With X and Y both in 0..1, Y disappears
    // and X stays to mark where the pad goes. refresh compares the signature of this result at
    // every poll, so it must depend only on the list and the page's state; anything that varied
    // between calls would rebuild the rows each time.
    const bool transform = hasTransformParameters(list);
    QSet<QString> partners;
    if (!transform)
        for (const ParameterInfo& p : list) {
            const QString partner = positionPartnerName(p);
            if (partner.isEmpty()) continue;
            for (const ParameterInfo& q : list)
                if (q.name == partner && q.type != kInternal && (q.name == "Orb Y" || withinUnitRange(q)))
                    partners.insert(q.paramId);
        }
    QList<ParameterInfo> shown;
    for (const ParameterInfo& p : list) {
        if (p.type == kInternal || p.hidden || alwaysWithoutRow().contains(p.name) || partners.contains(p.paramId))
            continue;
        if (transform && transformFamily().contains(p.name)) continue;
        if (textPanel.widget && positionFamily().contains(p.name)) continue;
        if (node.hasAuxOutput && p.name == kAuxiliarySwitch) continue;
        if (iconPanel.widget && iconFamily().contains(p.name)) continue;
        shown.append(p);
    }
    return shown;
}

void InspectorPanel::wireRow(ParameterRow* row) {
    connect(row, &ParameterRow::graphMayChange, this, &InspectorPanel::graphMayChange);
    connect(row, &ParameterRow::midiRequested, this, &InspectorPanel::midiRequested);
}

void InspectorPanel::buildParameterRows(const QList<ParameterInfo>& list) {
    ++rowBuildCount;
    while (QLayoutItem* item = rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The loop above has deleted the rows, the position blocks and the transform section, which
    // sits in the same layout, so the pointers to them have to go before anything reads them.
    rowsById.clear();
    positionBlocks.clear();
    transformSection = nullptr;

    const QList<ParameterInfo> shown = groupParameters(list);
    // Taken from the very list the rows are made of; a later poll that groups to something else
    // triggers the next rebuild.
    rowSignature = parameterSignature(shown);

    const bool transform = hasTransformParameters(list);
    if (transform) {
        transformSection = new TransformSection(node, rowsWidget);
        transformSection->updateFromParameters(list);
        rowsLayout->addWidget(transformSection);
    }
    for (const ParameterInfo& p : shown) {
        const QString partner = positionPartnerName(p);
        // The pad takes the place of its X in the row order. If no partner is found, X falls
        // through to an ordinary row.
        if (const ParameterInfo* other = partner.isEmpty() ? nullptr : lastNamed(list, partner)) {
            addPositionBlock(p, *other);
            continue;
        }
        auto* row = new ParameterRow(p, ParameterRow::Full, QString(), rowsWidget);
        wireRow(row);
        rowsById.insert(p.paramId, row);
        rowsLayout->addWidget(row);
    }
    // X reaching outside 0..1 still gets a pad with Y, after every row.
    const ParameterInfo* x = lastNamed(list, "X");
    const ParameterInfo* y = lastNamed(list, "Y");
    // An empty partner name means the loop made no pad for this X, for instance with a range of
    // -1..1. Rows made there for X and Y stay, so their values show in both places.
    if (x && y && positionPartnerName(*x).isEmpty() && !textPanel.widget && !transform) addPositionBlock(*x, *y);
    // New position blocks have not been given a pad position yet; this refresh sets it without
    // waiting for the timer.
    building = true;
    refresh();
    building = false;
}

void InspectorPanel::addPositionBlock(const ParameterInfo& x, const ParameterInfo& y) {
    auto* widget = new QWidget(rowsWidget);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    layout->addWidget(makeSmallTitle("Position", widget));

    PositionBlock block;
    block.widget = widget;
    block.x = x;
    block.y = y;
    // The pad counts y from the top. Inverted, the parameter's minimum lies at the bottom edge;
    // "Orb Y" runs the same way as the pad.
    block.invertY = y.name != "Orb Y";
    // The place the block will have after the append below. The callback keeps this index rather
    // than a reference, because the list may move its elements when it grows.
    const int index = int(positionBlocks.size());
    const InspectorPads::Pad pad = InspectorPads::makePositionPad(
        nodeId, widget, [this, index](float px, float py) { movePositionBlock(index, px, py); });
    // Without an installed maker the widget is null and setPosition is empty, and the block
    // consists of its two readout rows.
    block.padWidget = pad.widget;
    block.setPosition = pad.setPosition;
    if (pad.widget) layout->addWidget(pad.widget);
    block.xRow = new ParameterRow(x, ParameterRow::Readout, "X", widget);
    block.yRow = new ParameterRow(y, ParameterRow::Readout, "Y", widget);
    connect(block.xRow, &ParameterRow::midiRequested, this, &InspectorPanel::midiRequested);
    connect(block.yRow, &ParameterRow::midiRequested, this, &InspectorPanel::midiRequested);
    layout->addWidget(block.xRow);
    layout->addWidget(block.yRow);
    positionBlocks.append(block);
    rowsLayout->addWidget(widget);
}

void InspectorPanel::movePositionBlock(int index, float px, float py) {
    // The index was fixed when the pad was made, while the list is cleared at every rebuild.
    if (index < 0 || index >= positionBlocks.size()) return;
    const PositionBlock& block = positionBlocks[index];
    const ParameterInfo& x = block.x;
    const ParameterInfo& y = block.y;
    EngineBridge::instance().setParameterValue(x.paramId, x.minimum + (x.maximum - x.minimum) * px);
    // The reverse of refreshPositionBlocks: with a Y of -1..1 and invertY, py = 0.25 gives -1 + 2
    // * 0.75 = 0.5.
    EngineBridge::instance().setParameterValue(y.paramId,
                                               y.minimum + (y.maximum - y.minimum) * (block.invertY ? 1 - py : py));
}

void InspectorPanel::refreshPositionBlocks(const QList<ParameterInfo>& fresh) {
    for (PositionBlock& block : positionBlocks) {
        const ParameterInfo* x = findById(fresh, block.x.paramId);
        const ParameterInfo* y = findById(fresh, block.y.paramId);
        // If either half is missing from the new list, the block keeps its last values.
        if (!x || !y) continue;
        // The records are stored again because movePositionBlock reads the ids and ranges from
        // them, so the next drag uses the current range.
        block.x = *x;
        block.y = *y;
        const float nx = normalisedPosition(x->value, x->minimum, x->maximum);
        float ny = normalisedPosition(y->value, y->minimum, y->maximum);
        // Turns the value to the pad's direction: 0.5 in -1..1 normalises to 0.75 and is drawn at
        // 0.25 from the top.
        if (block.invertY) ny = 1 - ny;
        if (block.setPosition) block.setPosition(nx, ny);
        block.xRow->update(*x);
        block.yRow->update(*y);
    }
}
