#pragma once
// Glides MIDI-driven Parameters to their new values along an ease-out cubic instead of jumping:
// while smoothing is on, the MIDI service hands each new target here, and every frame step moves
// each pending Parameter from where it stood when the target came towards the target.
//
// Threads: setTarget, update and remove on the engine thread, setEnabled on the thread that applies
// settings; `mutex` guards `entries` in all four. `enabled` and `durationMs` are read without it.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/ConfigurableService.h"

class Parameter;

struct SmoothingEntry {
    std::weak_ptr<Parameter> parameter;
    float startValue = 0.0f;
    float targetValue = 0.0f;
    double startTime = 0.0;  // kit elapsed seconds
    float duration = 0.0f;   // seconds
};

// Engine service; created on first use by getService and never destroyed.
class MidiSmoothingService : public ConfigurableService {
public:
    static MidiSmoothingService* getService();

    // Starts or restarts p's glide from its current value to min + (max - min) * x (not clamped),
    // over durationMs.
    void setTarget(const std::shared_ptr<Parameter>& p, float x);
    // Once per frame step, engine thread: advances every glide, ends those that arrived. Takes no
    // lock while nothing moves.
    void update();
    void remove(const std::string& paramId);
    bool isMoving(const std::string& paramId);

    // The settings "midi.smoothing" and "midi.smoothingMs" (applied by the settings store) and the
    // workspace section "midiSmoothing". The time is held within 0 to 4000 ms. Turning smoothing
    // off puts every moving Parameter on its target at the next update.
    void setEnabled(bool isEnabled);
    void setDurationMs(float milliseconds);
    std::atomic<bool> enabled{false};
    std::atomic<float> durationMs{80.0f};

    // {"enabled", "durationMs"}. Loading ignores members of other types and leaves moves alone.
    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

private:
    MidiSmoothingService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));

    std::mutex mutex;
    std::map<std::string, SmoothingEntry> entries;  // by paramId, guarded by mutex
    std::atomic<bool> hasEntries{false};            // entries is not empty
};
