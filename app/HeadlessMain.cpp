// Runs the engine without a user interface for a few seconds and prints its frame rate.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/api/halcyra_engine.h"

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const char* data = std::getenv("HALCYRA_DATA_DIR");
    hlc_set_data_path(data && *data ? data : HALCYRA_DATA_DIR);
    if (!hlc_engine_init()) {
        std::fprintf(stderr, "Halcyra: the engine could not start (no OpenGL display?)\n");
        return 1;
    }
    hlc_engine_start();
    std::printf("Halcyra engine: running\n");
    std::fflush(stdout);
    for (int i = 0; i < seconds; ++i) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::printf("Halcyra engine: %.1f frames per second\n", hlc_engine_fps());
        std::fflush(stdout);
    }
    hlc_engine_stop();
    return 0;
}
