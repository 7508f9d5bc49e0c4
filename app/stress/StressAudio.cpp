// Audio and tempo scenarios of the stress harness. "audio" switches inputs, sample tracks, tempo and
// smoothing modes at random while nodes come and go; "bpm" logs what the tracker reads for the known
// sample tracks and for tapped tempos; "audiosettings" checks the tempo range, the beat offset, the
// frame rate, a custom resolution and that opening a workspace keeps the input; "audiolaunch", run
// in a later launch, checks that the input chosen then was restored and started.
//
// The checks expect a sample track named "...Velvet" that the tracker reads as 87 BPM (174 in the
// ranges "90-180" and "100-200"); scripts/stress.sh makes one with sox before the program starts.
#include <QDir>
#include <QSize>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/Prefs.h"
#include "app/editor/NodeEditorView.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"

namespace {

// Seconds of the monotonic clock, the time base of the tap-tempo estimator.
double monotonicSeconds() {
    // The nanosecond count becomes a double before the division, so the fraction of a second is
    // kept.
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count()) /
           1e9;
}

// Taps `count` beats at `bpm`, the last one now; each tap carries its own time, so sending them at
// once still gives an exact tempo.
void tapTempo(double bpm, int count) {
    // The clock is read once for all taps; reading it per tap would add the loop's own run time to
    // the spacing.
    const double now = monotonicSeconds();
    // Counts down so the oldest tap goes first and the times rise. For 174 BPM and 8 taps the
    // spacing is 60 / 174, about 0.345 s, and the first tap lies about 2.41 s in the past. A tempo
    // of 0 must not be passed, as it is the divisor.
    for (int n = count - 1; n >= 0; --n) EngineBridge::instance().tapBpm(now - n * 60.0 / bpm);
}

QString twoDecimals(double value) { return QString::number(value, 'f', 2); }

// True when `value` is more than `tolerance` (a fraction) away from `expected`.
bool offBy(double value, double expected, double tolerance) { return std::abs(value / expected - 1.0) > tolerance; }

}  // namespace

// ---- Operations shared with the beat-timing scenario ----------------------------------------------

void StressTest::selectInputsNamed(const QString& name) {
    // Selects each match in turn without stopping, so several matching inputs mean several
    // switches in list order. With no match the current input is left alone, unlike in
    // selectFirstInputNamed.
    EngineBridge& bridge = EngineBridge::instance();
    for (const AudioSourceInfo& input : bridge.audioSources())
        if (input.name.contains(name, Qt::CaseInsensitive)) bridge.selectAudioSource(input.id);
}

void StressTest::selectFirstInputNamed(const QString& name) {
    EngineBridge& bridge = EngineBridge::instance();
    for (const AudioSourceInfo& input : bridge.audioSources()) {
        if (!input.name.contains(name, Qt::CaseInsensitive)) continue;
        bridge.selectAudioSource(input.id);
        return;
    }
    // Reached only when no name matched: the selection is then replaced by an empty id instead of
    // keeping the previous input.
    bridge.selectAudioSource(QString());
}

void StressTest::setInputRunning(bool running) {
    EngineBridge& bridge = EngineBridge::instance();
    // The bridge call is a toggle, so the state is compared first; asking for the state that
    // already holds does nothing.
    if (bridge.isAudioRunning() != running) bridge.toggleAudioSource();
}

// Matches with case, unlike the input lookups, and passes the track's own index rather than its
// position in the list.
void StressTest::selectSampleTracksNamed(const QString& name) {
    EngineBridge& bridge = EngineBridge::instance();
    for (const SampleTrackInfo& track : bridge.sampleTracks())
        if (track.name.contains(name)) bridge.selectSampleTrack(track.index);
}

// ---- Scenarios ------------------------------------------------------------------------------------

