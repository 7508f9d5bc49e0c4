/*
 * Shows a node's auxiliary strand as clickable chips, edits a transform's crop and placement, and
 * lists optional effects with their parameter rows. The widgets work on copies of engine data:
 * edits go to EngineBridge, and a later refresh or updateFromParameters brings the result back
 * into the view. The strand and the optional effects compare fresh data with their copy and
 * replace their widgets when it differs. Such a rebuild empties the layout through
 * clearLayoutLater, so a button may start one from its own click. In the strand, chips, nodes and
 * connection ids are matched by position and must stay in the same order.
 */
#include "app/inspector/InspectorSections.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/DSToggle.h"
#include "app/Icons.h"
#include "app/Theme.h"
#include "app/editor/CatalogPopup.h"
#include "app/inspector/InspectorPads.h"
#include "app/inspector/InspectorPanel.h"
#include "app/inspector/InspectorWidgets.h"
#include "app/inspector/ParameterRow.h"
#include "bridge/EngineBridge.h"

using namespace InspectorWidgets;

namespace {

constexpr int kAuxOutputSlot = 10;
constexpr int kChipRemoveZone = 18;  // px at a chip's right edge where its "×" sits
constexpr qreal kAppendOffset = 320;
// The parameter type whose value valueOf reads from intValue instead of value.
constexpr int kInt = 1;

// Takes every item out of the layout; widgets and the widgets of nested layouts go with deleteLater,
// since the click being handled may come from one of them.
void clearLayoutLater(QLayout* layout) {
    // takeAt hands the item over to the caller and returns null once the layout is empty, so the
    // loop needs no count and each item must be deleted here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        // A nested layout is its own item, so it has to be emptied before the delete below. Its
        // widgets belong to the parent widget, not to the layout, and would otherwise stay on
        // screen.
        if (QLayout* nested = item->layout()) clearLayoutLater(nested);
        delete item;
    }
}

}  // namespace

// ---- Auxiliary strand ----------------------------------------------------------------------------

AuxChain walkAuxChain(const QString& nodeId, const QList<GraphConnection>& connections,
                      const QList<GraphNode>& snapshot) {
    // With links A slot 10 to B, B slot 0 to C and C slot 0 to B, a walk from A yields the nodes
    // B, C and the ids of the first two links; the third leads to a visited node and ends it. A
    // node and its link are appended together, so both lists keep the same length.
    AuxChain chain;
    // The start node counts as visited, so a strand that leads back into it ends there instead of
    // listing the node as its own effect.
    QSet<QString> visited{nodeId};
    QString current = nodeId;
    int wantedSlot = kAuxOutputSlot;
    for (;;) {
        const GraphConnection* next = nullptr;
        // When one output feeds several nodes, the first matching connection in list order is
        // followed and the others are left out of the strand.
        for (const GraphConnection& connection : connections)
            if (connection.from == current && connection.outputSlot == wantedSlot) {
                next = &connection;
                break;
            }
        if (!next || visited.contains(next->to)) break;
        auto found = std::find_if(snapshot.begin(), snapshot.end(),
                                  [&](const GraphNode& candidate) { return candidate.id == next->to; });
        if (found == snapshot.end()) break;
        chain.nodes.append(*found);
        chain.connectionIds.append(next->id);
        visited.insert(next->to);
        current = next->to;
        // Only the first step leaves through the auxiliary slot; from here on the main output is
        // followed.
        wantedSlot = 0;
    }
    return chain;
}

AuxStrandSection::AuxStrandSection(InspectorPanel* owner, const GraphNode& shown, QWidget* parent)
    : QWidget(parent), panel(owner), node(shown) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(makeRule(this));
    layout->addWidget(makeSectionTitle("Auxiliary Strand", this));
    auto* description = new QLabel("Each feedback frame is processed through this chain before mixing back in.", this);
    description->setWordWrap(true);
    description->setStyleSheet(QString("color: %1; font-size: 8pt;").arg(Theme::text3.name()));
    layout->addWidget(description);
    chipsWidget = new QWidget(this);
    chipsLayout = new QHBoxLayout(chipsWidget);
    chipsLayout->setContentsMargins(0, 2, 0, 2);
    chipsLayout->setSpacing(6);
    layout->addWidget(chipsWidget);
    refresh();
}

