// Video4Linux2 back-end of CameraCapture: memory-mapped streaming, polled without waiting.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/platform/CameraCapture.h"

namespace {

// Repeats a request that a signal interrupted, so callers see only real failures and can read
// errno for them.
int xioctl(int fd, unsigned long request, void* arg) {
    int result;
    do result = ioctl(fd, request, arg);
    while (result == -1 && errno == EINTR);
    return result;
}

// The YUV conversion can leave the byte range: with neutral colour, a Y byte of 255 gives 278 and
// a Y byte of 0 gives -19.
uint8_t clampByte(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The capture devices among /dev/video*, in name order (video0 before video1 before video10).
std::vector<std::filesystem::path> videoNodes(const std::string& folder) {
    std::vector<std::filesystem::path> nodes;
    std::error_code error;
    // With the error code a missing folder yields an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The length test drops a bare "video", which has no number for the sort below to parse.
        if (name.rfind("video", 0) == 0 && name.size() > 5 &&
            std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            nodes.push_back(entry.path());
    }
    std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
        return std::stoi(a.filename().string().substr(5)) < std::stoi(b.filename().string().substr(5));
    });
    return nodes;
}

class V4L2CameraCapture : public CameraCapture {
public:
    explicit V4L2CameraCapture(std::string folder) : folder(std::move(folder)) {}
    ~V4L2CameraCapture() override { close(); }

    // A device's id is its position among the nodes that qualify, not the number in its name: if
    // video1 cannot capture, video0 gets id 0 and video2 gets id 1. Nodes that cannot be opened
    // are skipped and take no id.
    std::vector<CameraDevice> listDevices() override {
        std::vector<CameraDevice> devices;
        for (const auto& node : videoNodes(folder)) {
            const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            v4l2_capability caps{};
            if (xioctl(fd, VIDIOC_QUERYCAP, &caps) == 0) {
                // `capabilities` describes the physical device as a whole, while `device_caps`,
                // where present, describes this node. Without the distinction a camera's metadata
                // node would pass for a capture device.
                const uint32_t c = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
                if ((c & V4L2_CAP_VIDEO_CAPTURE) && (c & V4L2_CAP_STREAMING))
                    devices.push_back(
                        {static_cast<int>(devices.size()), reinterpret_cast<const char*>(caps.card), node.string()});
            }
            ::close(fd);
        }
        return devices;
    }

    bool open(int id, int w, int h, int frameRate, CameraPixelFormat format, std::string& error) override {
        close();
        // The id is looked up in a fresh listing, so it means the same camera only while the set
        // of devices has not changed.
        const auto devices = listDevices();
        if (id < 0 || id >= static_cast<int>(devices.size())) {
            error = "no video capture device " + std::to_string(id) + " in " + folder;
            return false;
        }
        fd = ::open(devices[id].path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = devices[id].path + ": " + std::strerror(errno);
            return false;
        }
        // Kept apart from `fd` because loseDevice still needs the path after close.
        devicePath = devices[id].path;
        // The format has to be settled first, since the driver sizes its buffers by it. On failure
        // close also unmaps whatever startStreaming had mapped by then.
        if (!negotiate(w, h, format, error) || !startStreaming(frameRate, error)) {
            close();
            return false;
        }
        return true;
    }

