// Start-up of the program a person opens, beside the headless engine runner: from launch to the line
// that says the engine runs ("[engine] running at" in the window's log mirror; "running" from the
// headless runner). Each launch uses a fresh app-data folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include "bench/SmokeRun.h"

namespace {

double launchUntil(const QString& program, const QStringList& arguments, const QString& mirror,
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
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000)) process.kill();
    return seconds;
}

void BM_WindowStartup(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir appData;
        const double seconds = launchUntil(HALCYRA_PROGRAM, {"--appdata", appData.path()},
                                           appData.filePath("mirror.log"), "[engine] running at");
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
        const double seconds = launchUntil(HALCYRA_HEADLESS, {"2"}, QString(), "running");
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
