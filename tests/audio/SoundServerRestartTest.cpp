// The sound server stopped and started again under a running engine: the current source (the
// default input on the sink's monitor, the system audio capture, or the sample-track player) logs
// one line when the server goes, frames go on, and once a server is back the source opens again by
// itself: an input's analysis hears a new tone, the player plays again. The same when the server
// stops answering (frozen by SIGSTOP) and answers again: no call waits for it meanwhile. Each case
// runs a PulseAudio server of its own, never the shared one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/runtime/EngineLoop.h"
#include "tests/api/EngineFixture.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/LateAction.h"
#include "tests/support/Lateness.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/SoundServerWaits.h"


using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

// Which of the band row's bands is strongest.
int loudestBand() {
    HLCAudioState state = hlc_get_audio_state();
    if (state.bandCount <= 0) return -1;
    return static_cast<int>(std::max_element(state.bands, state.bands + state.bandCount) - state.bands);
}

std::string microphoneId() {
    int count = 0;
    HLCAudioSourceInfo* records = hlc_get_audio_sources(&count);
    std::string id;
    for (int i = 0; i < count && id.empty(); ++i)
        if (records[i].type == AudioSourceType_Microphone) id = records[i].id;
    hlc_free_audio_sources(records, count);
    return id;
}

// Whether the sample-track player's position moves within a third of a second.
bool isTrackPlaying() {
    const float before = hlc_get_file_audio_state().position;
    std::this_thread::sleep_for(std::chrono::milliseconds(330));
    return hlc_get_file_audio_state().position != before;
}

}  // namespace

class SoundServerRestart : public EngineTest {
protected:
    void SetUp() override {
        // The server comes first: the engine lists the inputs of the server it finds.
        HALCYRA_NEEDS_PULSEAUDIO_DAEMON();
        ASSERT_TRUE(server.start()) << "pulseaudio did not start";
        EngineTest::SetUp();
        // A busy server may list its inputs a moment after set-up.
        ASSERT_TRUE(eventually([] { return !microphoneId().empty(); })) << "no input listed";
    }
    PrivateSoundServer server;
    TempDir media;
};

TEST_F(SoundServerRestart, TheSourceIsLostWithOneLineAndRunsAgainOnceTheServerIsBack) {
    struct Case {
        const char* name;
        std::string sourceId;
        const char* module;    // of the one line for the lost server
        const char* lostText;  // in that line; a reopen that the slowed server answers late has a line of its own
        bool isInput;          // heard through the server, else the player that plays into it
    };
    const char* inactiveUntilBack = " — inactive until the sound server answers again";
    const Case cases[] = {
        {"microphone", microphoneId(), "MicrophoneAudioSource", inactiveUntilBack, true},
        {"system audio", AudioSourceService::kSystemSourceId, "SystemAudioSource", "lost the sound server (", true},
        {"sample track", AudioSourceService::kFileSourceId, "FileAudioSource", inactiveUntilBack, false},
    };
    hlc_engine_start();
    ASSERT_TRUE(hlc_engine_is_running());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.sourceId.empty()) << "no input listed";
        hlc_select_audio_source(c.sourceId.c_str());
        ASSERT_TRUE(hlc_is_audio_running());

        // A low tone: the analysis hears it in a low band.
        int lowBand = -1;
        if (!c.isInput) {
            EXPECT_TRUE(eventually(isTrackPlaying));
        } else {
            Tone low(media.path(), 100);
            ASSERT_TRUE(low.isPlaying());
            ASSERT_TRUE(eventually([&] { return hlc_get_audio_state().loudness > 0.05f && loudestBand() <= 3; }, 15s))
                << "loudness " << hlc_get_audio_state().loudness << ", band " << loudestBand();
            lowBand = loudestBand();
        }

        // The performer stops the server: one line, and the frames go on.
        LogCapture log;
        server.kill(SIGTERM);
        auto lostLines = [&] {
            int lines = 0;
            for (const auto& entry : log.entries())
                lines += entry.level == OF_LOG_ERROR && entry.module == c.module &&
                         entry.message.find(c.lostText) != std::string::npos;
            return lines;
        };
        ASSERT_TRUE(eventually([&] { return lostLines() >= 1; }, 10s)) << "the loss is told";
        EXPECT_TRUE(eventually([] { return hlc_get_audio_state().lost; })) << "the state says the source is lost";
        const int64_t frames = EngineLoop::instance().renderedFrames.load();
        EXPECT_TRUE(eventually([&] { return EngineLoop::instance().renderedFrames.load() > frames + 30; }, 10s));
        EXPECT_TRUE(hlc_engine_is_running());
        std::this_thread::sleep_for(2s);  // two looks of the watcher find no server, quietly
        EXPECT_EQ(lostLines(), 1);

        // The server is back: the input opens again by itself and hears a high tone.
        ASSERT_TRUE(server.start());
        char* name = hlc_get_audio_source_name();
        const std::string backLine = "Sound server back: \"" + std::string(name ? name : "") + "\" listens again";
        std::free(name);
        ASSERT_TRUE(eventually([&] { return log.contains("AudioSourceService", backLine); }, 15s));
        EXPECT_TRUE(hlc_is_audio_running());
        EXPECT_FALSE(hlc_get_audio_state().lost);
        if (!c.isInput) {
            EXPECT_TRUE(eventually(isTrackPlaying, 10s));
        } else {
            Tone high(media.path(), 6000);
            ASSERT_TRUE(high.isPlaying());
            EXPECT_TRUE(eventually([&] { return loudestBand() >= lowBand + 4; }, 15s))
                << "band " << loudestBand() << " after " << lowBand;
        }
        EXPECT_EQ(lostLines(), 1);
        EXPECT_TRUE(hlc_engine_is_running());
    }
}

