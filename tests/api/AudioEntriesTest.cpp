// Audio and tempo entries: sources, snapshots, taps, tempo changes that keep the phase, the probe.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSourceService.h"
#include "engine/audio/FileAudioSource.h"
#include "engine/parameters/Parameter.h"
#include "tests/api/EngineFixture.h"

using namespace halcyra::test;

namespace {
using halcyra::test::take;

AudioSourceService& service() { return *AudioSourceService::getService(); }

// An owned copy of a source record, so that it outlives the array the interface hands out.
struct SourceEntry {
    std::string id;
    int type;
};
std::vector<SourceEntry> audioSources() {
    // Starting at -1 means the loop runs zero times if the call leaves the count unwritten.
    int count = -1;
    HLCAudioSourceInfo* records = hlc_get_audio_sources(&count);
    std::vector<SourceEntry> list;
    for (int i = 0; i < count; ++i) list.push_back({records[i].id, records[i].type});
    // Freed after the loop has copied the ids into strings; the records' own pointers must not be
    // used past here.
    hlc_free_audio_sources(records, count);
    return list;
}

// Fixture whose tests start with the sample-track player as the current source, so they may
// dereference currentSource until they change it themselves.
class AudioEntries : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skip or fatal failure in the base set-up returns from that function alone, so it has
        // to be checked before the service is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        service().setCurrentSource(service().sourceForId(AudioSourceService::kFileSourceId));
    }
    void TearDown() override {
        // The engine stops first, so that its steps are over before the source is stopped and the
        // clock is taken away.
        hlc_engine_stop();
        if (service().currentSource) service().currentSource->stop();
        // ManualClock installs a callback that captures the fixture; dropping it here keeps the
        // service from calling into a destroyed object.
        service().setClock(nullptr);
        EngineTest::TearDown();
    }
};

// A steady clock the test moves by hand, in nanoseconds.
class ManualClock : public AudioEntries {
protected:
    void SetUp() override {
        AudioEntries::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The callback reads nowNs at the time of the call, so a test moves time by assigning to
        // that member.
        service().setClock([this] { return nowNs; });
        hlc_set_bpm_mode(1);
        hlc_set_bpm_value(120.0f);
    }
    // Places the beat anchor relative to the manual time: now is 10000 ms, so 125 gives an anchor
    // at 9875 ms and -100 one at 10100 ms, in the future.
    void anchorBeforeNow(int64_t ms) { service().currentSource->features.beatAnchorMs = nowNs / 1'000'000 - ms; }
    int64_t anchorMs() const { return static_cast<int64_t>(service().currentSource->features.beatAnchorMs); }
    int64_t nowNs = 10'000'000'000;
};
}  // namespace

TEST_F(AudioEntries, NoCurrentSourceGivesTheEmptyValues) {
    service().setCurrentSource(nullptr);
    EXPECT_FLOAT_EQ(hlc_get_bpm(), 120.0f);
    HLCAudioState state = hlc_get_audio_state();
    HLCAudioState zero{};
    // memcmp covers padding bytes too, so the returned state has to be zero-filled as a whole and
    // not just field by field.
    EXPECT_EQ(std::memcmp(&state, &zero, sizeof state), 0);
    HLCFileAudioState file = hlc_get_file_audio_state();
    EXPECT_FALSE(file.isFileSource);
    EXPECT_EQ(file.selectedTrack, 0);
    HLCBeatProbe probe = hlc_get_beat_probe("anything");
    EXPECT_EQ(probe.beatPhase, 0.0);
    EXPECT_EQ(probe.bpm, 0.0);
    // Position 0 is a real place in a track, so -1 stands for having no position.
    EXPECT_EQ(probe.audioPositionSeconds, -1.0);
    EXPECT_EQ(probe.videoPositionSeconds, -1.0);
    EXPECT_EQ(hlc_tap_bpm_at(1.0), 0.0f);
    EXPECT_EQ(hlc_get_audio_source_id(), nullptr);
    EXPECT_FALSE(hlc_is_audio_running());
    hlc_nudge_bpm(0.5f);
    hlc_set_bpm_value(90.0f);  // nothing to change, and nothing breaks
}

