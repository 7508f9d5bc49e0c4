// The audio panel of the real main window while the sound server goes away under System Audio: it
// says the source is lost until the server is back, then that it listens again. The test runs a
// PulseAudio server of its own, never the shared one of the suite.
#include <signal.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/DSPicker.h"
#include "app/MainWindow.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

// A PulseAudio server with a null sink in a runtime folder of its own; this process reaches only it.
class SoundServer {
public:
    SoundServer() {
        QFile conf(dir.filePath("client.conf"));
        if (conf.open(QIODevice::WriteOnly)) conf.write("autospawn = no\n");
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
        qputenv("PULSE_CLIENTCONFIG", dir.filePath("client.conf").toUtf8());
        qunsetenv("PULSE_SERVER");
    }
    ~SoundServer() { stop(); }

    bool start() {
        const int code = QProcess::execute(
            "pulseaudio", {"-D", "-n", "--exit-idle-time=-1", "--disallow-exit",
                           "--load=module-native-protocol-unix auth-anonymous=1",
                           "--load=module-null-sink sink_name=lost_null", "--load=module-always-sink"});
        return code == 0 && QTest::qWaitFor([] { return QProcess::execute("pactl", {"info"}) == 0; }, 10000);
    }
    // As a performer stops it.
    void stop() {
        QFile pidFile(dir.filePath("pulse/pid"));
        if (!pidFile.open(QIODevice::ReadOnly)) return;
        const qint64 pid = pidFile.readAll().trimmed().toLongLong();
        pidFile.close();
        if (pid <= 0) return;
        ::kill(pid_t(pid), SIGTERM);
        (void)QTest::qWaitFor([pid] { return ::kill(pid_t(pid), 0) != 0; }, 5000);
        QFile::remove(dir.filePath("pulse/pid"));
    }

private:
    QTemporaryDir dir;
};

}  // namespace

class AudioSourceLostTest : public QObject {
    Q_OBJECT
    SoundServer* server = nullptr;
    MainWindow* window = nullptr;

private slots:
    void initTestCase() {
        HALCYRA_QNEEDS_SERVICE("pulseaudio", !QStandardPaths::findExecutable("pulseaudio").isEmpty(), "no pulseaudio");
        halcyra::uitest::useTemporarySettings();
        server = new SoundServer;  // before the engine lists the sound server's inputs
        QVERIFY(server->start());
        QVERIFY((window = halcyra::uitest::openMainWindow(QSize(1400, 900))));
    }

    void cleanupTestCase() {
        delete window;
        delete server;
    }

    void panelSaysTheSourceIsLostUntilTheServerIsBack() {
        // View > Audio Panel, then System Audio from the panel's source picker.
        for (QAction* action : window->findChildren<QAction*>())
            if (action->text() == "&Audio Panel") action->trigger();
        auto* panel = window->findChild<QWidget*>("AudioPanel");  // AudioPanel has no meta-object of its own
        QVERIFY(panel && panel->isVisible());
        auto* picker = panel->findChild<DSPicker*>("sourcePicker");
        auto* status = panel->findChild<QLabel*>("statusLabel");
        QVERIFY(picker && status);
        QTRY_VERIFY(picker->items().contains("System Audio"));
        emit picker->currentIndexChanged(int(picker->items().indexOf("System Audio")));
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("Listening") && status->text().contains("System Audio"),
                                 10000);

        server->stop();
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("Lost System Audio"), 15000);
        QVERIFY(!status->text().contains("Listening"));
        halcyra::uitest::saveForReview(panel->grab().toImage(), "audio-panel-source-lost");
        QTest::qWait(1500);  // the watcher looks for the server and finds none: still lost
        QVERIFY(status->text().contains("Lost System Audio"));

        QVERIFY(server->start());
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("Listening") && status->text().contains("System Audio"),
                                 20000);
        QVERIFY(!status->text().contains("Lost"));
    }
};

int main(int argc, char** argv) {
    return halcyra::uitest::runUiTest<AudioSourceLostTest>(argc, argv, "default");
}

#include "AudioSourceLostTest.moc"
