#pragma once
// Shared by the benchmarks that show live engine frames or the inspector: the GUI thread's CPU clock,
// the inspector on a node with many parameters, and a main that starts the engine in a share group
// with the widgets, runs the benchmarks and stops it.
#include <QtGui/qopenglcontext_platform.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTemporaryDir>

#include <QtTest/QTest>

#include "app/Prefs.h"
#include "app/Theme.h"
#include "app/inspector/InspectorPanel.h"
#include "bridge/EngineBridge.h"

namespace halcyra::uibench {

// User and system CPU time of the calling thread, in milliseconds.
inline double threadCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
           usage.ru_stime.tv_usec / 1e3;
}

// The generator with the most parameters (Audio Rain), added once for the program's life.
inline QString manyParameterNode() {
    static const QString id = EngineBridge::instance().addShaderSource(103);
    return id;
}

// Shows the inspector at 320 x 900 on `nodeId` with its poll stopped (the benchmark times refreshes
// by hand), then lets `settleMs` pass.
inline void inspectWithoutPoll(InspectorPanel& panel, const QString& nodeId, int settleMs) {
    panel.resize(320, 900);
    panel.show();
    panel.showNodes({nodeId});
    panel.pollTimer().stop();
    QTest::qWait(settleMs);
}

// The whole main of such a benchmark program; 1 when the engine cannot start.
inline int runWithEngine(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    static QTemporaryDir appData;
    qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    auto* glx = QOpenGLContext::globalShareContext()->nativeInterface<QNativeInterface::QGLXContext>();
    if (!glx || !EngineBridge::instance().start(reinterpret_cast<uint64_t>(glx->nativeContext()), HALCYRA_DATA_DIR))
        return 1;
    Prefs::instance().engineStarted();
    Theme::applyTheme(app, Prefs::string("appearance.theme"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    EngineBridge::instance().stop();
    return 0;
}

}  // namespace halcyra::uibench
