/*
 * Looks up the frame behind an input slot and checks frames before use, so callers can pass on a
 * null result untested. The slot is read with find, so asking about a free one adds no entry to
 * the node's inputs.
 */
#include "engine/effects/mixers/MixerInputs.h"

#include "engine/graph/Connectable.h"
#include "engine/kit/ofFbo.h"
#include "engine/parameters/Parameter.h"

std::shared_ptr<ofFbo> frameAtSlot(Connectable& node, int slot) {
    const auto found = node.inputs.find(slot);
    if (found == node.inputs.end() || !found->second || !found->second->start) return nullptr;
    return found->second->start->frame();
}

bool isDrawable(const std::shared_ptr<ofFbo>& frame) {
    // Order matters: null is ruled out first.
    return frame && frame->isAllocated() && frame->getTexture().isAllocated();
}

bool canShade(const std::shared_ptr<ofFbo>& input, const std::shared_ptr<ofFbo>& output) {
    return input && input->isAllocated() && output && output->isAllocated();
}

std::shared_ptr<Parameter> knob(const char* label, float value, float min, float max) {
    return std::make_shared<Parameter>(label, value, min, max, ParameterType_Float);
}

std::shared_ptr<Parameter> toggle(const char* label, bool isOn) {
    return std::make_shared<Parameter>(label, isOn ? 1.0f : 0.0f, 0.0f, 1.0f, ParameterType_Bool);
}