    // Stops the stream before unmapping, so the driver is done with the buffers, and closes the
    // descriptor last. Calling it when nothing is open is harmless, and it also clears the reason
    // of an earlier loss.
    void close() override {
        if (fd >= 0) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd, VIDIOC_STREAMOFF, &type);
        }
        for (auto& b : buffers)
            if (b.start != MAP_FAILED) munmap(b.start, b.length);
        buffers.clear();
        if (fd >= 0) ::close(fd);
        fd = -1;
        lost.clear();
    }

    bool isOpen() const override { return fd >= 0; }
    const std::string& lostReason() const override { return lost; }
    // The size the driver settled on, which may differ from the one passed to open. Both values
    // survive close.
    int width() const override { return frameWidth; }
    int height() const override { return frameHeight; }

    // Returns whether at least one picture was converted; otherwise `rgba` is left as it was. It
    // can return true in the same call that loses the device, so isOpen has to be checked
    // separately.
    bool grabFrame(std::vector<uint8_t>& rgba) override {
        if (fd < 0) return false;
        bool got = false;
        // Drain the queue so the newest picture wins. A streaming queue with buffers queued polls
        // POLLERR only when the driver gave up on it, and an unregistered (unplugged) device polls
        // POLLERR | POLLHUP and fails every ioctl with ENODEV: either way the device is gone.
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // The zero timeout makes this a mere look. A poll interrupted by a signal also ends
            // the loop, and the next call picks up what is waiting.
            if (poll(&p, 1, 0) <= 0) break;
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
                // The query runs before loseDevice is entered, while the descriptor is still open.
                loseDevice(queryError());
                break;
            }
            if (!(p.revents & POLLIN)) break;
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (xioctl(fd, VIDIOC_DQBUF, &buffer) != 0) {
                // EAGAIN only means that no filled buffer is ready, so the device is kept.
                if (errno != EAGAIN) loseDevice(errno);
                break;
            }
            if (buffer.index < buffers.size()) {
                // Converted before the buffer is queued again, because from then on the driver may
                // write over it. A later picture in the same drain replaces this one.
                convert(static_cast<const uint8_t*>(buffers[buffer.index].start), buffer.bytesused, rgba);
                got = true;
            }
            // A buffer not handed back starves the stream: the device is as good as gone.
            if (xioctl(fd, VIDIOC_QBUF, &buffer) != 0 && errno != EAGAIN) {
                loseDevice(errno);
                break;
            }
        }
        return got;
    }

