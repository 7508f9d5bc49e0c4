// The audio panel on the real engine and sound server: the sample track's tempo and beats, how fast
// a tempo set elsewhere shows, the controls' calls; the graph and beat ring as pictures.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <chrono>

#include <cmath>
#include <limits>

#include "app/DSPicker.h"
#include "app/DSSegmented.h"
#include "app/DSSlider.h"
#include "app/Theme.h"
#include "app/panels/AudioGraph.h"
#include "app/panels/AudioPanel.h"
#include "app/panels/BeatIndicator.h"
#include "app/panels/PanelWidgets.h"
#include "bridge/EngineBridge.h"
#include "tests/app/PanelTestSupport.h"

namespace {

using halcyra::uitest::bridge;
using halcyra::uitest::part;

// Pixels of `image` inside `area` within a small distance of `colour`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    // Clipping keeps pixelColor inside the image. QRect's bottom and right are the last row and
    // column themselves, hence the <= in the loops; an area wholly outside the image gives an
    // empty rectangle and a count of 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The distance is the sum of the three channel differences and must stay below 60.
            // Against (255, 60, 200), a pixel (235, 80, 190) is 20 + 20 + 10 = 50 away and counts;
            // the background (20, 20, 20) is 235 + 40 + 180 = 455 away and does not.
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                60)
                ++count;
        }
    return count;
}

// Gives the index the track itself carries, which is what selectSampleTrack is called with, not
// its place in the list. The first track whose name contains `name` wins, with case respected; -1
// means none does.
int trackIndexNamed(const QString& name) {
    for (const SampleTrackInfo& track : bridge().sampleTracks())
        if (track.name.contains(name)) return track.index;
    return -1;
}

}  // namespace

