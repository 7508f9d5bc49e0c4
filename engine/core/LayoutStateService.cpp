/*
 * Keeps the output size and layout flags, and converts them to and from the workspace's JSON
 * section. Each size change follows one path: the plain fields are set, publishSize copies them to
 * the atomics, then subscribers are notified. A preset change goes through applyPreset, whether it
 * comes from setResolutionIndex or loadConfig. The section holds the preset index but no width or
 * height, so loading derives both from the table.
 */
#include "engine/core/LayoutStateService.h"

#include <nlohmann/json.hpp>

#include "engine/core/EngineHooks.h"
#include "engine/core/ServiceAccessor.h"
#include "engine/core/JsonMember.h"

LayoutStateService* LayoutStateService::getService() {
    return serviceInstance<LayoutStateService>();
}

// Indexes the table unchecked, so callers must first establish that index is within 0..6. Index 4,
// for example, gives 1920 by 1080.
void LayoutStateService::applyPreset(int32_t index) {
    resolution = index;
    outputWidth = resolutionPresets[static_cast<size_t>(index)].widthPx;
    outputHeight = resolutionPresets[static_cast<size_t>(index)].heightPx;
    publishSize();
    resolutionChanged.notify();
}

void LayoutStateService::setResolutionIndex(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(resolutionPresets.size())) return;
    applyPreset(index);
}

void LayoutStateService::setResolution(float widthPx, float heightPx) {
    outputWidth = widthPx;
    outputHeight = heightPx;
    // Publishing comes before notifying, so a callback that reads the shared copies already finds
    // the new size.
    publishSize();
    resolutionChanged.notify();
}

void LayoutStateService::publishSize() {
    sharedResolution = resolution;
    sharedWidth = outputWidth;
    sharedHeight = outputHeight;
}

// A caller whose captured objects may die before this service should keep the result in a
// scoped_subscription, since dropping the plain handle leaves the callback active.
observable::infinite_subscription LayoutStateService::subscribeResolutionChanged(std::function<void()> callback) {
    return resolutionChanged.subscribe(std::move(callback));
}

void LayoutStateService::setLibraryPath(const std::string& path) {
    libraryPath = path;
    markWorkspaceDirty();
}

void LayoutStateService::addColorToHistory(const Color& color) {
    colorHistory.push_back(color);
}

// Independent of the output size: scale 2 gives 1000 by 562.5. The scale must not be zero.
std::pair<float, float> LayoutStateService::previewCanvasSize(float scale) const {
    return {2000.0f / scale, 1125.0f / scale};
}

nlohmann::json LayoutStateService::config() {
    // Starts as an explicit array so that an empty history is written as [] and not null, which
    // loadConfig could not read back as a list.
    nlohmann::json colors = nlohmann::json::array();
    for (const auto& color : colorHistory) colors.push_back(color);
    return {
        {"OutputWindowUpdatesAutomatically", OutputWindowUpdatesAutomatically},
        {"abletonBPMEnabled", abletonBPMEnabled},
        {"actionBarExpanded", actionBarExpanded},
        {"allParametersInStageMode", allParametersInStageMode},
        {"colorHistory", colors},
        {"flowEnabled", flowEnabled},
        {"helpEnabled", helpEnabled},
        {"libraryPath", libraryPath},
        {"midiEnabled", midiEnabled},
        {"oscillationEnabled", oscillationEnabled},
        {"portrait", portrait},
        {"resolution", resolution},
        {"showAudioSettings", showAudioSettings},
        {"stageModeEnabled", stageModeEnabled},
        {"welcomeScreenEnabled", welcomeScreenEnabled},
    };
}

void LayoutStateService::loadConfig(const nlohmann::json& section) {
    auto member = [&](const char* key) -> const nlohmann::json& { return jsonMember(section, key); };
    showAudioSettings = member("showAudioSettings").get<bool>();
    if (!member("libraryPath").is_null()) setLibraryPath(member("libraryPath").get<std::string>());
    libraryPath = member("libraryPath").get<std::string>();
    midiEnabled = member("midiEnabled").get<bool>();
    if (!member("oscillationEnabled").is_null()) oscillationEnabled = member("oscillationEnabled").get<bool>();
    portrait = member("portrait").get<bool>();
    OutputWindowUpdatesAutomatically = member("OutputWindowUpdatesAutomatically").get<bool>();
    allParametersInStageMode = member("allParametersInStageMode").get<bool>();
    helpEnabled = member("helpEnabled").get<bool>();
    welcomeScreenEnabled = member("welcomeScreenEnabled").get<bool>();

    // Collected in a local list so that a malformed colour that throws leaves the old history
    // intact. An empty stored array clears the history.
    std::vector<Color> colors;
    for (const auto& element : member("colorHistory").get<std::vector<nlohmann::json>>()) {
        colors.push_back({jsonFloat32(element.at(0), "colour", 0.0f), jsonFloat32(element.at(1), "colour", 0.0f),
                          jsonFloat32(element.at(2), "colour", 0.0f), jsonFloat32(element.at(3), "colour", 0.0f)});
    }
    colorHistory = std::move(colors);

    // A boolean counts as 0 or 1 and a fraction is truncated; anything outside the presets is ignored.
    const auto& stored = member("resolution");
    double index = stored.is_boolean() ? (stored.get<bool>() ? 1.0 : 0.0) : stored.get<double>();
    // The range is tested on the double because converting an out-of-range value to int32_t is
    // undefined. A stored 3.9 selects preset 3, -0.5 selects 0, and 7 changes nothing. Subscribers
    // run inside this call, before the flags below are read.
    if (index > -1.0 && index < static_cast<double>(resolutionPresets.size())) applyPreset(static_cast<int32_t>(index));

    abletonBPMEnabled = member("abletonBPMEnabled").get<bool>();
    actionBarExpanded = member("actionBarExpanded").get<bool>();
    flowEnabled = member("flowEnabled").get<bool>();
    // Read back too, so a relaunch can return to stage mode; optional, as older files may lack it.
    if (auto stage = section.find("stageModeEnabled"); stage != section.end() && stage->is_boolean())
        stageModeEnabled = stage->get<bool>();
}
