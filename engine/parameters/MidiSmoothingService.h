#pragma once
#include "engine/core/ConfigurableService.h"

// Engine service; created on first use by getService and never destroyed.
class MidiSmoothingService : public ConfigurableService {
public:
    static MidiSmoothingService* getService();

    // Once per frame step, engine thread.
    void update();

    // The settings "midi.smoothing" and "midi.smoothingMs" (applied by the settings store) and the
    // workspace section "midiSmoothing". The time is held within 0 to 4000 ms.
    void setEnabled(bool isEnabled) { enabled = isEnabled; }
    void setDurationMs(float milliseconds);
    bool enabled = false;
    float durationMs = 80.0f;

    nlohmann::json config() override;
    void loadConfig(const nlohmann::json& section) override;

private:
    MidiSmoothingService() = default;
    template <class T>
    friend T* serviceInstance(void (*)(T&));
};
