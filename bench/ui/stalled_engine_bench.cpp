// The GUI thread's cost of the panels' timed refreshes while the engine is held at about 2 frames a
// second (each step stalls 500 ms): the inspector's 100 ms refresh of a node with 30 rows and more,
// and the audio panel's level and control refreshes. They read what the engine published after its
// last step, so each must stay under 5 ms however slow the engine is. Counters: rows (of the
// inspected node), worstMs (the slowest single refresh), engineFps (the engine's rate meanwhile).
// Needs an X server (Xvfb) and the data folder.
#include <QElapsedTimer>
#include <QtTest/QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/inspector/InspectorPanel.h"
#include "app/panels/AudioPanel.h"
#include "bench/SmokeRun.h"
#include "bench/ui/UiBenchSupport.h"
#include "engine/api/halcyra_engine.h"

namespace {

constexpr int kStallMs = 480;  // plus the step's own work: about 2 steps a second

// Holds every engine step 500 ms while it lives.
class EngineHold {
public:
    EngineHold() {
        // The smallest output keeps the software renderer's own part of a step short.
        EngineBridge::instance().setResolution(0);
        worker = std::thread([this] {
            // One stall per step: the next is queued once the step that ran the last one has begun
            // (a handed-over call returns after the stall queued before it).
            while (!done.load()) {
                hlc_debug_stall_engine(kStallMs);
                hlc_is_audio_running();
            }
        });
        QTest::qWait(halcyra::bench::smokeOr(6, 1) * kStallMs);  // the engine's once-a-second rate settles on the held one
    }
    ~EngineHold() {
        done.store(true);
        worker.join();
    }

private:
    std::atomic<bool> done{false};
    std::thread worker;
};

// Runs `refresh` once per iteration, timing each; the slowest goes into counter worstMs.
template <class Refresh>
void timeRefreshes(benchmark::State& state, Refresh refresh) {
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        refresh();
        worstMs = std::max(worstMs, clock.nsecsElapsed() / 1e6);
        state.PauseTiming();
        QCoreApplication::processEvents();  // as between two ticks of the panel's timer
        state.ResumeTiming();
    }
    state.counters["worstMs"] = worstMs;
    state.counters["engineFps"] = hlc_engine_fps();
}

void BM_InspectorRefreshEngineAt2Fps(benchmark::State& state) {
    InspectorPanel panel;
    halcyra::uibench::inspectWithoutPoll(panel, halcyra::uibench::manyParameterNode(), 300);
    EngineHold hold;
    timeRefreshes(state, [&] { panel.refresh(); });
    state.counters["rows"] = double(panel.rows().size());
}
BENCHMARK(BM_InspectorRefreshEngineAt2Fps)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(60));

void BM_AudioPanelRefreshEngineAt2Fps(benchmark::State& state) {
    AudioPanel panel;
    panel.resize(320, 700);
    panel.show();
    QTest::qWait(300);
    EngineHold hold;
    timeRefreshes(state, [&] {
        panel.refreshLevels();
        panel.refreshControls();
    });
}
BENCHMARK(BM_AudioPanelRefreshEngineAt2Fps)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(60));

}  // namespace

int main(int argc, char** argv) { return halcyra::uibench::runWithEngine(argc, argv); }
