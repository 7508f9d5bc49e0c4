// The MIDI button of the engine-side parameter rows.
#include "engine/core/LayoutStateService.h"
#include "engine/gui/CommonViews.h"
#include "engine/parameters/MidiService.h"
#include "engine/parameters/Parameter.h"

namespace CommonViews {

void MidiSelector(Parameter& p, ImVec2 size) {
    if (!LayoutStateService::getService()->midiEnabled) return;
    MidiService* midi = MidiService::getService();
    // Comparing addresses tells this row from another one that is learning; both the label and the
    // click depend on it.
    const bool isLearningThis = midi->isLearning() && midi->learningParameter.get() == &p;
    std::string label = "MIDI";
    if (midi->hasAssignment(p.paramId))
        label = midi->assignmentFor(p.paramId).descriptor;  // learning again replaces the binding
    else if (isLearningThis)
        label = "Learning";
    else if (midi->isLearning())
        label = "...";
    if (!FramedTextButton(p, label, size)) return;
    // A click cancels learning only while p is the one being learned and has no binding yet.
    // Otherwise, a bound p included, it starts learning for p, provided p has a shared owner to
    // hand over.
    if (isLearningThis && !midi->hasAssignment(p.paramId)) {
        midi->stopLearning();
        return;
    }
    if (auto held = p.weak_from_this().lock()) midi->beginLearning(held);
}

}  // namespace CommonViews