TEST_F(AudioEntries, SnapshotCarriesTheAnalysisSettingsAndRows) {
    hlc_set_frequency_release(0.75f);
    hlc_set_frequency_scale(1.5f);
    hlc_set_loudness_release(0.3f);
    hlc_set_loudness_scale(2.5f);
    hlc_set_smoothing_mode(3);
    hlc_set_bpm_locked(true);
    hlc_set_bpm_active(false);
    HLCAudioState state = hlc_get_audio_state();
    EXPECT_FLOAT_EQ(state.frequencyRelease, 0.75f);
    EXPECT_FLOAT_EQ(state.frequencyScale, 1.5f);
    EXPECT_FLOAT_EQ(state.loudnessRelease, 0.3f);
    EXPECT_FLOAT_EQ(state.loudnessScale, 2.5f);
    EXPECT_EQ(state.smoothingMode, 3);
    EXPECT_TRUE(state.bpmLocked);
    EXPECT_FALSE(state.beatClockRunning);
    EXPECT_FLOAT_EQ(state.bpm, 120.0f);
    // Type 1 is the file player that SetUp made current.
    EXPECT_EQ(state.sourceType, 1);
    EXPECT_EQ(state.bandCount, 11);
    EXPECT_EQ(state.waveformCount, 256);
    // The lock writes only the boolean mirror.
    EXPECT_FLOAT_EQ(service().currentSource->features.bpmLocked->value, 0.0f);

    // The nudge is clamped and writes the value only.
    hlc_nudge_bpm(0.7f);
    // 0.7 + 0.7 would be 1.4; the sum stops at 1.0.
    hlc_nudge_bpm(0.7f);
    EXPECT_FLOAT_EQ(hlc_get_audio_state().bpmNudge, 1.0f);
    // The integer mirror stays at 0 although the value is now 1.0, which shows that the nudge
    // leaves it alone.
    EXPECT_EQ(service().currentSource->features.bpmNudge->intValue, 0);
}

TEST_F(AudioEntries, TapsEstimateRestartAndKeepSixteen) {
    hlc_set_bpm_mode(1);
    EXPECT_EQ(hlc_tap_bpm_at(100.0), 0.0f) << "one tap gives no tempo";
    // Taps half a second apart give 60 / 0.5 = 120 BPM.
    EXPECT_FLOAT_EQ(hlc_tap_bpm_at(100.5), 120.0f);
    EXPECT_FLOAT_EQ(hlc_get_bpm(), 120.0f) << "manual mode takes the estimate";
    EXPECT_FLOAT_EQ(hlc_tap_bpm_at(100.6), 120.0f) << "too soon: ignored, the estimate stands";
    // The tap at 100.6 came 0.1 s after the last one and was not stored, so the next gap is still
    // measured from 100.5.
    EXPECT_EQ(service().tapTempo.taps.size(), 2u);

    // 103.0 - 100.5 = 2.5 s, so the old taps are dropped and this one stands alone, without an
    // estimate.
    EXPECT_EQ(hlc_tap_bpm_at(103.0), 0.0f) << "a gap over 2 s starts a new series";
    EXPECT_EQ(service().tapTempo.taps.size(), 1u);
    EXPECT_EQ(hlc_tap_bpm_at(103.1), 0.0f) << "too soon without an estimate";
    EXPECT_EQ(service().tapTempo.taps.size(), 1u);

    float tempo = 0.0f;
    // Nineteen taps from 103.4 to 110.6 follow the one at 103.0. That makes 20, of which the
    // latest 16 are kept, and gaps of 0.4 s give 60 / 0.4 = 150 BPM.
    for (int i = 1; i <= 19; ++i) tempo = hlc_tap_bpm_at(103.0 + 0.4 * i);
    EXPECT_EQ(service().tapTempo.taps.size(), 16u);
    EXPECT_NEAR(tempo, 150.0f, 0.01f);

    hlc_set_bpm_mode(2);
    // This tap comes 0.4 s after the last, which manual mode would accept, so the refusal is due
    // to the mode alone.
    EXPECT_EQ(hlc_tap_bpm_at(111.0), 0.0f) << "external mode refuses taps";
    EXPECT_EQ(service().tapTempo.taps.size(), 16u);

    hlc_set_bpm_mode(1);
    hlc_set_bpm_value(100.0f);
    EXPECT_TRUE(service().tapTempo.taps.empty()) << "a typed tempo forgets the taps";
}

