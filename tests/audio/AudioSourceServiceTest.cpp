// Each case runs in a process of its own (see tests/CMakeLists.txt): the service is a singleton
// built from the data folder set at the start of the case.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioSourceService.h"
#include "engine/audio/FileAudioSource.h"
#include "engine/core/SettingsStore.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/parameters/StdoutCapture.h"
#include "tests/support/TestSupport.h"

using namespace halcyra::test;

namespace {

AudioSourceService& serviceWithData(const std::filesystem::path& dataFolder) {
    ofSetDataPathRoot(dataFolder.string() + "/");
    return *AudioSourceService::getService();
}

// A running source without a stream, made current, with the service's clock on `clock`.
std::shared_ptr<TestAudioSource> addTestSource(AudioSourceService& service, const ManualClock& clock) {
    auto source = std::make_shared<TestAudioSource>(clock.source());
    source->id = "test-source";
    service.sourcesById[source->id] = source;
    service.setCurrentSource(source);
    source->setup();
    service.setClock(clock.source());
    return source;
}

uint64_t nowMs(const ManualClock& clock) {
    return static_cast<uint64_t>(*clock.nowNs / 1'000'000);
}

// One silent buffer of `seconds` at 44.1 kHz straight into the tracker.
void feedSilence(AudioSource& source, ManualClock& clock, double seconds) {
    std::vector<float> silence(static_cast<size_t>(seconds * 44100), 0.0f);
    clock.advanceSeconds(seconds);
    source.tracker.process(silence.data(), static_cast<int>(silence.size()), 1, 44100);
}

}  // namespace

TEST(AudioSourceService, SampleTracksComeFromTheLeadingTempoAndSortByTitle) {
    TempDir data;
    std::filesystem::create_directories(data.path() / "audio");
    for (const char* name : {"120Pulse.flac", "090Alpha.wav", "abcNoTempo.wav", "000Zero.wav", "ab", ".wav"})
        std::ofstream(data.path() / "audio" / name) << "x";
    LogCapture log;
    std::string out;
    AudioSourceService* service = nullptr;
    out = captureStdout([&] { service = &serviceWithData(data.path()); });
    EXPECT_EQ(out, "");  // no debugging lines on standard output

    ASSERT_EQ(service->tracks.size(), 2u);
    EXPECT_EQ(service->tracks[0]->title, "Alpha");
    EXPECT_EQ(service->tracks[0]->bpm, 90);
    EXPECT_EQ(service->tracks[0]->path, ofToDataPath("audio/") + "090Alpha.wav");
    EXPECT_EQ(service->tracks[1]->title, "Pulse");
    EXPECT_EQ(service->tracks[1]->bpm, 120);
    EXPECT_EQ(service->currentTrack, service->tracks[0]);
    EXPECT_EQ(service->fileSource()->track, service->tracks[0]);
    for (const char* skipped : {"abcNoTempo.wav", "000Zero.wav", "ab", ".wav"})
        EXPECT_TRUE(log.contains("AudioSourceService",
                                 std::string("Skipped sample track without a leading tempo: ") + skipped));
}

TEST(AudioSourceService, WithoutTracksTheFileSourceStaysInactive) {
    TempDir data;  // no "audio" folder at all
    LogCapture log;
    AudioSourceService& service = serviceWithData(data.path());
    EXPECT_TRUE(service.tracks.empty());
    EXPECT_EQ(service.firstTrack(), nullptr);
    EXPECT_FALSE(service.selectSampleTrack(0));
    service.applySampleTrack();
    service.selectSource(service.fileSource());
    EXPECT_FALSE(service.fileSource()->active);
    EXPECT_TRUE(log.contains("", "Failed to load audio file: (no sample track)"));
    service.update();
    service.fileSource()->stop();
}

