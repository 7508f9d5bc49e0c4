/*
 * Opens a microphone source on the default input and on a made-up device, and checks the shape of
 * the buffers that arrive and the warning that a refusal logs. A subclass notes each buffer's
 * shape in atomics, which the test polls with a time limit, since both the sound and the refusal
 * come later than setup returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "engine/audio/MicrophoneAudioSource.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"

using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {
// Records the shape of the buffers the stream delivers.
class RecordingMicrophone : public MicrophoneAudioSource {
public:
    using MicrophoneAudioSource::MicrophoneAudioSource;
    void processForBeat(const SoundBuffer& buffer) override {
        channels = buffer.channelCount;
        rateHz = buffer.sampleRateHz;
        samples = buffer.sampleCount;
        // The count goes up after the shape is stored, so a test that has seen it rise reads
        // values from a delivered buffer.
        ++buffers;
        MicrophoneAudioSource::processForBeat(buffer);
    }
    std::atomic<int> channels{0}, rateHz{0}, buffers{0};
    std::atomic<size_t> samples{0};
};
}  // namespace

TEST(MicrophoneAudioSource, OpensAStereoInputAsMonoAt44100In512Frames) {
    HALCYRA_REQUIRE_SOUND_SERVER();
    const ofSoundDevice* monitor = nullptr;
    // The list owns the records and the pointer leads into it, so it must outlive the use of that
    // pointer.
    std::vector<ofSoundDevice> devices = ofSoundStream::getDeviceList();
    for (const ofSoundDevice& device : devices)
        if (device.isDefaultInput) monitor = &device;
    ASSERT_TRUE(monitor);
    // Two channels here are what make the single channel below proof of a conversion.
    ASSERT_EQ(monitor->inputChannels, 2u);

    RecordingMicrophone microphone(*monitor);
    EXPECT_EQ(microphone.deviceText, std::to_string(monitor->deviceID));
    microphone.setup();
    ASSERT_TRUE(microphone.active);
    EXPECT_TRUE(waitUntil([&] { return microphone.buffers.load() >= 2; }, 5s));
    EXPECT_EQ(microphone.channels.load(), 1);
    EXPECT_EQ(microphone.rateHz.load(), 44100);
    EXPECT_EQ(microphone.samples.load(), 512u);
    microphone.toggle();
    EXPECT_FALSE(microphone.active);
}

TEST(MicrophoneAudioSource, RefusedDeviceWarnsAndStaysInactive) {
    ofSoundDevice ghost;
    ghost.name = "Ghost Input";
    ghost.deviceID = 99;
    ghost.inputChannels = 1;
    MicrophoneAudioSource microphone(ghost);
    LogCapture log;
    microphone.setup();  // the refusal comes from the open's own thread
    EXPECT_TRUE(waitUntil([&] { return !log.entries().empty(); }, 5s));
    EXPECT_FALSE(microphone.active);
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, OF_LOG_WARNING);
    EXPECT_EQ(entries[0].module, "MicrophoneAudioSource");
    EXPECT_EQ(entries[0].message,
              "device 99 (\"Ghost Input\") rejected 44.1 kHz mono @ 512 frames — leaving source inactive");
    microphone.toggle();  // tries again
    EXPECT_TRUE(waitUntil([&] { return log.entries().size() >= 2; }, 5s));
    EXPECT_FALSE(microphone.active);
    // One warning for each attempt: a third would mean that the source had retried by itself.
    EXPECT_EQ(log.entries().size(), 2u);
    microphone.stop();
}
