// The clip check a download gets before it is kept (halcyra::judgeClip), on the clips users have:
// - ordinary1080p: a 1080p MP4 of ten seconds as libx264 and FFmpeg make it by default (B-frames,
//   sound);
// - fortyClips: forty such clips of two seconds at 640 x 360, each of a muxer a user may meet, judged
//   one after another;
// - tenMinutes: a ten-minute clip whose length its container states (Matroska), and the same as a
//   live recording that states none (live WebM);
// - zerosAfterAnAvi and craftedOggTail: an AVI with 1 GiB of zeros after it (a sparse file) and an
//   Ogg with 128 KiB of made-up page heads after it.
// Wall time per clip; the clips are made once, before the first case.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/SmokeRun.h"
#include "engine/sources/ClipCheck.h"
#include "tests/sources/CraftedClips.h"

namespace {
namespace fs = std::filesystem;
using halcyra::bench::smokeOr;

const fs::path& folder() {
    static const fs::path path = [] {
        fs::path made = fs::temp_directory_path() / ("halcyra-clip-check-bench-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return path;
}

std::string ffmpeg(const std::string& name, const std::string& arguments) {
    const fs::path path = folder() / name;
    if (fs::exists(path)) return path.string();
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " '" + path.string() + "'";
    return std::system(command.c_str()) == 0 ? path.string() : std::string();
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void judge(benchmark::State& state, const std::vector<std::string>& paths, halcyra::ClipVerdict expected) {
    for (const std::string& path : paths)
        if (path.empty()) return state.SkipWithError("ffmpeg made no clip");
    for (auto _ : state)
        for (const std::string& path : paths)
            if (halcyra::judgeClip(path).verdict != expected) return state.SkipWithError(("misjudged " + path).c_str());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}

void ordinary1080p(benchmark::State& state) {
    const std::string seconds = smokeOr<std::string>("10", "1");
    judge(state,
          {ffmpeg("ordinary.mp4", "-f lavfi -i testsrc2=s=1920x1080:r=30:d=" + seconds +
                                      " -f lavfi -i sine=d=" + seconds + " -c:v libx264 -pix_fmt yuv420p -c:a aac")},
          halcyra::ClipVerdict::Whole);
}

void fortyClips(benchmark::State& state) {
    const std::string source = ffmpeg("forty-source.mp4",
                                      "-f lavfi -i testsrc2=s=640x360:r=25:d=2 -f lavfi -i "
                                      "sine=d=2 -c:v libx264 -pix_fmt yuv420p -c:a aac");
    const char* const containers[] = {"mp4", "mkv", "mov", "flv", "avi", "nut", "asf", "webm"};
    std::vector<std::string> paths;
    for (int i = 0; i < smokeOr(40, 8); ++i) {
        const std::string extension = containers[i % std::size(containers)];
        const std::string codecs = extension == "webm"  ? "-c:v libvpx -deadline realtime -cpu-used 8 -c:a libopus"
                                   : extension == "asf" ? "-c:v copy -c:a wmav2"
                                                        : "-c copy";
        paths.push_back(ffmpeg("clip" + std::to_string(i) + "." + extension,
                               "-i '" + source + "' -metadata title=" + std::to_string(i) + " " + codecs));
    }
    judge(state, paths, halcyra::ClipVerdict::Whole);
}

void tenMinutes(benchmark::State& state) {
    const std::string loops = smokeOr<std::string>("59", "1");
    const std::string part = ffmpeg("ten-seconds.webm",
                                    "-f lavfi -i testsrc2=s=320x240:r=25:d=10 -f lavfi -i sine=d=10 -g 50 -c:v libvpx "
                                    "-deadline realtime -cpu-used 8 -b:v 200k -c:a libopus");
    const std::string live = ffmpeg("live.webm", "-stream_loop " + loops + " -i '" + part + "' -c copy -live 1");
    const std::string stated = ffmpeg("stated.mkv", "-i '" + live + "' -c copy");
    const bool isLive = state.range(0) == 1;
    judge(state, {isLive ? live : stated}, isLive ? halcyra::ClipVerdict::CannotTell : halcyra::ClipVerdict::Whole);
}

void zerosAfterAnAvi(benchmark::State& state) {
    const std::string avi = ffmpeg("clip.avi", "-f lavfi -i testsrc2=s=320x240:r=25:d=2 -c:v libx264 -pix_fmt yuv420p");
    const fs::path zeros = folder() / "zeros.avi";
    if (!avi.empty() && !fs::exists(zeros)) {
        fs::copy_file(avi, zeros);
        fs::resize_file(zeros, fs::file_size(zeros) + (1ull << 30));
    }
    judge(state, {avi.empty() ? avi : zeros.string()}, halcyra::ClipVerdict::Whole);
}

void craftedOggTail(benchmark::State& state) {
    const std::string ogg = ffmpeg("clip.ogg",
                                   "-f lavfi -i testsrc2=s=320x240:r=25:d=4 -f lavfi -i sine=d=4 -c:v "
                                   "libtheora -q:v 8 -c:a libvorbis");
    const fs::path tail = folder() / "tail.ogg";
    if (!ogg.empty() && !fs::exists(tail))
        std::ofstream(tail, std::ios::binary) << halcyra::test::withCraftedOggTail(readBytes(ogg));
    judge(state, {ogg.empty() ? ogg : tail.string()}, halcyra::ClipVerdict::Cut);
}

// The clips go with the program.
struct RemoveFolder {
    ~RemoveFolder() {
        std::error_code ignored;
        fs::remove_all(folder(), ignored);
    }
} removeFolder;
}  // namespace

BENCHMARK(ordinary1080p)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(10))->UseRealTime();
BENCHMARK(fortyClips)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(5))->UseRealTime();
BENCHMARK(tenMinutes)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(halcyra::bench::iterations(5))
    ->UseRealTime();
BENCHMARK(zerosAfterAnAvi)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(5))->UseRealTime();
BENCHMARK(craftedOggTail)->Unit(benchmark::kMillisecond)->Iterations(halcyra::bench::iterations(5))->UseRealTime();