TEST(AudioSourceService, SourcesOfTheComputerAndTheirIds) {
    AudioSourceService& service = serviceWithData(dataDir());
    ASSERT_EQ(service.tracks.size(), 3u);
    EXPECT_EQ(service.firstTrack()->title, "Pulse");
    EXPECT_EQ(service.firstTrack()->bpm, 120);
    EXPECT_EQ(service.tracks[1]->title, "Sway");
    EXPECT_EQ(service.tracks[2]->title, "Tread");

    auto file = service.sourceForId("file-audio-source");
    auto system = service.sourceForId("system-audio-source");
    ASSERT_TRUE(file && system);
    EXPECT_EQ(file->name, "Sample Track");
    EXPECT_EQ(file->type(), AudioSourceType_File);
    EXPECT_EQ(system->name, "System Audio");
    EXPECT_EQ(system->type(), AudioSourceType_System);
    for (const auto& source : service.sources()) EXPECT_FALSE(source->active) << source->id;

    std::string out = captureStdout([&] { EXPECT_EQ(service.sourceForId("mic-99"), nullptr); });
    EXPECT_EQ(out, "Tried to get AudioSource mic-99, but it doesn't exist\n");

    if (!hasSoundServer()) {
        EXPECT_EQ(service.currentSource, file);
        return;
    }
    // The null sink's monitor is the default input: a microphone source, and the current one.
    ASSERT_EQ(service.currentSource->type(), AudioSourceType_Microphone);
    EXPECT_EQ(service.currentSource->name, "Monitor of HalcyraNull");
    EXPECT_EQ(service.currentSource->id.rfind("mic-", 0), 0u);
}

TEST(AudioSourceService, SelectingASourceStopsTheOldOneAndRemembersTheNew) {
    AudioSourceService& service = serviceWithData(dataDir());
    ManualClock clock;
    auto first = addTestSource(service, clock);
    auto second = std::make_shared<TestAudioSource>(clock.source());
    second->id = "second";
    service.selectSource(second);
    EXPECT_FALSE(first->active);
    EXPECT_TRUE(second->active);
    EXPECT_EQ(service.currentSource, second);
    EXPECT_EQ(SettingsStore::instance().stateValue("audio.input"), "second");
}

TEST(AudioSourceService, ManualClockHoldsThePulseAroundEachBeatAndCountsOnce) {
    struct Case {
        int mode;
        bool isLocked;
    };
    for (Case c : {Case{1, false}, Case{2, false}, Case{0, true}}) {
        AudioSourceService& service = serviceWithData(dataDir());
        ManualClock clock;
        auto source = addTestSource(service, clock);
        service.setBpmMode(c.mode);
        service.setLocked(c.isLocked);
        EXPECT_EQ(source->features.bpmModeParameter->intValue, c.mode);
        source->features.beatAnchorMs = nowMs(clock);  // beats every 500 ms from here ("bpm" 120)
        source->features.beatCount = 0;
        source->features.beatArmed = false;

        clock.advanceSeconds(0.1);
        for (int ms = 100; ms <= 3100; ++ms) {
            service.update();
            int fromBeat = (ms + 250) % 500 - 250;  // -250 .. 249 ms around the nearest beat
            float pulse = source->features.pulse->value;
            // Exactly 17 ms before the beat lies on the edge of the hold, in rounding's hands.
            if (fromBeat >= -16 && fromBeat <= 8) {
                ASSERT_EQ(pulse, 1.0f) << ms << " mode " << c.mode;
            } else if (fromBeat != -17) {
                ASSERT_LT(pulse, 1.0f) << ms << " mode " << c.mode;
            }
            clock.advanceSeconds(0.001);
        }
        EXPECT_EQ(source->features.beatCount, 6) << "beats at 0.5 s to 3.0 s, mode " << c.mode;
        service.sourcesById.erase("test-source");
    }
}

TEST(AudioSourceService, TempoRangeFoldsTheTrackersTempo) {
    struct Case {
        double hintBpm;
        double rangeMin;
        double expectedBpm;
    };
    for (Case c : {Case{174, 60, 87}, Case{60, 90, 120}, Case{174, 0, 174}}) {
        for (double seconds : {0.3, 0.7, 1.1, 1.5}) {
            AudioSourceService& service = serviceWithData(dataDir());
            ManualClock clock;
            auto source = addTestSource(service, clock);
            service.setTempoRange(c.rangeMin, 2 * c.rangeMin);
            feedSilence(*source, clock, 0.1);
            source->tracker.setTempoHint(c.hintBpm, *clock.nowNs);
            feedSilence(*source, clock, seconds);  // locks at the hint and counts beats
            BeatTrackerSnapshot snapshot = source->tracker.snapshot();
            ASSERT_TRUE(snapshot.locked);
            ASSERT_NEAR(snapshot.bpm, c.hintBpm, 1e-9);

            service.update();  // now == the snapshot's time: the phase is the snapshot's
            auto count = static_cast<int64_t>(snapshot.beatCount);
            double phase = snapshot.phase;
            if (c.expectedBpm < c.hintBpm) {
                phase = (phase + static_cast<double>(count % 2)) * 0.5;
                count /= 2;
            } else if (c.expectedBpm > c.hintBpm) {
                count = 2 * count + (phase >= 0.5 ? 1 : 0);
                phase = 2 * phase - std::floor(2 * phase);
            }
            EXPECT_FLOAT_EQ(source->features.bpm->value, static_cast<float>(c.expectedBpm));
            EXPECT_EQ(source->features.beatCount, count) << c.hintBpm << " after " << seconds;
            EXPECT_NEAR(source->features.lastPhase, phase, 1e-6) << c.hintBpm << " after " << seconds;
        }
    }
}

