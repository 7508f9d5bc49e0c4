// The video player on a 1080p H.264 clip made with the ffmpeg command:
// - decode throughput through the player (decode thread plus conversion to RGBA, the queue drained
//   as fast as it fills) beside the ffmpeg command decoding the same clip to a null output with the
//   same (automatic) thread count, as a ratio in one run;
// - process CPU time per second of playback at the clip's own rate, streaming and from the RAM cache;
// - the cache's memory: its reservation against the budget, and resident memory before, with the
//   cache full, and after closing.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "bench/SmokeRun.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/sources/FrameCacheBudget.h"
#include "engine/sources/IOSurfaceVideoPlayer.h"
#include "engine/sources/IOSurfaceVideoPlayerImpl.h"

namespace {

using halcyra::IOSurfaceVideoPlayer;

// The clips' frame size: 1080p, and a small one in a smoke run, where only the path matters.
const char* clipSize() { return halcyra::bench::smokeOr<const char*>("1920x1080", "320x180"); }

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGE_SIZE)) / 1048576.0;
}

// One hidden GL context and one clip for the whole program.
struct Fixture {
    std::shared_ptr<ofAppBaseWindow> window;
    std::filesystem::path folder;
    std::string clip;
    int seconds = halcyra::bench::smokeOr(8, 2);
    int frames = seconds * 30;
    Fixture() {
        ofGLFWWindowSettings settings;
        settings.setGLVersion(3, 3);
        window = ofCreateWindow(settings);
        folder = std::filesystem::temp_directory_path() / ("halcyra-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        clip = (folder / "1080p.mp4").string();
        std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=" + std::string(clipSize()) + ":r=30:d=" + std::to_string(seconds) +
            " -c:v libx264 -preset veryfast -pix_fmt yuv420p '" + clip + "'";
        if (std::system(command.c_str()) != 0) clip.clear();
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Frames per second of the ffmpeg command decoding the clip to nothing.
double ffmpegDecodeRate(const std::string& clip, int frames) {
    const double start = now();
    std::string command = "ffmpeg -nostdin -v error -threads 0 -i '" + clip + "' -f null - 2>/dev/null";
    if (std::system(command.c_str()) != 0) return 0.0;
    return frames / (now() - start);
}

// Frames per second of the player's decode thread with its queue drained as fast as it fills.
double playerDecodeRate(const std::string& clip) {
    IOSurfaceVideoPlayer::configureFrameCache(false, 0);
    IOSurfaceVideoPlayer player;
    if (!player.load(clip)) return 0.0;
    IOSurfaceVideoPlayer::Impl& p = player.internals();
    int taken = 0;
    const double start = now();
    std::unique_lock lock(p.mutex);
    while (true) {
        p.playerCondition.wait_for(lock, std::chrono::milliseconds(5),
                                   [&] { return !p.queue.empty() || p.endOfStream; });
        if (p.queue.empty() && p.endOfStream) break;
        while (!p.queue.empty()) {
            p.pool.push_back(std::move(p.queue.front().pixels));
            p.queue.pop_front();
            ++taken;
        }
        p.playerCondition.notify_all();
    }
    const double elapsed = now() - start;
    lock.unlock();
    return taken / elapsed;
}

void BM_DecodeThroughput1080p(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.clip.empty()) {
        state.SkipWithError("ffmpeg made no clip");
        return;
    }
    double player = 0, command = 0;
    for (auto _ : state) {
        player = playerDecodeRate(f.clip);
        command = ffmpegDecodeRate(f.clip, f.frames);
    }
    state.counters["player_fps"] = player;
    state.counters["ffmpeg_fps"] = command;
    state.counters["ratio"] = command > 0 ? player / command : 0;
}
BENCHMARK(BM_DecodeThroughput1080p)->Iterations(halcyra::bench::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU seconds of the whole process per second of playback, the engine's 60 Hz update included.
double playbackCpuPerSecond(IOSurfaceVideoPlayer& player, double seconds) {
    player.setPosition(0.0f);
    player.play();
    const double cpuStart = processCpuSeconds();
    const double start = now();
    while (now() - start < seconds) {
        player.update();
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    return (processCpuSeconds() - cpuStart) / (now() - start);
}

void BM_PlaybackCpu1080p(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.clip.empty()) {
        state.SkipWithError("ffmpeg made no clip");
        return;
    }
    const bool isCached = state.range(0) != 0;
    double cpu = 0;
    for (auto _ : state) {
        IOSurfaceVideoPlayer::configureFrameCache(isCached, 0);
        IOSurfaceVideoPlayer player;
        player.load(f.clip);
        if (isCached) {
            const double deadline = now() + 60;
            while (!player.cacheStatus().ready && now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!player.cacheStatus().ready) {
                state.SkipWithError("the cache did not fill");
                return;
            }
        }
        cpu = playbackCpuPerSecond(player, halcyra::bench::smokeOr(4.0, 0.5));
    }
    state.counters["cpu_ms_per_s"] = cpu * 1000.0;
}
BENCHMARK(BM_PlaybackCpu1080p)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cached")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CacheMemory1080p(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.clip.empty()) {
        state.SkipWithError("ffmpeg made no clip");
        return;
    }
    double before = 0, full = 0, after = 0, reservedMB = 0, budgetMB = 0;
    for (auto _ : state) {
        IOSurfaceVideoPlayer::configureFrameCache(true, 0);
        before = residentMegabytes();
        {
            IOSurfaceVideoPlayer player;
            player.load(f.clip);
            const double deadline = now() + 60;
            while (!player.cacheStatus().ready && now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            full = residentMegabytes();
            reservedMB = halcyra::FrameCacheBudget::instance().usedBytes() / 1048576.0;
            budgetMB = halcyra::FrameCacheBudget::instance().budgetBytes() / 1048576.0;
        }
        after = residentMegabytes();
    }
    state.counters["rss_before_MB"] = before;
    state.counters["rss_cached_MB"] = full;
    state.counters["rss_after_close_MB"] = after;
    state.counters["reserved_MB"] = reservedMB;
    state.counters["budget_MB"] = budgetMB;
    state.counters["after_vs_before"] = after / before;
}
BENCHMARK(BM_CacheMemory1080p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The two steps a cached frame costs on its way to the screen: the conversion from the cached
// YUV 4:2:0 to RGBA (decode thread) and the texture upload (engine thread).
void BM_CachedFrameSteps1080p(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.clip.empty()) {
        state.SkipWithError("ffmpeg made no clip");
        return;
    }
    IOSurfaceVideoPlayer::configureFrameCache(true, 0);
    IOSurfaceVideoPlayer player;
    player.load(f.clip);
    const double deadline = now() + 60;
    while (!player.cacheStatus().ready && now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    player.setPaused(true);
    IOSurfaceVideoPlayer::Impl& p = player.internals();
    halcyra::CachedFrame slot;
    {
        std::lock_guard lock(p.cacheMutex);
        slot = p.cacheSlots.empty() ? halcyra::CachedFrame{} : p.cacheSlots[0];
    }
    if (!slot) {
        state.SkipWithError("the cache did not fill");
        return;
    }
    std::vector<uint8_t> pixels = p.acquireFrameBuffer();
    double convertSeconds = 0, uploadSeconds = 0;
    for (auto _ : state) {
        double start = now();
        p.convertCachedFrame(slot.bytes.get(), pixels);
        convertSeconds += now() - start;
        start = now();
        p.uploadFrame(pixels);
        glFinish();
        uploadSeconds += now() - start;
    }
    state.counters["convert_ms"] = convertSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["upload_ms"] = uploadSeconds * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CachedFrameSteps1080p)->Iterations(halcyra::bench::iterations(50))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The time `load` takes on the engine thread for one 30 s 1080p clip (about 45 MB) in three
// containers: an MP4 with its index, a transport stream and a raw stream, which are read through
// once for their key frames (and the raw stream for its length) on a thread of their own.
void BM_LoadByContainer1080p(benchmark::State& state) {
    Fixture& f = fixture();
    const std::filesystem::path mp4 = f.folder / "load.mp4";
    std::string encode =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=" + std::string(clipSize()) + ":r=30:d=" +
        std::to_string(halcyra::bench::smokeOr(30, 3)) + " -c:v libx264 -preset ultrafast -b:v 12M -g 60 -pix_fmt yuv420p '" +
        mp4.string() + "'";
    for (const char* container : {"ts", "h264"})
        encode += std::string(" && ffmpeg -nostdin -v error -y -i '") + mp4.string() + "' -c copy '" +
                  (f.folder / "load.").string() + container + "'";
    if (std::system(encode.c_str()) != 0) {
        state.SkipWithError("ffmpeg made no clip");
        return;
    }
    IOSurfaceVideoPlayer::configureFrameCache(false, 0);
    double seconds[3] = {};
    for (auto _ : state) {
        int i = 0;
        for (const char* container : {"mp4", "ts", "h264"}) {
            IOSurfaceVideoPlayer player;
            const double start = now();
            if (!player.load((f.folder / "load.").string() + container)) state.SkipWithError("a clip did not load");
            seconds[i++] += now() - start;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["mp4_ms"] = seconds[0] * 1000.0 / iterations;
    state.counters["ts_ms"] = seconds[1] * 1000.0 / iterations;
    state.counters["h264_ms"] = seconds[2] * 1000.0 / iterations;
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(mp4)) / 1048576.0;
}
BENCHMARK(BM_LoadByContainer1080p)->Iterations(halcyra::bench::iterations(3))->Unit(benchmark::kMillisecond)->UseRealTime();

// A clip of about 1 GiB that has to be read through for its length and key frames (a transport
// stream or a raw H.264 stream, 1080p at the bit rate given in Mbit/s; made by repeating a 10 s
// clip, the page cache warm from writing it): what `load` costs the engine thread, how long the
// packet scan beside playback takes per GiB, the longest `update` (once a 60 Hz frame) while it
// runs, and the frames shown meanwhile.
void BM_PacketScanPerGigabyte(benchmark::State& state) {
    Fixture& f = fixture();
    const bool isTransportStream = state.range(0) == 0;
    const std::string rate = std::to_string(state.range(1)) + "M";
    const std::filesystem::path piece = f.folder / (std::string("piece.") + (isTransportStream ? "ts" : "h264"));
    const std::filesystem::path big = f.folder / (std::string("big.") + (isTransportStream ? "ts" : "h264"));
    const std::string encode =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=" + std::string(clipSize()) + ":r=30:d=" +
        std::to_string(halcyra::bench::smokeOr(10, 2)) + " -c:v libx264 -preset ultrafast -b:v " +
        rate + " -maxrate " + rate + " -bufsize " + rate + " -g 60 -pix_fmt yuv420p '" + piece.string() + "'";
    if (std::system(encode.c_str()) != 0) {
        state.SkipWithError("ffmpeg made no clip");
        return;
    }
    {
        std::ifstream in(piece, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(big, std::ios::binary);
        const uint64_t size = halcyra::bench::smokeOr<uint64_t>(uint64_t{1} << 30, uint64_t{32} << 20);
        for (uint64_t written = 0; written < size; written += bytes.size()) out << bytes;
    }
    const double gigabytes = static_cast<double>(std::filesystem::file_size(big)) / (1u << 30);
    IOSurfaceVideoPlayer::configureFrameCache(false, 0);
    double loadSeconds = 0, scanSeconds = 0, longestUpdate = 0;
    int frames = 0;
    for (auto _ : state) {
        IOSurfaceVideoPlayer player;
        double start = now();
        if (!player.load(big.string())) state.SkipWithError("the clip did not load");
        loadSeconds = now() - start;
        player.play();
        while (player.internals().isScanPending && now() - start < 120.0) {
            const double before = now();
            player.update();
            longestUpdate = std::max(longestUpdate, now() - before);
            frames += player.isFrameNew();
            std::this_thread::sleep_for(std::chrono::microseconds(16667));
        }
        scanSeconds = now() - start;
    }
    std::filesystem::remove(big);
    std::filesystem::remove(piece);
    state.counters["GiB"] = gigabytes;
    state.counters["load_ms"] = loadSeconds * 1000.0;
    state.counters["scan_s_per_GiB"] = scanSeconds / gigabytes;
    state.counters["update_max_ms"] = longestUpdate * 1000.0;
    state.counters["frames_meanwhile"] = frames;
}
BENCHMARK(BM_PacketScanPerGigabyte)
    ->Args({0, 12})
    ->Args({1, 12})
    ->Args({0, 2})
    ->Args({1, 2})
    ->ArgNames({"raw_h264", "mbit"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
