#pragma once
// Three sections of the inspector's one-node page for what plain parameter rows cannot edit: the
// auxiliary strand of an effect with an auxiliary output, the crop and placement of a transform, and
// the optional effects the engine offers on a node. Plain widgets on the GUI thread; each reaches the
// engine through EngineBridge and is refreshed by the inspector's 100 ms poll.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "bridge/BridgeRecords.h"

class InspectorPanel;
class ParameterRow;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The strand an auxiliary output feeds: from the node's output slot 10 to the first effect, then from
// each effect's main output to the next. Ends at a node seen before (a cycle), at a node missing from
// the snapshot, or where nothing is connected.
struct AuxChain {
    QList<GraphNode> nodes;
    QStringList connectionIds;  // the connection into each node of `nodes`
};
AuxChain walkAuxChain(const QString& nodeId, const QList<GraphConnection>& connections,
                      const QList<GraphNode>& snapshot);

class AuxStrandSection : public QWidget {
public:
    AuxStrandSection(InspectorPanel* panel, const GraphNode& node, QWidget* parent);

    // From what the engine last published: the timer's refresh never waits for the engine. A graph
    // edit (the section's own too) makes the next read wait once for the graph it left.
    void refresh();
    // Adds an effect of the type at the strand's end, 320 scene units to the right of the tail.
    void appendEffect(int shaderType);
    // A click on a chip at x (chip coordinates): within 18 px of its right edge it removes the link
    // into the chip's node, elsewhere it asks for that node.
    void chipClicked(int index, int x);

    const QList<GraphNode>& strand() const { return chain; }
    QList<QToolButton*> chips() const;
    QToolButton* addControl() const { return addButton; }

private:
    InspectorPanel* panel = nullptr;
    GraphNode node;
    QList<GraphNode> chain;
    QStringList chainConnections;
    QString chainSignature;
    QWidget* chipsWidget = nullptr;
    QHBoxLayout* chipsLayout = nullptr;
    QToolButton* addButton = nullptr;
};

class TransformSection : public QWidget {
public:
    TransformSection(const GraphNode& node, QWidget* parent);

    void updateFromParameters(const QList<ParameterInfo>& list);
    // Every parameter of each name gets the value.
    void setValues(const QList<QPair<QString, float>>& values);
    // What the pads report, also callable without a pad.
    void cropChanged(float minX, float maxX, float minY, float maxY);
    void placementChanged(float x, float y, float scale);

    QLabel* cropText() const { return cropReadout; }
    QLabel* placeText() const { return placeReadout; }
    QWidget* placeView() const { return placeWidget; }
    QToolButton* resetCropButton() const { return cropReset; }
    QToolButton* resetPlaceButton() const { return placeReset; }

    static QString cropText(float minX, float maxX, float minY, float maxY);
    static QString placeText(float x, float y, float scale);

private:
    float valueOf(const QString& name) const;

    QList<ParameterInfo> parameters;
    QWidget* cropPad = nullptr;
    std::function<void(float, float, float, float)> setCrop;
    std::function<bool()> cropDragging;
    QWidget* placePad = nullptr;
    std::function<void(float, float, float, float, float)> setPlacement;
    std::function<bool()> placeDragging;
    QWidget* placeWidget = nullptr;
    QLabel* cropReadout = nullptr;
    QLabel* placeReadout = nullptr;
    QToolButton* cropReset = nullptr;
    QToolButton* placeReset = nullptr;
};

class OptionalEffectsSection : public QWidget {
public:
    OptionalEffectsSection(const QString& ownerId, QWidget* parent);

    void rebuild();
    void refresh();

    int expanded() const { return expandedIndex; }
    const QHash<QString, ParameterRow*>& rows() const { return rowsById; }
    const QList<OptionalShaderInfo>& effects() const { return entries; }

private:
    void setExpanded(int index);

    QString ownerId;
    QVBoxLayout* layout = nullptr;
    QList<OptionalShaderInfo> entries;
    QHash<QString, ParameterRow*> rowsById;
    int expandedIndex = -1;
};