// The tracker locked by a hint at 120 BPM on silence runs its phase from the sound's time alone.
// Its buffers arrive unevenly (some 9 ms late, every so often a stall and then two at once), so
// its snapshots step back and forth around what the clock has already carried on to; the clock
// runs every millisecond and is paused for a while in the middle.
TEST(AudioSourceService, AutomaticClockPulsesAndCountsOncePerBeatHoweverBuffersArrive) {
    AudioSourceService& service = serviceWithData(dataDir());
    ManualClock clock;
    auto source = addTestSource(service, clock);
    feedSilence(*source, clock, 0.1);
    source->tracker.setTempoHint(120.0, *clock.nowNs);
    std::vector<float> silence(512, 0.0f);
    const int64_t startNs = *clock.nowNs;
    const double bufferSeconds = 512.0 / 44100.0;
    auto seconds = [&] { return static_cast<double>(*clock.nowNs - startNs) / 1e9; };

    service.update();
    PulseRecorder recorder(source->features);
    for (int k = 1; k * bufferSeconds < 12.0; ++k) {
        double late = k % 3 == 0 ? 0.009 : (k % 40 == 0 ? 0.02 : 0.0);  // the 40th comes with the 41st
        auto dueNs = startNs + static_cast<int64_t>((k * bufferSeconds + late) * 1e9);
        bool isPaused = seconds() > 6.1 && seconds() < 7.3;
        source->features.bpmRunning = !isPaused;
        while (*clock.nowNs + 1'000'000 < dueNs) {
            *clock.nowNs += 1'000'000;
            service.update();
            recorder.observe(seconds(), source->features.bpm->value);
        }
        *clock.nowNs = std::max(*clock.nowNs, dueNs);
        source->tracker.process(silence.data(), 512, 1, 44100);
    }

    // Beats every 0.5 s from 0.5 to 11.5 s, but the two in the pause (6.5 and 7.0 s) are not shown.
    const auto& pulses = recorder.pulses;
    ASSERT_EQ(pulses.size(), 21u);
    for (size_t i = 1; i < pulses.size(); ++i) {
        double gap = pulses[i].seconds - pulses[i - 1].seconds;
        bool isAcrossThePause = pulses[i - 1].seconds < 6.1 && pulses[i].seconds > 7.3;
        EXPECT_NEAR(gap, isAcrossThePause ? 1.5 : 0.5, 0.012) << "pulse at " << pulses[i].seconds;
        EXPECT_EQ(pulses[i].beatCount, pulses[i - 1].beatCount + 1) << "pulse at " << pulses[i].seconds;
    }
    for (const auto& step : recorder.countSteps)
        EXPECT_TRUE(step.isAtPulse && step.to == step.from + 1)
            << step.from << " -> " << step.to << " at " << step.seconds;
}

TEST(AudioSourceService, SetTempoKeepsThePhaseAndRefusesNoTempo) {
    AudioSourceService& service = serviceWithData(dataDir());
    ManualClock clock;
    auto source = addTestSource(service, clock);
    service.setBpmMode(BpmMode_Manual);
    source->features.beatAnchorMs = nowMs(clock);
    clock.advanceSeconds(0.125);  // a quarter beat at 120
    LogCapture log;
    for (float refused : {0.0f, -5.0f, NAN}) {
        EXPECT_FALSE(service.setTempo(refused));
        EXPECT_EQ(source->features.bpm->value, 120.0f);
    }
    EXPECT_TRUE(log.contains("AudioSourceService", "Refused tempo 0: a tempo must be above 0"));

    EXPECT_TRUE(service.setTempo(60.0f));
    EXPECT_EQ(source->features.bpm->intValue, 60);
    service.update();
    EXPECT_NEAR(source->features.lastPhase, 0.25, 0.002);
    clock.advanceSeconds(0.5);  // half a beat at 60
    service.update();
    EXPECT_NEAR(source->features.lastPhase, 0.75, 0.002);
}