void StressTest::audio(int cycles) {
    // Each cycle queues three steps: change the input and add nodes, change the tempo settings,
    // then perhaps toggle the input and clear the graph.
    for (int cycle = 0; cycle < cycles; ++cycle) {
        schedule(
            [this] {
                EngineBridge& bridge = EngineBridge::instance();
                const QList<AudioSourceInfo> inputs = bridge.audioSources();
                // The empty check also guards the modulo, which would otherwise divide by zero.
                if (!inputs.isEmpty()) bridge.selectAudioSource(inputs[int(draw() % quint32(inputs.size()))].id);
                const QList<SampleTrackInfo> tracks = bridge.sampleTracks();
                if (!tracks.isEmpty()) bridge.selectSampleTrack(int(draw() % quint32(tracks.size())));
                bridge.toggleAudioSource();
                // Only the first twelve generators: the rest compile slowly and add nothing here.
                const QList<CatalogItem> generators = bridge.sourceCatalog();
                // Leaves this step only; the input, track and toggle above have already taken
                // effect.
                if (generators.isEmpty()) return;
                // The limit is the smaller of the list size and 12: 5 generators give positions 0
                // to 4, 40 give 0 to 11.
                const int type = generators[int(draw() % quint32(std::min<qsizetype>(generators.size(), 12)))].type;
                const QString source = editor()->addShader(type, true, QString(), nullptr);
                const int effect = randomEffectType();
                // A negative type means there is no effect to add, so the generator stays alone;
                // otherwise the effect is attached to the generator just created.
                if (effect >= 0) editor()->addShader(effect, false, source, nullptr);
            },
            80);
        schedule(
            [this] {
                EngineBridge& bridge = EngineBridge::instance();
                bridge.setBpmMode(int(draw() % 3));
                bridge.setSmoothingMode(int(draw() % 3));
                bridge.tapBpm(-1.0);
                // Nudges by -1, 0 or 1. The remainder becomes an int before 1 is subtracted, so a
                // remainder of 0 gives -1 and cannot wrap around as an unsigned value would.
                bridge.nudgeBpm(float(int(draw() % 3) - 1));
            },
            400);
        schedule(
            [this] {
                // The two bits are independent, so a cycle may do both, one or neither. When the
                // graph is not cleared, its nodes remain and the next cycle adds to them.
                const bool toggle = draw() & 1u;
                const bool clear = draw() & 1u;
                if (toggle) EngineBridge::instance().toggleAudioSource();
                if (clear) EngineBridge::instance().clearGraph();
            },
            300);
    }
    // After the random toggles the input may be on or off, so the end state is set explicitly
    // rather than toggled.
    schedule([this] { setInputRunning(false); }, 15);
}

