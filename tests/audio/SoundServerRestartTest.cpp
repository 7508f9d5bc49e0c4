// The sound server stopped and started again under a running engine: the current source (the
// default input on the sink's monitor, the system audio capture, or the sample-track player) logs
// one line when the server goes, frames go on, and once a server is back the source opens again by
// itself: an input's analysis hears a new tone, the player plays again. Each case runs a PulseAudio
// server of its own, never the shared one.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/AudioSourceService.h"
#include "engine/core/EngineLoop.h"
#include "tests/api/EngineFixture.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/audio/PrivateSoundServer.h"

extern char** environ;

using namespace halcyra::test;
using namespace std::chrono_literals;

namespace {

// A sine tone played into the server's default sink by paplay for as long as the object lives.
class Tone {
public:
    Tone(const TempDir& dir, int frequencyHz) {
        std::string path = (dir.path() / ("tone" + std::to_string(frequencyHz) + ".wav")).string();
        std::string command =
            "sox -q -n -r 44100 -c 2 -b 16 '" + path + "' synth 60 sine " + std::to_string(frequencyHz) + " vol 0.5";
        if (std::system(command.c_str()) != 0) return;
        const char* argv[] = {"paplay", path.c_str(), nullptr};
        if (posix_spawnp(&pid, "paplay", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
    }
    ~Tone() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    bool isPlaying() const { return pid > 0; }

private:
    pid_t pid = -1;
};

class SoundServerRestart : public EngineTest {
protected:
    void SetUp() override {
        // The server comes first: the engine lists the inputs of the server it finds.
        ASSERT_TRUE(server.start()) << "pulseaudio did not start";
        EngineTest::SetUp();
    }
    PrivateSoundServer server;
    TempDir media;
};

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

TEST_F(SoundServerRestart, TheSourceIsLostWithOneLineAndRunsAgainOnceTheServerIsBack) {
    struct Case {
        const char* name;
        std::string sourceId;
        const char* module;  // of the one line for the lost server
        bool isInput;        // heard through the server, else the player that plays into it
    };
    const Case cases[] = {
        {"microphone", microphoneId(), "MicrophoneAudioSource", true},
        {"system audio", AudioSourceService::kSystemSourceId, "SystemAudioSource", true},
        {"sample track", AudioSourceService::kFileSourceId, "FileAudioSource", false},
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
            Tone low(media, 100);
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
            for (const auto& entry : log.entries()) lines += entry.level == OF_LOG_ERROR && entry.module == c.module;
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
            Tone high(media, 6000);
            ASSERT_TRUE(high.isPlaying());
            EXPECT_TRUE(eventually([&] { return loudestBand() >= lowBand + 4; }, 15s))
                << "band " << loudestBand() << " after " << lowBand;
        }
        EXPECT_EQ(lostLines(), 1);
        EXPECT_TRUE(hlc_engine_is_running());
    }
}
