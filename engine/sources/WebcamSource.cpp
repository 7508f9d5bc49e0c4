/*
 * Plays a live camera into a video source's frame. setup opens the chosen device and records the
 * outcome in active; saveFrame first reacts to a changed device number, then to a lost camera, and
 * then draws a new picture into rawFrame and crops it into fbo. The flags active, isDeviceLost and
 * isReopenArmed carry the state between steps: loseDevice sets them, lookForLostDevice polls the
 * device list and calls setup again, and a successful setup or a teardown ends the search.
 */
#include "engine/sources/WebcamSource.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/sources/IOSurfaceTextureManager.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofUtils.h"
#include "engine/core/JsonMember.h"
#include "engine/parameters/Parameter.h"

namespace {
// How often a lost camera is looked for: a listing opens every video device node.
constexpr uint64_t kDeviceLookIntervalMs = 2000;
}  // namespace

// ---- settings --------------------------------------------------------------------------------

WebcamVideoSourceSettings::WebcamVideoSourceSettings(const std::string& id, nlohmann::json config)
    : VideoSourceSettings(id, std::move(config)),
      device(std::make_shared<Parameter>("Device", 0.0f, 0.0f, 100.0f, ParameterType_Int)),
      crop(id) {
    // The base constructor has already put width, height, start and end in the list; device and
    // the crop parameters have to join them before registerParameters runs.
    parameters.push_back(device);
    crop.appendParameters(parameters);
    crop.appendOscillators(oscillators);
    registerParameters();
}

WebcamVideoSourceSettings::~WebcamVideoSourceSettings() = default;

// ---- source ----------------------------------------------------------------------------------

WebcamSource::WebcamSource(std::string id, std::string name)
    : VideoSource(id, std::move(name), VideoSourceType_Webcam),
      webcamSettings(std::make_shared<WebcamVideoSourceSettings>(id, nlohmann::json(0))) {
    lifetime.track("WebcamSource");
}

WebcamSource::~WebcamSource() {
    grabber.close();
}

std::shared_ptr<Settings> WebcamSource::settings() {
    return webcamSettings;
}

void WebcamSource::setup() {
    // Cleared first, so that a set-up ending in the early return below leaves saveFrame stopping
    // at its active check.
    active = false;
    grabber.close();
    const int device = webcamSettings->device->intValue;
    grabber.setDeviceID(device);
    grabber.setDesiredFrameRate(30);
    const LayoutStateService* layout = LayoutStateService::getService();
    const int w = static_cast<int>(layout->outputWidth), h = static_cast<int>(layout->outputHeight);
    // RGB is tried first and RGBA is the fallback, both at the output size; a refused attempt is
    // closed before the next format is set.
    for (ofPixelFormat format : {OF_PIXELS_RGB, OF_PIXELS_RGBA}) {
        const char* name = format == OF_PIXELS_RGB ? "RGB" : "RGBA";
        grabber.setPixelFormat(format);
        if (grabber.setup(w, h)) {
            ofLogNotice("WebcamSource") << "device " << device << " negotiated " << name << " @ " << w << "x" << h;
            active = true;
            break;
        }
        ofLogWarning("WebcamSource") << "device " << device << " rejected " << name << ", trying next";
        if (!grabber.getLastError().empty())
            ofLogVerbose("WebcamSource") << "device " << device << ": " << grabber.getLastError();
        grabber.close();
    }
    if (!active) {
        // isDeviceLost, deviceNames and lastDevice stay as they were on this path, so a failed
        // reopening leaves the search for the lost camera running.
        ofLogError("WebcamSource") << "device " << device << " accepted neither RGB nor RGBA @ " << w << "x" << h
                                   << " \u2014 leaving source inactive";
        return;
    }
    // A camera that comes back keeps its last picture up until its first new one.
    if (!isDeviceLost || !fbo->isAllocated() || fbo->getWidth() != w || fbo->getHeight() != h)
        fbo->allocate(w, h, GL_RGBA, 0);
    // Cleared after the allocation check above, which needs the old value to tell a returning
    // camera from a newly opened one.
    isDeviceLost = false;
    deviceNames.clear();
    for (const ofVideoDevice& d : grabber.listDevices()) deviceNames.push_back(d.deviceName);
    std::sort(deviceNames.begin(), deviceNames.end());
    webcamSettings->device->options = deviceNames;
    lastDevice = device;
}

