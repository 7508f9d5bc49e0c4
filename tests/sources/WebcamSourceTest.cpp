/*
 * Runs a webcam source against a scripted camera, so negotiation, loss and recovery are tested
 * without hardware. A test installs its camera options first, then sets up a source, directly or
 * through the service, and steps it with updates whose pictures and log lines it checks. The
 * camera shares its open count and unplugged flag with the test through the stored options, and
 * time passes by moving the fixture's clock by hand. The last test stands apart: it runs the V4L2
 * back-end on a temporary folder and on the machine's own devices.
 */
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/parameters/Parameter.h"
#include "engine/platform/CameraCapture.h"
#include "engine/sources/WebcamSource.h"
#include "tests/sources/SourceKindsFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;

class WebcamSourceTest : public SourceKindsTest {
protected:
    // The factory captures the fixture rather than the argument, so it reads the stored options
    // whenever a capture is made. A second install replaces those options, and the test then reads
    // the new camera's counters.
    void install(TestCameraOptions chosen) {
        options = chosen;
        setCameraCaptureFactory([this] { return makeTestCameraCapture(options); });
    }
    // A webcam source on device 0, added to the service as the editor adds one.
    std::shared_ptr<WebcamSource> addCamera() {
        auto source =
            std::static_pointer_cast<WebcamSource>(sources->makeWebcamVideoSource("Cam", 0, {1, 2}, "cam", json(0)));
        sources->addVideoSource(source, "cam", json(0));
        return source;
    }
    void TearDown() override {
        // The factory holds a pointer to this fixture and is set outside it, so it is cleared
        // before the fixture goes away.
        setCameraCaptureFactory({});
        SourceKindsTest::TearDown();
    }
    TestCameraOptions options;
};

TEST_F(WebcamSourceTest, PublishesTheTestCamerasFramesInOrder) {
    install({});
    LogCapture log;
    auto source = addCamera();
    EXPECT_TRUE(source->active);
    EXPECT_TRUE(log.contains("WebcamSource", "device 0 negotiated RGB @ 320x180"));
    for (uint32_t frame = 1; frame <= 3; ++frame) {
        sources->update();
        const auto px = pixels(*source->fbo);
        // The camera's pictures carry their number: frame n has red n and green 255 - n, so frame
        // 2 is {2, 253, 0, 255}. With a tolerance of 0, a skipped, repeated or swapped frame fails
        // here.
        EXPECT_TRUE(near(at(px, 320, 160, 90), {static_cast<int>(frame), 255 - static_cast<int>(frame), 0, 255}, 0))
            << "frame " << frame;
        EXPECT_TRUE(near(at(px, 320, 0, 0), at(px, 320, 319, 179), 0));  // stretched over the whole frame
    }
    // RGB is accepted at the first try, so negotiation costs a single open.
    EXPECT_EQ(*options.openCount, 1);
    EXPECT_EQ(source->webcamSettings->device->options, std::vector<std::string>{"Test Camera"});
}

TEST_F(WebcamSourceTest, AnRgbOnlyDeviceIsNegotiatedToRgba) {
    TestCameraOptions rgbData;
    rgbData.acceptedFormats = {CameraPixelFormat::RGBA};  // refuses to be asked for RGB...
    rgbData.nativeFormat = CameraPixelFormat::RGB;        // ...though its pictures are RGB
    install(rgbData);
    LogCapture log;
    auto source = std::make_shared<WebcamSource>("cam", "Cam");
    source->setup();
    EXPECT_TRUE(source->active);
    EXPECT_TRUE(log.contains("WebcamSource", "device 0 rejected RGB, trying next"));
    EXPECT_TRUE(log.contains("WebcamSource", "device 0 negotiated RGBA @ 320x180"));
    source->saveFrame();
    // One saveFrame after set-up gives frame 1, red 1 and green 254: the RGB picture arrives with
    // its channels in order and an opaque alpha.
    EXPECT_TRUE(near(at(pixels(*source->fbo), 320, 10, 10), {1, 254, 0, 255}, 0));
}