TEST(AudioSourceService, TapsSetTheManualTempoOrHintTheTracker) {
    AudioSourceService& service = serviceWithData(dataDir());
    ManualClock clock;
    auto source = addTestSource(service, clock);

    service.setBpmMode(BpmMode_External);
    EXPECT_EQ(service.tap(10.0), 0.0f);
    EXPECT_EQ(service.tap(10.5), 0.0f);
    EXPECT_TRUE(service.tapTempo.taps.empty());

    service.setBpmMode(BpmMode_Manual);
    EXPECT_EQ(service.tap(20.0), 0.0f);
    EXPECT_EQ(source->features.beatAnchorMs, 20000u);  // the beat falls on the first tap
    EXPECT_FLOAT_EQ(service.tap(20.4), 150.0f);
    EXPECT_FLOAT_EQ(source->features.bpm->value, 150.0f);
    EXPECT_EQ(source->features.beatAnchorMs, 20400u);

    // Automatic: from the third tap the tracker takes the tempo as a hint and locks to it.
    service.setBpmMode(BpmMode_Automatic);
    service.setTempo(120.0f);  // clears the taps
    double t = static_cast<double>(*clock.nowNs) / 1e9;
    EXPECT_EQ(service.tap(t), 0.0f);
    EXPECT_FLOAT_EQ(service.tap(t + 0.5), 120.0f);
    feedSilence(*source, clock, 0.1);
    EXPECT_FALSE(source->tracker.snapshot().locked);
    EXPECT_FLOAT_EQ(service.tap(t + 1.0), 120.0f);
    feedSilence(*source, clock, 0.1);
    EXPECT_TRUE(source->tracker.snapshot().locked);
    EXPECT_DOUBLE_EQ(source->tracker.snapshot().bpm, 120.0);
}

TEST(AudioSourceService, SampleTrackImposesItsTempoUnlessLocked) {
    SoundServerLock soundServerLock;  // selecting a track plays it when a server is up
    AudioSourceService& service = serviceWithData(dataDir());
    auto file = service.fileSource();
    service.setCurrentSource(file);
    ASSERT_TRUE(service.selectSampleTrack(2));
    EXPECT_EQ(file->track->title, "Tread");
    EXPECT_FLOAT_EQ(file->features.bpm->value, 140.0f);
    EXPECT_EQ(service.sampleTrackParameter->intValue, 2);

    service.setLocked(true);
    ASSERT_TRUE(service.selectSampleTrack(1));
    EXPECT_EQ(file->track->title, "Sway");
    EXPECT_FLOAT_EQ(file->features.bpm->value, 140.0f);

    // Another source current: only the service's track changes.
    ManualClock clock;
    addTestSource(service, clock);
    ASSERT_TRUE(service.selectSampleTrack(0));
    EXPECT_EQ(service.currentTrack->title, "Pulse");
    EXPECT_EQ(file->track->title, "Sway");
    EXPECT_FALSE(service.selectSampleTrack(3));
    EXPECT_FALSE(service.selectSampleTrack(-1));
    file->stop();
}

TEST(AudioSourceService, WorkspaceSectionRoundTrip) {
    AudioSourceService& service = serviceWithData(dataDir());
    auto file = service.fileSource();
    service.setCurrentSource(file);
    service.loadConfig({{"selectedAudioSourceId", "system-audio-source"},
                        {"frequencyRelease", 0.5},
                        {"frequencyScale", 1.5},
                        {"bpmNudge", -0.25},
                        {"bpmLocked", true},
                        {"smoothingMode", 2.7},
                        {"loudnessRelease", 0.3},
                        {"active", true}});
    auto system = service.sourceForId("system-audio-source");
    EXPECT_EQ(service.currentSource, system);
    // Saved while it ran, so it runs again (where a sound server lets it), and stays remembered.
    EXPECT_EQ(system->active.load(), hasSoundServer());
    EXPECT_EQ(SettingsStore::instance().stateValue("audio.input"), "system-audio-source");
    nlohmann::json section = service.config();
    EXPECT_EQ(section.dump(),
              std::string(R"({"active":)") + (hasSoundServer() ? "true" : "false") +
                  R"(,"bpmLocked":true,"bpmNudge":-0.25,"frequencyRelease":0.5,"frequencyScale":1.5,)"
                  R"("loudnessRelease":0.30000001192092896,"selectedAudioSourceId":"system-audio-source","smoothingMode":2})");
    // Opening a workspace saved without sound leaves the running input alone.
    service.loadConfig({{"selectedAudioSourceId", "system-audio-source"}, {"active", false}});
    EXPECT_EQ(system->active.load(), hasSoundServer());
    system->stop();

    // A missing source leaves the current one; a remembered input overrides the workspace.
    service.loadConfig({{"selectedAudioSourceId", "mic-42"}});
    EXPECT_EQ(service.currentSource, system);
    SettingsStore::instance().setStateValue("audio.input", "system-audio-source");
    service.loadConfig({{"selectedAudioSourceId", "file-audio-source"}});
    EXPECT_EQ(service.currentSource, system);

    // A wrong type leaves with the library's error; keys before it keep their new values.
    try {
        service.loadConfig({{"frequencyRelease", 1.0}, {"smoothingMode", "x"}});
        FAIL() << "a text smoothing mode was taken";
    } catch (const nlohmann::json::type_error& e) {
        EXPECT_NE(std::string(e.what()).find("type must be number, but is string"), std::string::npos);
    }
    EXPECT_FLOAT_EQ(system->features.release->value, 1.0f);
}

