/*
 * Drives the system audio source through a scripted capture, and in the last two tests through the
 * real one. The source gets a factory, and setup() returns at once while a capture thread opens
 * the device, reads the mix format and pulls packets. The tests therefore poll active, isOpening()
 * or the tracker with waitUntil() before they look at log lines or results, and stop() ends the
 * run. The last two tests build the source without a factory: one where no server listens, one
 * against a running sound server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/audio/SystemAudioSource.h"
#include "engine/parameters/Parameter.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

// A capture that serves scripted packets, then times out on every wait.
class ScriptedCapture : public SystemAudioCapture {
public:
    struct Script {
        std::string failingOperation;  // "open", "mixFormat" or "start"; empty for none
        Format format{48000, 2, true, "float32le"};
        std::deque<std::vector<float>> packets;  // an empty vector stands for a silent packet of 480 frames
    };
    explicit ScriptedCapture(Script script) : script(std::move(script)) {}

    bool open(std::string& error) override { return step("open", error); }
    std::string deviceName() const override { return "Scripted Speakers"; }
    bool mixFormat(Format& format, std::string& error) override {
        format = script.format;
        return step("mixFormat", error);
    }
    bool start(std::string& error) override { return step("start", error); }
    // Ready for as long as packets remain. After that it sleeps for the whole timeout, as a device
    // with nothing to deliver would, so the capture loop does not spin and stop() has a real wait
    // to sit out.
    WaitResult wait(int timeoutMs, std::string&) override {
        if (!script.packets.empty()) return WaitResult::Ready;
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return WaitResult::Timeout;
    }
    // Hands over one packet per call. With none left it still returns true, with the packet reset:
    // nothing to read is not a failure.
    bool nextPacket(Packet& packet, std::string&) override {
        packet = {};
        if (script.packets.empty()) return true;
        // Kept in a member because packet.samples points into it; the samples stay valid until the
        // next nextPacket() call.
        current = std::move(script.packets.front());
        script.packets.pop_front();
        packet.frameCount = current.empty() ? 480 : current.size() / script.format.channelCount;
        packet.samples = current.empty() ? nullptr : current.data();
        return true;
    }
    void releasePacket() override {}
    void close() override {}

private:
    bool step(const std::string& operation, std::string& error) {
        if (operation != script.failingOperation) return true;
        error = operation + " failed: scripted";
        return false;
    }
    Script script;
    std::vector<float> current;
};

// Each call of the factory copies the script, so a source that opens again meets the same packets
// and the same failure.
SystemAudioSource::CaptureFactory scripted(ScriptedCapture::Script script) {
    return [script] { return std::make_unique<ScriptedCapture>(script); };
}

size_t errorCount(const LogCapture& log) {
    size_t count = 0;
    for (const auto& entry : log.entries()) count += entry.level >= OF_LOG_ERROR;
    return count;
}

}  // namespace

TEST(SystemAudioSource, CapturesAndReportsTheDeviceAndMixFormat) {
    ScriptedCapture::Script script;
    // 960 samples in 2 channels are 480 frames, 10 ms at 48 kHz: enough to move the stream time
    // off zero.
    script.packets.push_back(std::vector<float>(960, 0.25f));
    LogCapture log;
    SystemAudioSource source(scripted(script));
    source.setup();
    EXPECT_TRUE(source.active);
    // Once a packet has moved the tracker, the capture thread is past opening and reading the
    // format, so the checks below do not race it.
    EXPECT_TRUE(waitUntil([&] { return source.tracker.snapshot().streamTime > 0.0; }, 2s));
    EXPECT_TRUE(log.contains("SystemAudioSource", "device: Scripted Speakers"));
    EXPECT_TRUE(log.contains("SystemAudioSource", "mix format: 48000 Hz, 2ch float32"));
    EXPECT_EQ(source.sampleRate(), 48000.0f);
    EXPECT_EQ(source.channelCount(), 2);

    source.setup();  // already running
    EXPECT_TRUE(log.contains("SystemAudioSource", "setup() called while already running — ignoring"));
    source.stop();
    EXPECT_FALSE(source.active);
    EXPECT_FALSE(source.isCapturing());
}

TEST(SystemAudioSource, FailuresToStartLeaveTheSourceInactiveWithOneLine) {
    struct Case {
        const char* failingOperation;
        SystemAudioCapture::Format format;
        const char* line;
    };
    // The last case has no failing step: the capture itself works, and the source turns down its
    // s16le format.
    const Case cases[] = {
        {"open", {48000, 2, true, "float32le"}, "open failed: scripted"},
        {"start", {48000, 2, true, "float32le"}, "start failed: scripted"},
        {"",
         {44100, 2, false, "s16le"},
         "mixer format is not float32 (format=s16le) — PulseAudio capture requires float32"},
    };
    for (const Case& c : cases) {
        ScriptedCapture::Script script;
        script.failingOperation = c.failingOperation;
        script.format = c.format;
        LogCapture log;
        SystemAudioSource source(scripted(script));
        source.setup();  // goes on at once: the capture thread tells the failure
        EXPECT_TRUE(waitUntil([&] { return !source.active && !source.isOpening(); }, 2s)) << c.line;
        EXPECT_TRUE(log.contains("SystemAudioSource", c.line)) << c.line;
        // Counted before toggle() below, whose second attempt fails too and may log again.
        EXPECT_EQ(errorCount(log), 1u) << c.line;
        EXPECT_FALSE(source.isServerLost) << c.line;
        source.toggle();  // inactive: tries again, and fails again
        EXPECT_TRUE(waitUntil([&] { return !source.active && !source.isOpening(); }, 2s)) << c.line;
        source.stop();
    }
}

TEST(SystemAudioSource, SilentPacketsAdvanceTheTrackerButSkipTheAnalysis) {
    // The test never moves this clock, so the stream time has to come from the frames counted.
    ManualClock clock;
    ScriptedCapture::Script script;
    for (int i = 0; i < 10; ++i) script.packets.push_back({});
    SystemAudioSource source(scripted(script), clock.source());
    source.setup();
    // 10 packets of 480 frames at 48 kHz.
    EXPECT_TRUE(waitUntil([&] { return source.tracker.snapshot().streamTime >= 0.0999; }, 2s));
    source.stop();
    EXPECT_NEAR(source.tracker.snapshot().streamTime, 0.1, 1e-9);
    for (int i = 0; i < AudioFeatures::kRowCount * AudioFeatures::kRowLength; ++i)
        ASSERT_EQ(source.features.audioBlock[static_cast<size_t>(i)], 0.0f);
}

TEST(SystemAudioSource, StopReturnsWithinOneWaitWhenNothingArrives) {
    SystemAudioSource source(scripted({}));
    source.setup();
    ASSERT_TRUE(source.active);
    // Gives the capture thread time to get past opening and into a wait, so that stop() is timed
    // in the middle of one.
    std::this_thread::sleep_for(50ms);
    auto before = std::chrono::steady_clock::now();
    source.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 300ms);
}

TEST(SystemAudioSource, JsonFormAndTypeErrors) {
    SystemAudioSource source(scripted({}));
    source.id = "system-audio-source";
    source.name = "System Audio";
    // nlohmann::json sorts object keys by default, so the whole text can be compared.
    EXPECT_EQ(source.toJson().dump(),
              R"({"id":"system-audio-source","isGlobalTap":true,"name":"System Audio","targetPID":0,"type":2})");

    // The fraction is cut off, not rounded: 12.9 gives 12. A key that is absent, here the id,
    // leaves its field as it was.
    source.fromJson({{"targetPID", 12.9}, {"isGlobalTap", false}, {"name", "Speakers"}});
    EXPECT_EQ(source.targetPID, 12u);
    EXPECT_FALSE(source.isGlobalTap);
    EXPECT_EQ(source.name, "Speakers");
    EXPECT_EQ(source.id, "system-audio-source");

    // Caught by hand so that the id and the message can be checked; 302 is the library's code for
    // a value of the wrong type.
    try {
        source.fromJson({{"targetPID", "12"}});
        FAIL() << "a string targetPID was taken";
    } catch (const nlohmann::json::type_error& e) {
        EXPECT_EQ(e.id, 302);
        EXPECT_NE(std::string(e.what()).find("type must be number, but is string"), std::string::npos);
    }
    EXPECT_THROW(source.fromJson({{"isGlobalTap", 1}}), nlohmann::json::type_error);
}

TEST(SystemAudioSource, WithoutASoundServerOneLineAndNoCapture) {
    // An address where no server listens.
    setenv("PULSE_SERVER", "unix:/nonexistent/halcyra-no-server", 1);
    LogCapture log;
    SystemAudioSource source;
    auto before = std::chrono::steady_clock::now();
    source.setup();
    EXPECT_TRUE(waitUntil([&] { return !source.active; }, 3s));
    EXPECT_EQ(errorCount(log), 1u);
    EXPECT_TRUE(log.contains("SystemAudioSource", "pa_context_connect failed: Connection refused"));
    source.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);
}

TEST(SystemAudioSource, CapturesWhatThePulseAudioSinkPlays) {
    HALCYRA_REQUIRE_SOUND_SERVER();
    LogCapture log;
    SystemAudioSource source;
    source.setup();
    // active is already true while the source is opening, so it tells success only once
    // isOpening() is false.
    ASSERT_TRUE(waitUntil([&] { return !source.isOpening(); }, 5s));
    ASSERT_TRUE(source.active);
    EXPECT_TRUE(log.contains("SystemAudioSource", "device: HalcyraNull"));
    // The rate and channel count depend on the server, so the expected line is built from what the
    // source reports.
    std::string format = "mix format: " + std::to_string(static_cast<int>(source.sampleRate())) + " Hz, " +
                         std::to_string(source.channelCount()) + "ch float32";
    EXPECT_TRUE(log.contains("SystemAudioSource", format)) << format;

    // A tone played into the sink reaches the analysis.
    ofSoundStream player;
    ofSoundStreamSettings out;
    out.numOutputChannels = 2;
    out.bufferSize = 512;
    // Runs on across callbacks, so the sine has no jump between buffers. 0.0627 radians a frame is
    // about 440 Hz at 44100 frames a second.
    long frame = 0;
    out.outCallback = [&](ofSoundBuffer& buffer) {
        for (size_t i = 0; i < buffer.getNumFrames(); ++i, ++frame)
            buffer[i * 2] = buffer[i * 2 + 1] = 0.5f * static_cast<float>(std::sin(frame * 0.0627));
    };
    ASSERT_TRUE(player.setup(out));
    // The test thread collects the analysis as the engine thread would.
    EXPECT_TRUE(waitUntil([&] {
        source.features.publish();
        return source.features.loudness->value > 0.0f;
    }, 5s));
    // The callback writes to frame, a local of this test, so the stream is closed before the test
    // returns.
    player.close();
    source.stop();
}