// ---- A server that stops answering -------------------------------------------------------------

namespace {

// Thaws the server after `limit` (longer in a slower sanitizer build) unless stopped first (see
// LateAction).
struct ThawWatchdog : LateAction {
    ThawWatchdog(PrivateSoundServer& server, std::chrono::seconds limit)
        : LateAction(limit * kTimeScale, [&server] { server.thaw(); }) {}
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double seconds(std::chrono::milliseconds wait) {
    return std::chrono::duration<double>(wait).count();
}

// Beyond a promised wait: the frame step a handed-over call waits for, and the call's own work.
const double kStepMarginSeconds = 0.1 * kTimeScale;

bool levelsReadSilence() {
    HLCAudioState state = hlc_get_audio_state();
    bool isSilent = state.loudness == 0.0f && state.lows == 0.0f && state.mids == 0.0f && state.highs == 0.0f;
    for (int i = 0; i < state.bandCount; ++i) isSilent = isSilent && state.bands[i] == 0.0f;
    return isSilent;
}

std::string currentSourceId() {
    char* id = hlc_get_audio_source_id();
    std::string text = id ? id : "";
    std::free(id);
    return text;
}

// Whether the current input listens: not waiting for its server, and a tone played now is heard.
bool listensAgain(const TempDir& media) {
    if (!EngineTest::eventually(
            [] { return hlc_is_audio_running() && !hlc_get_audio_state().notAnswering && !hlc_get_audio_state().lost; },
            20s))
        return false;
    Tone tone(media.path(), 3000);
    return tone.isPlaying() && EngineTest::eventually([] { return hlc_get_audio_state().loudness > 0.05f; }, 15s);
}

bool framesGoOn() {
    const int64_t frames = EngineLoop::instance().renderedFrames.load();
    return EngineTest::eventually([&] { return EngineLoop::instance().renderedFrames.load() > frames + 30; }, 10s);
}

}  // namespace

class FrozenWhileListening : public SoundServerRestart, public testing::WithParamInterface<int> {};

// Told within moments, the levels fall to silence, frames go on; after SIGCONT it listens again.
TEST_P(FrozenWhileListening, IsToldLevelsReadSilenceAndItListensAgainAfter) {
    const struct {
        const char* name;
        std::string sourceId;
        bool isInput;
    } cases[] = {
        {"microphone", microphoneId(), true},
        {"system audio", AudioSourceService::kSystemSourceId, true},
        {"sample track", AudioSourceService::kFileSourceId, false},
    };
    const auto& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.sourceId.empty()) << "no input listed";
    hlc_engine_start();
    hlc_select_audio_source(c.sourceId.c_str());
    ASSERT_TRUE(hlc_is_audio_running());
    if (c.isInput) {
        Tone low(media.path(), 100);
        ASSERT_TRUE(low.isPlaying());
        ASSERT_TRUE(eventually([] { return hlc_get_audio_state().loudness > 0.05f; }, 15s));
    } else {
        ASSERT_TRUE(eventually(isTrackPlaying));
    }

