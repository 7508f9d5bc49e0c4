// The flat interface's lifecycle, figure and debug entries.
#include "engine/api/halcyra_engine.h"

#include <malloc.h>
#include <pthread.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/EngineThread.h"
#include "engine/api/PreviewTable.h"
#include "engine/api/Strings.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/runtime/ConfigService.h"
#include "engine/sources/IOSurfaceTextureManager.h"
#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/core/ObjectRegistry.h"
#include "engine/graph/Command.h"
#include "engine/graph/Connectable.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofUtils.h"
#include "engine/kit/ofxMidi.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/ClipWorker.h"
#include "engine/sources/VideoSourceService.h"

extern "C" {
#include <libavutil/mem.h>
}

extern std::atomic<uint32_t> engineNativeThreadId;

namespace {
// The largest single block FFmpeg may allocate.
constexpr size_t kLargestFFmpegBlock = size_t{512} << 20;
// What each leak-test cycle adds: a generator source and an HSB effect.
constexpr int leakTestSourceType = 12;
constexpr int leakTestShaderType = 1;

// Resident memory of the process in MiB; -1 when it cannot be read.
double residentMemoryMB() {
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return -1.0;
    long pages = 0, resident = 0;
    int read = std::fscanf(file, "%ld %ld", &pages, &resident);
    std::fclose(file);
    if (read != 2) return -1.0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

void engineTerminateHandler() {
    if (std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "\n*** HLC TERMINATE: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "\n*** HLC TERMINATE: unknown exception type\n");
        }
    } else {
        std::fprintf(stderr, "\n*** HLC TERMINATE: no active exception (direct std::terminate call)\n");
    }
    std::fflush(stderr);
    std::abort();
}
}  // namespace

void hlc_set_data_path(const char* path) { EngineLoop::setDataPath(path ? path : ""); }

void hlc_set_shared_gl_context(uint64_t nativeContext) {
    EngineLoop::setShareContext(reinterpret_cast<void*>(static_cast<uintptr_t>(nativeContext)));
}

bool hlc_engine_init(void) {
    std::set_terminate(engineTerminateHandler);
    // A peer that went away (the MIDI server, a web server) must fail a write, not end the program.
    ofxMidi::ignoreBrokenPipes();
    // The engine's printf-style lines and JSON numbers use "." whatever locale the program chose.
    std::setlocale(LC_NUMERIC, "C");
    // Under the software renderer every texture and frame buffer is heap memory, made and freed with
    // each node. A fixed threshold maps blocks of a megabyte or more on their own, so a freed frame
    // buffer goes back to the system at once; the allocator's own sliding threshold rises after the
    // first such free and then keeps each cleared graph's buffers in the heap, which grows show by show.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // FFmpeg allocates what a file's header asks for: a few crafted bytes ask gigabytes. One block
    // of an 8K frame, 16 bits a sample in four channels, takes 265 MB; nothing real asks more.
    av_max_alloc(kLargestFFmpegBlock);
    try {
        EngineLoop::instance().setup();
    } catch (const std::exception& e) {
        ofLogError("EngineLoop") << "set-up failed: " << e.what();
    }
    EngineLoop::instance().setUpFailed = !EngineLoop::instance().setUp;
    return EngineLoop::instance().setUp;
}

namespace {
// Set by a shutdown that emptied the graph: the next start loads the saved workspace again.
std::atomic<bool> graphReleased{false};
}  // namespace

void hlc_engine_start(void) {
    if (graphReleased.exchange(false)) runOnEngineThread([] { ConfigService::getService()->loadDefault(); });
    EngineLoop::instance().isRenderingStopped.store(false);
    startEngineThread();
}

void hlc_engine_stop(void) { stopEngineThread(); }

void hlc_engine_stop_rendering(void) {
    if (engineRunning.load()) EngineLoop::instance().isRenderingStopped.store(true);
}

void hlc_engine_shutdown(void) {
    stopEngineThread();
    // Inline, with the context the stop handed over; refused (and logged) while a step still runs.
    const bool released = runOnEngineThread([] {
        // Sources before effects: releasing a source ends its connections first.
        VideoSourceService::getService()->clear();
        ShaderChainerService::getService()->clear();
        AudioSourceService::getService()->stopListening();  // a later start selects it again
        return true;
    });
    if (released) graphReleased.exchange(true);
    ClipWorker::finish();  // the players the sources handed back are closed
}

void hlc_release_gl_context(void) { releaseEngineContext(); }

bool hlc_engine_is_running(void) { return engineRunning.load(); }

float hlc_engine_fps(void) { return EngineLoop::instance().fps.load(); }

int64_t hlc_engine_frame_elapsed_ms(void) {
    EngineLoop& loop = EngineLoop::instance();
    int64_t heartbeat = loop.heartbeatMs.load();
    if (heartbeat == 0) return 0;
    return static_cast<int64_t>(loop.nowMs()) - heartbeat;
}

uint32_t hlc_engine_native_thread_id(void) { return engineNativeThreadId.load(); }

void hlc_debug_suspend_rendering(bool suspend) { EngineLoop::instance().renderBudget.exchange(suspend ? 0 : -1); }