private:
    // Why poll flagged the device: the errno of a capability query (ENODEV once it is unplugged),
    // or EIO when the device still answers but its queue failed.
    int queryError() const {
        v4l2_capability caps{};
        return xioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 ? EIO : errno;
    }

    // Takes the error by value, as close may change errno. The reason is set after close, which
    // would clear it.
    void loseDevice(int error) {
        close();
        lost = devicePath + ": " + std::strerror(error);
    }

    struct Buffer {
        // Marks an entry that is not mapped yet. startStreaming creates all entries before it maps
        // the first, so close may meet some of these after a failure.
        void* start = MAP_FAILED;
        size_t length = 0;
    };

    // Tries the wanted format, then YUYV, which convert can turn into RGBA itself.
    bool negotiate(int w, int h, CameraPixelFormat format, std::string& error) {
        const uint32_t wanted = format == CameraPixelFormat::RGB ? V4L2_PIX_FMT_RGB24 : V4L2_PIX_FMT_RGBA32;
        for (uint32_t pixelFormat : {wanted, static_cast<uint32_t>(V4L2_PIX_FMT_YUYV)}) {
            v4l2_format f{};
            f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            f.fmt.pix.width = static_cast<uint32_t>(w);
            f.fmt.pix.height = static_cast<uint32_t>(h);
            f.fmt.pix.pixelformat = pixelFormat;
            f.fmt.pix.field = V4L2_FIELD_NONE;
            // A driver may accept the request yet substitute another pixel format, so success
            // counts only if the format came back unchanged.
            if (xioctl(fd, VIDIOC_S_FMT, &f) != 0 || f.fmt.pix.pixelformat != pixelFormat) continue;
            devicePixelFormat = pixelFormat;
            // The driver may also adjust the size, so its answer is used from here on and not `w`
            // and `h`.
            frameWidth = static_cast<int>(f.fmt.pix.width);
            frameHeight = static_cast<int>(f.fmt.pix.height);
            const uint32_t bytesPerPixel = pixelFormat == V4L2_PIX_FMT_RGB24  ? 3
                                           : pixelFormat == V4L2_PIX_FMT_YUYV ? 2
                                                                              : 4;
            // Lines may be padded, so the driver's own figure is preferred. If it gives 0 the
            // lines are taken as packed: 640 pixels of YUYV make 1280 bytes.
            bytesPerLine = f.fmt.pix.bytesperline ? f.fmt.pix.bytesperline : f.fmt.pix.width * bytesPerPixel;
            return true;
        }
        error = std::string("device offers neither ") + cameraPixelFormatName(format) + " nor YUYV";
        return false;
    }

    bool startStreaming(int frameRate, std::string& error) {
        // A rate of 0 or less leaves the device at its own rate.
        if (frameRate > 0) {
            v4l2_streamparm parm{};
            parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // The interval is a fraction of a second, so 30 frames per second is 1/30.
            parm.parm.capture.timeperframe = {1, static_cast<uint32_t>(frameRate)};
            xioctl(fd, VIDIOC_S_PARM, &parm);  // a fixed-rate device keeps its own
        }
        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        // The driver writes back how many buffers it granted. At least two are needed, so that one
        // can be filled while the other is read.
        if (xioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count < 2) {
            error = "no capture buffers";
            return false;
        }
        buffers.resize(request.count);
        for (uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (xioctl(fd, VIDIOC_QUERYBUF, &buffer) != 0) {
                error = "buffer query failed";
                return false;
            }
            buffers[i].length = buffer.length;
            // The offset from the query identifies the buffer to mmap. Each buffer is queued right
            // after mapping, so the driver has somewhere to write once the stream starts.
            buffers[i].start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
            if (buffers[i].start == MAP_FAILED || xioctl(fd, VIDIOC_QBUF, &buffer) != 0) {
                error = "buffer mapping failed";
                return false;
            }
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd, VIDIOC_STREAMON, &type) != 0) {
            error = std::string("stream start failed: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    // Turns one device picture into packed RGBA, in the format and line length that negotiate
    // stored.
    void convert(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba) const {
        const size_t w = static_cast<size_t>(frameWidth), h = static_cast<size_t>(frameHeight);
        // The fill supplies the alpha byte, which the RGB24 and YUYV branches below do not write.
        rgba.assign(w * h * 4, 255);
        for (size_t y = 0; y < h; ++y) {
            const uint8_t* row = data + y * bytesPerLine;
            // A row is read only if it lies wholly within `size`: with 1280-byte lines and 2000
            // bytes, just row 0 is converted.
            if ((y + 1) * bytesPerLine > size) break;  // a short buffer keeps the rest opaque black
            uint8_t* out = &rgba[y * w * 4];
            for (size_t x = 0; x < w; ++x) {
                if (devicePixelFormat == V4L2_PIX_FMT_RGB24) {
                    std::memcpy(out + x * 4, row + x * 3, 3);
                } else if (devicePixelFormat == V4L2_PIX_FMT_RGBA32) {
                    std::memcpy(out + x * 4, row + x * 4, 4);
                } else {  // YUYV: two pixels share U and V
                    // Four bytes hold Y0, U, Y1, V. For x = 5 the group starts at byte 8, its Y is
                    // at byte 10, U at 9 and V at 11.
                    const uint8_t* pair = row + (x / 2) * 4;
                    const int Y = pair[(x % 2) * 2] - 16, U = pair[1] - 128, V = pair[3] - 128;
                    // Video-range YUV to RGB in fixed point: the factors are scaled by 256 and the
                    // 128 rounds before the shift. With neutral U and V, a Y byte of 16 gives 0
                    // and 235 gives 255.
                    out[x * 4] = clampByte((298 * Y + 409 * V + 128) >> 8);
                    out[x * 4 + 1] = clampByte((298 * Y - 100 * U - 208 * V + 128) >> 8);
                    out[x * 4 + 2] = clampByte((298 * Y + 516 * U + 128) >> 8);
                }
            }
        }
    }

    std::string folder;
    std::string devicePath;  // of the open device
    std::string lost;
    // Negative means not open; isOpen, grabFrame and close all go by it.
    int fd = -1;
    uint32_t devicePixelFormat = 0;
    uint32_t bytesPerLine = 0;
    int frameWidth = 0, frameHeight = 0;
    std::vector<Buffer> buffers;
};

}  // namespace

// No device is touched here; that begins with listDevices or open.
std::unique_ptr<CameraCapture> makeV4L2CameraCapture(const std::string& deviceFolder) {
    return std::make_unique<V4L2CameraCapture>(deviceFolder);
}
