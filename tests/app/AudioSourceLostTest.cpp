// The audio panel of the real main window while the sound server goes away under System Audio, or
// stops answering (frozen): it says so until the server is back, then that it listens again. While
// the server is frozen its levels read silence, the log panel says so too, and picking the
// microphone returns at once. Then the real program, with a microphone saved as its input, starts,
// answers and quits while the server is frozen. The test runs a PulseAudio server of its own, never
// the shared one of the suite.
#include <signal.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>

#include "app/DSPicker.h"
#include "app/LogPanel.h"
#include "app/MainWindow.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/ProgramSupport.h"
#include "tests/app/UiTestSupport.h"
#include "tests/support/LateAction.h"
#include "tests/support/Lateness.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/SoundServerWaits.h"

namespace {

bool levelsReadSilence(const AudioState& state) {
    bool isSilent = state.loudness == 0.0f && state.lows == 0.0f && state.mids == 0.0f && state.highs == 0.0f;
    for (float band : state.bands) isSilent = isSilent && band == 0.0f;
    return isSilent;
}

}  // namespace

class AudioSourceLostTest : public QObject {
    Q_OBJECT
    halcyra::test::PrivateSoundServer* server = nullptr;
    MainWindow* window = nullptr;

private slots:
    void initTestCase() {
        HALCYRA_QNEEDS_SERVICE("pulseaudio", halcyra::test::hasPulseAudioDaemon(), "no pulseaudio");
        halcyra::uitest::useTemporarySettings();
        server = new halcyra::test::PrivateSoundServer;  // before the engine lists the sound server's inputs
        QVERIFY(server->start());
        QVERIFY((window = halcyra::uitest::openMainWindow(QSize(1400, 900))));
    }

    void cleanupTestCase() {
        delete window;
        delete server;
    }

    void panelSaysTheServerIsGoneOrSilentUntilItIsBack_data() {
        QTest::addColumn<bool>("isFrozen");
        QTest::newRow("stopped") << false;
        QTest::newRow("frozen") << true;
    }

    void panelSaysTheServerIsGoneOrSilentUntilItIsBack() {
        QFETCH(bool, isFrozen);
        // View > Audio Panel, then System Audio from the panel's source picker.
        QWidget* panel = shownAudioPanel();
        QVERIFY(panel && panel->isVisible());
        auto* picker = panel->findChild<DSPicker*>("sourcePicker");
        auto* status = panel->findChild<QLabel*>("statusLabel");
        QVERIFY(picker && status);
        QTRY_VERIFY(picker->items().contains("System Audio"));
        emit picker->currentIndexChanged(int(picker->items().indexOf("System Audio")));
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("Listening") && status->text().contains("System Audio"),
                                 10000);

        if (!isFrozen) {
            server->kill(SIGTERM);  // as a performer stops it
            QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("Lost System Audio"), 15000);
            QVERIFY(!status->text().contains("Listening"));
            halcyra::uitest::saveForReview(panel->grab().toImage(), "audio-panel-source-lost");
            QTest::qWait(1500);  // the watcher looks for the server and finds none: still lost
            QVERIFY(status->text().contains("Lost System Audio"));