// Returns the chips in strand order, so position i here is index i in the chain. The arrows are
// labels and fail the cast, the stretch has no widget, and the add button is excluded by its
// pointer.
QList<QToolButton*> AuxStrandSection::chips() const {
    QList<QToolButton*> found;
    for (int i = 0; i < chipsLayout->count(); ++i)
        if (auto* chip = qobject_cast<QToolButton*>(chipsLayout->itemAt(i)->widget()); chip && chip != addButton)
            found.append(chip);
    return found;
}

void AuxStrandSection::refresh() {
    EngineBridge& bridge = EngineBridge::instance();
    // The walk starts from the node's id, so the copy of the node taken at construction need not
    // be current for this.
    const AuxChain walked = walkAuxChain(node.id, bridge.publishedConnections(), bridge.publishedGraphNodes());
    QString signature;
    // The name is part of the signature because it is the chip's text: a renamed node must rebuild
    // the chips even though the strand's order is unchanged.
    for (const GraphNode& each : walked.nodes) signature += each.id + each.name + ";";
    // Taken over before the early return: two nodes may be linked anew under another connection
    // id, which leaves the signature equal, and chipClicked needs the current id to remove the
    // link.
    chainConnections = walked.connectionIds;
    // An empty strand has an empty signature, the same as the initial one. The count check lets
    // the first call through, so that the add button is built even then.
    if (signature == chainSignature && chipsLayout->count() > 0) return;
    chainSignature = signature;
    chain = walked.nodes;
    clearLayoutLater(chipsLayout);
    // The old button is only scheduled for deletion, so the pointer is cleared until the new one
    // exists.
    addButton = nullptr;

    const QString chipStyle =
        QString(
            "QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: "
            "10px; padding: 2px 8px; font-size: 8pt; }QToolButton:hover { background: %4; }")
            .arg(Theme::surface.name(), Theme::text.name(), Theme::warning.darker(140).name(), Theme::hover.name());
    for (int i = 0; i < chain.size(); ++i) {
        auto* chip = new QToolButton(chipsWidget);
        chip->setText(chain[i].name + "  ×");
        chip->setToolTip("Click to select; × at the end removes it from the strand");
        chip->setStyleSheet(chipStyle);
        chip->setCursor(Qt::PointingHandCursor);
        // The clicked signal carries no position, so the cursor is mapped into the chip to tell
        // its text from the remove zone. The captured index fits the chain because a changed
        // strand replaces the chips along with it.
        connect(chip, &QToolButton::clicked, this,
                [this, chip, i] { chipClicked(i, chip->mapFromGlobal(QCursor::pos()).x()); });
        auto* arrow = new QLabel("→", chipsWidget);
        arrow->setStyleSheet(QString("color: %1;").arg(Theme::text3.name()));
        chipsLayout->addWidget(chip);
        chipsLayout->addWidget(arrow);
    }
    addButton = new QToolButton(chipsWidget);
    addButton->setText(chain.isEmpty() ? "+ Add Filter" : "+ Add");
    addButton->setCursor(Qt::PointingHandCursor);
    addButton->setStyleSheet(
        QString("QToolButton { background: transparent; color: %1; border: 1px solid %2; "
                "border-radius: 10px; padding: 2px 8px; font-size: 8pt; }"
                "QToolButton:hover { background: %3; }")
            .arg(Theme::accent.name(), Theme::accent.darker(140).name(), Theme::accentSoft.name()));
    connect(addButton, &QToolButton::clicked, this, [this] {
        // The popup's callback holds the section weakly: a choice that arrives after the section
        // was deleted does nothing.
        QPointer<AuxStrandSection> self(this);
        auto* popup = new CatalogPopup(
            true,
            [self](int type) {
                if (self) self->appendEffect(type);
            },
            panel ? panel->catalogSource() : CatalogSource(), this);
        popup->popupAt(addButton->mapToGlobal(QPoint(0, addButton->height() + 4)));
    });
    chipsLayout->addWidget(addButton);
    chipsLayout->addStretch();
}

