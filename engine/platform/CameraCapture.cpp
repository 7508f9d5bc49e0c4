/*
 * Decides which capture back-end callers get and supplies a synthetic one for tests. An installed
 * factory determines what makeCameraCapture() returns; with none installed the call falls through
 * to Video4Linux2. The synthetic camera checks a request against its options in open() and paints
 * each picture on demand in grabFrame(), without waiting for a frame time. Its counters and unplug
 * switch sit behind shared pointers, so a test holding a copy of the options can steer and watch a
 * capture made from them.
 */
#include "engine/platform/CameraCapture.h"

#include <mutex>

namespace {
std::mutex factoryMutex;
// Built on first use; returns a reference to the one shared slot, so callers hold factoryMutex for
// as long as they use it.
std::function<std::unique_ptr<CameraCapture>()>& factory() {
    static std::function<std::unique_ptr<CameraCapture>()> installed;
    return installed;
}

class TestCameraCapture : public CameraCapture {
public:
    explicit TestCameraCapture(TestCameraOptions options) : options(std::move(options)) {}

    std::vector<CameraDevice> listDevices() override {
        std::vector<CameraDevice> devices;
        if (*options.isUnplugged) return devices;
        for (size_t i = 0; i < options.deviceNames.size(); ++i)
            devices.push_back({static_cast<int>(i), options.deviceNames[i], ""});
        return devices;
    }

    bool open(int id, int w, int h, int frameRate, CameraPixelFormat format, std::string& error) override {
        (void)frameRate;
        // Closing first means that each failing return below leaves the capture closed with an
        // empty lostReason(). The attempt is counted before the checks, so refused opens count
        // too.
        close();
        ++*options.openCount;
        if (*options.isUnplugged) {
            error = "no video capture device " + std::to_string(id);
            return false;
        }
        if (id < 0 || id >= static_cast<int>(options.deviceNames.size())) {
            error = "no test camera " + std::to_string(id);
            return false;
        }
        bool accepted = false;
        for (CameraPixelFormat f : options.acceptedFormats) accepted = accepted || f == format;
        if (!accepted || w <= 0 || h <= 0) {
            error = std::string("test camera does not deliver ") + cameraPixelFormatName(format);
            return false;
        }
        frameWidth = w;
        frameHeight = h;
        deviceName = options.deviceNames[id];
        opened = true;
        return true;
    }

    void close() override {
        opened = false;
        lost.clear();
    }
    bool isOpen() const override { return opened; }
    const std::string& lostReason() const override { return lost; }
    int width() const override { return frameWidth; }
    int height() const override { return frameHeight; }

    bool grabFrame(std::vector<uint8_t>& rgba) override {
        if (!opened) return false;
        if (*options.isUnplugged) {
            // close() clears `lost`, so the reason has to be stored after it; deviceName survives
            // close() and is still there for the text.
            close();
            lost = deviceName + ": No such device";
            return false;
        }
        const uint32_t number = ++*options.framesDelivered;
        const size_t count = static_cast<size_t>(frameWidth) * frameHeight;
        const int channels = options.nativeFormat == CameraPixelFormat::RGB ? 3 : 4;
        std::vector<uint8_t> native(count * channels);
        for (size_t i = 0; i < count; ++i) {
            // Picture 1 is painted red 1, green 254; picture 256 wraps to red 0, green 255, and
            // 257 looks like 1 again.
            native[i * channels] = static_cast<uint8_t>(number % 256);
            native[i * channels + 1] = static_cast<uint8_t>(255 - number % 256);
            native[i * channels + 2] = 0;
            if (channels == 4) native[i * channels + 3] = 255;
        }
        // Four-channel data already has the output layout, so the buffers trade places without a
        // copy.
        if (channels == 4) {
            rgba.swap(native);
            return true;
        }
        rgba.resize(count * 4);
        for (size_t i = 0; i < count; ++i) {
            rgba[i * 4] = native[i * 3];
            rgba[i * 4 + 1] = native[i * 3 + 1];
            rgba[i * 4 + 2] = native[i * 3 + 2];
            rgba[i * 4 + 3] = 255;
        }
        return true;
    }

private:
    TestCameraOptions options;
    bool opened = false;
    std::string deviceName;  // of the open device
    std::string lost;
    int frameWidth = 0, frameHeight = 0;
};
}  // namespace

const char* cameraPixelFormatName(CameraPixelFormat format) {
    return format == CameraPixelFormat::RGB ? "RGB" : "RGBA";
}

std::unique_ptr<CameraCapture> makeCameraCapture() {
    std::function<std::unique_ptr<CameraCapture>()> installed;
    {
        // The function is copied under the lock and called after its release, so a factory may
        // itself call setCameraCaptureFactory() without deadlocking.
        std::lock_guard lock(factoryMutex);
        installed = factory();
    }
    return installed ? installed() : makeV4L2CameraCapture();
}

void setCameraCaptureFactory(std::function<std::unique_ptr<CameraCapture>()> f) {
    std::lock_guard lock(factoryMutex);
    factory() = std::move(f);
}

std::unique_ptr<CameraCapture> makeTestCameraCapture(const TestCameraOptions& options) {
    return std::make_unique<TestCameraCapture>(options);
}
