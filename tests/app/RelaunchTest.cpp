// What a performer sets up comes back after quitting: the show is set up in the main window of this
// process, which quits (and saves, as the program does); then the real program is launched on the
// same app-data folder, runs, and quits in its turn. Its save must hold the same show: what it did
// not restore, it would have written back as lost.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <csignal>
#include <memory>

#include "app/MainWindow.h"
#include "bridge/EngineBridge.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/app/ProgramSupport.h"
#include "tests/app/UiTestSupport.h"

namespace {

constexpr int kTimeScale = HALCYRA_TIMEOUT_SCALE;
constexpr int kPlasmaSource = 12;

QTemporaryDir& appData() {
    static QTemporaryDir folder;
    return folder;
}

QJsonObject readConfig() {
    QFile file(QDir(appData().path()).filePath("config.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The saved show, as a list of facts to compare between the two saves.
QStringList showIn(const QJsonObject& config, const QString& paramId) {
    const QJsonObject driver = halcyra::program::storedParameter(config, paramId).value("driver").toObject();
    const QJsonObject audio = config.value("audio").toObject();
    const QJsonObject layout = config.value("layout").toObject();
    auto flag = [](const QJsonValue& value) { return value.toBool() ? QString("true") : QString("false"); };
    return {
        "driver " + QString(QJsonDocument(driver).toJson(QJsonDocument::Compact)),
        "input " + audio.value("selectedAudioSourceId").toString(),
        "active " + flag(audio.value("active")),
        "stage mode " + flag(layout.value("stageModeEnabled")),
        "audio panel " + flag(layout.value("showAudioSettings")),
    };
}

}  // namespace

class RelaunchTest : public QObject {
    Q_OBJECT
private slots:
    void theShowComesBackAfterAQuitAndARelaunch() {
        EngineBridge& bridge = EngineBridge::instance();
        QString paramId;
        {
            auto window = std::make_unique<MainWindow>(HALCYRA_DATA_DIR);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            QTRY_VERIFY_WITH_TIMEOUT(bridge.isRunning(), 15000 * kTimeScale);

            // System audio first: a driver takes its feature from the input of the moment.
            bridge.selectAudioSource("system-audio-source");
            QTRY_VERIFY_WITH_TIMEOUT(bridge.isAudioRunning(), 5000 * kTimeScale);  // scripts/test.sh's server
            const QString node = bridge.addShaderSource(kPlasmaSource);
            QVERIFY(!node.isEmpty());
            for (const ParameterInfo& parameter : bridge.parameters(node))
                if (parameter.type == 0 && !parameter.hidden && paramId.isEmpty()) paramId = parameter.paramId;
            QVERIFY(!paramId.isEmpty());
            bridge.setParameterDriver(paramId, "Loudness");
            bridge.setParameterDriverShift(paramId, 0.3f);
            bridge.setParameterDriverScale(paramId, 1.6f);

            QToolButton* audioPanelButton = halcyra::uitest::toolButton(*window, halcyra::uitest::kAudioPanelButton);
            QVERIFY(audioPanelButton);
            audioPanelButton->click();
            window->stageModeButton()->click();
            window->showMaximized();
            QTRY_VERIFY(window->isMaximized());
        }  // quits: the engine saves and stops
        QVERIFY(!bridge.isRunning());

        const QStringList firstSave = showIn(readConfig(), paramId);
        const QStringList expected = {
            R"(driver {"name":"Loudness","scale":1.600000023841858,"shift":0.30000001192092896,"source":"system-audio-source"})",
            "input system-audio-source",
            "active true",
            "stage mode true",
            "audio panel true",
        };
        QCOMPARE(firstSave, expected);
        const QString ini = QDir(appData().path()).filePath("settings/Halcyra/Halcyra.ini");
        QVERIFY(QSettings(ini, QSettings::IniFormat).value("ui/windowMaximized").toBool());

        // The real program on the same folder: it loads the save, runs a while, and quits.
        const QString mirror = QDir(appData().path()).filePath("mirror.log");
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HALCYRA_LOG", mirror);
        environment.remove("HALCYRA_DATA_DIR");
        environment.remove("HALCYRA_APPDATA");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        halcyra::program::endWithTheTest(program);
        program.start(HALCYRA_PROGRAM, {"--appdata", appData().path()});
        auto mirrorText = [&] {
            QFile file(mirror);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(mirrorText().contains("[graph] 1 nodes, 0 connections"), 30000 * kTimeScale);
        QTest::qWait(1500);  // a few frames with the restored show
        // The relaunched window asks the X server to be maximised (with no window manager under the
        // test server, its size stays as it is).
        auto run = [](const QString& tool, const QStringList& arguments) {
            QProcess process;
            process.start(tool, arguments);
            process.waitForFinished(10000);
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        QStringList states;  // of every window titled "Halcyra" (the engine's hidden one too)
        for (const QString& line : run("xwininfo", {"-root", "-tree"}).split('\n'))
            if (line.contains("\"Halcyra\"")) states << run("xprop", {"-id", line.trimmed().section(' ', 0, 0), "_NET_WM_STATE"});
        QVERIFY2(states.filter("_NET_WM_STATE_MAXIMIZED_VERT").size() == 1 &&
                     states.filter("_NET_WM_STATE_MAXIMIZED_HORZ").size() == 1,
                 qPrintable(states.join(" | ")));
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(15000 * kTimeScale));
        QCOMPARE(program.exitCode(), 0);

        QCOMPARE(showIn(readConfig(), paramId), expected);
        QVERIFY(QSettings(ini, QSettings::IniFormat).value("ui/windowMaximized").toBool());
    }
};

int main(int argc, char** argv) {
    halcyra::uitest::useSharedCoreProfile();
    // The folder and settings the program itself would use for this app-data folder.
    qputenv("HALCYRA_APPDATA", appData().path().toUtf8());
    QCoreApplication::setOrganizationName("Halcyra");
    QCoreApplication::setApplicationName("Halcyra");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir(appData().path()).filePath("settings"));
    QApplication app(argc, argv);
    RelaunchTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "RelaunchTest.moc"