void AuxStrandSection::chipClicked(int index, int x) {
    if (index < 0 || index >= chain.size()) return;
    // The width is needed to place the remove zone, which is measured from the right edge. A chip
    // 90 px wide selects its node up to x = 72 and removes the link from x = 73 on.
    QWidget* chip = chips().value(index);
    const int width = chip ? chip->width() : 0;
    if (x <= width - kChipRemoveZone) {
        // The main window may rebuild the whole page while this click is delivered: nothing after it.
        emit panel->nodeRequested(chain[index].id);
        return;
    }
    EngineBridge::instance().removeConnection(chainConnections.value(index));
    // Shows the change at once instead of at the next poll.
    refresh();
}

void AuxStrandSection::appendEffect(int shaderType) {
    EngineBridge& bridge = EngineBridge::instance();
    // The new effect hangs on the last one of the strand, or on the node itself while the strand
    // is empty; the output slot passed to addShader below follows the same distinction.
    const GraphNode tail = chain.isEmpty() ? node : chain.last();
    QPointF position = node.pos;  // the stored position when the tail is not in the snapshot
    // The chain's copy is replaced only when ids or names change, so its position may be old after
    // the tail was moved. The current one is looked up in the snapshot.
    for (const GraphNode& each : bridge.publishedGraphNodes())
        if (each.id == tail.id) position = each.pos;
    const QString newId = bridge.addShader(shaderType, tail.id, chain.isEmpty() ? kAuxOutputSlot : 0);
    // An empty id means that no node was added, so there is nothing to place or show.
    if (newId.isEmpty()) return;
    // The new node keeps the tail's height: a tail at (100, 40) puts it at (420, 40).
    bridge.setConnectablePosition(newId, QPointF(position.x() + kAppendOffset, position.y()));
    refresh();
}

// ---- Transform -----------------------------------------------------------------------------------

QString TransformSection::cropText(float minX, float maxX, float minY, float maxY) {
    // Two fixed decimals keep the readout steady during a drag: 0, 1, 0.25, 0.75 reads "X 0.00 –
    // 1.00      Y 0.25 – 0.75".
    return QString("X %1 – %2      Y %3 – %4")
        .arg(minX, 0, 'f', 2)
        .arg(maxX, 0, 'f', 2)
        .arg(minY, 0, 'f', 2)
        .arg(maxY, 0, 'f', 2);
}

QString TransformSection::placeText(float x, float y, float scale) {
    return QString("X %1  Y %2      Scale %3").arg(x, 0, 'f', 2).arg(y, 0, 'f', 2).arg(scale, 0, 'f', 2);
}

TransformSection::TransformSection(const GraphNode& node, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 8);
    layout->setSpacing(6);
    const QString readoutStyle = QString("color: %1; font-size: 8pt; font-family: Consolas;").arg(Theme::text3.name());

    auto* cropHeader = new QHBoxLayout;
    cropHeader->addWidget(makeSectionTitle("Crop", this));
    cropHeader->addStretch();
    cropReset = makePanelIconButton(Reset, "Reset crop to full frame", this, 11);
    cropHeader->addWidget(cropReset);
    layout->addLayout(cropHeader);
    connect(cropReset, &QToolButton::clicked, this, [this] {
        // A reset only writes the parameters. The pad and the readout follow when
        // updateFromParameters delivers the new values.
        setValues({{"Min X", 0}, {"Max X", 1}, {"Min Y", 0}, {"Max Y", 1}});
    });

    // An effect crops what arrives at its main input; a source crops its own raw frame.
    QString cropFrame;
    if (node.isShader) {
        // There is no break, so the last connection into slot 0 would win if there were several;
        // without one the frame name stays empty.
        for (const GraphConnection& connection : EngineBridge::instance().publishedConnections())
            if (connection.to == node.id && connection.inputSlot == 0) cropFrame = connection.from;
    } else {
        cropFrame = "sourceRaw:" + node.id;
    }
    const InspectorPads::Pad crop = InspectorPads::makeCropPad(
        cropFrame, this,
        [this](float minX, float maxX, float minY, float maxY) { cropChanged(minX, maxX, minY, maxY); });
    cropPad = crop.widget;
    // The pad's functions are kept apart from its widget, and each is tested before use, so the
    // section also works with a pad that supplies none of them. The readouts are created either
    // way.
    setCrop = crop.setCrop;
    cropDragging = crop.isDragging;
    if (cropPad) layout->addWidget(cropPad);
    cropReadout = new QLabel(this);
    cropReadout->setStyleSheet(readoutStyle);
    layout->addWidget(cropReadout);

    // Everything about placement sits in one widget, so that updateFromParameters can hide it as a
    // whole.
    placeWidget = new QWidget(this);
    auto* place = new QVBoxLayout(placeWidget);
    place->setContentsMargins(0, 6, 0, 0);
    place->setSpacing(6);
    auto* placeHeader = new QHBoxLayout;
    placeHeader->addWidget(makeSectionTitle("Place", placeWidget));
    placeHeader->addStretch();
    placeReset = makePanelIconButton(Reset, "Reset position and scale", placeWidget, 11);
    placeHeader->addWidget(placeReset);
    place->addLayout(placeHeader);
    connect(placeReset, &QToolButton::clicked, this, [this] { setValues({{"X", 0}, {"Y", 0}, {"Scale", 1}}); });
    const InspectorPads::Pad placed =
        InspectorPads::makePlacePad("transformCrop:" + node.id, placeWidget,
                                    [this](float x, float y, float scale) { placementChanged(x, y, scale); });
    placePad = placed.widget;
    setPlacement = placed.setPlacement;
    placeDragging = placed.isDragging;
    if (placePad) place->addWidget(placePad);
    placeReadout = new QLabel(placeWidget);
    placeReadout->setStyleSheet(readoutStyle);
    place->addWidget(placeReadout);
    layout->addWidget(placeWidget);
}

