// A 200 MB library download on loopback beside the curl command fetching the same file from the
// same server (the tests' HTTPS server), and the peak memory the download adds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/SmokeRun.h"
#include "engine/library/LibraryService.h"
#include "tests/support/WebTestServer.h"

namespace {
const size_t fileBytes = halcyra::bench::smokeOr<size_t>(200u << 20, 4u << 20);

halcyra::test::WebTestServer& server() {
    static halcyra::test::TempDir appData;
    static bool once = [] {
        setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
        return true;
    }();
    (void)once;
    static halcyra::test::WebTestServer instance;
    static bool written = [] {
        std::string block(1u << 20, '\0');
        std::mt19937 generator(3);
        for (char& c : block) c = static_cast<char>(generator());
        std::ofstream out(instance.root() / "files" / "big.bin", std::ios::binary);
        for (size_t i = 0; i < fileBytes / block.size(); ++i) out << block;
        return true;
    }();
    (void)written;
    return instance;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void libraryDownload(benchmark::State& state) {
    if (!server().isRunning()) return state.SkipWithError("no test server");
    auto file = std::make_shared<LibraryFile>();
    file->filename = "big.bin";
    file->url = server().url("/files/big.bin");
    long before = peakRssKb();
    for (auto _ : state) {
        std::filesystem::remove(file->localPath());
        int saved = dup(STDOUT_FILENO);  // one progress line per chunk: not what is measured
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        LibraryService::getService()->downloadFile(file, {});
        fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(null);
        close(saved);
        if (std::filesystem::file_size(file->localPath()) != fileBytes) state.SkipWithError("incomplete download");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peakRssKb() - before) / 1024.0;
}

void curlCommand(benchmark::State& state) {
    if (!server().isRunning()) return state.SkipWithError("no test server");
    std::string out = (server().root() / "curl.bin").string();
    std::string command = "curl -s --cacert '" + server().caFile() + "' -o '" + out + "' " + server().url("/files/big.bin");
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
}
}  // namespace

BENCHMARK(libraryDownload)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(3))->UseRealTime();
BENCHMARK(curlCommand)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(3))->UseRealTime();
