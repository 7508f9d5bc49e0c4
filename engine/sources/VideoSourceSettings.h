#pragma once
// The settings every video source carries: its frame size and play range. Also the source settings
// of an effect chain (FeedbackSource::settings, Shader::sourceSettings).
//
// Threads: engine thread only, like Settings.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/graph/Settings.h"

class VideoSourceSettings : public Settings {
public:
    // Applies `config` with Settings::load (a non-object keeps the defaults). `id` is not stored: the
    // settings take a new settings id of their own. Registers nothing with the parameter service.
    VideoSourceSettings(const std::string& id, nlohmann::json config);
    ~VideoSourceSettings() override = default;

    std::shared_ptr<Parameter> width;   // "width", 720 (100 to 2000)
    std::shared_ptr<Parameter> height;  // "height", 480 (100 to 2000)
    std::shared_ptr<Parameter> start;   // "start", 0 (0 to 1)
    std::shared_ptr<Parameter> end;     // "end", 1 (0 to 1)
    // "Selector": a member only, so it is neither saved nor registered.
    std::shared_ptr<Parameter> selector;
};

// New default settings with a new settings id; every call makes a new record.
std::shared_ptr<VideoSourceSettings> makeVideoSourceSettings();