    LogCapture log;
    ThawWatchdog watchdog(server, 60s);
    const std::shared_ptr<AudioSource> source =
        runOnEngineThread([] { return AudioSourceService::getService()->currentSource; });
    ASSERT_TRUE(source);
    server.freeze();
    const auto frozen = std::chrono::steady_clock::now();
    const Lateness lateness;
    ASSERT_TRUE(eventually([] { return hlc_get_audio_state().notAnswering; }, 15s)) << "the silence is told";
    // Told at the first engine step that finds the source has heard nothing for kNoSoundNs.
    const double silentSeconds = static_cast<double>(steadyNowNs() - source->lastDeliveryNs.load()) * 1e-9;
    const double promised = seconds(kPromisedSilenceBeforeTold);
    std::cout << "[ figures  ] " << c.name << ": told " << secondsSince(frozen) << " s after the freeze, "
              << silentSeconds << " s after its last sound; late by " << lateness.seconds() << " s\n";
    EXPECT_GE(silentSeconds, promised) << "told before the promised silence";
    EXPECT_LE(silentSeconds, promised + kStepMarginSeconds + lateness.seconds()) << "told late";
    EXPECT_TRUE(eventually(levelsReadSilence, 5s)) << "loudness " << hlc_get_audio_state().loudness;
    EXPECT_TRUE(log.contains("AudioSourceService", "The sound server does not answer"));
    EXPECT_TRUE(framesGoOn());
    EXPECT_TRUE(hlc_engine_is_running());
    EXPECT_FALSE(watchdog.stop()) << "a call waited for the frozen server";

    server.thaw();
    if (c.isInput) {
        EXPECT_TRUE(listensAgain(media));
    } else {
        EXPECT_TRUE(eventually([] { return !hlc_get_audio_state().notAnswering; }, 20s));
        EXPECT_TRUE(eventually(isTrackPlaying, 10s));
    }
    EXPECT_TRUE(log.contains("AudioSourceService", "The sound server answers again"));
}

INSTANTIATE_TEST_SUITE_P(Sources, FrozenWhileListening, testing::Range(0, 3));

// A frozen server takes only six waiting connections (PulseAudio listens with a backlog of five)
// and refuses every client after them. With three taken by other programs' clients, the engine's
// looks at the server (one a second, each waiting two) leave room for its own: a server frozen for
// longer than libpulse waits for an answer (30 s) is still one that does not answer, never one
// that is gone.
TEST_F(SoundServerRestart, AServerFrozenForLongIsNeverTakenForGone) {
    hlc_engine_start();
    hlc_select_audio_source(microphoneId().c_str());
    ASSERT_TRUE(hlc_is_audio_running());
    {
        // Heard, so its stream is open: no opening still waits in the server's queue.
        Tone low(media.path(), 100);
        ASSERT_TRUE(low.isPlaying());
        ASSERT_TRUE(eventually([] { return hlc_get_audio_state().loudness > 0.05f; }, 15s));
    }
    ThawWatchdog watchdog(server, 90s);
    server.freeze();
    std::vector<int> otherClients;
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", server.socketPath().c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        otherClients.push_back(fd);
    }
    ASSERT_TRUE(eventually([] { return hlc_get_audio_state().notAnswering; }, 15s));
    // Wall-clock time on purpose: libpulse's limit and the engine's looks do not slow with the build.
    EXPECT_FALSE(waitUntil([] { return hlc_get_audio_state().lost; }, 40s)) << "the frozen server was taken for gone";
    EXPECT_TRUE(hlc_get_audio_state().notAnswering);
    EXPECT_FALSE(watchdog.stop()) << "a call waited for the frozen server";
    server.thaw();
    for (const int fd : otherClients) ::close(fd);
    ASSERT_TRUE(server.waitForAnswer());  // before the tone's player connects
    EXPECT_TRUE(listensAgain(media));
}

class SelectionWhileFrozen : public SoundServerRestart, public testing::WithParamInterface<int> {};

