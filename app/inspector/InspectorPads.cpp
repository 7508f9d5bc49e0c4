/*
 * Holds one set of pad makers for the whole program and passes a request, with its callback, to
 * the maker of that kind.
 */
#include "app/inspector/InspectorPads.h"

#include <utility>

namespace InspectorPads {

namespace {
// Created on first use, so it exists whenever makers are installed; setPadMakers replaces the
// three kinds together.
Makers& installed() {
    static Makers makers;
    return makers;
}
}  // namespace

void setPadMakers(Makers makers) {
    installed() = std::move(makers);
}
const Makers& padMakers() {
    return installed();
}

Pad makePositionPad(const QString& nodeId, QWidget* parent, Moved moved) {
    return installed().position ? installed().position(nodeId, parent, std::move(moved)) : Pad{};
}

Pad makeCropPad(const QString& frameId, QWidget* parent, CropChanged changed) {
    return installed().crop ? installed().crop(frameId, parent, std::move(changed)) : Pad{};
}

Pad makePlacePad(const QString& frameId, QWidget* parent, PlacementChanged changed) {
    return installed().place ? installed().place(frameId, parent, std::move(changed)) : Pad{};
}

}  // namespace InspectorPads
