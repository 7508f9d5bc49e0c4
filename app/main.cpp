// The program's entry: OpenGL and Qt set-up, the single-instance decision, the log files, the data
// folder, the main window and, after the event loop, an optional restart.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QSettings>
#include <QSocketNotifier>
#include <QSurfaceFormat>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "app/AppStartup.h"
#include "app/CrashHandler.h"
#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/SingleInstance.h"
#include "app/Theme.h"
#include "app/views/OutputSurface.h"
#include "bridge/EngineBridge.h"
#include "common/BoundedThread.h"

namespace {

// How long a later copy waits for a copy on its way out before it reports one running, and after
// how long it says that it waits.
constexpr int kClosingWaitMs = 30000;
constexpr int kNoticeAfterMs = 1000;
// How long the quit waits for the settings file to be written: only a disk that stopped answering takes longer.
constexpr int kSettingsWriteMs = 30000;

// The window of a later copy that waits for the running copy (closing, or not answering yet); its
// Cancel gives up.
std::unique_ptr<QProgressDialog> closingNotice() {
    auto notice =
        std::make_unique<QProgressDialog>("Waiting for the running Halcyra to close or to answer…", "Cancel", 0, 0);
    notice->setWindowTitle("Halcyra");
    notice->show();
    return notice;
}

// Calls onClose when the watched window is asked to close: the quit begins there, before the event
// loop ends.
class CloseWatch : public QObject {
public:
    CloseWatch(QWidget& window, std::function<void()> onClose) : QObject(&window), onClose(std::move(onClose)) {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) onClose();
        return false;
    }

private:
    std::function<void()> onClose;
};

// SIGTERM and SIGINT (a session ending, Ctrl+C in a terminal) close the window like its close button,
// so the engine stops in order. The handler only writes a byte; the GUI thread does the rest.
int signalPipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void closeOnTerminate(MainWindow& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
        char byte;
        [[maybe_unused]] ssize_t read = ::read(signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        window.close();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);

    auto app = std::make_unique<QApplication>(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (const QString folder = appDataArgument(arguments); !folder.isEmpty())
        qputenv("HALCYRA_APPDATA", folder.toUtf8());

    QCoreApplication::setApplicationName("Halcyra");
    QCoreApplication::setOrganizationName("Halcyra");
    QCoreApplication::setApplicationVersion("2.1.0");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir(appDataDir()).filePath("settings"));
    setAsideUnreadableSettings();
    Theme::applyTheme(*app, Prefs::string("appearance.theme"));

    if (!qEnvironmentVariableIsEmpty("HALCYRA_NO_PUBLISH")) {
        auto* sink = new UrlSink;
        sink->setParent(app.get());
        for (const char* scheme : {"http", "https", "mailto", "file"})
            QDesktopServices::setUrlHandler(scheme, sink, "open");
    }

    const QString link = linkArgument(arguments);
    auto single = std::make_unique<SingleInstance>(appDataDir());
    if (!single->tryPrimary()) {
        if (single->isFolderUnwritable()) {
            const QString folder = QDir::toNativeSeparators(QDir(appDataDir()).absolutePath());
            std::fprintf(stderr, "Halcyra cannot write to its app-data folder %s\n", qPrintable(folder));
            QMessageBox::critical(nullptr, "Halcyra",
                                  QString("Halcyra cannot write to its app-data folder:\n%1\n\nMake the folder "
                                          "writable, or start Halcyra with --appdata and another folder.")
                                      .arg(folder),
                                  QMessageBox::Ok);
            return 1;
        }
        // A running copy takes the link at once. One on its way out (a quit, a restart) takes nothing:
        // this copy waits for it to end, saying so when that takes more than a moment, and then runs.
        std::unique_ptr<QProgressDialog> notice;
        const SingleInstance::HandOver handOver = single->handOver(link, kClosingWaitMs, [&notice](int elapsedMs) {
            if (!notice && elapsedMs >= kNoticeAfterMs) notice = closingNotice();
            return !notice || !notice->wasCanceled();
        });
        const bool isCancelled = notice && notice->wasCanceled();
        notice.reset();
        if (handOver == SingleInstance::HandOver::Taken || isCancelled) return 0;
        if (handOver == SingleInstance::HandOver::Unanswered) {
            QMessageBox::information(nullptr, "Halcyra", "Halcyra is already running.", QMessageBox::Ok);
            return 0;
        }
    }

    app->setProperty("appDataDir", appDataDir());
    setupLogFiles();
    installCrashHandler();
    // HALCYRA_DATA_DIR (tests and the stress pass) names another data folder, e.g. one with extra sample tracks.
    const QString dataPath = qEnvironmentVariableIsEmpty("HALCYRA_DATA_DIR")
                                 ? findDataPath(QCoreApplication::applicationDirPath())
                                 : qEnvironmentVariable("HALCYRA_DATA_DIR");

    auto window = std::make_unique<MainWindow>(dataPath);
    window->show();
    closeOnTerminate(*window);
    QObject::connect(single.get(), &SingleInstance::requestReceived, window.get(), &MainWindow::openLink);
    // A copy on its way out takes no request: a later copy waits for it to end instead.
    new CloseWatch(*window, [instance = single.get()] { instance->stopListening(); });
    if (!link.isEmpty()) QTimer::singleShot(0, window.get(), [&window, link] { window->openLink(link); });
    QTimer::singleShot(0, window.get(), [] { startWatchdog(2000); });
    QTimer heartbeatTimer;
    QObject::connect(&heartbeatTimer, &QTimer::timeout, [] { heartbeat(); });
    heartbeat();
    heartbeatTimer.start(250);

    int result = app->exec();
    stopHangChecks();
    if (result == 0 && app->property("stressFailed").toBool()) result = 1;  // a stress run wrote a FAIL line

    // The settings file is written while the engine stops; a restarted copy reads it only once written.
    std::unique_ptr<BoundedThread> settingsWrite = Prefs::startQuitWrite();
    window.reset();  // stops the engine
    const bool isSettingsWritten =
        !settingsWrite || settingsWrite->waitFor(std::chrono::milliseconds(kSettingsWriteMs));
    if (app->property("restartRequested").toBool()) {
        single->release();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), restartArguments(arguments));
    }
    single.reset();
    // An output window's presenting thread left behind in a swap the display server holds still uses
    // the display connection and its GL context: the application is not taken down under it.
    if (OutputSurface::threadsLeftBehind() > 0) _exit(result);
    app.reset();
    // An engine that did not stop in time (a frame step that hangs) still runs on its own thread, as
    // may a settings write held by the disk: the process ends without destroying the objects they may
    // still be using.
    if (!EngineBridge::instance().hasStopEnded() || !isSettingsWritten) _exit(result);
    return result;
}
