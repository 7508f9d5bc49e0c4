/*
 * Supplies panel classes with the widgets and callbacks they need, through static setters or, for
 * the source panels, through one inspector object. Each maker builds a widget under the parent it
 * is given and passes the widget's changes to the caller's callback or leaves a lambda that
 * updates or queries it. Those lambdas hold raw widget pointers and keep nothing alive, so they
 * may run only while the widget exists. connectPanels installs the makers shared by the whole
 * program, while connectSourcePanels fills in those of a single InspectorPanel.
 */
#include "app/PanelWiring.h"

#include "app/inspector/InspectorPads.h"
#include "app/inspector/InspectorPanel.h"
#include "app/inspector/MidiPanel.h"
#include "app/inspector/ParameterRow.h"
#include "app/inspector/WaveformPreview.h"
#include "app/panels/FileSourcePanel.h"
#include "app/panels/IconSourcePanel.h"
#include "app/panels/PointPad.h"
#include "app/panels/TextSourcePanel.h"
#include "app/stage/CompactParameterControl.h"
#include "app/stage/FramePads.h"
#include "bridge/EngineBridge.h"

namespace {

// The pad is both sender and context of the connection, so the lambda and its copy of the callback
// go away together with the pad.
PositionPad* makeLivePositionPad(const QString& nodeId, QWidget* parent, std::function<void(float, float)> moved) {
    auto* pad = new PositionPad(nodeId, parent);
    QObject::connect(pad, &PositionPad::moved, pad, [moved](float x, float y) { moved(x, y); });
    return pad;
}

void connectFramePads() {
    // The text source's pad shows the source's live frame under the point.
    TextSourcePanel::setPositionPadMaker(
        [](const QString& nodeId, QWidget* parent, std::function<void(float, float)> moved) {
            // The parent and callback go straight into the shared helper; only the wrapping below
            // differs from the inspector's position pad, which returns another struct.
            PositionPad* pad = makeLivePositionPad(nodeId, parent, std::move(moved));
            return MadePositionPad{pad, [pad](float x, float y) { pad->setPosition(x, y); },
                                    [pad] { return pad->isDragging(); }};
        });

    // The inspector's position, crop and place pads are the stage views' live-frame pads.
    InspectorPads::Makers makers;
    // InspectorPads::Pad serves all three makers, and each maker sets the widget, isDragging and
    // just the one setter of its own kind. Here setCrop and setPlacement keep their defaults, so a
    // caller must use the setter that matches the maker.
    makers.position = [](const QString& nodeId, QWidget* parent, InspectorPads::Moved moved) {
        PositionPad* pad = makeLivePositionPad(nodeId, parent, std::move(moved));
        InspectorPads::Pad made;
        made.widget = pad;
        made.setPosition = [pad](float x, float y) { pad->setPosition(x, y); };
        made.isDragging = [pad] { return pad->isDragging(); };
        return made;
    };
    makers.crop = [](const QString& frameId, QWidget* parent, InspectorPads::CropChanged changed) {
        auto* pad = new CropPad(parent);
        pad->setNode(frameId);
        // Crop edges travel as minX, maxX, minY, maxY in both directions. All four are floats, so
        // a swapped pair would still compile and would mix up the axes unnoticed.
        QObject::connect(pad, &CropPad::cropChanged, pad,
                         [changed](float minX, float maxX, float minY, float maxY) { changed(minX, maxX, minY, maxY); });
        InspectorPads::Pad made;
        made.widget = pad;
        made.setCrop = [pad](float minX, float maxX, float minY, float maxY) { pad->setCrop(minX, maxX, minY, maxY); };
        // A drag is under way exactly while some handle is held; None means the pad is idle.
        made.isDragging = [pad] { return pad->draggedHandle() != CropPad::None; };
        return made;
    };
    makers.place = [](const QString& frameId, QWidget* parent, InspectorPads::PlacementChanged changed) {
        auto* pad = new PlacePad(parent);
        pad->setNode(frameId);
        QObject::connect(pad, &PlacePad::placementChanged, pad,
                         [changed](float x, float y, float scale) { changed(x, y, scale); });
        InspectorPads::Pad made;
        made.widget = pad;
        // The traffic is uneven: the pad is given the crop's width and height along with the
        // placement, but its change signal reports only x, y and scale.
        made.setPlacement = [pad](float x, float y, float scale, float cropWidth, float cropHeight) {
            pad->setPlacement(x, y, scale, cropWidth, cropHeight);
        };
        made.isDragging = [pad] { return pad->draggedHandle() != PlacePad::None; };
        return made;
    };
    InspectorPads::setPadMakers(std::move(makers));
}

void connectWavePreview() {
    // The stage's compact oscillator panels draw the inspector's animated wave.
    WavePreviewHooks hooks;
    hooks.create = [](QWidget* parent) -> QWidget* { return new WaveformPreview(parent); };
    // The hook receives a plain QWidget, so the cast checks that it is a WaveformPreview. A null
    // pointer or another kind of widget is ignored.
    hooks.show = [](QWidget* widget, const WaveView& view) {
        auto* preview = dynamic_cast<WaveformPreview*>(widget);
        if (!preview) return;
        preview->setActive(view.active);
        preview->setShape(view.shape);
        preview->setFrequency(view.frequency);
        preview->setParameterRange(view.valueMinimum, view.valueMaximum);
        preview->setOutputRange(view.outputMinimum, view.outputMaximum);
    };
    // The names are fetched once, while the wiring runs, not each time a preview is created.
    hooks.shapeNames = WaveformPreview::shapeNames();
    CompactParameterControl::setWavePreview(std::move(hooks));
}

void connectMidiPanels() {
    // Every parameter row that takes panels gets its MIDI panel; opening an unbound one starts learning.
    ParameterRow::setMidiPanelMaker([](ParameterRow& row) {
        const ParameterInfo& info = row.parameter();
        auto* panel = new MidiPanel(EngineBridge::instance(), info.paramId, info.hasMidi, info.midiDescriptor, &row);
        // The constructor takes the binding as it is now; later records arrive through this
        // callback, which passes on only the two MIDI fields.
        row.attachMidiPanel(panel, [panel](const ParameterInfo& fresh) {
            panel->updateFromRecord(fresh.hasMidi, fresh.midiDescriptor);
        });
        // With the panel as context, the connection ends when the panel is destroyed, even if the
        // row lives on.
        QObject::connect(&row, &ParameterRow::midiRequested, panel, [panel] { panel->startListeningOnOpen(); });
    });
}

}  // namespace