// Queued taps return at once while the engine is inside a long step, run in the order of all calls,
// and report the estimate hlc_tap_bpm_at would have given; a tap without a report counts all the same.
TEST_F(AudioEntries, QueuedTapsReturnAtOnceAndReportTheirEstimates) {
    hlc_set_bpm_mode(1);
    hlc_engine_start();
    ASSERT_TRUE(hlc_engine_is_running());
    struct Reports {
        std::mutex mutex;
        std::vector<float> estimates;
    } reports;
    // The lambda captures nothing, so it converts to a plain function pointer; the collector
    // travels through the context argument.
    auto report = [](float bpm, void* context) {
        auto* into = static_cast<Reports*>(context);
        // The report can run on the engine thread while the test thread owns the vector, so both
        // sides take the lock.
        std::lock_guard lock(into->mutex);
        into->estimates.push_back(bpm);
    };
    // Keeps the engine busy for 300 ms, so that a tap which waited for it would show in the waited
    // time compared below.
    hlc_debug_stall_engine(300);
    const double waitedBefore = hlc_debug_thread_waited_ms();
    hlc_post_tap_bpm_at(200.0, report, &reports);
    hlc_post_tap_bpm_at(200.6, nullptr, nullptr);
    hlc_post_tap_bpm_at(201.2, report, &reports);
    EXPECT_EQ(hlc_debug_thread_waited_ms(), waitedBefore) << "a queued tap waited for the engine";
    // This read waits its turn behind the queued taps, so they have run when it returns. Gaps of
    // 0.6 s give 60 / 0.6 = 100 BPM.
    EXPECT_FLOAT_EQ(hlc_get_bpm(), 100.0f) << "a later read finds the taps run";
    {
        std::lock_guard lock(reports.mutex);
        // The first tap alone reports 0. The third reports 100 because the silent middle tap
        // counted; without it the gap would be 1.2 s and the result 50.
        EXPECT_EQ(reports.estimates, (std::vector<float>{0.0f, 100.0f}));
    }

    hlc_set_bpm_mode(2);
    // Starts at -1 so that a report of 0 can be told from a report that did not arrive.
    float refused = -1.0f;
    hlc_post_tap_bpm_at(
        201.8, [](float bpm, void* context) { *static_cast<float*>(context) = bpm; }, &refused);
    // The read also keeps the local variable alive until the callback has written to it.
    EXPECT_EQ(hlc_get_audio_state().bpmMode, 2);  // a read: runs after the tap
    EXPECT_EQ(refused, 0.0f) << "external mode refuses the tap and reports 0";
}

