// Beat timing and frame-cache scenarios of the stress harness. "beattiming" measures how far the
// engine's beat clock trails the true beat of a 128 BPM click whose first beat sounds at 0.5 s:
// first the "Calibration" sample track through the file input, then the calibration video
// (HALCYRA_CALIB_VIDEO) heard through the system-audio input. "cachesettings" checks that a clip's
// RAM frame cache follows the frame-cache settings and the clip's own switch (HALCYRA_STRESS_VIDEO).
// scripts/stress.sh makes the calibration material and the clip with sox and ffmpeg.
#include <QTimer>

#include <cmath>
#include <memory>
#include <numbers>

#include "app/Prefs.h"
#include "app/stress/StressSources.h"
#include "app/stress/StressTest.h"
#include "bridge/EngineBridge.h"

namespace {

// Beat n of the click sounds at 0.5 + n * 0.46875 s, so beat 2 falls at 1.4375 s. beatError's
// tempo test holds its own 128, which has to change together with this one.
constexpr double kCalibrationBeatSeconds = 60.0 / 128.0;  // 0.46875 s
constexpr double kCalibrationFirstBeatSeconds = 0.5;

// One measurement: the sum of the phase errors on the circle, and how many samples counted.
struct Acc {
    // Errors are summed as unit vectors because plain averaging fails at the wrap: -0.96 and 0.04
    // of a beat are the same error, yet their plain mean is -0.46.
    double sumSin = 0.0;
    double sumCos = 0.0;
    int hits = 0;
    int samples = 0;
    QTimer timer;
};

}  // namespace

// Readings before the first beat or more than 1 % off 128 BPM (outside 126.72 to 129.28) come back
// uncounted. A negative error means that the clock trails: at 0.734375 s half a beat has passed,
// so a phase of 0.45 gives -0.05 of a beat, or -0.314 rad. The difference isn't wrapped here; the
// sine and cosine taken in measureBeat do that.
BeatSample beatError(const BeatProbe& probe, bool probeVideo) {
    const double position = probeVideo ? probe.videoPositionSeconds : probe.audioPositionSeconds;
    if (position < kCalibrationFirstBeatSeconds || std::abs(probe.bpm / 128.0 - 1.0) > 0.01) return {};
    const double beats = (position - kCalibrationFirstBeatSeconds) / kCalibrationBeatSeconds;
    const double expected = beats - std::floor(beats);
    return {true, (probe.beatPhase - expected) * 2.0 * std::numbers::pi};
}

// The direction of the summed vector is the mean error. One radian is about 74.6 ms, so a mean of
// -0.314 rad is reported as 23.4 ms late. Results stay within half a beat, about 234 ms either
// way: a true lag of 300 ms would read as -168.75 ms.
BeatLateness beatLateness(double sumSin, double sumCos, int hits) {
    if (hits <= 0) return {};
    const double mean = std::atan2(sumSin, sumCos);
    const double length = std::hypot(sumSin, sumCos) / hits;
    // Circular standard deviation: the length is 1 when all samples agree and shrinks as they
    // scatter. Rounding can push it slightly above 1, which would put a negative number under the
    // root and yield NaN, hence the max.
    const double deviation = std::sqrt(std::max(0.0, -2.0 * std::log(length)));
    const double msPerRadian = kCalibrationBeatSeconds * 1000.0 / (2.0 * std::numbers::pi);
    return {-mean * msPerRadian + 0.0, deviation * msPerRadian};  // + 0.0: never "-0.0"
}

void StressTest::measureBeat(const QString& name, bool probeVideo) {
    auto acc = std::make_shared<Acc>();
    // The source id is read when this step runs, not when measureBeat queues it, because
    // beatTiming fills beatSourceId in an earlier step of the same queue.
    schedule(
        [this, acc, name, probeVideo] {
            acc->timer.setTimerType(Qt::PreciseTimer);
            // At 5 ms a beat gets about 94 readings, so every part of it is sampled.
            acc->timer.setInterval(5);
            // The slot holds only a weak reference: the shared record owns the timer.
            QObject::connect(&acc->timer, &QTimer::timeout, this,
                             [weak = std::weak_ptr<Acc>(acc), id = probeVideo ? beatSourceId : QString(), probeVideo] {
                                 // A strong reference would close a cycle from record to timer to
                                 // connection and back, and the record would never be freed.
                                 const std::shared_ptr<Acc> a = weak.lock();
                                 if (!a) return;
                                 const BeatSample sample = beatError(EngineBridge::instance().beatProbe(id), probeVideo);
                                 // Counted before the test, so that the log shows what share of
                                 // the readings was usable.
                                 a->samples += 1;
                                 if (!sample.counted) return;
                                 a->sumSin += std::sin(sample.error);
                                 a->sumCos += std::cos(sample.error);
                                 a->hits += 1;
                             });
            acc->timer.start();
            log("[stress] beattiming: measuring " + name);
        },
        15);
    schedule(
        [this, acc, name] {
            acc->timer.stop();
            QObject::disconnect(&acc->timer, nullptr, this, nullptr);
            // Also reached when the position never got to 0.5 s, since beatError rejects those
            // readings too.
            if (acc->hits == 0) {
                fail(QString("beattiming: %1: tempo never right (%2 samples)").arg(name).arg(acc->samples));
                return;
            }
            const BeatLateness result = beatLateness(acc->sumSin, acc->sumCos, acc->hits);
            log(QString("[stress] beattiming: %1 late %2 ms (spread %3 ms, %4 of %5 samples at 128)")
                    .arg(name)
                    .arg(result.lateMs, 0, 'f', 1)
                    .arg(result.spreadMs, 0, 'f', 1)
                    .arg(acc->hits)
                    .arg(acc->samples));
        },
        listeningSeconds(30) * 1000);
}

