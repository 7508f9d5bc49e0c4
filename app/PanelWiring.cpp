#include "app/PanelWiring.h"

#include "app/panels/PointPad.h"
#include "app/panels/TextSourcePanel.h"
#include "app/stage/FramePads.h"

void connectPanels() {
    // The text source's pad shows the source's live frame under the point.
    TextSourcePanel::setPositionPadMaker([](const QString& nodeId, QWidget* parent, std::function<void(float, float)> moved) {
        auto* pad = new PositionPad(nodeId, parent);
        QObject::connect(pad, &PositionPad::moved, pad, [moved](float x, float y) { moved(x, y); });
        return PositionPadParts{pad, [pad](float x, float y) { pad->setPosition(x, y); },
                                [pad] { return pad->isDragging(); }};
    });
}
