#pragma once
// Shared by the widget tests: Qt settings in a temporary folder and pictures for review.
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QOpenGLContext>
#include <QScreen>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtGui/qopenglcontext_platform.h>
#include <QtTest>

#include "app/Prefs.h"
#include "app/Theme.h"
#include "bridge/EngineBridge.h"
#include "tests/support/RequiredService.h"

namespace halcyra::uitest {

// Points the default QSettings at an INI file in a fresh temporary folder for the test program's life.
inline void useTemporarySettings() {
    static QTemporaryDir dir;
    QCoreApplication::setOrganizationName("Halcyra");
    QCoreApplication::setApplicationName("Halcyra");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

// Before the application exists: one GL share group for every context, OpenGL 3.3 core by default,
// as the program sets it up (the engine's context joins that group).
inline void useSharedCoreProfile() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
}

// Runs the test object in an application set up as the program sets it up: one GL share group, an
// app-data folder of its own for the program's life and, when given, that theme and version.
template <class Test>
int runUiTest(int argc, char** argv, const char* theme = nullptr, const char* version = nullptr) {
    useSharedCoreProfile();
    static QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    QApplication app(argc, argv);
    app.setProperty("appDataDir", appData.path());
    if (theme) Theme::applyTheme(app, theme);
    if (version) QCoreApplication::setApplicationVersion(version);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// Makes the window the active one. The tests share one X display, where another test's new window
// can take the focus between a request and its arrival: the request is made again until it holds.
inline bool activate(QWidget* window) {
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window, 500)) return true;
    }
    return false;
}

// Saves a picture into HALCYRA_SCREENSHOT_DIR when it is set; returns whether it wrote one.
inline bool saveForReview(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("HALCYRA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return false;
    QDir().mkpath(folder);
    return image.save(QDir(folder).filePath(name + ".png"));
}

// What the X server shows of a window, its native children included (an output window's picture is
// one, presented by its own thread).
inline QImage screenPixels(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage();
}

// One pixel of what the X server shows of a window: a small request however busy the server is.
inline QRgb screenPixel(QWidget* window, QPoint point) {
    const QImage pixel = window->screen()->grabWindow(window->winId(), point.x(), point.y(), 1, 1).toImage();
    return pixel.isNull() ? 0 : pixel.pixel(0, 0);
}

// Starts the real engine in the GUI's share group with the repository's data; false when it cannot.
inline bool startEngine(const QString& dataDir) {
    auto* glx = QOpenGLContext::globalShareContext()->nativeInterface<QNativeInterface::QGLXContext>();
    if (!glx || !EngineBridge::instance().start(reinterpret_cast<uint64_t>(glx->nativeContext()), dataDir)) return false;
    Prefs::instance().engineStarted();
    return true;
}

}  // namespace halcyra::uitest