// Picking another input while the server is frozen returns within what the stop and the start may
// wait for it, and holds no frame; once the server answers, the picked input listens by itself.
TEST_P(SelectionWhileFrozen, ReturnsAndThePickedInputListensOnceTheServerAnswers) {
    const struct {
        const char* name;
        std::string from;
        std::string to;
        std::chrono::milliseconds waits;  // the stop's and the start's
    } cases[] = {
        // The capture notices its stop within one wait; the input's open waits its bound.
        {"microphone from system audio", AudioSourceService::kSystemSourceId, microphoneId(),
         kPromisedCaptureStopWait + kPromisedOpenWait},
        // The input's close waits its bound; the capture's start is waited for its own.
        {"system audio from a microphone", microphoneId(), AudioSourceService::kSystemSourceId,
         kPromisedCloseWait + kPromisedCaptureStartWait},
    };
    const auto& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.from.empty() || c.to.empty()) << "no input listed";
    hlc_engine_start();
    hlc_select_audio_source(c.from.c_str());
    ASSERT_TRUE(hlc_is_audio_running());
    {
        Tone tone(media.path(), 100);
        ASSERT_TRUE(eventually([] { return hlc_get_audio_state().loudness > 0.05f; }, 15s)) << "it listens";
    }

    ThawWatchdog watchdog(server, 30s);
    server.freeze();
    const Lateness lateness;
    const auto picked = std::chrono::steady_clock::now();
    hlc_select_audio_source(c.to.c_str());
    const double pickSeconds = secondsSince(picked);
    std::cout << "[ figures  ] " << c.name << ": the pick returned after " << pickSeconds << " s (its waits "
              << seconds(c.waits) << " s, late by " << lateness.seconds() << " s)\n";
    EXPECT_LE(pickSeconds, seconds(c.waits) + kStepMarginSeconds + lateness.seconds()) << "the pick waited longer";
    EXPECT_TRUE(framesGoOn());
    EXPECT_FALSE(watchdog.stop()) << "the pick waited for the frozen server";
    EXPECT_EQ(currentSourceId(), c.to);

    server.thaw();
    EXPECT_TRUE(listensAgain(media));
    EXPECT_EQ(currentSourceId(), c.to);
}

INSTANTIATE_TEST_SUITE_P(Picks, SelectionWhileFrozen, testing::Range(0, 2));

class ServerAtStart : public EngineTest {
protected:
    // Each test starts the engine itself, when its server is as it wants.
    void SetUp() override { HALCYRA_NEEDS_PULSEAUDIO_DAEMON(); }
    PrivateSoundServer server;
    TempDir media;
};

// A microphone saved as the input, and a server that takes the connection and does not answer:
// the start waits for neither, says the server does not answer, and once it does the microphone
// is current and listens.
TEST_F(ServerAtStart, AMicrophoneSavedAsTheInputIsTakenOnceTheServerAnswers) {
    ASSERT_TRUE(server.start()) << "pulseaudio did not start";
    std::string microphone;
    for (const ofSoundDevice& device : ofSoundStream::getDeviceList())
        if (device.isDefaultInput) microphone = "mic-" + std::to_string(device.deviceID);
    ASSERT_FALSE(microphone.empty());
    std::filesystem::create_directories(appData.path() / "halcyra");
    std::ofstream(appData.path() / "halcyra" / "preferences.json")
        << R"({"state": {"audio.input": ")" << microphone
        << R"("}, "values": {"audio.startOnLaunch": true}, "version": 1})";

    ThawWatchdog watchdog(server, 30s);
    server.freeze();
    const auto started = std::chrono::steady_clock::now();
    EngineTest::SetUp();
    std::cout << "[ figures  ] the engine set itself up in " << secondsSince(started) << " s\n";
    hlc_engine_start();
    EXPECT_TRUE(hlc_get_audio_state().notAnswering) << "the state says the server does not answer";
    EXPECT_TRUE(framesGoOn());
    EXPECT_FALSE(watchdog.stop()) << "the start waited for the frozen server";

    server.thaw();
    EXPECT_TRUE(eventually([&] { return currentSourceId() == microphone; }, 20s));
    EXPECT_TRUE(listensAgain(media));
}

class LateServer : public ServerAtStart, public testing::WithParamInterface<bool> {};

// A server that answers only 4 s after the engine started (frozen, or not yet running, until
// then): its inputs are listed once it answers.
TEST_P(LateServer, ItsInputsAreListedOnceItAnswers) {
    const bool isFrozen = GetParam();
    ThawWatchdog watchdog(server, 30s);
    if (isFrozen) {
        ASSERT_TRUE(server.start()) << "pulseaudio did not start";
        server.freeze();
    }
    EngineTest::SetUp();
    hlc_engine_start();
    EXPECT_TRUE(microphoneId().empty());
    std::this_thread::sleep_for(4s);
    EXPECT_TRUE(microphoneId().empty());
    EXPECT_FALSE(watchdog.stop());
    if (isFrozen)
        server.thaw();
    else
        ASSERT_TRUE(server.start()) << "pulseaudio did not start";
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([] { return !microphoneId().empty(); }, 20s)) << "the monitor input is listed";
    std::cout << "[ figures  ] " << (isFrozen ? "thawed" : "started") << " server: its inputs listed "
              << secondsSince(answered) << " s after it answered\n";
    hlc_select_audio_source(microphoneId().c_str());
    EXPECT_TRUE(listensAgain(media));
}

INSTANTIATE_TEST_SUITE_P(FrozenOrAbsent, LateServer, testing::Bool());
