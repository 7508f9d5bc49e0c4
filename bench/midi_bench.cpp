// MIDI: the work each message costs on the MIDI input thread (a copy handed to the engine's task
// queue), the engine-thread work of a bound message, and a burst of 1,000 control changes in 100 ms
// through a real JACK port (scripts/bench.sh starts the server) with a 60 Hz frame loop draining the
// queue: per-message cost on the input thread and the lag from the last send to the parameter.
#include <benchmark/benchmark.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bench/SmokeRun.h"
#include "tests/support/RequiredService.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/kit/ofxMidi.h"
#include "engine/parameters/MidiService.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"

namespace {
using Clock = std::chrono::steady_clock;

ofxMidiMessage controlChange(int control, int value) {
    const unsigned char bytes[3] = {0xB0, static_cast<unsigned char>(control), static_cast<unsigned char>(value)};
    ofxMidiMessage m;
    m.portNum = 0;
    m.portName = "halcyra-bench/controls";
    m.parse(bytes, 3);
    return m;
}

std::shared_ptr<Parameter> boundParameter(const std::string& descriptor) {
    auto p = std::make_shared<Parameter>("Level", 0.0f, 0.0f, 1.0f, ParameterType_Float);
    p->paramId = "Level-bench";
    ParameterService::getService()->addParameter(p);
    MidiService::getService()->saveAssignment(p, descriptor);
    return p;
}

void BM_MidiHandOverOnInputThread(benchmark::State& state) {
    MidiService* service = MidiService::getService();
    ofxMidiMessage m = controlChange(7, 64);
    int queued = 0;
    for (auto _ : state) {
        service->newMidiMessage(m);
        if (++queued == 1000) {
            state.PauseTiming();
            EngineLoop::instance().runTasks();
            queued = 0;
            state.ResumeTiming();
        }
    }
    EngineLoop::instance().runTasks();
}
BENCHMARK(BM_MidiHandOverOnInputThread)->Unit(benchmark::kNanosecond);

void BM_MidiBoundMessageOnEngineThread(benchmark::State& state) {
    const ofxMidiMessage m = controlChange(7, 100);
    auto p = boundParameter(MidiService::descriptorFor(m));
    for (auto _ : state) {
        MidiService::getService()->handleMessage(m);
        benchmark::DoNotOptimize(p->value);
    }
}
BENCHMARK(BM_MidiBoundMessageOnEngineThread)->Unit(benchmark::kNanosecond);

// Times every newMidiMessage call on the input thread.
class TimedListener : public ofxMidiListener {
public:
    void newMidiMessage(ofxMidiMessage& message) override {
        const auto start = Clock::now();
        MidiService::getService()->newMidiMessage(message);
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        totalNs += ns;
        maxNs = std::max(maxNs.load(), ns);
        ++count;
    }
    std::atomic<double> totalNs{0.0}, maxNs{0.0};
    std::atomic<int> count{0};
};

void BM_MidiBurstOverJack(benchmark::State& state) {
    if (!ofxMidi::isJackServerRunning()) {
        // Without a server the case reports an error, which fails the smoke run only where the
        // server is required (scripts/test.sh started it, or CI=true).
        if (halcyra::test::isServiceRequired("jack") || !halcyra::bench::isSmokeRun()) {
            state.SkipWithError("no JACK server (scripts/bench.sh starts one)");
            return;
        }
        for (auto _ : state) {
        }
        state.SetLabel("not run: no JACK server");
        return;
    }
    RtMidiOut out(RtMidi::UNIX_JACK, "halcyra-bench");
    out.openVirtualPort("controls");
    ofxMidiIn in("ofxMidiIn Client");
    TimedListener listener;
    in.addListener(&listener);
    in.openPort("halcyra-bench/controls");
    auto p = boundParameter(MidiService::descriptorFor(controlChange(7, 0)));

    // The engine's frame loop, reduced to what handles MIDI: the task queue at 60 Hz.
    // It also notes when the parameter reached the burst's last value (it owns the parameter).
    std::atomic<bool> running{true};
    std::atomic<bool> reset{false};
    std::atomic<Clock::rep> reachedAt{0};
    std::thread frames([&] {
        while (running) {
            if (reset.exchange(false)) p->setValue(0.0f);
            EngineLoop::instance().runTasks();
            if (p->value == 1.0f && reachedAt == 0) reachedAt = Clock::now().time_since_epoch().count();
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
    });
    double lagMs = 0.0;
    for (auto _ : state) {
        reset = true;
        while (reset) std::this_thread::yield();
        reachedAt = 0;
        const auto start = Clock::now();
        for (int i = 0; i < 1000; ++i) {
            const unsigned char bytes[3] = {0xB0, 7, static_cast<unsigned char>(i == 999 ? 127 : i % 127)};
            out.sendMessage(bytes, 3);
            std::this_thread::sleep_until(start + std::chrono::microseconds(100 * (i + 1)));
        }
        const auto sent = Clock::now();
        while (reachedAt == 0 && Clock::now() - sent < std::chrono::seconds(2)) std::this_thread::yield();
        const Clock::time_point reached{Clock::duration(reachedAt.load())};
        lagMs += std::chrono::duration<double, std::milli>(reached - sent).count();
    }
    running = false;
    frames.join();
    in.closePort();
    state.counters["inputThreadNsPerMessage"] = listener.count ? listener.totalNs / listener.count : 0.0;
    state.counters["inputThreadMaxNs"] = listener.maxNs.load();
    state.counters["messagesSeen"] = listener.count.load();
    state.counters["lagMsToParameter"] = lagMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MidiBurstOverJack)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(5))->UseRealTime();

}  // namespace
