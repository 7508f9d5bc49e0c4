/*
 * Pairs every acquireFrames with one releaseFrames as ids pass from shown to fading and out; an
 * empty id holds nothing.
 */
#include "app/views/ShownNodes.h"

#include <utility>

#include "bridge/EngineBridge.h"

ShownNodes::~ShownNodes() {
    release(shown);
    release(fading);
}

// Clearing the id makes a second release do nothing, such as the destructor's after endFade.
void ShownNodes::release(QString& id) {
    if (id.isEmpty()) return;
    EngineBridge::instance().releaseFrames(id);
    id.clear();
}

bool ShownNodes::show(const QString& nodeId) {
    if (nodeId == shown) return false;
    release(fading);
    release(shown);
    shown = nodeId;
    if (!shown.isEmpty()) EngineBridge::instance().acquireFrames(shown);
    return true;
}

void ShownNodes::fadeTo(const QString& nodeId) {
    release(fading);
    fading = std::exchange(shown, nodeId);  // the retain moves with the id
    if (!shown.isEmpty()) EngineBridge::instance().acquireFrames(shown);
}