// Checks the panel and its drawing widgets, first without an engine and then against a running
// one. Qt Test runs the slots in the order they are declared, and that order matters:
// stoppedEngineShowsDefaults needs an engine that has not started, pulseTrackShowsItsTempoAndBeats
// starts it, and the two tests after that use it as it was left. They share one bridge, so source,
// mode and tempo carry over from test to test, while each builds its own panel.
class AudioPanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, "midnight");
    }
    // The engine is stopped here and not in the test that starts it, because later tests still
    // need it and this runs even when one of them fails.
    void cleanupTestCase() { bridge().stop(); }

    void formatTimeAndHistories() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Not-a-number, infinite and negative times read as zero. Seconds are cut, not rounded:
        // 75.9 gives 1:15. Minutes run on past the hour: 3661 = 61 * 60 + 1 gives 61:01. A huge
        // value is held at 1e12 seconds, which is 16666666666 * 60 + 40.
        const struct {
            double seconds;
            const char* text;
        } cases[] = {{nan, "0:00"},  {inf, "0:00"},   {-inf, "0:00"},           {-1, "0:00"}, {0, "0:00"}, {65, "1:05"},
                     {75.9, "1:15"}, {3661, "61:01"}, {1e300, "16666666666:40"}};
        for (const auto& c : cases) QCOMPARE(panels::formatTime(c.seconds), QString(c.text));

        QList<float> history;
        // Appends 0 to 129. With room for 120 values the oldest ten, 0 to 9, drop out, which
        // leaves 10 first and 129 last.
        for (int i = 0; i < 130; ++i) AudioPanel::appendHistory(history, static_cast<float>(i));
        QCOMPARE(history.size(), 120);
        QCOMPARE(history.first(), 10.0f);  // oldest first, the newest kept
        QCOMPARE(history.last(), 129.0f);
    }

    // Empty or single-value series draw nothing; values outside 0..1 are held at the edges; bars
    // that do not fit keep their width and run past the right edge.
    void graphViewsDrawWhatTheyAreGiven() {
        const QColor colour(255, 60, 200);
        QList<float> many(200, 1.0f);
        // Each probe covers where the series must, or must not, leave its colour. A line at 0.5
        // runs at half height, within rows 45 to 54; 3.0 is held at the top, in rows 0 to 2; -2.0
        // at the bottom, in rows 97 to 99. The probe for the zero bar ends at row 94 and so leaves
        // out the lowest five rows.
        const struct {
            const char* name;
            AudioGraphView view;
            QList<QList<float>> series;
            QRect probe;  // in a 200 x 100 graph
            bool drawn;
        } cases[] = {
            {"lines", AudioGraphView::Lines, {{0.5f, 0.5f}}, {0, 45, 200, 10}, true},
            {"one value", AudioGraphView::Lines, {{0.5f}}, {0, 0, 200, 100}, false},
            {"above one", AudioGraphView::Lines, {{3.0f, 3.0f}}, {20, 0, 160, 3}, true},
            {"below zero", AudioGraphView::Lines, {{-2.0f, -2.0f}}, {20, 97, 160, 3}, true},
            {"empty", AudioGraphView::Lines, {}, {0, 0, 200, 100}, false},
            {"one bar", AudioGraphView::Bars, {{1.0f}}, {90, 20, 20, 60}, true},
            {"zero bar", AudioGraphView::Bars, {{0.0f}}, {0, 0, 200, 95}, false},
            {"too many bars", AudioGraphView::Bars, {many}, {192, 20, 8, 60}, true},
            {"waveform low", AudioGraphView::Waveform, {{-1.0f, -1.0f}}, {20, 96, 160, 4}, true},
            {"waveform one value", AudioGraphView::Waveform, {{0.5f}}, {0, 0, 200, 100}, false},
        };
        QImage sheet(4 * 210, 3 * 110, QImage::Format_ARGB32);
        sheet.fill(Qt::black);
        QPainter painter(&sheet);
        int index = 0;
        for (const auto& c : cases) {
            AudioGraph graph(c.view);
            graph.resize(200, 100);
            QList<QColor> colours;
            // One colour for each series, so the green fallback plays no part in these cases.
            for (qsizetype i = 0; i < c.series.size(); ++i) colours.append(colour);
            graph.setSeries(c.series, colours);
            const QImage image = graph.grab().toImage();
            // Compares both ways: a missing drawing fails, and so does colour where nothing should
            // be drawn.
            QVERIFY2((pixelsNear(image, c.probe, colour) > 0) == c.drawn, c.name);
            // Cells are 210 x 110, four to a row. The tenth case, index 9, lands in column 1 of
            // row 2, at (210, 220); the cell to its right is left for the three-series graph
            // below.
            painter.drawImage((index % 4) * 210, (index / 4) * 110, image);
            ++index;
        }
        // Three series in Lines have no area fill: below the lines stays the background.
        AudioGraph three(AudioGraphView::Lines);
        three.resize(200, 100);
        three.setSeries({{0.8f, 0.8f}, {0.6f, 0.6f}, {0.9f, 0.9f}}, {colour});  // two fall back to green
        const QImage image = three.grab().toImage();
        // The second series, at 0.6, runs near row 40 of 100, inside the probed rows 35 to 44, and
        // has no colour of its own.
        QVERIFY(pixelsNear(image, {0, 35, 200, 10}, QColor(0, 255, 0)) > 0);
        // Row 80 lies below all three lines, the lowest of which is near row 40, so an area fill
        // would change this pixel.
        QCOMPARE(image.pixelColor(100, 80), QColor(20, 20, 20));
        painter.drawImage(2 * 210, 2 * 110, image);
        // Painting on the sheet has to end before the image is handed on.
        painter.end();
        halcyra::uitest::saveForReview(sheet, "audio-graph-views");
    }

    void beatRingFlashesAndScales() {
        BeatIndicator ring;
        ring.resize(160, 120);
        ring.bpm = 127.9f;
        // grab() renders the widget with the fields as they stand, so setting bpm or flash
        // directly is enough and no timer or event loop is needed.
        const QImage still = ring.grab().toImage();
        ring.flash = 1.0f;
        const QImage flashing = ring.grab().toImage();
        // The flash tints the whole panel orange and thickens the ring.
        QVERIFY(flashing.pixelColor(8, 60).red() > still.pixelColor(8, 60).red() + 10);
        // The point (8, 60) is at the left edge at half height, clear of the ring, so only the
        // panel's tint can change it.
        QCOMPARE(still.pixelColor(8, 60), QColor(20, 20, 20));
        ring.flash = 0.01f;  // at or below 0.01: no tint
        QCOMPARE(ring.grab().toImage().pixelColor(8, 60), QColor(20, 20, 20));
        QImage sheet(330, 120, QImage::Format_ARGB32);
        sheet.fill(Qt::black);
        QPainter painter(&sheet);
        painter.drawImage(0, 0, still);
        painter.drawImage(170, 0, flashing);
        painter.end();
        halcyra::uitest::saveForReview(sheet, "beat-ring");
    }

    // While the engine is not running the panel shows the bridge's defaults and stays usable.
    void stoppedEngineShowsDefaults() {
        AudioPanel panel;
        panel.resize(1100, 260);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(part<QPushButton>(&panel, "startButton")->text(), QString("  Start"));
        QVERIFY(part<QLabel>(&panel, "statusLabel")->text().contains("Inactive"));
        QVERIFY(part<QWidget>(&panel, "trackControls")->isHidden());
        QCOMPARE(part<DSSegmented>(&panel, "modeSelector")->currentIndex(), 0);
        QCOMPARE(part<DSSlider>(&panel, "tempoSlider")->value(), 120.0f);
        QCOMPARE(part<QLabel>(&panel, "nudgeLabel")->text(), QString("0.00"));
        QCOMPARE(part<QToolButton>(&panel, "clockPauseButton")->toolTip(), QString("Pause BPM"));
        emit part<DSPicker>(&panel, "sourcePicker")->currentIndexChanged(3);  // no ids: ignored
        part<QPushButton>(&panel, "startButton")->click();
        // The status already said "Inactive" before the click. The wait gives a wrong start time
        // to show, so the next check means something.
        QTest::qWait(200);
        QVERIFY(part<QLabel>(&panel, "statusLabel")->text().contains("Inactive"));
        QVERIFY(panel.levelRefreshTimer().isActive());
        // A hidden panel must not go on polling: both refresh timers stop.
        panel.hide();
        QVERIFY(!panel.levelRefreshTimer().isActive() && !panel.controlRefreshTimer().isActive());
    }

    void pulseTrackShowsItsTempoAndBeats() {
        QVERIFY(halcyra::uitest::startEngine());
        HALCYRA_QNEEDS_SERVICE("pulseaudio", bridge().audioSources().size() >= 3, "no sound server");
        // Source, track and mode are set on the bridge before the panel exists, so the panel has
        // to take them from the engine's state and not from its own controls.
        bridge().selectAudioSource("file-audio-source");
        const int pulse = trackIndexNamed("Pulse");
        QVERIFY(pulse >= 0);
        bridge().selectSampleTrack(pulse);
        bridge().setBpmMode(0);
        // Loudness above zero shows that the track's sound is reaching the analysis, which the
        // running flag alone would not.
        QTRY_VERIFY_WITH_TIMEOUT(bridge().isAudioRunning() && bridge().audioState().loudness > 0.0f, 10000);

        AudioPanel panel;
        panel.resize(1100, 260);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* ring = part<BeatIndicator>(&panel, "beatIndicator");
        QTRY_VERIFY_WITH_TIMEOUT(std::fabs(ring->bpm - 120.0f) <= 1.0f, 15000);
        QVERIFY(std::fabs(part<DSSlider>(&panel, "tempoSlider")->value() - 120.0f) <= 1.0f);
        QVERIFY(part<QLabel>(&panel, "statusLabel")->text().contains("Listening"));
        QVERIFY(part<QLabel>(&panel, "statusLabel")->text().contains("Sample Track"));
        QVERIFY(part<QWidget>(&panel, "trackControls")->isVisible());
        QVERIFY(part<DSSegmented>(&panel, "modeSelector")->isHidden());  // the file source sets its tempo
        QCOMPARE(part<DSPicker>(&panel, "trackPicker")->currentIndex(), pulse);
        QCOMPARE(part<QLabel>(&panel, "trackDurationLabel")->text(),
                 panels::formatTime(bridge().fileAudioState().duration));

        // The ring flashes at every beat: about twice a second at 120 BPM.
        int flashes = 0;
        float previous = ring->flash;
        QElapsedTimer clock;
        clock.start();
        // A beat makes flash jump up and it then fades, so a rise of more than 0.2 between two
        // looks counts as one flash. Four seconds at 120 BPM hold 8 beats; 7 to 9 allows for where
        // the window starts and ends.
        while (clock.elapsed() < 4000) {
            QTest::qWait(5);
            if (ring->flash > previous + 0.2f) ++flashes;
            previous = ring->flash;
        }
        QVERIFY2(flashes >= 7 && flashes <= 9, qPrintable(QString("%1 flashes in 4 s").arg(flashes)));
        // The limit is 120 values, which at one per 66 ms tick is about 7.9 seconds of history.
        QVERIFY(panel.loudnessValues().size() <= AudioPanel::kHistoryLength);

        // A picture of each frequency view while the track plays.
        auto* views = part<DSSegmented>(&panel, "viewSelector");
        const char* names[] = {"audio-panel-bands", "audio-panel-bars", "audio-panel-waveform"};
        for (int view = 0; view < 3; ++view) {
            views->setCurrentIndex(view);
            // Emitted by hand, so that the panel's handler runs whether or not setting the index
            // announces the change.
            emit views->currentIndexChanged(view);
            QCOMPARE(part<AudioGraph>(&panel, "frequencyGraph")->currentView(), view == 0   ? AudioGraphView::Lines
                                                                                : view == 1 ? AudioGraphView::Bars
                                                                                            : AudioGraphView::Waveform);
            QCOMPARE(part<AudioGraph>(&panel, "frequencyGraph")->currentSeries().size(), view == 0 ? 3 : 1);
            // Half a second is about seven level ticks, enough for the new view to hold fresh data
            // before its picture is taken.
            QTest::qWait(500);
            halcyra::uitest::saveForReview(panel.grab().toImage(), names[view]);
        }
        // The band histories kept growing while another view was shown.
        QCOMPARE(panel.lowsValues().size(), panel.loudnessValues().size());
    }

    // A tempo set elsewhere reaches the ring at the next level tick (66 ms) and the slider at the
    // next control tick (333 ms). Counted in ticks, so that a loaded machine's late timers do not
    // count against the panel; the wall-clock times are printed.
    void externalTempoShowsWithinOneTick() {
        HALCYRA_QNEEDS_SERVICE("pulseaudio", bridge().audioSources().size() >= 3, "no sound server");
        AudioPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.levelRefreshTimer().interval(), 66);
        QCOMPARE(panel.controlRefreshTimer().interval(), 333);
        auto* ring = part<BeatIndicator>(&panel, "beatIndicator");
        auto* slider = part<DSSlider>(&panel, "tempoSlider");
        int levelTicks = 0, controlTicks = 0;
        // The counters hang on the panel's own timers. Counts and shown values are compared only
        // after qWait returns, so it does not matter which slot of a timeout runs first.
        connect(&panel.levelRefreshTimer(), &QTimer::timeout, this, [&] { ++levelTicks; });
        connect(&panel.controlRefreshTimer(), &QTimer::timeout, this, [&] { ++controlTicks; });
        // In manual mode the engine keeps the tempo it is given and does not follow the sound.
        bridge().setBpmMode(1);
        qint64 worstRingMs = 0, worstSliderMs = 0;
        // Each tempo differs from the one before it; a repeated one would match before any tick
        // and count 0. The last, 100, is also what the "Faster" check below starts from.
        for (float tempo : {90.0f, 133.0f, 100.0f}) {
            QTest::qWait(50);
            QElapsedTimer clock;
            clock.start();
            bridge().setBpmValue(tempo);
            // Read with no event handling since the tempo was set, so no tick can slip in between.
            // Timers fire only inside qWait.
            const int levelStart = levelTicks, controlStart = controlTicks;
            int ringTicks = -1, sliderTicks = -1;
            qint64 ringMs = -1, sliderMs = -1;
            while (clock.elapsed() < 5000 && (ringTicks < 0 || sliderTicks < 0)) {
                QTest::qWait(1);
                if (ringTicks < 0 && ring->bpm == tempo) {
                    ringTicks = levelTicks - levelStart;
                    ringMs = clock.elapsed();
                }
                if (sliderTicks < 0 && slider->value() == tempo) {
                    sliderTicks = controlTicks - controlStart;
                    sliderMs = clock.elapsed();
                }
            }
            // Exactly one tick: 2 would mean that a refresh missed the tempo, 0 that it came by
            // another way than the timer, and -1 that it never showed within 5 seconds.
            QCOMPARE(ringTicks, 1);
            QCOMPARE(sliderTicks, 1);
            worstRingMs = std::max(worstRingMs, ringMs);
            worstSliderMs = std::max(worstSliderMs, sliderMs);
        }
        qInfo("external tempo: ring after at most %lld ms, slider after at most %lld ms", worstRingMs, worstSliderMs);
        QElapsedTimer refreshClock;
        refreshClock.start();
        for (int i = 0; i < 10; ++i) panel.refreshLevels();
        // Divides by ten calls and by 1000 ns per microsecond: 4,000,000 ns in total is 400 us for
        // each refresh.
        const qint64 levelsUs = refreshClock.nsecsElapsed() / 10000;
        refreshClock.restart();
        for (int i = 0; i < 10; ++i) panel.refreshControls();
        qInfo("one level refresh %lld us, one control refresh %lld us on the GUI thread", levelsUs,
              refreshClock.nsecsElapsed() / 10000);

        // Manual mode shows the tempo row; "Faster" twice within one refresh sends the cached tempo
        // plus one both times.
        QTRY_VERIFY(part<QWidget>(&panel, "manualRow")->isVisible());
        // Makes the cached tempo 100. No events are handled between the two clicks, so both send
        // 101; had the second read the engine's tempo, the result would be 102.
        panel.refreshControls();
        auto* faster = part<QToolButton>(&panel, "fasterButton");
        faster->click();
        faster->click();
        QCOMPARE(bridge().bpm(), 101.0f);
    }

    void controlsCallTheEngine() {
        HALCYRA_QNEEDS_SERVICE("pulseaudio", bridge().audioSources().size() >= 3, "no sound server");
        AudioPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* picker = part<DSPicker>(&panel, "sourcePicker");
        const QStringList ids = panel.audioSourceIds();
        // The picker's items and the ids run in parallel: an item's index is used to look up the
        // source id at the same place.
        QCOMPARE(picker->items().size(), ids.size());
        const int system = static_cast<int>(ids.indexOf("system-audio-source"));
        QVERIFY(system >= 0);
        emit picker->currentIndexChanged(system);
        QCOMPARE(bridge().currentAudioSourceId(), QString("system-audio-source"));
        // The first index past the end and -1 are the two nearest wrong values; neither may change
        // the source.
        emit picker->currentIndexChanged(static_cast<int>(ids.size()));  // out of range: ignored
        emit picker->currentIndexChanged(-1);
        QCOMPARE(bridge().currentAudioSourceId(), QString("system-audio-source"));
        // The panel follows the engine's source at a control tick; 1000 ms leaves room for about
        // three of them.
        QTRY_VERIFY_WITH_TIMEOUT(part<DSSegmented>(&panel, "modeSelector")->isVisible(), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(part<QWidget>(&panel, "trackControls")->isHidden(), 1000);
        QCOMPARE(picker->currentIndex(), system);

        // The lock may be in either state here, so the test expects the opposite of what it finds.
        // The engine changes within the click, while the tooltip follows at a refresh and names
        // the next action: a lock that was on is now off and offers "Lock BPM".
        const bool locked = bridge().audioState().bpmLocked;
        part<QToolButton>(&panel, "lockButton")->click();
        QCOMPARE(bridge().audioState().bpmLocked, !locked);
        QTRY_COMPARE(part<QToolButton>(&panel, "lockButton")->toolTip(), QString(locked ? "Lock BPM" : "Unlock BPM"));
        part<QToolButton>(&panel, "clockPauseButton")->click();
        QVERIFY(!bridge().audioState().bpmActive);
        // Waits until the panel has taken in the pause, so that the second click is a resume.
        QTRY_COMPARE(part<QToolButton>(&panel, "clockPauseButton")->toolTip(), QString("Resume BPM"));
        part<QToolButton>(&panel, "clockPauseButton")->click();
        QVERIFY(bridge().audioState().bpmActive);

        auto* modes = part<DSSegmented>(&panel, "modeSelector");
        // Starts from the manual mode left by the test before, so each step is a real change, and
        // ends in mode 0, where Tap is shown for the presses below. The rows are checked without a
        // wait: the panel must switch them within the signal.
        for (int mode : {2, 1, 0}) {
            emit modes->currentIndexChanged(mode);
            QCOMPARE(bridge().audioState().bpmMode, mode);
            QCOMPARE(part<QWidget>(&panel, "manualRow")->isVisibleTo(&panel), mode == 1);
            QCOMPARE(part<QPushButton>(&panel, "tapButton")->isVisibleTo(&panel), mode != 2);
        }
        const float nudge = bridge().audioState().bpmNudge;
        part<QToolButton>(&panel, "nudgeLaterButton")->click();
        // One step adds 0.1 and stops at 1.0: 0 becomes 0.1, shown as "0.10", and 0.95 becomes
        // 1.0.
        QCOMPARE(bridge().audioState().bpmNudge, std::min(1.0f, nudge + 0.1f));
        QTRY_COMPARE(part<QLabel>(&panel, "nudgeLabel")->text(), QString::number(std::min(1.0f, nudge + 0.1f), 'f', 2));
        emit part<DSPicker>(&panel, "smoothingPicker")->currentIndexChanged(3);
        QCOMPARE(bridge().audioState().smoothingMode, 3);
        emit part<DSPicker>(&panel, "smoothingPicker")->currentIndexChanged(0);

        // Presses on Tap handled late and together (a busy GUI thread) count at their own times: eight
        // presses stamped at 100.7 BPM over the last four seconds give 100.7 BPM.
        auto* tap = part<QPushButton>(&panel, "tapButton");
        QSignalSpy tapped(&bridge(), &EngineBridge::tapped);
        // The stamps are counted back from the steady clock in milliseconds, so all of them lie in
        // its recent past.
        const auto nowMs = static_cast<qint64>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        const QPointF centre = QRectF(tap->rect()).center();
        for (int i = 0; i < 8; ++i) {
            // At 100.7 BPM a beat lasts about 595.8 ms. The first press lies 50 + 4171 = 4221 ms
            // back and the last 50 ms back. Rounding each whole offset, not each step, keeps every
            // stamp within half a millisecond of its beat.
            const auto stamp = static_cast<quint32>(nowMs - 50 - std::llround((7 - i) * 60000.0 / 100.7));
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                auto* click = new QMouseEvent(type, centre, tap->mapToGlobal(centre), Qt::LeftButton,
                                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                              Qt::NoModifier);
                click->setTimestamp(stamp);
                // Posted, not sent: all sixteen events wait in the queue and are handled in one go
                // by the wait below, so tempo taken from their arrival would be far off. The queue
                // owns each event and deletes it, hence the plain new.
                QCoreApplication::postEvent(tap, click);
            }
        }
        QTRY_COMPARE(tapped.count(), 8);
        QVERIFY2(std::fabs(tapped.last().at(0).toDouble() - 100.7) < 0.5, qPrintable(tapped.last().at(0).toString()));

        // The same button starts and stops; the system source chosen above is running, so this
        // click ends it and the text goes back to "Start".
        part<QPushButton>(&panel, "startButton")->click();  // stops the system source
        QTRY_VERIFY_WITH_TIMEOUT(part<QLabel>(&panel, "statusLabel")->text().contains("Inactive"), 1000);
        QCOMPARE(part<QPushButton>(&panel, "startButton")->text(), QString("  Start"));
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<AudioPanelTest>(argc, argv);
}
#include "AudioPanelTest.moc"
