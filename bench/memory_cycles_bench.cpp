// Resident memory across a scripted show on the running engine: each cycle adds ten generator
// sources, each feeding an effect, plays them for a second, then clears the graph. Prints the
// resident set after playing (the cycle's peak) and after clearing, one line per cycle, and at the
// end what remains once the allocator hands its free memory back (malloc_trim: held by the program;
// trimming every cycle would hide memory the allocator keeps from show to show). The counters give
// the first and last peak and the last one as a share of the first.
// HALCYRA_MEMORY_CYCLES sets the number of cycles (default 20).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bench/EngineBench.h"
#include "bench/SmokeRun.h"
#include "engine/api/halcyra_engine.h"

namespace {
double residentMb() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_ShowCycles(benchmark::State& state) {
    if (!halcyra::bench::startEngine(state)) return;
    const char* text = std::getenv("HALCYRA_MEMORY_CYCLES");
    const int cycles = text ? std::max(1, std::atoi(text)) : halcyra::bench::smokeOr(20, 2);
    double firstPeak = 0.0, lastPeak = 0.0;
    for (auto _ : state) {
        for (int cycle = 0; cycle < cycles; ++cycle) {
            for (int i = 0; i < 10; ++i) {
                char* source = hlc_add_shader_video_source(12);  // plasma
                char* effect = hlc_add_shader(1);                // hue, saturation, brightness
                if (source && effect) std::free(hlc_make_connection(source, effect, 1, 0, 0));
                std::free(source);
                std::free(effect);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(halcyra::bench::smokeOr(1000, 300)));
            const double peak = residentMb();
            hlc_clear_graph();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const double cleared = residentMb();
            if (cycle == 0) firstPeak = peak;
            lastPeak = peak;
            std::printf("cycle %3d: resident %.1f MB playing, %.1f MB cleared\n", cycle + 1, peak, cleared);
            std::fflush(stdout);
        }
    }
    malloc_trim(0);  // what the allocator keeps but the program no longer uses
    std::printf("after malloc_trim: resident %.1f MB\n", residentMb());
    state.counters["first_peak_MB"] = firstPeak;
    state.counters["last_peak_MB"] = lastPeak;
    state.counters["last_over_first"] = firstPeak > 0.0 ? lastPeak / firstPeak : 0.0;
    hlc_engine_shutdown();
}
BENCHMARK(BM_ShowCycles)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace
