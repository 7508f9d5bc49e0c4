#pragma once
// A camera as the kit offers it: choose the device, frame rate and pixel format, set up at a size,
// update once per frame, draw the newest picture. The camera itself is reached through the
// platform's CameraCapture (Video4Linux2, or the test back-end a test installs).
//
// Threads: the thread with the GL context current (update uploads the picture).
#include <memory>
#include <string>
#include <vector>

#include "engine/kit/ofTexture.h"

class CameraCapture;

// Pixel-format numbers of the kit: 2 RGB, 4 RGBA.
enum ofPixelFormat { OF_PIXELS_RGB = 2, OF_PIXELS_RGBA = 4 };

struct ofVideoDevice {
    int id = 0;
    std::string deviceName;
    std::string serialID;  // the device node, e.g. /dev/video0
    bool bAvailable = true;
};

class ofVideoGrabber {
public:
    ofVideoGrabber();
    ~ofVideoGrabber();
    ofVideoGrabber(const ofVideoGrabber&) = delete;
    ofVideoGrabber& operator=(const ofVideoGrabber&) = delete;

    void setDeviceID(int id) { deviceId = id; }
    void setDesiredFrameRate(int rate) { frameRate = rate; }
    // False for a format the kit cannot ask for.
    bool setPixelFormat(ofPixelFormat format);
    // Opens the device at w x h in the chosen format; false (with the reason in getLastError) when
    // the device is missing or refuses the format.
    bool setup(int w, int h);
    void close();
    bool isInitialized() const;
    const std::string& getLastError() const { return lastError; }

    // Takes the newest picture, if one came, into the texture. When the device went away while
    // open, the grabber closes: isInitialized() turns false and getLastError() says why.
    void update();
    bool isFrameNew() const { return frameNew; }
    void draw(float x, float y, float w, float h) const;
    ofTexture& getTexture() { return texture; }
    int getWidth() const;
    int getHeight() const;

    std::vector<ofVideoDevice> listDevices();

private:
    std::unique_ptr<CameraCapture> capture;
    int deviceId = 0;
    int frameRate = 30;
    ofPixelFormat pixelFormat = OF_PIXELS_RGB;
    bool frameNew = false;
    std::vector<uint8_t> pixels;
    ofTexture texture;
    std::string lastError;
};