TEST_F(ManualClock, TempoChangeKeepsTheBeatPhase) {
    struct Case {
        const char* what;
        int64_t anchorBeforeNowMs;  // at 120 BPM, 500 ms a beat
        int64_t expectedAnchorBeforeNowMs;  // at 60 BPM, 1000 ms a beat
    };
    // The phase is the time since the anchor divided by the beat length, and it is carried over to
    // the new beat length: 125 / 500 = 0.25, and 0.25 * 1000 = 250. For the future anchor, -100 /
    // 500 = -0.2 wraps to 0.8, hence 800. Phases very near a beat snap to it: 484 / 500 = 0.968
    // becomes a full beat and 5 / 500 = 0.01 becomes 0.
    const Case cases[] = {
        {"a quarter beat in", 125, 250},
        {"16 ms before a beat: the beat lands now", 484, 1000},
        {"1 % after a beat: the beat restarts now", 5, 0},
        {"an anchor 100 ms ahead: the phase wraps to 0.8", -100, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to 120 before the anchor is placed, because a tempo change moves the anchor itself.
        hlc_set_bpm_value(120.0f);
        anchorBeforeNow(c.anchorBeforeNowMs);
        hlc_set_bpm_value(60.0f);
        EXPECT_EQ(anchorMs(), nowNs / 1'000'000 - c.expectedAnchorBeforeNowMs);
        EXPECT_FLOAT_EQ(hlc_get_bpm(), 60.0f);
        EXPECT_EQ(service().currentSource->features.bpm->intValue, 60);
    }

    LogCapture log;
    // Zero, negative and not-a-number tempos are refused and leave 60 standing.
    for (float refused : {0.0f, -5.0f, NAN}) {
        hlc_set_bpm_value(refused);
        EXPECT_FLOAT_EQ(hlc_get_bpm(), 60.0f);
    }
    EXPECT_TRUE(log.contains("AudioSourceService", "Refused tempo 0: a tempo must be above 0"));
    // Beyond the bpm parameter's range (0 to 300): clamped, with a line.
    for (float high : {5000.0f, 1e30f, INFINITY}) {
        // Reset before each value, so that a leftover 300 from the previous round cannot pass for
        // a fresh clamp.
        hlc_set_bpm_value(60.0f);
        hlc_set_bpm_value(high);
        // Finite values are clamped to 300, while infinity is refused like the values above and
        // leaves 60.
        EXPECT_FLOAT_EQ(hlc_get_bpm(), std::isinf(high) ? 60.0f : 300.0f) << high;
    }
    EXPECT_TRUE(log.contains("AudioSourceService", "Tempo 5000 is out of range; using 300"));
}

TEST_F(AudioEntries, SampleTracksAndThePlayer) {
    int count = -1;
    HLCSampleTrackInfo* tracks = hlc_get_sample_tracks(&count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(tracks[0].name, "Pulse");
    EXPECT_EQ(tracks[0].bpm, 120);
    EXPECT_STREQ(tracks[1].name, "Sway");
    EXPECT_EQ(tracks[2].index, 2);
    hlc_free_sample_tracks(tracks, count);

    LogCapture log;
    // The valid indices are 0 to 2, so these are the nearest ones outside on either side; both
    // leave the selection at 0.
    hlc_select_sample_track(-1);
    hlc_select_sample_track(3);
    EXPECT_TRUE(log.contains("Bridge", "No sample track -1"));
    EXPECT_TRUE(log.contains("Bridge", "No sample track 3"));
    EXPECT_EQ(service().sampleTrackParameter->intValue, 0);

    hlc_select_sample_track(1);
    EXPECT_EQ(hlc_get_file_audio_state().selectedTrack, 1);
    EXPECT_FLOAT_EQ(hlc_get_bpm(), 100.0f) << "the track's tempo, the tempo being unlocked";
    hlc_set_file_audio_volume(0.5f);
    HLCFileAudioState state = hlc_get_file_audio_state();
    EXPECT_TRUE(state.isFileSource);
    EXPECT_FLOAT_EQ(state.volume, 0.5f);
    EXPECT_GT(state.duration, 1.0f);
    hlc_set_file_audio_position(0.5f);
    // The position is a fraction of the track, so 0.5 is its middle.
    EXPECT_NEAR(hlc_get_file_audio_state().position, 0.5f, 0.01f);
    hlc_set_file_audio_position(7.0f);
    EXPECT_NEAR(hlc_get_file_audio_state().position, 0.0f, 0.01f) << "clamped to the end, which wraps to 0";

    hlc_toggle_file_audio_playback();
    EXPECT_TRUE(hlc_get_file_audio_state().paused);
    EXPECT_FALSE(hlc_get_audio_state().beatClockRunning) << "pausing the player stops the beat clock";
    hlc_toggle_file_audio_playback();
    EXPECT_FALSE(hlc_get_file_audio_state().paused);
    EXPECT_TRUE(hlc_get_audio_state().beatClockRunning);

    // With another source current, the volume call below must not reach the player.
    service().setCurrentSource(service().sourceForId(AudioSourceService::kSystemSourceId));
    hlc_set_file_audio_volume(0.1f);
    EXPECT_FALSE(hlc_get_file_audio_state().isFileSource);
    // Asks the player directly, since the snapshot describes the current source; 0.5 is the volume
    // set earlier.
    EXPECT_FLOAT_EQ(service().fileSource()->currentVolume(), 0.5f) << "player entries need the player current";
}

// Needs the sound server of the test script.
TEST_F(AudioEntries, SelectingEachKindOfSourceStartsIt) {
    std::vector<SourceEntry> sources = audioSources();
    bool hasInput = false;
    // The presence of an input source, type 0, serves as the sign that a sound server is running.
    for (const SourceEntry& source : sources) hasInput |= source.type == 0;
    HALCYRA_NEEDS_SERVICE("pulseaudio", hasInput, "no sound server");
    ASSERT_GE(sources.size(), 3u);
    for (int kind = 0; kind <= 2; ++kind) {
        SCOPED_TRACE(kind);
        const SourceEntry* chosen = nullptr;
        for (const SourceEntry& source : sources)
            if (source.type == kind && !chosen) chosen = &source;
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(chosen, nullptr);
        hlc_select_audio_source(chosen->id.c_str());
        EXPECT_EQ(take(hlc_get_audio_source_id()), chosen->id);
        EXPECT_TRUE(hlc_is_audio_running());
        EXPECT_TRUE(hlc_get_audio_state().running);
        EXPECT_EQ(hlc_get_audio_state().sourceType, kind);
        // The first toggle stops the source and the second starts it again, so the following kind
        // is selected while this one is running.
        hlc_toggle_audio_source();
        EXPECT_FALSE(hlc_is_audio_running());
        hlc_toggle_audio_source();
        EXPECT_TRUE(hlc_is_audio_running());
    }
    std::string current = take(hlc_get_audio_source_id());
    // Neither an unknown id nor a null one may change the selection or stop the running source.
    hlc_select_audio_source("no-such-source");
    hlc_select_audio_source(nullptr);
    EXPECT_EQ(take(hlc_get_audio_source_id()), current) << "an unknown id changes nothing";
    EXPECT_TRUE(hlc_is_audio_running());
}

// The probe follows the running engine's beat clock: its phase wraps once per beat and the engine
// counts the same beats.
TEST_F(AudioEntries, BeatProbeReportsTheEnginesPulses) {
    HALCYRA_REQUIRE_REAL_TIME();  // beats counted in 2.1 s of wall clock
    HALCYRA_NEEDS_SERVICE("pulseaudio", audioSources().size() >= 3, "no sound server");
    hlc_select_audio_source(AudioSourceService::kFileSourceId);
    ASSERT_TRUE(hlc_is_audio_running()) << "the sample-track player needs the sound server";
    hlc_set_bpm_mode(1);
    hlc_set_bpm_value(120.0f);
    hlc_engine_start();

    int startCount = hlc_get_audio_state().beatCount;
    double firstAudio = hlc_get_beat_probe(nullptr).audioPositionSeconds;
    double last = hlc_get_beat_probe("").beatPhase;
    int wraps = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2100);
    while (std::chrono::steady_clock::now() < end) {
        HLCBeatProbe probe = hlc_get_beat_probe("");
        EXPECT_DOUBLE_EQ(probe.bpm, 120.0);
        EXPECT_GE(probe.beatPhase, 0.0);
        EXPECT_LE(probe.beatPhase, 1.0);
        EXPECT_EQ(probe.videoPositionSeconds, -1.0);
        // A wrap shows as a drop of more than half a beat, such as 0.98 to 0.02; a small step
        // backwards is not counted.
        if (probe.beatPhase + 0.5 < last) wraps++;
        last = probe.beatPhase;
        // At 120 BPM a beat lasts 500 ms, so reads about 10 ms apart see it many times and cannot
        // easily miss a wrap.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int counted = hlc_get_audio_state().beatCount - startCount;
    // 2.1 s hold 4.2 beats, which is 4 or 5 wraps depending on the starting phase; the lower limit
    // leaves room for one fewer.
    EXPECT_GE(wraps, 3);
    EXPECT_LE(wraps, 5);
    // The counter and the phase are read at different moments, so a beat at either end may fall to
    // one and not the other.
    EXPECT_NEAR(counted, wraps, 1);
    // More than 1 s of progress is asked for in a run of about 2.1 s, which leaves room for
    // buffering.
    EXPECT_GT(hlc_get_beat_probe(nullptr).audioPositionSeconds, firstAudio + 1.0) << "the track plays on";
}
