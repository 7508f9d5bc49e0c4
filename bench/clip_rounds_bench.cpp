// Rounds of what a performer does to clips, through the flat interface: a clip is added, removed,
// brought back by an undo and removed again by a redo; then the engine is stopped and started. Every
// fifth round a clip read from a named pipe comes first: added while a writer feeds it, removed,
// brought back by an undo (its open then waits on the pipe, which nobody writes any more) and removed
// again by a redo while it opens. After each round, once the removed clips' threads have ended, the
// process's threads, open descriptors, resident memory and heap in use (what malloc has handed out
// and not had back, in every arena) are taken, one line per round. Counters: the first and last
// round's figures. A round whose clip threads do not end within 20 s, or a last round more than 10 %
// over the first in threads, descriptors or (in a full run) resident memory or heap in use, is an
// error.
// HALCYRA_CLIP_ROUNDS sets the number of rounds (default 200; 5 in a smoke run).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/EngineBench.h"
#include "bench/SmokeRun.h"
#include "engine/api/halcyra_engine.h"
#include "tests/sources/ClipThreads.h"
#include "tests/sources/FifoFeed.h"

namespace {

std::string take(char* text) {
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

using halcyra::test::threadCount;
using halcyra::test::threadsNamed;

// The threads of clips and of their opening and closing; the clip worker's own thread stays.
bool isClipThread(const std::string& name) {
    return halcyra::test::isPlayerThread(name) || name == "hlc-clipstep";
}

// Waits for `condition`, at most 20 s; whether it held.
template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct Figures {
    int threads = 0;
    int descriptors = 0;
    double residentMb = 0.0;
    double heapInUseMb = 0.0;
};

Figures takeFigures() {
    Figures figures;
    figures.threads = threadCount([](const std::string&) { return true; });
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++figures.descriptors;
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    figures.residentMb = static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
    const struct mallinfo2 heap = mallinfo2();
    figures.heapInUseMb = static_cast<double>(heap.uordblks + heap.hblkhd) / 1048576.0;
    return figures;
}

void BM_ClipRoundsWithAStuckPipe(benchmark::State& state) {
    if (!halcyra::bench::startEngine(state)) return;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("halcyra-clip-rounds-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    auto makeClip = [&](const std::string& name, const std::string& arguments) {
        const std::string path = (folder / name).string();
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x180:rate=25:duration=2 " + arguments + " '" +
            path + "'";
        return std::system(command.c_str()) == 0 ? path : std::string();
    };
    const std::string clip = makeClip("clip.mp4", "-c:v libx264 -pix_fmt yuv420p");
    // As recorders write to a pipe: without a length.
    const std::string piped = makeClip("piped.webm", "-c:v libvpx -deadline realtime -cpu-used 8 -f webm pipe:1 >");
    const std::string pipe = (folder / "live.webm").string();
    if (clip.empty() || piped.empty() || mkfifo(pipe.c_str(), 0600) != 0) {
        state.SkipWithError("ffmpeg made no clip, or no named pipe could be made");
        std::filesystem::remove_all(folder);
        return;
    }
    const char* text = std::getenv("HALCYRA_CLIP_ROUNDS");
    const int rounds = text ? std::max(1, std::atoi(text)) : halcyra::bench::smokeOr(200, 5);
    auto isSettled = [] { return threadCount(isClipThread) == 0; };
    Figures first, last;
    std::string failure;
    for (auto _ : state) {
        for (int round = 0; round < rounds && failure.empty(); ++round) {
            if (round % 5 == 4) {
                std::string id;
                {
                    halcyra::test::FifoFeed feed(piped, pipe);
                    id = take(hlc_add_file_video_source("live", pipe.c_str()));
                }
                hlc_remove_connectable(id.c_str());
                if (!eventually(isSettled)) failure = "the pipe's clip did not close";
                hlc_undo();  // opens again, on a pipe nobody writes
                if (!eventually([] { return threadsNamed("hlc-clipstep") == 1; }))
                    failure = "the pipe's clip did not open again";
                hlc_redo();  // removed while it opens
            }
            const std::string id = take(hlc_add_file_video_source("clip", clip.c_str()));
            hlc_remove_connectable(id.c_str());
            hlc_undo();
            hlc_redo();
            hlc_engine_stop();
            hlc_engine_start();
            if (!eventually(isSettled)) failure = "round " + std::to_string(round + 1) + " left clip threads behind";
            last = takeFigures();
            if (round == 0) first = last;
            std::printf("round %3d: %d threads, %d descriptors, resident %.1f MB, heap in use %.1f MB\n", round + 1,
                        last.threads, last.descriptors, last.residentMb, last.heapInUseMb);
            std::fflush(stdout);
        }
    }
    hlc_engine_shutdown();
    std::filesystem::remove_all(folder);
    state.counters["first_threads"] = first.threads;
    state.counters["last_threads"] = last.threads;
    state.counters["first_descriptors"] = first.descriptors;
    state.counters["last_descriptors"] = last.descriptors;
    state.counters["first_resident_MB"] = first.residentMb;
    state.counters["last_resident_MB"] = last.residentMb;
    state.counters["first_heap_in_use_MB"] = first.heapInUseMb;
    state.counters["last_heap_in_use_MB"] = last.heapInUseMb;
    auto isOver = [](double later, double earlier) { return later > earlier * 1.1; };
    if (failure.empty() && (isOver(last.threads, first.threads) || isOver(last.descriptors, first.descriptors)))
        failure = "threads or descriptors grew by more than 10 %";
    // A few rounds leave the renderer and the decoders' pools still settling: memory counts in a full run.
    if (failure.empty() && !halcyra::bench::isSmokeRun() &&
        (isOver(last.residentMb, first.residentMb) || isOver(last.heapInUseMb, first.heapInUseMb)))
        failure = "resident memory or the heap in use grew by more than 10 %";
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}
BENCHMARK(BM_ClipRoundsWithAStuckPipe)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace
