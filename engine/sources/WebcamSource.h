#pragma once
// A live camera (video-source kind 0). Setup negotiates RGB, then RGBA, with the camera at the
// output size; each frame step that brings a new picture draws it stretched into a raw frame
// (offered to the texture manager as "sourceRaw:<id>" for a crop editor) and runs the crop and
// placement of its settings from there into the source's frame. A camera that goes away while it
// plays is reported once; the frame keeps its last picture and the camera is set up again when it
// is listed again.
//
// Threads: engine thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/kit/ofVideoGrabber.h"
#include "engine/sources/TransformCrop.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceSettings.h"

class WebcamVideoSourceSettings : public VideoSourceSettings {
public:
    // The base applies `config` before "Device" and the crop group exist; registers everything.
    WebcamVideoSourceSettings(const std::string& id, nlohmann::json config);
    ~WebcamVideoSourceSettings() override;

    std::shared_ptr<Parameter> device;  // "Device": the device number; options are the device names
    TransformCrop crop;
};

class WebcamSource : public VideoSource {
public:
    WebcamSource(std::string id, std::string name);
    ~WebcamSource() override;

    std::shared_ptr<Settings> settings() override;
    void setup() override;
    void saveFrame() override;
    nlohmann::json serialize() override;
    // A non-object logs "Error hydrating WebcamSource from json"; "id" and "sourceName" must be strings.
    void load(const nlohmann::json& config) override;
    void teardown() override;

    // Engine thread only.
    std::shared_ptr<WebcamVideoSourceSettings> webcamSettings;
    std::vector<std::string> deviceNames;
    std::shared_ptr<ofFbo> rawFrame;
    ofVideoGrabber grabber;
    bool active = false;
    int lastDevice = -1;
    bool isDeviceLost = false;  // the open camera went away; looked for until it is back

private:
    void loseDevice();
    void lookForLostDevice();

    // Engine thread only.
    uint64_t nextDeviceLookMs = 0;
    bool isReopenArmed = false;  // the next look that lists the device sets it up
    LifetimeTracker lifetime;
};