            QVERIFY(server->start());
            QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("Listening") && status->text().contains("System Audio"),
                                     20000);
            QVERIFY(!status->text().contains("Lost"));
            return;
        }

        auto logText = [this] { return window->logPanel()->textView()->document()->toPlainText(); };
        EngineBridge& bridge = EngineBridge::instance();
        server->freeze();
        halcyra::test::LateAction thaw(std::chrono::seconds(60), [this] { server->thaw(); });
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("The sound server does not answer"), 15000);
        QVERIFY(!status->text().contains("Listening"));
        QTRY_VERIFY(levelsReadSilence(bridge.publishedAudioState()));
        QTRY_VERIFY(logText().contains("[audio] the sound server does not answer"));
        halcyra::uitest::saveForReview(panel->grab().toImage(), "audio-panel-server-not-answering");

        // The performer picks the microphone while the server is still frozen.
        const QStringList items = picker->items();
        const auto microphone = std::find_if(items.begin(), items.end(), [](const QString& name) {
            return name != "System Audio" && name != "Sample Track";
        });
        QVERIFY(microphone != items.end());
        // Within what the capture's stop and the input's open may wait for the server, beside a frame
        // step for the handed-over call, and what a busy machine held the engine and this thread.
        const qint64 waitsMs = (halcyra::test::kPromisedCaptureStopWait + halcyra::test::kPromisedOpenWait).count();
        const halcyra::test::Lateness lateness;
        QElapsedTimer pick;
        pick.start();
        emit picker->currentIndexChanged(int(microphone - items.begin()));
        const qint64 pickMs = pick.elapsed();
        const auto lateMs = qint64(lateness.seconds() * 1000.0);
        qInfo("picking the microphone while the server is frozen took %lld ms (its waits %lld ms, late by %lld ms)",
              pickMs, waitsMs, lateMs);
        QVERIFY2(pickMs <= waitsMs + 100 * HALCYRA_TIMEOUT_SCALE + lateMs, "the pick waited longer");
        QVERIFY2(!thaw.stop(), "the pick waited for the frozen server");
        QTRY_VERIFY(status->text().contains("The sound server does not answer"));

        server->thaw();
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("Listening") && status->text().contains(*microphone), 20000);
        QTRY_VERIFY(logText().contains("[audio] the sound server answers again"));
    }

    // The performer presses Start while the server of the listening input is gone: the press keeps
    // the wish to listen, so once a server answers again the input listens, as it does unpressed.
    void startPressedWhileTheServerIsGoneListensOnceItIsBack_data() {
        QTest::addColumn<bool>("isSystemAudio");
        QTest::newRow("microphone") << false;
        QTest::newRow("system audio") << true;
    }

    void startPressedWhileTheServerIsGoneListensOnceItIsBack() {
        QFETCH(bool, isSystemAudio);
        QWidget* panel = shownAudioPanel();
        QVERIFY(panel && panel->isVisible());
        auto* picker = panel->findChild<DSPicker*>("sourcePicker");
        auto* status = panel->findChild<QLabel*>("statusLabel");
        auto* startButton = panel->findChild<QPushButton*>("startButton");
        QVERIFY(picker && status && startButton);
        QTRY_VERIFY(picker->items().contains("System Audio"));
        const QStringList items = picker->items();
        const auto input = isSystemAudio ? std::find(items.begin(), items.end(), QString("System Audio"))
                                         : std::find_if(items.begin(), items.end(), [](const QString& name) {
                                               return name != "System Audio" && name != "Sample Track";
                                           });
        QVERIFY(input != items.end());
        if (picker->currentIndex() != int(input - items.begin()))
            emit picker->currentIndexChanged(int(input - items.begin()));
        auto isListening = [&] { return status->text().contains("Listening") && status->text().contains(*input); };
        QTRY_VERIFY_WITH_TIMEOUT(isListening(), 20000);

        server->kill(SIGTERM);  // as `pulseaudio --kill` ends it
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("Lost " + *input), 15000);
        QTRY_COMPARE(startButton->text().trimmed(), QString("Start"));
        QTest::mouseClick(startButton, Qt::LeftButton);
        // The press's start fails while the server is gone, and the input waits for it again.
        QTRY_VERIFY_WITH_TIMEOUT(EngineBridge::instance().publishedAudioState().sourceLost, 5000);
        QTRY_VERIFY(status->text().contains("Lost " + *input));

        QVERIFY(server->start());  // returns once the server answers
        QElapsedTimer answered;
        answered.start();
        QTRY_VERIFY_WITH_TIMEOUT(isListening(), 20000);
        const qint64 listenedMs = answered.elapsed();
        qInfo("%s listens %lld ms after the server answered", qPrintable(*input), listenedMs);
        QVERIFY2(listenedMs <= 2000 * HALCYRA_TIMEOUT_SCALE, "it listened late");
        QTemporaryDir media;
        halcyra::test::Tone tone(media.path().toStdString(), 440);
        QVERIFY(tone.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(EngineBridge::instance().publishedAudioState().loudness > 0.05f, 15000);
        QVERIFY(isListening());
    }

    // Started while the server is frozen, the program opens its window and runs at once, and its
    // log panel says the server does not answer; once it answers, the saved microphone listens.
    // Frozen again under the listening microphone, the program says so and quits all the same.
    void theProgramWaitsForNoFrozenServer() {
        using halcyra::program::Program;
        QString microphone;
        for (const AudioSourceInfo& source : EngineBridge::instance().audioSources())
            if (source.id.startsWith("mic-")) microphone = source.id;
        QVERIFY(!microphone.isEmpty());
        QTemporaryDir appData;
        QVERIFY(QDir(appData.path()).mkpath("halcyra"));
        QFile preferences(QDir(appData.path()).filePath("halcyra/preferences.json"));
        QVERIFY(preferences.open(QIODevice::WriteOnly));
        preferences.write(QString(R"({"state": {"audio.input": "%1"}, "values": {"audio.startOnLaunch": true},)"
                                  R"( "version": 1})")
                              .arg(microphone)
                              .toUtf8());
        preferences.close();
        const QString engineLog = QDir(appData.path()).filePath("logs/engine.log");

        server->freeze();
        halcyra::test::LateAction thaw(std::chrono::seconds(90), [this] { server->thaw(); });
        Program program(appData.path());
        QVERIFY(program.waitFor("[engine] running at"));
        QVERIFY2(program.waitFor("[audio] the sound server does not answer"),
                 qPrintable(program.mirror() + "\nengine.log:\n" + halcyra::program::readFile(engineLog)));
        // The window's own one-second statistics go on: its thread waits for nothing.
        const qsizetype stats = program.mirror().count("[stats]");
        QVERIFY(QTest::qWaitFor([&] { return program.mirror().count("[stats]") >= stats + 3; }, 15000));
        qInfo("%s", qPrintable(startLines(program.mirror())));
        QVERIFY2(!thaw.stop(), "the program waited for the frozen server");

        server->thaw();
        QVERIFY(program.waitFor("[audio] the sound server answers again"));
        QTRY_VERIFY_WITH_TIMEOUT(halcyra::program::readFile(engineLog).contains("The remembered input is"), 20000);

        server->freeze();
        halcyra::test::LateAction thawAgain(std::chrono::seconds(60), [this] { server->thaw(); });
        QTRY_VERIFY_WITH_TIMEOUT(program.mirror().count("[audio] the sound server does not answer") == 2, 15000);
        QElapsedTimer quit;
        quit.start();
        QCOMPARE(program.terminate(), 0);
        qInfo("a quit while the server was frozen took %lld ms", quit.elapsed());
        QVERIFY2(!thawAgain.stop(), "the quit waited for the frozen server");
        server->thaw();
    }

private:
    // View > Audio Panel: the panel, shown. AudioPanel has no meta-object of its own: found by name.
    QWidget* shownAudioPanel() {
        auto* panel = window->findChild<QWidget*>("AudioPanel");
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == "&Audio Panel" && panel && !panel->isVisible()) action->trigger();
        return panel;
    }
    // The mirror's first lines: when the engine started and when it ran.
    static QString startLines(const QString& mirror) {
        QStringList lines;
        for (const QString& line : mirror.split('\n'))
            if (line.contains("[engine] starting") || line.contains("[engine] running at")) lines << line;
        return lines.join(" / ");
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<AudioSourceLostTest>(argc, argv, "default");
}

#include "AudioSourceLostTest.moc"
