#pragma once
// How the inspector gets its frame pads (the position pad of a coordinate pair, the crop pad and the
// place pad of a transform). The pads themselves belong to the stage views; whoever builds the main
// window installs a maker for each kind with setPadMakers. Without a maker the inspector shows no pad
// and keeps the rows, readouts and reset buttons.
#include <QString>
#include <functional>

class QWidget;

namespace InspectorPads {

// A made pad: its widget (a child of the parent given to the maker) and the calls the inspector makes
// on it. Calls that do not apply to the pad's kind may be left empty.
struct Pad {
    QWidget* widget = nullptr;
    std::function<void(float x, float y)> setPosition;  // ignored while the user drags
    std::function<void(float minX, float maxX, float minY, float maxY)> setCrop;
    std::function<void(float x, float y, float scale, float cropWidth, float cropHeight)> setPlacement;
    std::function<bool()> isDragging;
};

using Moved = std::function<void(float x, float y)>;  // 0..1, y from the top
using CropChanged = std::function<void(float minX, float maxX, float minY, float maxY)>;
using PlacementChanged = std::function<void(float x, float y, float scale)>;

struct Makers {
    // A pad that shows the node's frame with a draggable point.
    std::function<Pad(const QString& nodeId, QWidget* parent, Moved moved)> position;
    // A pad that shows a frame output ("sourceRaw:<id>" or a node id) with a crop rectangle.
    std::function<Pad(const QString& frameId, QWidget* parent, CropChanged changed)> crop;
    // A pad that shows a frame output ("transformCrop:<id>") with the placed rectangle.
    std::function<Pad(const QString& frameId, QWidget* parent, PlacementChanged changed)> place;
};

void setPadMakers(Makers makers);
const Makers& padMakers();

// Each returns an empty Pad when no maker is installed.
Pad makePositionPad(const QString& nodeId, QWidget* parent, Moved moved);
Pad makeCropPad(const QString& frameId, QWidget* parent, CropChanged changed);
Pad makePlacePad(const QString& frameId, QWidget* parent, PlacementChanged changed);

}  // namespace InspectorPads