void TransformSection::cropChanged(float minX, float maxX, float minY, float maxY) {
    setValues({{"Min X", minX}, {"Max X", maxX}, {"Min Y", minY}, {"Max Y", maxY}});
    // The readout is set from the reported values directly, since the poll leaves it alone while
    // the pad is being dragged.
    cropReadout->setText(cropText(minX, maxX, minY, maxY));
}

void TransformSection::placementChanged(float x, float y, float scale) {
    setValues({{"X", x}, {"Y", y}, {"Scale", scale}});
    placeReadout->setText(placeText(x, y, scale));
}

// Names are resolved to ids through the last list given to updateFromParameters. Before the first
// list nothing is written, and a name that is not in the list is skipped. The local list is not
// changed, so valueOf returns the old value until the next update.
void TransformSection::setValues(const QList<QPair<QString, float>>& values) {
    for (const auto& [name, value] : values)
        for (const ParameterInfo& parameter : parameters)
            if (parameter.name == name) EngineBridge::instance().setParameterValue(parameter.paramId, value);
}

// The first parameter of the name counts, and a missing one reads as 0. A list without "Mode"
// therefore shows the placement part.
float TransformSection::valueOf(const QString& name) const {
    for (const ParameterInfo& parameter : parameters)
        if (parameter.name == name) return parameter.type == kInt ? float(parameter.intValue) : parameter.value;
    return 0.0f;
}

void TransformSection::updateFromParameters(const QList<ParameterInfo>& list) {
    parameters = list;
    const float minX = valueOf("Min X"), maxX = valueOf("Max X"), minY = valueOf("Min Y"), maxY = valueOf("Max Y");
    if (setCrop) setCrop(minX, maxX, minY, maxY);
    // During a drag cropChanged writes the readout; the polled values may lag behind the pointer
    // and would make the text jump back.
    if (!cropDragging || !cropDragging()) cropReadout->setText(cropText(minX, maxX, minY, maxY));
    placeWidget->setVisible(int(valueOf("Mode")) == 0);
    const float x = valueOf("X"), y = valueOf("Y"), scale = valueOf("Scale");
    // The placement also needs the size of the cropped area: 0.25 to 0.75 gives 0.5. Where the
    // minimum exceeds the maximum the size is held at 0 instead of going negative.
    if (setPlacement) setPlacement(x, y, scale, std::max(maxX - minX, 0.0f), std::max(maxY - minY, 0.0f));
    if (!placeDragging || !placeDragging()) placeReadout->setText(placeText(x, y, scale));
}

// ---- Optional effects ----------------------------------------------------------------------------

OptionalEffectsSection::OptionalEffectsSection(const QString& owner, QWidget* parent)
    : QWidget(parent), ownerId(owner) {
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    rebuild();
}