TEST_F(WebcamSourceTest, ARefusingOrMissingDeviceLeavesTheSourceInactive) {
    TestCameraOptions refusing;
    refusing.acceptedFormats = {};
    install(refusing);
    LogCapture log;
    auto source = std::make_shared<WebcamSource>("cam", "Cam");
    sources->addVideoSource(source, "cam", json(0));
    EXPECT_FALSE(source->active);
    EXPECT_TRUE(log.contains("WebcamSource", "device 0 rejected RGBA, trying next"));
    EXPECT_TRUE(log.contains("WebcamSource", "accepted neither RGB nor RGBA @ 320x180 \u2014 leaving source inactive"));
    sources->update();  // one more set-up attempt (last device still -1), then none
    sources->update();
    // Each set-up attempt opens twice, once as RGB and once as RGBA: two opens when the source is
    // added, two more in the first update and none in the second.
    EXPECT_EQ(*options.openCount, 4);
    EXPECT_FALSE(source->fbo->isAllocated());

    // A device number the back-end does not have: the same, and "Device" reopens once per change.
    install({});
    // The fresh options brought a new open count, so the total below starts from zero and not from
    // 4.
    source->webcamSettings->device->setIntValue(5);
    sources->update();
    EXPECT_FALSE(source->active);
    source->webcamSettings->device->setIntValue(0);
    sources->update();
    EXPECT_TRUE(source->active);
    // With the device unchanged, this update must not open it again.
    sources->update();
    EXPECT_EQ(*options.openCount, 3);  // 5 as RGB and RGBA, then 0 as RGB
}