void connectPanels() {
    connectFramePads();
    connectWavePreview();
    connectMidiPanels();
}

void connectSourcePanels(InspectorPanel& inspector) {
    InspectorPanel::SourcePanelMakers makers;
    makers.text = [](const QString& nodeId, const TextSourceState& state, QWidget* parent) {
        auto* panel = new TextSourcePanel(nodeId, state, parent);
        // The state passed in fills the panel at creation. The refresh lambda keeps its own copy
        // of the node id and asks the engine for the published state each time it runs.
        return InspectorPanel::SourcePanel{
            panel, [panel, nodeId] { panel->setState(EngineBridge::instance().publishedTextSourceState(nodeId)); }};
    };
    makers.file = [](const QString& nodeId, const FileSourceState& state, QWidget* parent) {
        auto* panel = new FileSourcePanel(nodeId, state, parent);
        return InspectorPanel::SourcePanel{
            panel, [panel, nodeId] { panel->setState(EngineBridge::instance().publishedFileSourceState(nodeId)); }};
    };
    makers.icon = [](const QString& nodeId, const IconSourceState& state, QWidget* parent) {
        // The second member stays empty, so unlike the text and file panels this one is handed
        // over without a refresh callback.
        return InspectorPanel::SourcePanel{new IconSourcePanel(nodeId, state, parent), {}};
    };
    inspector.setSourcePanelMakers(std::move(makers));
}
