#pragma once
// The smoke run of a benchmark program (HALCYRA_BENCH_SMOKE=1: CTest runs every program so under the
// label "bench"): every case runs once and as briefly as it can, so that a crash, a hang or an error
// on a measured path fails the tests. Its figures mean nothing. Header only: the engine and the
// user-interface benchmarks share it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>

namespace halcyra::bench {

inline bool isSmokeRun() {
    static const bool smoke = [] {
        const char* value = std::getenv("HALCYRA_BENCH_SMOKE");
        return value && std::string_view(value) == "1";
    }();
    return smoke;
}

// `full` normally, `smoke` in a smoke run: an iteration count, a wait, a clip's length, a file's size.
template <class T>
T smokeOr(T full, T smoke) {
    return isSmokeRun() ? smoke : full;
}

// A fixed iteration count; one in a smoke run.
inline benchmark::IterationCount iterations(benchmark::IterationCount full) { return smokeOr<benchmark::IterationCount>(full, 1); }

// A case's minimum measuring time in seconds; a millisecond (one iteration of most) in a smoke run.
inline double minTime(double seconds) { return smokeOr(seconds, 0.001); }

}  // namespace halcyra::bench