// Only logs readings and never calls fail, so its output has to be judged by reading the log.
void StressTest::bpm() {
    schedule(
        [this] {
            selectInputsNamed("Sample");
            EngineBridge::instance().setBpmMode(0);
        },
        200);
    // The list as it is now, when the scenario is queued.
    for (const SampleTrackInfo& track : EngineBridge::instance().sampleTracks()) {
        const bool velvet = track.name.contains("Velvet");
        if (!velvet && !track.name.contains("Halcyra Song") && !track.name.contains("Bass Cascade")) continue;
        // The index is copied into the lambda because the loop's track reference is no longer
        // valid when the queued step runs.
        schedule([index = track.index] { EngineBridge::instance().selectSampleTrack(index); }, 500);
        schedule([this] { setInputRunning(true); }, 500);
        // Queues one log step per second of listening, so the log shows how the reading settles
        // rather than just its final value.
        for (int t = 1; t <= listeningSeconds(20); ++t) {
            schedule(
                [this, name = track.name, t] {
                    const AudioState state = EngineBridge::instance().audioState();
                    log(QString("[stress] bpm: %1 t=%2 bpm=%3 beats=%4 active=%5")
                            .arg(name)
                            .arg(t)
                            .arg(twoDecimals(state.bpm))
                            .arg(state.beatCount)
                            .arg(state.sourceRunning ? 1 : 0));
                },
                1000);
        }
        // Only the Velvet track goes on to the tapping part; the other two are just listened to.
        if (!velvet) continue;
        // Taps twice the 87 BPM expected of this track, and the following log lines show whether
        // the reading stays at 174 or moves away from it.
        schedule([] { tapTempo(174.0, 8); }, 15);
        for (int t = 1; t <= listeningSeconds(8); ++t) {
            schedule(
                [this, t] {
                    log(QString("[stress] bpm: tapped 174 t=%1 bpm=%2")
                            .arg(t)
                            .arg(twoDecimals(EngineBridge::instance().audioState().bpm)));
                },
                1000);
        }
    }
    schedule(
        [] {
            // The mode is switched before the taps, so they arrive in the mode that the next step
            // logs as manual. Six taps at 100 BPM are 0.6 s apart and span 3 s.
            EngineBridge::instance().setBpmMode(1);
            tapTempo(100.0, 6);
        },
        300);
    schedule(
        [this] {
            log(QString("[stress] bpm: manual tapped 100 bpm=%1").arg(twoDecimals(EngineBridge::instance().audioState().bpm)));
            // Puts back the mode that the scenario's first step had set.
            EngineBridge::instance().setBpmMode(0);
        },
        15);
    schedule([this] { setInputRunning(false); }, 15);
}

