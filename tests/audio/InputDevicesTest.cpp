// The inputs of a sound server whose devices change, and whose answers come late: each input opens
// the device of its name when a device added meanwhile has moved the server's numbers, the input
// remembered across a restart is found by that name, picks beside a frozen server hold no frame
// step, and an open that the server answers late and refuses is a refusal (one warning, inactive,
// nothing retried), not a lost server. Each case runs a PulseAudio server of its own, never the
// shared one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSourceService.h"
#include "engine/kit/ofSoundStream.h"
#include "tests/api/EngineFixture.h"
#include "tests/support/LateAction.h"
#include "tests/support/Lateness.h"
#include "tests/support/PrivateSoundServer.h"


using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

// Loads a null sink named `sink`, described as `description` (its monitor input is "Monitor of"
// it); the module's number, or -1.
int loadSink(const std::string& sink, const std::string& description) {
    const std::string command = "pactl load-module module-null-sink sink_name=" + sink +
                                " sink_properties=device.description=" + description;
    FILE* output = popen(command.c_str(), "r");
    if (!output) return -1;
    int module = -1;
    if (std::fscanf(output, "%d", &module) != 1) module = -1;
    return pclose(output) == 0 ? module : -1;
}

// The three inputs of the cases.
struct Input {
    std::string sink;
    std::string description;
    std::string name() const { return "Monitor of " + description; }
};
const std::vector<Input> kInputs = {{"input_a", "InputA"}, {"input_b", "InputB"}, {"input_c", "InputC"}};
// Tones far apart in the spectrum.
const int kFrequenciesHz[] = {100, 1000, 6000};

std::string sourceIdNamed(const std::string& name) {
    int count = 0;
    HLCAudioSourceInfo* records = hlc_get_audio_sources(&count);
    std::string id;
    for (int i = 0; i < count; ++i)
        if (records[i].type == AudioSourceType_Microphone && name == records[i].name) id = records[i].id;
    hlc_free_audio_sources(records, count);
    return id;
}

std::string text(char* owned) {
    std::string value = owned ? owned : "";
    std::free(owned);
    return value;
}

int loudestBand() {
    HLCAudioState state = hlc_get_audio_state();
    if (state.bandCount <= 0) return -1;
    return static_cast<int>(std::max_element(state.bands, state.bands + state.bandCount) - state.bands);
}

int listedNumber(const std::string& name) {
    for (const ofSoundDevice& device : ofSoundStream::getDeviceList())
        if (device.name == name && device.inputChannels > 0) return device.deviceID;
    return -1;
}

}  // namespace

class InputDevices : public EngineTest {
protected:
    // Each test starts the engine itself, once its server is as it wants.
    void SetUp() override { HALCYRA_NEEDS_PULSEAUDIO_DAEMON(); }
    void startServer() {
        ASSERT_TRUE(server.start()) << "pulseaudio did not start";
        for (const Input& input : kInputs) ASSERT_GE(loadSink(input.sink, input.description), 0);
    }
    // Each sink plays its tone: input i hears frequency (i + shift) mod 3.
    void playTones(int shift) {
        tones.clear();
        for (size_t i = 0; i < kInputs.size(); ++i) {
            tones.push_back(std::make_unique<Tone>(media.path(), kFrequenciesHz[(i + shift) % 3], kInputs[i].sink));
            ASSERT_TRUE(tones.back()->isPlaying());
        }
    }
    // Picks the input and waits until it hears a tone loudest in `band` (any band for -1, once it
    // holds for a moment: the loudest band of a pure tone does not move); the band.
    int bandHeardBy(const Input& input, int band = -1) {
        const std::string id = sourceIdNamed(input.name());
        EXPECT_FALSE(id.empty()) << input.name() << " is listed";
        hlc_select_audio_source(id.c_str());
        int heard = -1;
        EXPECT_TRUE(eventually(
            [&] {
                if (!hlc_is_audio_running() || hlc_get_audio_state().loudness < 0.05f) return false;
                const int now = loudestBand();
                std::this_thread::sleep_for(300ms);
                heard = loudestBand();
                return heard == now && (band < 0 || heard == band);
            },
            15s))
            << input.name() << ": running " << hlc_is_audio_running() << ", loudness "
            << hlc_get_audio_state().loudness << ", band " << heard << " for " << band;
        return heard;
    }
    std::vector<std::unique_ptr<Tone>> tones;
    PrivateSoundServer server;
    TempDir media;
};

