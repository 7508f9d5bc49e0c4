#pragma once
// The output resolution every source and effect renders at, and the layout flags of a workspace.
// Owns the "layout" section of the workspace configuration.
//
// Threads: no lock. Engine thread, and the set-up thread during start-up. The flat interface reads
// resolution, outputWidth and outputHeight from its calling thread without a lock.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ConfigurableService.h"
#include "engine/core/ObservableSubject.h"

// Output resolution presets; index 7 (outside the table) stands for a free size.
struct ResolutionPreset {
    const char* name;  // the value of the setting "output.resolution"
    float widthPx;
    float heightPx;
};
inline constexpr std::array<ResolutionPreset, 7> resolutionPresets{{
    {"240p", 426, 240},
    {"360p", 640, 360},
    {"480p", 854, 480},
    {"720p", 1280, 720},
    {"1080p", 1920, 1080},
    {"1440p", 2560, 1440},
    {"4k", 3840, 2160},
}};
inline constexpr int32_t customResolutionIndex = 7;

// Engine service; created on first use by getService and never destroyed.
class LayoutStateService : public ConfigurableService {
public:
    using Color = std::array<float, 4>;  // red, green, blue, alpha

    static LayoutStateService* getService();

    // An index in 0..6 sets the preset size and notifies; any other index is ignored.
    void setResolutionIndex(int32_t index);
    // A free size; the index stays. Notifies even when the size is unchanged.
    void setResolution(float widthPx, float heightPx);
    // The callback runs on the thread that changes the size; it is not called when subscribing.
    [[nodiscard]] observable::infinite_subscription subscribeResolutionChanged(std::function<void()> callback);
    // Stores the path and flags the workspace configuration as changed.
    void setLibraryPath(const std::string& path);
    void addColorToHistory(const Color& color);
    // (2000 / scale, 1125 / scale).
    std::pair<float, float> previewCanvasSize(float scale) const;

    nlohmann::json config() override;
    // Reads the members in a fixed order; a missing or wrongly typed member raises nlohmann's type
    // error and leaves the members read so far changed.
    void loadConfig(const nlohmann::json& section) override;

    bool showAudioSettings = false;
    bool midiEnabled = false;
    bool oscillationEnabled = true;  // oscillators tick only while set
    bool stageModeEnabled = false;
    bool allParametersInStageMode = true;
    bool helpEnabled = true;
    bool welcomeScreenEnabled = false;
    bool portrait = false;
    bool abletonBPMEnabled = false;
    bool flowEnabled = true;
    bool OutputWindowUpdatesAutomatically = true;
    int32_t resolution = 3;
    float outputWidth = 1280.0f;
    float outputHeight = 720.0f;
    observable::subject resolutionChanged;
    std::string libraryPath;
    std::vector<Color> colorHistory{Color{0.0f, 0.0f, 0.0f, 0.0f}};
    bool actionBarExpanded = true;

    // Copies of resolution, outputWidth and outputHeight that other threads may read at any time;
    // the engine thread refreshes them whenever the size changes.
    std::atomic<int32_t> sharedResolution{3};
    std::atomic<float> sharedWidth{1280.0f};
    std::atomic<float> sharedHeight{720.0f};

private:
    LayoutStateService() = default;
    void publishSize();
    template <class T>
    friend T* serviceInstance(void (*)(T&));

    void applyPreset(int32_t index);
};