// A driver is saved with its feature's name, its source's id, shift and scale, and comes back on the
// same feature of the same input whichever input is current; files without drivers load undriven.
TEST(AudioSourceService, DriversAreSavedWithTheirSourceAndFoundAgain) {
    AudioSourceService& service = serviceWithData(dataDir());
    auto system = service.sourceForId("system-audio-source");
    auto file = service.fileSource();
    service.setCurrentSource(file);
    auto make = [] { return std::make_shared<Parameter>("Hue", 2.0f, 0.0f, 10.0f, ParameterType_Float); };

    auto driven = make();
    driven->setDriver(system->features.lows);
    driven->driverShift->setValue(0.25f);
    driven->driverScale->setValue(1.75f);
    const nlohmann::json saved = driven->serialize();
    EXPECT_EQ(saved["driver"].dump(), R"({"name":"Lows","scale":1.75,"shift":0.25,"source":"system-audio-source"})");
    EXPECT_FALSE(make()->serialize().contains("driver"));

    struct Case {
        const char* name;
        nlohmann::json driver;  // null: the member is left out
        std::shared_ptr<Parameter> feature;
        float shift, scale;
        const char* log;
    } cases[] = {
        {"the saved input, not the current one", saved["driver"], system->features.lows, 0.25f, 1.75f, ""},
        {"a file from before drivers were saved", nullptr, nullptr, 0, 0, ""},
        {"another computer's input: the current one",
         {{"name", "Loudness"}, {"source", "mic-77"}, {"shift", 0.5}, {"scale", 1}}, file->features.loudness, 0.5f, 1.0f,
         ""},
        {"no shift or scale: the defaults", {{"name", "BPM"}, {"source", "system-audio-source"}},
         system->features.pulse, 0.5f, 1.0f, ""},
        {"shift and scale beyond their ranges are clamped",
         {{"name", "Mids"}, {"source", "system-audio-source"}, {"shift", 3}, {"scale", -1}}, system->features.mids, 1.0f,
         0.0f, ""},
        {"a feature no input has", {{"name", "Treble"}, {"source", "system-audio-source"}}, nullptr, 0, 0,
         "Parameter Hue: skipping \"driver\": no audio feature \"Treble\" to drive it\n"},
        {"a shift that is no number", {{"name", "Lows"}, {"shift", "half"}}, nullptr, 0, 0,
         "Parameter Hue: skipping \"driver\": [json.exception.type_error.302] type must be number, but is string\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::json stored = saved;
        if (c.driver.is_null())
            stored.erase("driver");
        else
            stored["driver"] = c.driver;
        auto restored = make();
        const std::string out = captureStdout([&] { restored->load(stored); });
        EXPECT_EQ(out, c.log);
        EXPECT_EQ(restored->driver, c.feature);
        EXPECT_EQ(ParameterService::getService()->isDriven(restored), c.feature != nullptr);
        if (c.feature) {
            EXPECT_FLOAT_EQ(restored->driverShift->value, c.shift);
            EXPECT_FLOAT_EQ(restored->driverScale->value, c.scale);
            // Loaded back, it writes what it read.
            EXPECT_EQ(restored->serialize()["driver"]["source"], c.feature->settingsId);
            restored->removeDriver();
        }
    }
    // A stored null takes a driver away.
    nlohmann::json undriven = saved;
    undriven["driver"] = nullptr;
    driven->load(undriven);
    EXPECT_EQ(driven->driver, nullptr);
    EXPECT_FALSE(ParameterService::getService()->isDriven(driven));
}
