/*
 * Runs a camera through a CameraCapture that exists only between a successful setup and close or
 * loss. Device, rate and format are merely stored until setup passes them on. Each update moves at
 * most one picture from the capture into the texture, which close leaves alone, so the last
 * picture can still be drawn.
 */
#include "engine/kit/ofVideoGrabber.h"

#include "engine/platform/CameraCapture.h"

ofVideoGrabber::ofVideoGrabber() = default;
ofVideoGrabber::~ofVideoGrabber() {
    close();
}

bool ofVideoGrabber::setPixelFormat(ofPixelFormat format) {
    if (format != OF_PIXELS_RGB && format != OF_PIXELS_RGBA) return false;
    pixelFormat = format;
    return true;
}

bool ofVideoGrabber::setup(int w, int h) {
    // Releases the previous capture first, so the same device can be opened again.
    close();
    capture = makeCameraCapture();
    lastError.clear();
    const CameraPixelFormat format = pixelFormat == OF_PIXELS_RGB ? CameraPixelFormat::RGB : CameraPixelFormat::RGBA;
    if (!capture->open(deviceId, w, h, frameRate, format, lastError)) {
        capture.reset();
        return false;
    }
    return true;
}

void ofVideoGrabber::close() {
    if (capture) capture->close();
    capture.reset();
    frameNew = false;
}

bool ofVideoGrabber::isInitialized() const {
    return capture && capture->isOpen();
}

void ofVideoGrabber::update() {
    // Cleared before any early return, so the flag describes this update only.
    frameNew = false;
    if (!isInitialized()) return;
    if (capture->grabFrame(pixels)) {
        texture.loadData(pixels.data(), capture->width(), capture->height(), GL_RGBA);
        frameNew = true;
    }
    if (!capture->isOpen()) {  // lost while open; a picture taken just before still counts
        // The reason has to be read before the capture holding it is destroyed.
        lastError = capture->lostReason();
        capture.reset();
    }
}

void ofVideoGrabber::draw(float x, float y, float w, float h) const {
    texture.draw(x, y, w, h);
}

int ofVideoGrabber::getWidth() const {
    return capture ? capture->width() : 0;
}
int ofVideoGrabber::getHeight() const {
    return capture ? capture->height() : 0;
}

std::vector<ofVideoDevice> ofVideoGrabber::listDevices() {
    // Without a capture of its own, the grabber makes a temporary one that lives until this call
    // returns.
    std::unique_ptr<CameraCapture> lister = capture ? nullptr : makeCameraCapture();
    CameraCapture& source = capture ? *capture : *lister;
    std::vector<ofVideoDevice> devices;
    for (const CameraDevice& d : source.listDevices()) devices.push_back({d.id, d.name, d.path, true});
    return devices;
}