void hlc_debug_render_frames(int frames, unsigned seed) {
    runOnEngineThread([seed] { ofSeedRandom(seed); });
    EngineLoop& loop = EngineLoop::instance();
    // A count of 0 or less renders nothing: a negative budget would mean rendering freely.
    loop.renderBudget.exchange(std::max(frames, 0));
    while (loop.renderBudget.load() > 0 && engineRunning.load() && !loop.isRenderingStopped.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Returns only once the engine has begun the step after the last rendered one.
    if (engineRunning.load() && !isEngineThread()) runOnEngineThread([] {});
}

uint64_t hlc_queued_call_count(void) { return postedCallCount(); }
uint64_t hlc_settled_call_count(void) { return settledCallCount(); }

double hlc_debug_thread_waited_ms(void) { return detail::threadWaitedMs; }

void hlc_debug_stall_engine(int milliseconds) {
    EngineLoop::instance().enqueue(
        [milliseconds] { std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0))); });
}

void hlc_debug_crash_engine(void) {
    EngineLoop::instance().enqueue([] { ::pthread_kill(::pthread_self(), SIGSEGV); });
}

void hlc_debug_freeze_time(double seconds) {
    runOnEngineThread([seconds] {
        TimeParameters& time = TimeParameters::instance();
        time.frozenTime = static_cast<float>(seconds);
        time.advance(ofGetElapsedTimef());
    });
}

char* hlc_dump_registry_sizes(void) {
    return runOnEngineThread([]() -> char* {
        ParameterService* parameters = ParameterService::getService();
        nlohmann::json sizes;
        sizes["parameters"] = parameters->parameters.size();
        sizes["favorites"] = parameters->favorites.size();
        sizes["oscillators"] = OscillationService::getService()->oscillators.size();
        sizes["previews"] = previewCount();

        // The six owners with the fewest Parameters: small owners left behind are what leaks look like.
        std::map<std::string, int> perOwner;
        for (const auto& [id, parameter] : parameters->parameters)
            perOwner[parameter ? parameter->settingsName : "(null)"]++;
        std::vector<std::pair<int, std::string>> owners;
        for (const auto& [owner, count] : perOwner) owners.emplace_back(count, owner);
        std::sort(owners.begin(), owners.end());
        nlohmann::json top = nlohmann::json::object();
        for (size_t i = 0; i < owners.size() && i < 6; ++i) top[owners[i].second] = owners[i].first;
        sizes["topOwners"] = top;

        GpuMemoryInfo gpu = gpuMemoryInfo();
        if (gpu.available)
            sizes["gpu"] = {{"freeMB", gpu.freeMB}, {"totalMB", gpu.totalMB}, {"evictions", gpu.evictions},
                            {"evictedMB", gpu.evictedMB}};
        LayoutStateService* layout = LayoutStateService::getService();
        sizes["resolution"] = std::to_string(static_cast<int>(layout->outputWidth)) + "x" +
                              std::to_string(static_cast<int>(layout->outputHeight));
        return copyCString(sizes.dump());
    });
}

char* hlc_dump_object_counts(void) { return copyCString(ObjectRegistry::instance().toJson()); }

char* hlc_run_leak_test(int cycles) {
    try {
        ObjectRegistry& registry = ObjectRegistry::instance();
        const double baseline = residentMemoryMB();
        logMessage("LEAK_TEST_BASELINE: rss=%.1f MB %s", baseline, registry.toJson().c_str());
        for (int cycle = 0; cycle < cycles; ++cycle) {
            char* source = hlc_add_shader_video_source(leakTestSourceType);
            if (!source) {
                logMessage("LEAK_TEST: failed to add source on cycle %d", cycle);
                break;
            }
            char* shader = hlc_add_shader(leakTestShaderType);
            if (!shader) {
                logMessage("LEAK_TEST: failed to add shader on cycle %d", cycle);
                hlc_remove_video_source(source);
                std::free(source);
                break;
            }
            std::free(hlc_make_connection(source, shader, ConnectionType_VideoSource, 0, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            hlc_remove_video_source(source);
            hlc_remove_shader(shader);
            std::free(source);
            std::free(shader);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const double rss = residentMemoryMB();
            logMessage("LEAK_TEST_CYCLE %d: rss=%.1f MB (\u0394%.1f) %s", cycle + 1, rss, rss - baseline,
                       registry.summary(false).c_str());
        }
        double rss = residentMemoryMB();
        logMessage("LEAK_TEST_FINAL_BEFORE_UNDO_CLEAR: rss=%.1f MB (\u0394%.1f) %s", rss, rss - baseline,
                   registry.toJson().c_str());
        // The removal commands hold the removed nodes for undo; emptying the lists releases them.
        runOnEngineThread([] { CommandStack::instance().clear(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        rss = residentMemoryMB();
        std::string finalJson = registry.toJson();
        logMessage("LEAK_TEST_FINAL_AFTER_UNDO_CLEAR: rss=%.1f MB (\u0394%.1f) %s", rss, rss - baseline,
                   finalJson.c_str());
        const auto [oscillators, parameterMap] = runOnEngineThread([] {
            return std::pair<size_t, size_t>(OscillationService::getService()->oscillators.size(),
                                             ParameterService::getService()->parameters.size());
        });
        logMessage("LEAK_TEST_MAPS: oscillators=%zu parameterMap=%zu", oscillators, parameterMap);
        return copyCString(finalJson);
    } catch (const std::exception& e) {
        ofLogError("Bridge") << "leak test failed: " << e.what();
        return nullptr;
    }
}

void hlc_start_sharing_frames(const char* id) {
    if (id) IOSurfaceTextureManager::instance().registerEntry(id);
}

void hlc_stop_sharing_frames(const char* id) {
    if (id) IOSurfaceTextureManager::instance().unregisterEntry(id);
}

FrameExchange* hlc_get_frame_exchange(const char* id) {
    return id ? IOSurfaceTextureManager::instance().exchangeFor(id) : nullptr;
}

void hlc_tick_previews(void) { tickPreviews(); }
