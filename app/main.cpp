// The program's entry: OpenGL and Qt set-up, the single-instance decision, the log files, the data
// folder, the main window and, after the event loop, an optional restart.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSocketNotifier>
#include <QSurfaceFormat>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>

#include "app/AppStartup.h"
#include "app/CrashHandler.h"
#include "app/MainWindow.h"
#include "app/Prefs.h"
#include "app/SingleInstance.h"
#include "app/Theme.h"

namespace {

// How long a copy that reached no running copy waits for the lock of one that is closing.
constexpr int kLockWaitMs = 500;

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
    // A running copy takes the link at once. When none answers, the holder may be on its way out
    // (a quit, a restart): its lock is waited for briefly before this copy gives up.
    if (!single->tryPrimary()) {
        if (!single->isFolderUnwritable() && single->send(link)) return 0;
        if (single->isFolderUnwritable() || !single->tryPrimary(kLockWaitMs)) {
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
    if (!link.isEmpty()) QTimer::singleShot(0, window.get(), [&window, link] { window->openLink(link); });
    QTimer::singleShot(0, window.get(), [] { startWatchdog(2000); });
    QTimer heartbeatTimer;
    QObject::connect(&heartbeatTimer, &QTimer::timeout, [] { heartbeat(); });
    heartbeat();
    heartbeatTimer.start(250);

    int result = app->exec();
    stopHangChecks();
    if (result == 0 && app->property("stressFailed").toBool()) result = 1;  // a stress run wrote a FAIL line

    window.reset();  // stops the engine
    if (app->property("restartRequested").toBool()) {
        single->release();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), restartArguments(arguments));
    }
    single.reset();
    app.reset();
    return result;
}
