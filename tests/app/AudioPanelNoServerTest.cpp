// The audio panel when no sound server answers: it says the input is inactive and its tempo
// controls still drive the engine.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/DSPicker.h"
#include "app/DSSegmented.h"
#include "app/Theme.h"
#include "app/panels/AudioPanel.h"
#include "app/panels/BeatIndicator.h"
#include "tests/app/PanelTestSupport.h"

using halcyra::uitest::bridge;
using halcyra::uitest::part;

// Drives the panel and a running engine while no sound server can be reached. main points the
// sound layer at a dead address, initTestCase starts the engine, and the one test tries each
// source in turn before it turns to the tempo buttons. The engine runs until cleanupTestCase stops
// it.
class AudioPanelNoServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        halcyra::uitest::useTemporarySettings();
        Theme::applyTheme(*qApp, "midnight");
        QVERIFY(halcyra::uitest::startEngine());
    }
    void cleanupTestCase() { bridge().stop(); }

    void panelStaysUsable() {
        AudioPanel panel;
        panel.resize(1100, 260);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* picker = part<DSPicker>(&panel, "sourcePicker");
        for (int i = 0; i < picker->items().size(); ++i) {
            emit picker->currentIndexChanged(i);
            part<QPushButton>(&panel, "startButton")->click();
            QTest::qWait(300);
            // Only "Sample Track" may run here; any other source that reports running fails under
            // its own name.
            QVERIFY2(!bridge().isAudioRunning() || picker->items().value(i) == "Sample Track",
                     qPrintable(picker->items().value(i)));
        }
        emit picker->currentIndexChanged(static_cast<int>(picker->items().size()) + 2);  // ignored
        // If audio still runs after the last pick, the status need not say "Inactive", so the
        // check is left out.
        if (!bridge().isAudioRunning()) QTRY_VERIFY(part<QLabel>(&panel, "statusLabel")->text().contains("Inactive"));

        emit part<DSSegmented>(&panel, "modeSelector")->currentIndexChanged(1);
        bridge().setBpmValue(100.0f);
        // Takes the 100 into the panel now. "Faster" adds one to the tempo the panel last read, so
        // an older reading would not give 101.
        panel.refreshControls();
        part<QToolButton>(&panel, "fasterButton")->click();
        QCOMPARE(bridge().bpm(), 101.0f);
        QTRY_COMPARE(part<BeatIndicator>(&panel, "beatIndicator")->bpm, 101.0f);
        halcyra::uitest::saveForReview(panel.grab().toImage(), "audio-panel-no-server");
    }
};

int main(int argc, char** argv) {
    // A server address nothing listens on: the sound layer finds no server.
    qputenv("PULSE_SERVER", "unix:/nonexistent/halcyra-no-server");
    // Runs after the variable is set, because initTestCase starts the engine inside this call.
    return halcyra::uitest::runUiTest<AudioPanelNoServerTest>(argc, argv);
}
#include "AudioPanelNoServerTest.moc"