// The index is the engine's entry index, with -1 for none. The rebuild waits for the event loop,
// so the toggle or chevron that called this finishes its signal first; with the section as
// context, the call is dropped if the section is deleted before that.
void OptionalEffectsSection::setExpanded(int index) {
    expandedIndex = index;
    QTimer::singleShot(0, this, &OptionalEffectsSection::rebuild);
}

void OptionalEffectsSection::rebuild() {
    clearLayoutLater(layout);
    // The rows are on their way to deletion, so their pointers must leave the hash together with
    // them; refresh would otherwise reach deleted rows.
    rowsById.clear();
    EngineBridge& bridge = EngineBridge::instance();
    entries = bridge.publishedOptionalShaders(ownerId);
    if (entries.isEmpty()) return;

    layout->addWidget(makeRule(this));
    auto* header = new QHBoxLayout;
    header->addWidget(makeSectionTitle("Optional Effects", this));
    header->addStretch();
    const bool anyEnabled =
        std::any_of(entries.begin(), entries.end(), [](const OptionalShaderInfo& entry) { return entry.enabled; });
    if (anyEnabled) {
        auto* disableAll = makePanelIconButton(Reset, "Disable all optional effects", this, 11);
        header->addWidget(disableAll);
        connect(disableAll, &QToolButton::clicked, this, [this] {
            // The engine call flips the state, so entries that are already off must be skipped or
            // they would be switched on.
            for (const OptionalShaderInfo& entry : entries)
                if (entry.enabled) EngineBridge::instance().toggleOptionalShader(ownerId, entry.index);
            expandedIndex = -1;
            rebuild();
        });
    }
    layout->addLayout(header);

    for (const OptionalShaderInfo& entry : entries) {
        auto* line = new QHBoxLayout;
        auto* toggle = new DSToggle(entry.name, this);
        toggle->setCompact(true);
        // Set before the signal is connected, so that showing the published state cannot flip the
        // effect in the engine.
        toggle->setChecked(entry.enabled);
        line->addWidget(toggle);
        line->addStretch();
        const int index = entry.index;
        connect(toggle, &DSToggle::toggled, this, [this, index](bool on) {
            EngineBridge::instance().toggleOptionalShader(ownerId, index);
            // Switching an effect on opens its parameters; switching it off closes them only if
            // they were the open ones. With 2 open, switching off 2 gives -1, while switching off
            // 3 leaves 2 open.
            setExpanded(on ? index : (expandedIndex == index ? -1 : expandedIndex));
        });
        if (entry.enabled) {
            auto* chevron =
                makePanelIconButton(index == expandedIndex ? ChevronUp : ChevronDown, "Parameters", this, 10);
            line->addWidget(chevron);
            connect(chevron, &QToolButton::clicked, this,
                    [this, index] { setExpanded(expandedIndex == index ? -1 : index); });
        }
        layout->addLayout(line);
        // Rows exist for one effect at most, the expanded one, and only while it is enabled.
        if (!entry.enabled || index != expandedIndex) continue;
        for (const ParameterInfo& parameter : bridge.publishedOptionalShaderParameters(ownerId, index)) {
            if (parameter.type == kInternal || parameter.hidden) continue;
            auto* row = new ParameterRow(parameter, ParameterRow::Full, QString(), this);
            row->setContentsMargins(8, 0, 0, 0);
            rowsById.insert(parameter.paramId, row);
            layout->addWidget(row);
        }
    }
}

// A changed number of entries or a changed enabled flag needs new widgets. Otherwise the existing
// rows take the new values in place, so a row that is being edited is not replaced by the poll.
void OptionalEffectsSection::refresh() {
    EngineBridge& bridge = EngineBridge::instance();
    const QList<OptionalShaderInfo> fresh = bridge.publishedOptionalShaders(ownerId);
    bool differs = fresh.size() != entries.size();
    // The flag is already set when the sizes differ, so the loop indexes both lists only at equal
    // length.
    for (int i = 0; !differs && i < fresh.size(); ++i) differs = fresh[i].enabled != entries[i].enabled;
    if (differs) {
        rebuild();
        return;
    }
    if (expandedIndex == -1) return;
    // Parameters that got no row, being internal or hidden, yield null from the hash and are
    // skipped.
    for (const ParameterInfo& parameter : bridge.publishedOptionalShaderParameters(ownerId, expandedIndex))
        if (ParameterRow* row = rowsById.value(parameter.paramId)) row->update(parameter);
}