void StressTest::beatTiming() {
    schedule(
        [this] {
            for (const char* offset : {"audio.beatOffsetFile", "audio.beatOffsetInput", "audio.beatOffsetSystem"})
                Prefs::setNumber(offset, 0);
            Prefs::setString("audio.tempoRange", "auto");
            selectInputsNamed("Sample");
            EngineBridge::instance().setBpmMode(0);
            selectSampleTracksNamed("Calibration");
        },
        500);
    schedule([this] { setInputRunning(true); }, 500);
    // Does nothing but spend 12 s between starting the input and measuring it.
    schedule([] {}, 12000);
    measureBeat("file", false);
    schedule(
        [this] {
            setInputRunning(false);
            selectInputsNamed("System");
            EngineBridge::instance().setBpmMode(0);
            addFile(editor(), qEnvironmentVariable("HALCYRA_CALIB_VIDEO"));
        },
        500);
    schedule(
        [this] {
            EngineBridge& bridge = EngineBridge::instance();
            // The video is heard through the system-audio input, so it must be unmuted and at full
            // volume. With several valid file sources the last one is measured; with none,
            // beatSourceId keeps its old value.
            for (const QString& id : nodeIds()) {
                if (!bridge.fileSourceState(id).valid) continue;
                beatSourceId = id;
                bridge.setFileSourceMute(id, false);
                bridge.setFileSourceVolume(id, 1.0f);
            }
            setInputRunning(true);
        },
        1500);
    schedule([] {}, 12000);
    measureBeat("system", true);
    schedule(
        [this] {
            setInputRunning(false);
            EngineBridge::instance().clearGraph();
        },
        100);
}

// Gives an empty id when no node is a valid file source. With several, the first in nodeIds()
// order wins, so cacheSettings clears the graph before adding its clip.
QString StressTest::firstFileSourceId() const {
    for (const QString& id : nodeIds())
        if (EngineBridge::instance().fileSourceState(id).valid) return id;
    return {};
}

void StressTest::cacheSettings() {
    const QString clip = qEnvironmentVariable("HALCYRA_STRESS_VIDEO");
    schedule(
        [this, clip] {
            EngineBridge::instance().clearGraph();
            // Set before the clip is added, because the next step expects a new clip to start with
            // its cache off.
            Prefs::setNumber("performance.frameCache", 0);
            addFile(editor(), clip);
        },
        300);
    schedule(
        [this] {
            const QString id = firstFileSourceId();
            const FileSourceState state = EngineBridge::instance().fileSourceState(id);
            log(QString("[stress] cachesettings: off: enabled %1, frames %2")
                    .arg(state.useFrameCache ? 1 : 0)
                    .arg(state.cachedFrames));
            // The empty-id test makes a clip that never loaded count as a failure instead of as an
            // uncached clip.
            if (id.isEmpty() || state.useFrameCache || state.cachedFrames > 0)
                fail("cachesettings: a clip cached with the setting off");
            EngineBridge::instance().setFileSourceUseFrameCache(id, true);
        },
        4000);
    schedule(
        [this, clip] {
            EngineBridge& bridge = EngineBridge::instance();
            const FileSourceState state = bridge.fileSourceState(firstFileSourceId());
            log(QString("[stress] cachesettings: switched on for the clip: frames %1, complete %2")
                    .arg(state.cachedFrames)
                    .arg(state.cacheReady ? 1 : 0));
            if (state.cachedFrames <= 0) fail("cachesettings: switching the clip's cache on built nothing");
            // Removing the clip also drops the switch set by hand, so the last check sees a fresh
            // clip that has only the setting to follow.
            bridge.clearGraph();
            Prefs::setNumber("performance.frameCache", 1);
            Prefs::setString("performance.frameCacheBudget", "1024");
            addFile(editor(), clip);
        },
        4000);
    schedule(
        [this] {
            EngineBridge& bridge = EngineBridge::instance();
            const FileSourceState state = bridge.fileSourceState(firstFileSourceId());
            log(QString("[stress] cachesettings: on (1 GB): enabled %1, frames %2, complete %3")
                    .arg(state.useFrameCache ? 1 : 0)
                    .arg(state.cachedFrames)
                    .arg(state.cacheReady ? 1 : 0));
            if (!state.useFrameCache || state.cachedFrames <= 0) fail("cachesettings: no cache with the setting on");
            bridge.clearGraph();
            bridge.resetSettings("Performance");
        },
        4000);
}
