// A burst of log lines reaching the log panel: how long the GUI thread's longest event-loop turn lasts.
// The lines arrive as queued calls, as the log sink receives them from other threads.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTimer>

#include "app/LogPanel.h"
#include "app/Theme.h"
#include "bench/SmokeRun.h"

namespace {

void BM_LogBurst(benchmark::State& state) {
    const int lines = int(state.range(0));
    LogPanel panel;
    panel.resize(600, 300);
    panel.show();
    double worstTurnMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        double last = 0, worst = 0;
        QTimer probe;  // fires every millisecond; the gap between firings is one turn of the loop
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double now = clock.nsecsElapsed() / 1e6;
            worst = std::max(worst, now - last);
            last = now;
        });
        clock.start();
        probe.start(1);
        for (int i = 0; i < lines; ++i)
            QMetaObject::invokeMethod(
                &panel, [&panel, i] { panel.append(QString("[stats] fps 60.0, line %1 of the burst").arg(i)); },
                Qt::QueuedConnection);
        const qint64 until = clock.elapsed() + 300;
        while (clock.elapsed() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worstTurnMs = std::max(worstTurnMs, worst);
    }
    state.counters["worstTurnMs"] = worstTurnMs;
    state.counters["linesShown"] = panel.textView()->document()->blockCount();
}
BENCHMARK(BM_LogBurst)->Arg(10000)->Iterations(halcyra::bench::iterations(5))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Theme::applyTheme(app, "midnight");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
