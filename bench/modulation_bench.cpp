// One frame of modulation: the oscillation service ticks 500 enabled waveform oscillators, then the
// parameter service clears the changed list and applies its drivers, with 5,000 Parameters registered.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"

namespace {

constexpr int parameterCount = 5000;
constexpr int enabledOscillatorCount = 500;
constexpr int drivenCount = 50;

struct Scene {
    std::vector<std::shared_ptr<Parameter>> all;

    Scene() {
        auto* parameters = ParameterService::getService();
        auto* oscillation = OscillationService::getService();
        auto feature = std::make_shared<Parameter>("Loudness", 0.6f, ParameterType_Float);
        for (int i = 0; i < parameterCount; ++i) {
            auto p = std::make_shared<Parameter>("Param " + std::to_string(i), 0.5f, 0.0f, 10.0f, ParameterType_Float);
            parameters->addParameter(p);
            auto osc = std::make_shared<WaveformOscillator>(p);
            oscillation->addOscillator(osc);
            if (i < enabledOscillatorCount) {
                osc->waveShape->setIntValue(i % 11);
                oscillation->setOscillatorEnabled(osc, true);
            }
            if (i >= parameterCount - drivenCount) p->setDriver(feature);
            all.push_back(p);
        }
    }
};

void BM_ModulationUpdate(benchmark::State& state) {
    static Scene scene;  // the services are process-wide: build the scene once for every run
    auto& all = scene.all;
    auto* parameters = ParameterService::getService();
    auto* oscillation = OscillationService::getService();
    for (auto _ : state) {
        // What the graph evaluation reports in a frame: the Parameters of the drawn effects.
        for (int i = 0; i < 200; ++i) parameters->markChanged(all[static_cast<size_t>(i)]);
        oscillation->update();
        parameters->update();
        benchmark::DoNotOptimize(all.front()->value);
    }
    state.counters["parameters"] = static_cast<double>(parameters->parameters.size());
    state.counters["activeOscillators"] = static_cast<double>(oscillation->activeOscillators.size());
}
BENCHMARK(BM_ModulationUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
