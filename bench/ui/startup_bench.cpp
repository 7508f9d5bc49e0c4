// Start-up of the program a person opens, beside the headless engine runner: from launch to the line
// that says the engine runs ("[engine] running at" in the window's log mirror; "running" from the
// headless runner). Then its quit: from SIGTERM to the exit, with an empty workspace and with one whose
// clip is a named pipe nobody writes (its open is still waiting when the quit comes). Each launch uses
// a fresh app-data folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "bench/SmokeRun.h"
#include "tests/app/PipeClipWorkspace.h"

namespace {

// Seconds from launch to `marker`, and from the SIGTERM that follows to the exit; -1 for what did not
// come.
struct Launch {
    double started = -1;
    double quit = -1;
};

Launch launchUntil(const QString& program, const QStringList& arguments, const QString& mirror,
                   const QByteArray& marker) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!mirror.isEmpty()) environment.insert("HALCYRA_LOG", mirror);
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    double seconds = -1;
    while (clock.elapsed() < 120000 && seconds < 0) {  // a start takes seconds; a busy machine, many more
        QByteArray seen;
        if (mirror.isEmpty()) {
            process.waitForReadyRead(5);
            seen = process.readAllStandardOutput();
        } else {
            QThread::msleep(2);
            QFile file(mirror);
            if (file.open(QIODevice::ReadOnly)) seen = file.readAll();
        }
        if (seen.contains(marker)) seconds = clock.nsecsElapsed() / 1e9;
    }
    clock.restart();
    ::kill(pid_t(process.processId()), SIGTERM);
    const bool ended = process.waitForFinished(30000);
    const double quit = ended ? clock.nsecsElapsed() / 1e9 : -1;
    if (!ended) process.kill();
    return {seconds, quit};
}

void BM_WindowStartup(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir appData;
        const double seconds = launchUntil(HALCYRA_PROGRAM, {"--appdata", appData.path()},
                                           appData.filePath("mirror.log"), "[engine] running at")
                                   .started;
        if (seconds < 0) state.SkipWithError("the program did not start");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_WindowStartup)
    ->Iterations(1)
    ->Repetitions(halcyra::bench::smokeOr(5, 1))
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_HeadlessStartup(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir appData;
        qputenv("HALCYRA_APPDATA", appData.path().toUtf8());
        const double seconds = launchUntil(HALCYRA_HEADLESS, {"2"}, QString(), "running").started;
        qunsetenv("HALCYRA_APPDATA");
        if (seconds < 0) state.SkipWithError("the runner did not start");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_HeadlessStartup)
    ->Iterations(1)
    ->Repetitions(halcyra::bench::smokeOr(5, 1))
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Argument 1: the workspace holds the waiting pipe clip; 0: it is empty.
void BM_WindowQuit(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir appData;
        if (state.range(0) && !halcyra::test::writePipeClipWorkspace(appData.path())) {
            state.SkipWithError("the pipe clip's workspace could not be written");
            break;
        }
        const Launch launch =
            launchUntil(HALCYRA_PROGRAM, {"--appdata", appData.path()}, appData.filePath("mirror.log"), "[graph] ");
        if (launch.started < 0 || launch.quit < 0) {
            state.SkipWithError(launch.started < 0 ? "the program did not start" : "the program did not end");
            break;
        }
        state.SetIterationTime(launch.quit);
    }
}
BENCHMARK(BM_WindowQuit)
    ->ArgName("pipeClip")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(halcyra::bench::smokeOr(5, 1))
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
