#include "engine/api/NewsCallbacks.h"

#include <atomic>
#include <mutex>
#include <string>

#include "engine/api/halcyra_engine.h"
#include "engine/parameters/MidiService.h"
#include "engine/library/StrandService.h"

namespace {
std::atomic<void (*)(void)> strandsUpdatedCallback{nullptr};
std::atomic<void (*)(void)> libraryChangedCallback{nullptr};
std::atomic<void (*)(const char*, const char*)> midiLearnedCallback{nullptr};
}  // namespace

void notifyStrandsUpdated() {
    if (auto callback = strandsUpdatedCallback.load()) callback();
}

void notifyLibraryChanged() {
    if (auto callback = libraryChangedCallback.load()) callback();
}

void notifyMidiLearned(const char* paramId, const char* descriptor) {
    if (auto callback = midiLearnedCallback.load()) callback(paramId ? paramId : "", descriptor ? descriptor : "");
}

// Every registration adds one more forwarder to the strand catalogue's subject; each calls the
// pointer the slot holds when the catalogue changes.
void hlc_register_strands_updated_callback(void (*callback)(void)) {
    strandsUpdatedCallback = callback;
    StrandService::getService()->subscribeStrandsUpdated(notifyStrandsUpdated);
}
void hlc_register_library_changed_callback(void (*callback)(void)) { libraryChangedCallback = callback; }
// The MIDI service gets one forwarder, installed by the first registration before the engine thread
// runs; later registrations only swap the pointer it reads, so they never touch the service.
void hlc_register_midi_learned_callback(void (*callback)(const char*, const char*)) {
    static std::once_flag installed;
    midiLearnedCallback = callback;
    std::call_once(installed, [] {
        MidiService::getService()->learnedCallback = [](const std::string& paramId, const std::string& descriptor) {
            notifyMidiLearned(paramId.c_str(), descriptor.c_str());
        };
    });
}
