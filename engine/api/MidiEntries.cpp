// MIDI entries of the flat interface: learning, bindings and the input port list, all on the
// engine thread, which owns the MIDI service's tables.
#include <cstdlib>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/api/NewsCallbacks.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/parameters/MidiService.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"

// The list from hlc_get_midi_inputs is freed by hlc_free_name_list, which steps in units of
// HLCNamedIndex. This checks the size alone; the string must also stay the first field.
static_assert(sizeof(HLCMidiInputInfo) == sizeof(HLCNamedIndex), "hlc_free_name_list steps through both");

void hlc_begin_midi_learning(const char* paramId) {
    if (!paramId) return;
    runOnEngineThread([id = std::string(paramId)] {
        if (auto p = ParameterService::getService()->parameterForId(id)) MidiService::getService()->beginLearning(p);
    });
}

void hlc_stop_midi_learning(void) {
    runOnEngineThread([] { MidiService::getService()->stopLearning(); });
}

// The binding lives in two places: the service's table, read by hlc_get_midi_assignments, and the
// Parameter's descriptor, from which hlc_get_parameters derives hasMidiBinding. Both are cleared
// in one run so that the two lists agree.
void hlc_remove_midi_binding(const char* paramId) {
    if (!paramId) return;
    runOnEngineThread([id = std::string(paramId)] {
        auto p = ParameterService::getService()->parameterForId(id);
        if (!p) return;
        MidiService::getService()->removeAssignment(p);
        p->midiDescriptor.clear();
    });
}

HLCMidiAssignmentInfo* hlc_get_midi_assignments(int* count) {
    if (count) *count = 0;
    return runOnEngineThread([count]() -> HLCMidiAssignmentInfo* {
        // Read by reference without a copy, so the whole loop has to stay on the engine thread.
        const auto& table = MidiService::getService()->assignmentsByParamId;
        auto* records = allocateRecords<HLCMidiAssignmentInfo>(table.size());
        if (!records) return nullptr;
        size_t i = 0;
        for (const auto& [paramId, assignment] : table) {
            // An assignment whose Parameter is not registered is still listed, with its id and
            // descriptor but "Unknown" for both names.
            auto p = ParameterService::getService()->parameterForId(paramId);
            HLCMidiAssignmentInfo& info = records[i++];
            info.paramId = copyCString(paramId);
            info.name = copyCString(p ? p->name : "Unknown");
            info.ownerName = copyCString(p ? p->settingsName : "Unknown");
            info.midiDescriptor = copyCString(assignment.descriptor);
        }
        if (count) *count = static_cast<int>(i);
        return records;
    });
}

// Frees the four strings of each record before the array that holds their pointers; count must
// come from hlc_get_midi_assignments.
void hlc_free_midi_assignments(HLCMidiAssignmentInfo* records, int count) {
    if (!records) return;
    for (int i = 0; i < count; ++i) {
        for (char* text : {records[i].paramId, records[i].name, records[i].ownerName, records[i].midiDescriptor})
            std::free(text);
    }
    std::free(records);
}

HLCMidiInputInfo* hlc_get_midi_inputs(int* count) {
    if (count) *count = 0;
    return runOnEngineThread([count]() -> HLCMidiInputInfo* {
        const auto& inputs = MidiService::getService()->openInputs;
        auto* records = allocateRecords<HLCMidiInputInfo>(inputs.size());
        // Testing records in the condition skips the fill when there is no array to write to.
        for (size_t i = 0; records && i < inputs.size(); ++i) {
            records[i].name = copyCString(inputs[i]->getName());
            records[i].port = inputs[i]->getPort();
            records[i].open = inputs[i]->isOpen() ? 1 : 0;
        }
        if (count) *count = static_cast<int>(inputs.size());
        return records;
    });
}