TEST_F(WebcamSourceTest, SavesAndLoadsItsDeviceAndCrop) {
    install({{"B cam", "A cam"}});
    auto source =
        std::static_pointer_cast<WebcamSource>(sources->makeWebcamVideoSource("Cam", 1, {3, 4}, "cam", json(0)));
    source->webcamSettings->crop.minX->value = 0.25f;
    source->webcamSettings->crop.horizontalFlip->setBoolValue(true);
    sources->addVideoSource(source, "cam", json(0));
    // The camera reports B before A; the source offers the names sorted.
    EXPECT_EQ(source->webcamSettings->device->options, (std::vector<std::string>{"A cam", "B cam"}));
    const json saved = sources->config();
    // Emptied first, so that the lookup below can find just the source rebuilt from the saved
    // config.
    sources->clear();
    sources->loadConfig(saved);
    auto loaded = std::dynamic_pointer_cast<WebcamSource>(sources->videoSourceForId("cam"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->sourceName, "Cam");
    EXPECT_EQ(loaded->webcamSettings->device->intValue, 1);
    EXPECT_FLOAT_EQ(loaded->webcamSettings->crop.minX->value, 0.25f);
    EXPECT_TRUE(loaded->webcamSettings->crop.horizontalFlip->boolValue);
    EXPECT_TRUE(loaded->active);

    testing::internal::CaptureStdout();
    // An array where an object is expected: load has to report it on stdout, as an exception
    // leaving it would fail the test.
    loaded->load(json::array());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error hydrating WebcamSource from json"), std::string::npos);
}

TEST_F(WebcamSourceTest, AnUnpluggedCameraSaysSoOnceKeepsItsLastPictureAndComesBack) {
    install({});
    LogCapture log;
    auto source = addCamera();
    for (int frame = 1; frame <= 3; ++frame) sources->update();
    const Rgba lastPicture{3, 252, 0, 255};
    ASSERT_TRUE(near(at(pixels(*source->fbo), 320, 160, 90), lastPicture, 0));
    // The log keeps growing, so a caller notes its size beforehand and gets this module's messages
    // from that index on.
    const auto linesSince = [&](size_t first) {
        std::vector<std::string> lines;
        const auto entries = log.entries();
        for (size_t i = first; i < entries.size(); ++i)
            if (entries[i].module == "WebcamSource") lines.push_back(entries[i].message);
        return lines;
    };

    // Ten seconds of frame steps unplugged: one line, the last picture stays, no set-up is tried.
    const size_t beforeUnplug = log.entries().size();
    *options.isUnplugged = true;
    // 100 steps of 0.1 s span several of the 2 s looks, so a source that logged or opened at every
    // look would be caught.
    for (int step = 0; step < 100; ++step) {
        now += 0.1;
        sources->update();
    }
    EXPECT_EQ(linesSince(beforeUnplug),
              std::vector<std::string>{"device 0 lost: Test Camera: No such device \u2014 keeping its last picture"});
    EXPECT_TRUE(near(at(pixels(*source->fbo), 320, 160, 90), lastPicture, 0));
    EXPECT_EQ(*options.openCount, 1);

    // Plugged back: set up again at the next look (every 2 s), and the camera's frames flow again.
    const auto secondsUntilOpened = [&](int opens) {
        const double start = now;
        // The 5 s cap ends the loop when the source does not reopen; the returned time then
        // exceeds the bounds the callers check.
        while (*options.openCount < opens && now < start + 5) {
            now += 0.1;
            sources->update();
        }
        return now - start;
    };
    const size_t beforePlug = log.entries().size();
    *options.isUnplugged = false;
    // Just an upper bound, since the camera may return at any point between two looks: at most 2
    // s, plus a 0.1 s step and some rounding.
    EXPECT_LE(secondsUntilOpened(2), 2.15);
    EXPECT_EQ(*options.openCount, 2);
    EXPECT_TRUE(source->active);
    // The update that reopens the camera also publishes a picture. It is frame 4, following the 3
    // seen before the loss, so the steps spent unplugged used up no frames.
    EXPECT_TRUE(near(at(pixels(*source->fbo), 320, 160, 90), {4, 251, 0, 255}, 0));
    sources->update();
    EXPECT_TRUE(near(at(pixels(*source->fbo), 320, 160, 90), {5, 250, 0, 255}, 0));
    EXPECT_EQ(linesSince(beforePlug), std::vector<std::string>{"device 0 negotiated RGB @ 320x180"});

    // Pulled and put back at once: a line for this loss too, and the set-up waits for the next look.
    const size_t beforeSecondLoss = log.entries().size();
    *options.isUnplugged = true;
    now += 0.1;
    // This update runs while the camera is out, which lets the source notice the loss before the
    // flag is cleared.
    sources->update();
    *options.isUnplugged = false;
    // Bounded on both sides, as the wait now starts at the loss itself: reopening at once would
    // fail as surely as reopening late.
    EXPECT_NEAR(secondsUntilOpened(3), 2.0, 0.15);
    EXPECT_EQ(*options.openCount, 3);
    EXPECT_EQ(linesSince(beforeSecondLoss),
              (std::vector<std::string>{"device 0 lost: Test Camera: No such device \u2014 keeping its last picture",
                                        "device 0 negotiated RGB @ 320x180"}));
}

TEST(V4L2Camera, AFolderWithoutVideoNodesListsNothingAndOpensNothing) {
    TempDir dev;
    // Two different reasons to be passed over: this name fits a video node but belongs to a
    // regular file, while the next has no number after "video".
    std::ofstream(dev.path() / "video0") << "not a device";
    std::ofstream(dev.path() / "videox") << "not a node name";
    auto capture = makeV4L2CameraCapture(dev.path().string());
    EXPECT_TRUE(capture->listDevices().empty());
    std::string error;
    EXPECT_FALSE(capture->open(0, 320, 180, 30, CameraPixelFormat::RGB, error));
    EXPECT_NE(error.find("no video capture device 0"), std::string::npos);
    EXPECT_FALSE(capture->isOpen());
    std::vector<uint8_t> frame;
    EXPECT_FALSE(capture->grabFrame(frame));
    // The machine's own /dev lists whatever cameras it has (none on the build machines) without failing.
    auto system = makeV4L2CameraCapture();
    // With no camera the loop body does not run, so the check holds on any machine.
    for (const CameraDevice& device : system->listDevices()) EXPECT_FALSE(device.path.empty());
}

}  // namespace
}  // namespace halcyra::test
