#pragma once
// Capture of camera pictures behind one small interface: list the devices, open one at a size
// and pixel format, take the newest picture, close. Two back-ends: Video4Linux2 (the devices of
// /dev/video*) and a test pattern that produces numbered frames.
//
// Threads: one object is used by one thread at a time (the engine thread); nothing blocks longer
// than one poll with a zero timeout.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class CameraPixelFormat { RGB, RGBA };
const char* cameraPixelFormatName(CameraPixelFormat format);

struct CameraDevice {
    int id = 0;        // the number open() takes
    std::string name;  // what the device calls itself
    std::string path;  // e.g. /dev/video0; empty for the test back-end
};

class CameraCapture {
public:
    virtual ~CameraCapture() = default;

    virtual std::vector<CameraDevice> listDevices() = 0;
    // Opens device `id` delivering `format` at width x height (the device may pick a nearby size,
    // reported by width()/height()). False, with `error` set, when the device is missing or does
    // not accept the format; the capture is then closed.
    virtual bool open(int id, int width, int height, int frameRate, CameraPixelFormat format, std::string& error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The newest picture when one arrived since the last call: RGBA8, top row first. Pictures of
    // an RGB device are widened to opaque RGBA here. A device that went away or failed while open
    // (unplugged, a driver error) closes the capture here: isOpen() turns false and lostReason()
    // says why.
    virtual bool grabFrame(std::vector<uint8_t>& rgba) = 0;
    // Why the capture closed by itself, e.g. "/dev/video0: No such device"; empty while open, after
    // close() and after a failed open().
    virtual const std::string& lostReason() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// A new capture of the installed back-end: Video4Linux2 unless a test installed another.
std::unique_ptr<CameraCapture> makeCameraCapture();
// Installs the back-end factory (an empty function restores Video4Linux2). For tests.
void setCameraCaptureFactory(std::function<std::unique_ptr<CameraCapture>()> factory);

// Video4Linux2: devices are the /dev/video* nodes that can capture video; pictures are asked for in
// RGB24 or RGBA32, and YUYV is accepted and converted when the driver offers nothing else.
std::unique_ptr<CameraCapture> makeV4L2CameraCapture(const std::string& deviceFolder = "/dev");

// The test back-end: devices named as given, accepting only the listed formats; every grabFrame
// delivers a new picture whose number (1, 2, 3 ...) is written into the red channel of every pixel
// and whose green channel is 255 - number % 256. `nativeFormat` is what the device produces: RGB
// data is widened to RGBA by the capture layer, as a real RGB camera's would be. While `isUnplugged`
// is set the devices are gone as an unplugged camera's would be: an open capture reports the loss
// at its next grabFrame, nothing is listed and open() fails with "no video capture device N".
struct TestCameraOptions {
    std::vector<std::string> deviceNames{"Test Camera"};
    std::vector<CameraPixelFormat> acceptedFormats{CameraPixelFormat::RGB, CameraPixelFormat::RGBA};
    CameraPixelFormat nativeFormat = CameraPixelFormat::RGB;
    // Shared with the test: how many times open() was called, and the frames delivered so far.
    std::shared_ptr<int> openCount = std::make_shared<int>(0);
    std::shared_ptr<uint32_t> framesDelivered = std::make_shared<uint32_t>(0);
    // Shared with the test: the switch that unplugs (true) and plugs back (false) the devices.
    std::shared_ptr<bool> isUnplugged = std::make_shared<bool>(false);
};
std::unique_ptr<CameraCapture> makeTestCameraCapture(const TestCameraOptions& options);