void StressTest::audioSettings() {
    schedule(
        [this] {
            selectFirstInputNamed("Sample");
            EngineBridge::instance().setBpmMode(0);
            selectSampleTracksNamed("Velvet");
        },
        500);
    schedule([this] { setInputRunning(true); }, 9000);
    // "auto" comes first as the baseline and again last, to check that the reading returns to 87
    // once a range no longer applies. The beat offset check further down relies on that last
    // value.
    for (const QString range : {"auto", "90-180", "60-120", "100-200", "auto"}) {
        schedule([range] { Prefs::setString("audio.tempoRange", range); }, 1500);
        schedule(
            [this, range] {
                const double bpm = EngineBridge::instance().audioState().bpm;
                log(QString("[stress] audiosettings: range %1 bpm %2").arg(range, twoDecimals(bpm)));
                // 87 lies below both 90-180 and 100-200, so its double, 174, is expected there;
                // 60-120 holds 87 itself.
                const double expected = range == "90-180" || range == "100-200" ? 174.0 : 87.0;
                // Four percent allows about 83.5 to 90.5 around 87 and 167 to 181 around 174, so a
                // reading at half or double tempo fails, and so does a reading of 0.
                if (offBy(bpm, expected, 0.04))
                    fail(QString("audiosettings: range %1 shows %2, expected about %3")
                             .arg(range, stressNumber(bpm), stressNumber(expected)));
            },
            15);
    }
    schedule([] { Prefs::setNumber("audio.beatOffsetFile", 120); }, 1500);
    schedule(
        [this] {
            const double bpm = EngineBridge::instance().audioState().bpm;
            // An offset shifts beats in time without changing their spacing, so the tempo must
            // still read 87.
            if (offBy(bpm, 87.0, 0.04)) fail(QString("audiosettings: with a beat offset, bpm %1").arg(stressNumber(bpm)));
            Prefs::setNumber("audio.beatOffsetFile", 0);
            setInputRunning(false);
        },
        15);
    // Ends on 60, which is the rate left in the preferences for the rest of the scenario.
    for (const int rate : {30, 120, 60}) {
        schedule([rate] { Prefs::setString("output.frameRate", QString::number(rate)); }, 15);
        schedule(
            [this, rate] {
                const double fps = EngineBridge::instance().engineFps();
                log(QString("[stress] audiosettings: frame rate %1 -> fps %2").arg(rate).arg(fps, 0, 'f', 1));
                // Fifteen percent gives 25.5 to 34.5, 51 to 69 and 102 to 138, ranges that do not
                // overlap, so a rate that failed to change cannot pass for the new one.
                if (offBy(fps, rate, 0.15))
                    fail(QString("audiosettings: frame rate %1 runs at %2").arg(rate).arg(stressNumber(fps)));
            },
            3000);
    }
    schedule(
        [] {
            // Both dimensions are stored before the resolution becomes "custom", so the switch
            // finds the new values in place.
            Prefs::setNumber("output.customWidth", 1000);
            Prefs::setNumber("output.customHeight", 500);
            Prefs::setString("output.resolution", "custom");
        },
        500);
    // Each check reads the output size, then makes the next change.
    struct SizeCheck {
        // The size that the previous change must have produced; %1 and %2 in the failure text take
        // the width and height actually read.
        QSize expected;
        const char* failure;
        std::function<void()> next;
    };
    const QString workspace = QDir(workDir).filePath("audio-ws.json");
    // The entries form a chain and their order matters: 1000 x 500 is checked, then only the width
    // is changed, giving 1200 x 500, then the 720p preset replaces both with 1280 x 720.
    const QList<SizeCheck> checks{
        {QSize(1000, 500), "audiosettings: custom resolution is %1x%2",
         [] { Prefs::setNumber("output.customWidth", 1200); }},
        {QSize(1200, 500), "audiosettings: custom width change gave %1x%2",
         [] { Prefs::setString("output.resolution", "720p"); }},
        {QSize(1280, 720), "audiosettings: back to 720p gave %1x%2",
         [this, workspace] {
             // Saved while the sample input is still selected and before the switch to the system
             // input, so that loading it later can show whether a workspace brings its old input
             // back.
             EngineBridge::instance().saveWorkspace(workspace, "audio");
             selectInputsNamed("System");
         }},
    };
    for (const SizeCheck& check : checks) {
        schedule(
            [this, check] {
                const QSize size = EngineBridge::instance().outputSize();
                if (size != check.expected) fail(QString(check.failure).arg(size.width()).arg(size.height()));
                // Runs even after a failed check, because the next entry depends on this change.
                check.next();
            },
            500);
    }
    schedule(
        [this, workspace] {
            EngineBridge& bridge = EngineBridge::instance();
            // Must be read before the load, as it is the value the input is compared with
            // afterwards.
            const QString before = bridge.currentAudioSourceId();
            bridge.loadWorkspace(workspace);
            if (bridge.currentAudioSourceId() != before) fail("audiosettings: opening a workspace switched the input");
            // Prepares the later launch that audioLaunch examines: the sample input is chosen and
            // start on launch is switched on, while the input itself is stopped for now.
            selectFirstInputNamed("Sample");
            setInputRunning(false);
            Prefs::setNumber("audio.startOnLaunch", 1);
            log(QString("[stress] audiosettings: done; input %1, start on launch on").arg(bridge.currentAudioSourceId()));
        },
        1000);
    // An empty step that does nothing except lengthen the scenario by its 800 ms.
    schedule([] {}, 800);
}

void StressTest::audioLaunch() {
    schedule(
        [this] {
            EngineBridge& bridge = EngineBridge::instance();
            const QString current = bridge.currentAudioSourceId();
            // Stays empty when the current id is not in the list, and the name check below then
            // fails as it should.
            QString name;
            for (const AudioSourceInfo& input : bridge.audioSources())
                if (input.id == current) name = input.name;
            // Read once before the input is stopped, so the log line and the check report the same
            // state.
            const bool running = bridge.isAudioRunning();
            log(QString("[stress] audiolaunch: input %1, active %2").arg(name).arg(running ? 1 : 0));
            if (!name.contains("Sample", Qt::CaseInsensitive)) fail("audiolaunch: the last input wasn't selected");
            if (!running) fail("audiolaunch: audio didn't start");
            // Stops the input but leaves start on launch switched on in the preferences.
            setInputRunning(false);
        },
        1500);
}
