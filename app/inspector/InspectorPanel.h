#pragma once
// The panel that shows and edits the nodes selected in the node editor. Three faces: an empty state,
// a clickable list for several nodes, and for one node a page with a header, a live preview, the
// blocks its kind asks for, its parameter rows, action buttons, the auxiliary strand and the optional
// effects. While one node is shown and the panel is visible it polls the engine every 100 ms and
// updates the values in place; the rows are rebuilt only when the set of rows changes (signature).
//
// GUI thread only; reaches the engine only through EngineBridge.
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/editor/CatalogSource.h"
#include "bridge/BridgeRecords.h"

class AuxStrandSection;
class OptionalEffectsSection;
class ParameterRow;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class StageWidget;
class TransformSection;

namespace InspectorPads {
struct Pad;
}

// The name of the parameter that pairs with p on a position pad, or "".
QString positionPartnerName(const ParameterInfo& p);
// True when all eight crop and placement names are present.
bool hasTransformParameters(const QList<ParameterInfo>& list);
// "paramId/type/optionCount/hasOscillator;" over the shown list, leaving the values out.
QString parameterSignature(const QList<ParameterInfo>& shown);
// (value - min) / (max - min), 0 for a range of zero width; not clamped.
float normalisedPosition(float value, float minimum, float maximum);

class InspectorPanel : public QWidget {
    Q_OBJECT
public:
    // The source panels (text, file and icon sources) are made outside this panel: a maker builds one
    // for a node whose source state is valid and returns its widget and the call that refreshes it
    // from the engine (empty for panels that are not refreshed).
    struct SourcePanel {
        QWidget* widget = nullptr;
        std::function<void()> refresh;
    };
    struct SourcePanelMakers {
        std::function<SourcePanel(const QString& nodeId, const TextSourceState&, QWidget* parent)> text;
        std::function<SourcePanel(const QString& nodeId, const FileSourceState&, QWidget* parent)> file;
        std::function<SourcePanel(const QString& nodeId, const IconSourceState&, QWidget* parent)> icon;
    };
    // A block of coordinates edited on a pad, with its two read-out rows.
    struct PositionBlock {
        QWidget* widget = nullptr;
        QWidget* padWidget = nullptr;
        std::function<void(float, float)> setPosition;
        ParameterRow* xRow = nullptr;
        ParameterRow* yRow = nullptr;
        ParameterInfo x;
        ParameterInfo y;
        bool invertY = true;
    };

    explicit InspectorPanel(QWidget* parent = nullptr);

    void showNodes(const QStringList& ids);
    void refresh();
    QList<ParameterInfo> visibleParameters() const;
    bool typeIntoParameter(const QString& paramId, const QString& text);
    void revealParameter(const QString& paramId);
    QRect parameterRowRect(const QString& paramId) const;

    QList<ParameterInfo> groupParameters(const QList<ParameterInfo>& list) const;
    void buildParameterRows(const QList<ParameterInfo>& list);
    void addPositionBlock(const ParameterInfo& x, const ParameterInfo& y);
    // The block's pad moved to (px, py), both 0..1 with y from the top: writes both parameters.
    void movePositionBlock(int index, float px, float py);

    // Hooks the main window fills in.
    void setSourcePanelMakers(SourcePanelMakers makers) { sourceMakers = std::move(makers); }
    void setCatalogSource(CatalogSource source) { catalog = std::move(source); }
    const CatalogSource& catalogSource() const { return catalog; }

    // What the page shows, for the main window, the tour and tests.
    const QString& shownNodeId() const { return nodeId; }
    const GraphNode& shownNode() const { return node; }
    const QHash<QString, ParameterRow*>& rows() const { return rowsById; }
    const QList<PositionBlock>& positionPads() const { return positionBlocks; }
    TransformSection* transform() const { return transformSection; }
    AuxStrandSection* auxiliaryStrand() const { return auxSection; }
    OptionalEffectsSection* optionalEffectsSection() const { return optionalEffects; }
    QWidget* presetButtons() const { return presetRow; }
    QLabel* modifiedBadge() const { return modBadge; }
    QPushButton* switcherPlayButton() const { return switcherButton; }
    QLabel* titleLabel() const { return nameLabel; }
    QLabel* emptyStateLabel() const { return emptyLabel; }
    QToolButton* resetAllButton() const { return resetButton; }
    QWidget* contentWidget() const { return content; }
    QWidget* rowsContainer() const { return rowsWidget; }
    QScrollArea* scroller() const { return scrollArea; }
    const QString& currentSignature() const { return rowSignature; }
    QTimer& pollTimer() { return refreshTimer; }
    int rowBuilds() const { return rowBuildCount; }

signals:
    void deselectRequested();
    void nodeRequested(QString id);
    void graphMayChange();
    void editShaderRequested(QString shaderId, QString name);
    // The main window passes these two on to the engine.
    void clearFeedbackRequested(QString shaderId);
    void resetBounceRequested(QString shaderId);
    // A parameter row's "MIDI" button (see ParameterRow::attachMidiPanel).
    void midiRequested(QString paramId);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void teardown();
    void showNode(const GraphNode& shown);
    void showMultiple(const QList<GraphNode>& nodes);
    void addPresetRow();
    void addActions();
    void wireRow(ParameterRow* row);
    void refreshPositionBlocks(const QList<ParameterInfo>& fresh);
    void refreshPresetRow(const QList<ParameterInfo>& fresh);
    void refreshSwitcherButton();
    void showHeaderDot();
    // Follows the shown node's name and pause from a fresh record.
    void followNode(const GraphNode& fresh);

    QString nodeId;
    GraphNode node;
    QStringList selectedIds;
    QWidget* headerWidget = nullptr;
    QLabel* dotLabel = nullptr;
    QLabel* nameLabel = nullptr;
    QToolButton* resetButton = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    QLabel* emptyLabel = nullptr;
    StageWidget* preview = nullptr;
    QWidget* rowsWidget = nullptr;
    QVBoxLayout* rowsLayout = nullptr;
    QHash<QString, ParameterRow*> rowsById;
    QList<PositionBlock> positionBlocks;
    OptionalEffectsSection* optionalEffects = nullptr;
    SourcePanel textPanel;
    SourcePanel iconPanel;
    SourcePanel filePanel;
    TransformSection* transformSection = nullptr;
    AuxStrandSection* auxSection = nullptr;
    QLabel* modBadge = nullptr;
    QWidget* presetRow = nullptr;
    QPushButton* switcherButton = nullptr;  // a Switcher's play/pause
    QString rowSignature;
    QTimer refreshTimer;

    SourcePanelMakers sourceMakers;
    CatalogSource catalog;
    int rowBuildCount = 0;
    bool building = false;  // inside buildParameterRows
};
