/*
 * Checks the sound stream wrapper against a running sound server whose default output is a null
 * sink. Device listing comes first, then a full loop: one stream plays a known wave into the sink
 * while a second records the sink's monitor, so the level heard can be compared with the level
 * sent. The last case asks for a device that is not there and expects a quiet failure.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "engine/kit/ofSoundStream.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace halcyra::test;
using namespace std::chrono_literals;

TEST(SoundStream, ListsTheNullSinkAndItsMonitor) {
    HALCYRA_REQUIRE_SOUND_SERVER();
    std::vector<ofSoundDevice> devices = ofSoundStream::getDeviceList();
    const ofSoundDevice* input = nullptr;
    const ofSoundDevice* output = nullptr;
    for (const ofSoundDevice& device : devices) {
        // The loop variable refers into the vector, so the pointer difference is the entry's
        // index: an id must equal its position in the list.
        EXPECT_EQ(device.deviceID, static_cast<int>(&device - devices.data()));
        if (device.isDefaultInput) input = &device;
        if (device.isDefaultOutput) output = &device;
    }
    ASSERT_TRUE(input && output);
    EXPECT_EQ(input->name, "Monitor of HalcyraNull");
    EXPECT_GE(input->inputChannels, 1u);
    EXPECT_EQ(output->name, "HalcyraNull");
    EXPECT_GE(output->outputChannels, 1u);
    EXPECT_FALSE(output->sampleRates.empty());
}

TEST(SoundStream, PlaysIntoTheSinkAndRecordsItFromTheMonitor) {
    HALCYRA_REQUIRE_SOUND_SERVER();
    // A square wave of +-0.5 played on two channels comes back on the monitor at that level.
    ofSoundStream player;
    ofSoundStreamSettings out;
    out.numOutputChannels = 2;
    out.bufferSize = 512;
    long phase = 0;
    out.outCallback = [&](ofSoundBuffer& buffer) {
        // The phase runs on across buffers, so the wave has no jump where one ends: frames 0 to 49
        // give -0.5, 50 to 99 give 0.5.
        for (size_t i = 0; i < buffer.getNumFrames(); ++i, ++phase)
            for (size_t c = 0; c < 2; ++c) buffer[i * 2 + c] = (phase / 50) % 2 ? 0.5f : -0.5f;
    };
    ASSERT_TRUE(player.setup(out)) << player.getLastError();

    ofSoundStream recorder;
    ofSoundStreamSettings in;
    in.numInputChannels = 1;
    in.bufferSize = 512;
    std::atomic<int> buffers{0};
    std::atomic<size_t> lastFrames{0};
    std::atomic<float> peak{0.0f};
    in.inCallback = [&](ofSoundBuffer& buffer) {
        lastFrames = buffer.getNumFrames();
        float largest = 0.0f;
        for (float v : buffer.getBuffer()) largest = std::max(largest, std::abs(v));
        // A running maximum, so silent buffers recorded before the player's sound arrives do no
        // harm.
        peak = std::max(peak.load(), largest);
        ++buffers;
    };
    ASSERT_TRUE(recorder.setup(in)) << recorder.getLastError();
    EXPECT_TRUE(waitUntil([&] { return peak.load() > 0.4f; }, 5s));
    EXPECT_NEAR(peak.load(), 0.5f, 0.02f);
    EXPECT_EQ(lastFrames.load(), 512u);

    auto before = std::chrono::steady_clock::now();
    recorder.close();
    player.close();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    int count = buffers.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(buffers.load(), count);  // no callback after close
}

TEST(SoundStream, RefusedDeviceFailsWithAReason) {
    HALCYRA_REQUIRE_SOUND_SERVER();
    ofSoundStream stream;
    ofSoundStreamSettings settings;
    ofSoundDevice ghost;
    // Ids are list positions, so 99 would exist only with at least 100 devices.
    ghost.deviceID = 99;
    settings.setInDevice(ghost);
    settings.numInputChannels = 1;
    LogCapture log;
    EXPECT_FALSE(stream.setup(settings));
    EXPECT_FALSE(stream.getLastError().empty());
    EXPECT_FALSE(stream.isRunning());
    for (const auto& entry : log.entries()) EXPECT_LT(entry.level, OF_LOG_NOTICE);  // the caller logs
    // Both calls must also return on a stream that never opened.
    stream.stop();
    stream.close();
}