// Three inputs listen in turn, a sink is added while they run (the server numbers its devices anew),
// and each picked again still hears its own tone.
TEST_F(InputDevices, EachInputHearsItsOwnDeviceAfterADeviceIsAdded) {
    startServer();
    EngineTest::SetUp();
    hlc_engine_start();
    playTones(0);
    std::vector<int> bands;  // of each frequency
    for (const Input& input : kInputs) bands.push_back(bandHeardBy(input));
    ASSERT_TRUE(bands[0] < bands[1] && bands[1] < bands[2]) << bands[0] << " " << bands[1] << " " << bands[2];

    const int before = listedNumber(kInputs[0].name());
    ASSERT_GE(loadSink("usb_headset", "USBHeadset"), 0);
    ASSERT_NE(listedNumber(kInputs[0].name()), before) << "the server's numbers moved";
    // Other tones now, so what an input heard before cannot pass for what it hears now.
    playTones(1);
    for (size_t i = 0; i < kInputs.size(); ++i) {
        SCOPED_TRACE(kInputs[i].name());
        bandHeardBy(kInputs[i], bands[(i + 1) % 3]);
        EXPECT_EQ(text(hlc_get_audio_source_name()), kInputs[i].name());
    }
}

// The input remembered before a device was added is the same device after a restart.
TEST_F(InputDevices, TheRememberedInputIsFoundByItsDeviceName) {
    startServer();
    const Input& remembered = kInputs[0];
    const int before = listedNumber(remembered.name());
    ASSERT_GE(before, 0);
    ASSERT_GE(loadSink("usb_headset", "USBHeadset"), 0);
    const int after = listedNumber(remembered.name());
    ASSERT_NE(after, before) << "the server's numbers moved";
    std::filesystem::create_directories(appData.path() / "halcyra");
    std::ofstream(appData.path() / "halcyra" / "preferences.json")
        << R"({"state": {"audio.input": "mic-)" << before << R"(", "audio.inputName": ")" << remembered.name()
        << R"("}, "values": {"audio.startOnLaunch": true}, "version": 1})";

    EngineTest::SetUp();
    EXPECT_EQ(text(hlc_get_audio_source_name()), remembered.name());
    EXPECT_EQ(text(hlc_get_audio_source_id()), "mic-" + std::to_string(after));
    hlc_engine_start();
    Tone tone(media.path(), kFrequenciesHz[0], remembered.sink);
    ASSERT_TRUE(tone.isPlaying());
    EXPECT_TRUE(eventually([] { return hlc_get_audio_state().loudness > 0.05f; }, 15s));
}

