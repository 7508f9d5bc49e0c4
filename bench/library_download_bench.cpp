// A library download of a 200 MB clip (1080p H.264 at 40 Mbit/s, made here with ffmpeg) on loopback,
// its check as a clip included, beside the curl command fetching the same file from the same server
// (the tests' HTTPS server), and the peak memory the download adds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/SmokeRun.h"
#include "engine/library/LibraryService.h"
#include "tests/support/WebTestServer.h"

namespace {
// Ten seconds at 40 Mbit/s are some 50 MB: the clip is those seconds repeated by stream copy.
const int loops = halcyra::bench::smokeOr(4, 1);
const std::string seconds = halcyra::bench::smokeOr<std::string>("10", "1");
size_t fileBytes = 0;

halcyra::test::WebTestServer& server() {
    static halcyra::test::TempDir appData;
    static bool once = [] {
        setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
        return true;
    }();
    (void)once;
    static halcyra::test::WebTestServer instance;
    static bool written = [] {
        const std::string part = (instance.root() / "part.mp4").string();
        const std::string clip = (instance.root() / "files" / "big.mp4").string();
        const std::string ffmpeg = "ffmpeg -nostdin -v error -y ";
        const std::string commands =
            ffmpeg + "-f lavfi -i testsrc2=s=1920x1080:r=30:d=" + seconds + " -f lavfi -i sine=d=" + seconds +
            " -c:v libx264 -preset ultrafast -b:v 40M -maxrate 40M -bufsize 20M -pix_fmt yuv420p -c:a aac '" + part +
            "' && " + ffmpeg + "-stream_loop " + std::to_string(loops - 1) + " -i '" + part + "' -c copy '" + clip + "'";
        if (std::system(commands.c_str()) != 0) return false;
        fileBytes = std::filesystem::file_size(clip);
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
    if (fileBytes == 0) return state.SkipWithError("ffmpeg made no clip");
    auto file = std::make_shared<LibraryFile>();
    file->filename = "big.mp4";
    file->url = server().url("/files/big.mp4");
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
        std::error_code ec;
        if (std::filesystem::file_size(file->localPath(), ec) != fileBytes) state.SkipWithError("incomplete download");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peakRssKb() - before) / 1024.0;
}

void curlCommand(benchmark::State& state) {
    if (!server().isRunning()) return state.SkipWithError("no test server");
    std::string out = (server().root() / "curl.bin").string();
    std::string command = "curl -s --cacert '" + server().caFile() + "' -o '" + out + "' " + server().url("/files/big.mp4");
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
}
}  // namespace

BENCHMARK(libraryDownload)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(3))->UseRealTime();
BENCHMARK(curlCommand)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(3))->UseRealTime();
