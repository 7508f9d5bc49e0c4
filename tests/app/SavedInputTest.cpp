// A show saved with its input listening, reopened with the default preferences while the sound
// server answers late: the real program first saves the show (its input started on launch), then
// the main window of this process opens it while the server is frozen and thaws it 4 s later.
// Until then the audio panel says the server does not answer, names the awaited input in its
// picker, shows no sample track and offers to start; once it answers the input listens by itself,
// a tone moves its levels, and the next save still has it listening. Each case runs in a process
// of its own (the engine starts once a process) with a PulseAudio server of its own.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <chrono>
#include <memory>

#include "app/DSPicker.h"
#include "app/MainWindow.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/ProgramSupport.h"
#include "tests/app/UiTestSupport.h"
#include "tests/support/LateAction.h"
#include "tests/support/PrivateSoundServer.h"

namespace {

constexpr int kTimeScale = HALCYRA_TIMEOUT_SCALE;

QString appData() {
    return qEnvironmentVariable("HALCYRA_APPDATA");
}

QJsonObject readJson(const QString& relativePath) {
    return QJsonDocument::fromJson(halcyra::program::readFile(QDir(appData()).filePath(relativePath)).toUtf8())
        .object();
}

bool writeFile(const QString& relativePath, const QByteArray& text) {
    QDir(appData()).mkpath(QFileInfo(relativePath).path());
    QFile file(QDir(appData()).filePath(relativePath));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// A sine played into the server's default sink for as long as the object lives.
class Tone {
public:
    explicit Tone(int frequencyHz) {
        const QString path = QDir(appData()).filePath(QString("tone%1.wav").arg(frequencyHz));
        QProcess::execute("sox", {"-q", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "60", "sine",
                                  QString::number(frequencyHz), "vol", "0.5"});
        halcyra::program::endWithTheTest(player);
        player.start("paplay", {path});
    }
    ~Tone() {
        player.kill();
        player.waitForFinished(5000);
    }
    bool isPlaying() { return player.waitForStarted(5000); }

private:
    QProcess player;
};

}  // namespace

class SavedInputTest : public QObject {
    Q_OBJECT
    std::unique_ptr<halcyra::test::PrivateSoundServer> server;

    // `input` is the remembered input of the saved show; empty for the server's default input.
    void listensOnceALateServerAnswers(const QString& input) {
        // The show: the real program starts its input on launch and saves it listening at its quit.
        const QByteArray state = input.isEmpty() ? "{}" : QString(R"({"audio.input": "%1"})").arg(input).toUtf8();
        QVERIFY(writeFile("halcyra/preferences.json",
                          R"({"state": )" + state + R"(, "values": {"audio.startOnLaunch": true}, "version": 1})"));
        {
            halcyra::program::Program program(appData());
            QVERIFY(program.waitFor("[engine] running at"));
            QCOMPARE(program.terminate(), 0);
        }
        const QJsonObject saved = readJson("config.json").value("audio").toObject();
        QVERIFY2(saved.value("active").toBool(), qPrintable(QJsonDocument(saved).toJson()));
        const QString savedInput = saved.value("selectedAudioSourceId").toString();
        QVERIFY(input.isEmpty() ? savedInput.startsWith("mic-") : savedInput == input);
        // The default preferences from now on: nothing starts an input but the show.
        QJsonObject preferences = readJson("halcyra/preferences.json");
        QCOMPARE(preferences.value("state").toObject().value("audio.input").toString(), savedInput);
        const QString savedName = preferences.value("state").toObject().value("audio.inputName").toString();
        QVERIFY(!savedName.isEmpty());
        preferences.insert("values", QJsonObject());
        QVERIFY(writeFile("halcyra/preferences.json", QJsonDocument(preferences).toJson()));

        server->freeze();
        halcyra::test::LateAction thaw(std::chrono::seconds(60), [this] { server->thaw(); });
        QElapsedTimer started;
        started.start();
        std::unique_ptr<MainWindow> window(halcyra::uitest::openMainWindow(QSize(1400, 900)));
        QVERIFY(window);
        auto* panel = window->findChild<QWidget*>("AudioPanel");
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == "&Audio Panel" && panel && !panel->isVisible()) action->trigger();
        QVERIFY(panel && panel->isVisible());
        auto* status = panel->findChild<QLabel*>("statusLabel");
        auto* startButton = panel->findChild<QPushButton*>("startButton");
        auto* picker = panel->findChild<DSPicker*>("sourcePicker");
        auto* trackControls = panel->findChild<QWidget*>("trackControls");
        QVERIFY(status && startButton && picker && trackControls);

        // While the server does not answer, nothing listens and the panel says so, offering to start.
        QTRY_VERIFY(status->text().contains("The sound server does not answer"));
        QCOMPARE(startButton->text().trimmed(), QString("Start"));
        QVERIFY(!trackControls->isVisible());
        // The picker names the input the show awaits, among its choices.
        QTRY_COMPARE(picker->items().value(picker->currentIndex()), savedName);
        const QString picture = input.isEmpty() ? "audio-panel-saved-microphone" : "audio-panel-saved-system-audio";
        auto isLaidOut = [&] {
            return startButton->width() >= startButton->sizeHint().width() && status->width() >= status->sizeHint().width();
        };
        QTRY_VERIFY(isLaidOut());
        halcyra::uitest::saveForReview(panel->grab().toImage(), picture + "-awaited");
        QVERIFY2(!thaw.stop(), "the start waited for the frozen server");

        QTest::qWait(int(std::max<qint64>(0, 4000 - started.elapsed())));
        server->thaw();
        QElapsedTimer answered;
        answered.start();
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("Listening"), 15000 * kTimeScale);
        qInfo("the saved input listens %lld ms after the server was thawed", answered.elapsed());
        QCOMPARE(EngineBridge::instance().currentAudioSourceId(), savedInput);
        QCOMPARE(startButton->text().trimmed(), QString("Stop"));
        QTRY_VERIFY(isLaidOut());
        halcyra::uitest::saveForReview(panel->grab().toImage(), picture + "-listening");
        {
            Tone tone(440);
            QVERIFY(tone.isPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(EngineBridge::instance().publishedAudioState().loudness > 0.05f,
                                     10000 * kTimeScale);
        }

        window.reset();  // quits: the engine saves the show and stops
        const QJsonObject next = readJson("config.json").value("audio").toObject();
        QCOMPARE(next.value("selectedAudioSourceId").toString(), savedInput);
        QVERIFY2(next.value("active").toBool(), qPrintable(QJsonDocument(next).toJson()));
    }

private slots:
    void initTestCase() {
        HALCYRA_QNEEDS_SERVICE("pulseaudio", halcyra::test::hasPulseAudioDaemon(), "no pulseaudio");
        halcyra::uitest::useTemporarySettings();
        server = std::make_unique<halcyra::test::PrivateSoundServer>();
        QVERIFY(server->start());
    }
    void cleanupTestCase() { server.reset(); }

    void aMicrophoneSavedListeningListensOnceALateServerAnswers() { listensOnceALateServerAnswers(QString()); }
    void systemAudioSavedListeningListensOnceALateServerAnswers() {
        listensOnceALateServerAnswers("system-audio-source");
    }

};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<SavedInputTest>(argc, argv, "default");
}

#include "SavedInputTest.moc"