// Three picks among the inputs beside a frozen server: the engine asks for each close and open and
// goes on, so no frame step waits for the server (the watchdog reports a step of 700 ms as a
// stall), and once the server answers the last input picked listens within moments.
TEST_F(InputDevices, PicksBesideAFrozenServerHoldNoFrameStep) {
    startServer();
    EngineTest::SetUp();
    hlc_engine_start();
    playTones(0);
    bandHeardBy(kInputs[0]);  // its stream is open and heard

    std::atomic<bool> isSampling{true};
    std::atomic<int64_t> longestStepMs{0};
    std::thread sampler([&] {
        while (isSampling.load()) {
            const int64_t elapsed = hlc_engine_frame_elapsed_ms();
            if (elapsed > longestStepMs.load()) longestStepMs.store(elapsed);
            std::this_thread::sleep_for(1ms);
        }
    });
    LateAction thaw(30s * kTimeScale, [this] { server.thaw(); });
    server.freeze();
    const Lateness lateness;
    const std::string last = sourceIdNamed(kInputs[1].name());
    // Microphones and the system audio, whose capture thread connects on its own.
    for (const std::string& id : {sourceIdNamed(kInputs[1].name()), std::string("system-audio-source"),
                                  sourceIdNamed(kInputs[2].name()), last})
        hlc_select_audio_source(id.c_str());
    EXPECT_EQ(text(hlc_get_audio_source_id()), last);
    EXPECT_TRUE(eventually([] { return hlc_get_audio_state().notAnswering; })) << "the wait is told";
    isSampling = false;
    sampler.join();
    // Beyond 100 ms only by what a busy machine kept the engine thread off a processor.
    const double boundMs = 100.0 + lateness.seconds() * 1000.0;
    std::cout << "[ figures  ] four picks beside a frozen server: longest frame step " << longestStepMs.load()
              << " ms (bound " << boundMs << " ms)\n";
    EXPECT_LE(static_cast<double>(longestStepMs.load()), boundMs) << "a frame step waited for the server";
    EXPECT_FALSE(thaw.stop()) << "a pick waited for the frozen server";

    server.thaw();
    const auto answered = std::chrono::steady_clock::now();
    const Lateness sinceAnswered;
    auto listensToItsTone = [] {
        HLCAudioState state = hlc_get_audio_state();
        return state.running && !state.notAnswering && !state.lost && state.loudness > 0.05f;
    };
    ASSERT_TRUE(eventually(listensToItsTone, 15s)) << "the last input picked listens";
    const double listenedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - answered).count();
    std::cout << "[ figures  ] the last input picked listens " << listenedSeconds << " s after the server answers\n";
    EXPECT_LE(listenedSeconds, 1.5 * kTimeScale + sinceAnswered.seconds()) << "the input listens late";
    EXPECT_EQ(text(hlc_get_audio_source_id()), last);
}

// An input whose device went away, picked while the server is frozen: the open outlasts its wait,
// and the server, thawed, refuses it. One warning, inactive, and nothing retried or said about a
// server that does not answer.
TEST_F(InputDevices, AnOpenRefusedAfterItsWaitIsARefusal) {
    startServer();
    const int module = loadSink("doomed", "Doomed");
    ASSERT_GE(module, 0);
    EngineTest::SetUp();
    hlc_engine_start();
    const std::string doomed = sourceIdNamed("Monitor of Doomed");
    ASSERT_FALSE(doomed.empty());
    ASSERT_EQ(std::system(("pactl unload-module " + std::to_string(module)).c_str()), 0);
    ASSERT_EQ(listedNumber("Monitor of Doomed"), -1);

    LogCapture log;
    LateAction thaw(30s * kTimeScale, [this] { server.thaw(); });
    server.freeze();
    hlc_select_audio_source(doomed.c_str());
    EXPECT_TRUE(eventually([] { return hlc_get_audio_state().notAnswering; })) << "the open waits for the server";
    server.thaw();
    thaw.stop();
    auto rejections = [&] {
        int lines = 0;
        for (const auto& entry : log.entries())
            lines += entry.module == "MicrophoneAudioSource" && entry.message.find("rejected") != std::string::npos;
        return lines;
    };
    ASSERT_TRUE(eventually([&] { return rejections() >= 1; }, 10s));
    std::this_thread::sleep_for(3s);  // a lost server would be looked for, and the input reopened, every second
    EXPECT_EQ(rejections(), 1);
    HLCAudioState state = hlc_get_audio_state();
    EXPECT_FALSE(state.running);
    EXPECT_FALSE(state.lost);
    EXPECT_FALSE(state.notAnswering);
    EXPECT_EQ(text(hlc_get_audio_source_id()), doomed);
}