void WebcamSource::saveFrame() {
    if (webcamSettings->device->intValue != lastDevice) {
        // Noted before setup, which sets it only on success; otherwise a device that refuses to
        // open would be set up again at every step. The initial -1 differs from the default device
        // 0, so a first step without an earlier setup opens the camera.
        lastDevice = webcamSettings->device->intValue;
        isDeviceLost = false;  // another camera was chosen
        setup();
    }
    // This has to come before the active check, because loseDevice has cleared active and the
    // search would otherwise not run.
    if (isDeviceLost) lookForLostDevice();
    if (!active) return;
    grabber.update();
    if (!grabber.isInitialized()) loseDevice();
    if (!grabber.isFrameNew()) return;

    const LayoutStateService* layout = LayoutStateService::getService();
    const int w = static_cast<int>(layout->outputWidth), h = static_cast<int>(layout->outputHeight);
    if (!rawFrame) rawFrame = std::make_shared<ofFbo>();
    // A changed output size, say from 1280x720 to 1920x1080, remakes this frame without reopening
    // the camera; the picture is stretched to fit.
    if (!rawFrame->isAllocated() || rawFrame->getWidth() != w || rawFrame->getHeight() != h)
        rawFrame->allocate(w, h, GL_RGBA, 0);
    if (!rawFrame->isAllocated()) return;
    rawFrame->begin();
    ofClear(0, 0, 0, 255);
    // The draw colour multiplies the texture, so white leaves the camera's colours unchanged.
    ofSetColor(255);
    grabber.draw(0, 0, static_cast<float>(w), static_cast<float>(h));
    rawFrame->end();

    const std::string key = "sourceRaw:" + id;
    IOSurfaceTextureManager& manager = IOSurfaceTextureManager::instance();
    // The raw picture is published while the manager holds an entry for this key; without one the
    // step skips that work.
    if (manager.hasEntry(key))
        manager.publishTexture(key, rawFrame->getId(), rawFrame->getWidth(), rawFrame->getHeight());

    webcamSettings->crop.apply(rawFrame->getTexture(), fbo);
}

void WebcamSource::loseDevice() {
    active = false;
    isDeviceLost = true;
    isReopenArmed = true;
    // A camera lost at 10000 ms is first looked for at 12000 ms; the armed flag lets that look
    // reopen it at once if it is listed.
    nextDeviceLookMs = ofGetElapsedTimeMillis() + kDeviceLookIntervalMs;
    ofLogWarning("WebcamSource") << "device " << webcamSettings->device->intValue << " lost: " << grabber.getLastError()
                                 << " \u2014 keeping its last picture";
}

// Quiet and cheap while the camera stays away: one listing per interval, no set-up. A listed
// device is set up once; should that fail, the next attempt waits until the device has been
// missing from a listing, so a camera that is there but will not open does not repeat set-up lines.
void WebcamSource::lookForLostDevice() {
    const uint64_t nowMs = ofGetElapsedTimeMillis();
    if (nowMs < nextDeviceLookMs) return;
    nextDeviceLookMs = nowMs + kDeviceLookIntervalMs;
    const int device = webcamSettings->device->intValue;
    // Presence is judged by number: device 1 needs at least two listed devices. A listing without
    // it arms the next attempt.
    if (device < 0 || device >= static_cast<int>(grabber.listDevices().size())) {
        isReopenArmed = true;
        return;
    }
    if (!isReopenArmed) return;
    isReopenArmed = false;
    setup();
}

void WebcamSource::teardown() {
    active = false;
    // Left set, this would make the next saveFrame look for the camera and reopen it. lastDevice
    // is kept, so a torn-down source stays closed until setup is called or the device number
    // changes.
    isDeviceLost = false;
    grabber.close();
    if (fbo) fbo->clear();
    if (optionalShaderFbo) optionalShaderFbo->clear();
}

nlohmann::json WebcamSource::serialize() {
    return {
        {"id", id},
        {"sourceName", sourceName},
        {"videoSourceType", static_cast<int>(VideoSourceType_Webcam)},
        {"settings", webcamSettings->serialize()},
        {"x", savedPosition().x},
        {"y", savedPosition().y},
    };
}

void WebcamSource::load(const nlohmann::json& json) {
    if (!json.is_object()) {
        logMessage("Error hydrating WebcamSource from json");
        return;
    }
    // The id is fixed at construction (the key the service registers the source under); it is
    // read only so a mistyped one raises the JSON library's type error like the name.
    jsonMember(json, "id").get<std::string>();
    sourceName = jsonMember(json, "sourceName").get<std::string>();
    // The settings are optional and a missing entry keeps the current ones. A loaded device number
    // takes effect at the next saveFrame, which compares it with lastDevice.
    if (auto found = json.find("settings"); found != json.end()) webcamSettings->load(*found);
}
