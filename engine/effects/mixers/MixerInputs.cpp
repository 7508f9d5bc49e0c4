#include "engine/effects/mixers/MixerInputs.h"

#include "engine/graph/Connectable.h"
#include "engine/kit/ofFbo.h"

std::shared_ptr<ofFbo> frameAtSlot(Connectable& node, int slot) {
    const auto found = node.inputs.find(slot);
    if (found == node.inputs.end() || !found->second || !found->second->start) return nullptr;
    return found->second->start->frame();
}

bool isDrawable(const std::shared_ptr<ofFbo>& frame) {
    return frame && frame->isAllocated() && frame->getTexture().isAllocated();
}

bool canShade(const std::shared_ptr<ofFbo>& input, const std::shared_ptr<ofFbo>& output) {
    return input && input->isAllocated() && output && output->isAllocated();
}
