#pragma once
// The running engine for a benchmark, in its own app-data folder (removed at exit): the engine would
// otherwise load, time and save over the workspace of whoever last ran the program on this account.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/api/halcyra_engine.h"

namespace halcyra::bench {

inline void useFreshAppData() {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("halcyra-bench-" + std::to_string(getpid()));
        Folder() {
            std::filesystem::create_directories(path);
            setenv("HALCYRA_APPDATA", path.c_str(), 1);
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static Folder folder;
}

// Starts the engine on the data folder in a fresh app-data folder; false (the benchmark skipped with
// a reason) when there is no OpenGL display.
inline bool startEngine(benchmark::State& state) {
    useFreshAppData();
    hlc_set_data_path(HALCYRA_DATA_DIR);
    if (!hlc_engine_init()) {
        state.SkipWithError("no OpenGL display");
        return false;
    }
    hlc_engine_start();
    return true;
}

}  // namespace halcyra::bench
