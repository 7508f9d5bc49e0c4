// The frame-cache part of IOSurfaceVideoPlayer: a thread of its own decodes the clip and keeps every
// frame, in order and with its own time, as YUV 4:2:0. The decode thread plays the frames it holds
// while it fills, and the whole clip from it once it is complete.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/kit/ofLog.h"
#include "engine/platform/ThreadName.h"
#include "engine/sources/ClipInput.h"
#include "engine/sources/FrameCacheBudget.h"
#include "engine/sources/IOSurfaceVideoPlayerImpl.h"

namespace halcyra {

namespace {
// Nice value of the cache thread, its decoder's threads and its page faulters: a little below normal,
// so that the engine keeps precedence on a busy machine, yet not far below, as the playing clip takes
// its frames from the cache while it fills (decoding none itself) and the cache has to keep ahead.
constexpr int kCacheNice = 2;

// The clip opened again for the cache thread; everything is freed when it goes.
struct CacheDecoder {
    AVFormatContext* demuxer = nullptr;
    AVCodecContext* decoder = nullptr;
    int stream = -1;
    ~CacheDecoder() {
        avcodec_free_context(&decoder);
        closeClipInput(&demuxer);
    }
    bool open(const std::string& path, const AVIOInterruptCB& interrupt) {
        if (openClipInput(&demuxer, path, interrupt) < 0) return false;
        if (avformat_find_stream_info(demuxer, nullptr) < 0) return false;
        const AVCodec* codec = nullptr;
        stream = av_find_best_stream(demuxer, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0 || !codec) return false;
        decoder = avcodec_alloc_context3(codec);
        if (!decoder || avcodec_parameters_to_context(decoder, demuxer->streams[stream]->codecpar) < 0) return false;
        decoder->thread_count = 0;
        decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        return avcodec_open2(decoder, codec, nullptr) >= 0;
    }
};
// The memory of one clip's cache: one anonymous mapping, in huge pages where the system allows
// them. One block rather than a buffer per frame: each fresh buffer of a few megabytes was mapped,
// faulted in page by page and zeroed, which cost the cache thread more than decoding the frame.
// Unmapped when the last frame pointing into it goes. Null when the system has no room.
std::shared_ptr<uint8_t> mapCacheBlock(size_t bytes) {
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const size_t mapped = bytes + kHugePage;
    void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    auto* aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
    madvise(aligned, bytes, MADV_HUGEPAGE);
    return std::shared_ptr<uint8_t>(aligned, [start, mapped](uint8_t*) { munmap(start, mapped); });
}

// Faults the pages of a cache block in a few frames ahead of the frames being stored, on threads of
// its own. Fresh memory costs the kernel about as much to hand out as decoding a frame costs; done
// by the cache thread alone while it stored each frame, it was most of that thread's time, and the
// thread could store no faster than it got through it. The contents are left alone, so a page the
// cache thread reaches first is simply skipped.
// Where the system refuses a thread (the process's thread limit), the frames that thread would
// have faulted are left to the cache thread: slower, never fatal.
class BlockPrefault {
public:
    // `refusal` receives the system's reason when a thread could not be started.
    BlockPrefault(uint8_t* block, size_t stride, int frames, std::string& refusal)
        : block(block), stride(stride), frames(frames) {
        for (int first = 0; first < kThreads; ++first) {
            try {
                threads.emplace_back([this, first] { run(first); });
            } catch (const std::system_error& e) {
                refusal = e.what();
                break;
            }
        }
    }
    ~BlockPrefault() {
        {
            std::lock_guard lock(mutex);
            isStopping = true;
        }
        condition.notify_all();
        for (std::thread& thread : threads) thread.join();
    }
    // Frames up to `index` are stored: the threads may go on to `index` + kLead.
    void storedUpTo(int index) {
        {
            std::lock_guard lock(mutex);
            stored = std::max(stored, index);
        }
        condition.notify_all();
    }

private:
    static constexpr int kThreads = 3;
    static constexpr int kLead = 12;  // frames ahead of the stored ones: a few hundred ms of decoding

    void run(int first) {
        setCurrentThreadName("hlc-vcfault");
        const auto pageBytes = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        for (int index = first; index < frames; index += kThreads) {
            {
                std::unique_lock lock(mutex);
                condition.wait(lock, [&] { return isStopping || index <= stored + kLead; });
                if (isStopping) return;
            }
            const auto start = reinterpret_cast<uintptr_t>(block + static_cast<size_t>(index) * stride);
            const uintptr_t end = start + stride;
            const uintptr_t pageStart = start & ~(pageBytes - 1);
            // A kernel without populating (before 5.14) leaves it all to the cache thread, as before.
            if (madvise(reinterpret_cast<void*>(pageStart), end - pageStart, MADV_POPULATE_WRITE) != 0) return;
        }
    }

    uint8_t* const block;
    const size_t stride;
    const int frames;
    std::vector<std::thread> threads;
    std::mutex mutex;  // guards stored and isStopping
    std::condition_variable condition;
    int stored = -1;
    bool isStopping = false;
};
}  // namespace

// Where the cache thread's frames go: blocks of one place of `stride` bytes for each slot, each
// place written once, as the decode thread may be reading any stored frame while the cache fills.
// The first block holds the frames the clip's rate and length promise; a clip with more (its rate
// rises part way) gets further blocks, each reserved from the budget as it comes.
struct IOSurfaceVideoPlayer::Impl::CacheFill {
    std::shared_ptr<uint8_t> block;  // the block the next frames go into
    int blockFirstSlot = 0;          // the slot of its first place
    int blockSlots = 0;
    size_t stride = 0;
    int frameBytes = 0;
    int lastSlot = -1;  // the slot of the frame stored last
    SwsContext* toYuv = nullptr;
    std::optional<BlockPrefault> prefault;  // of `block`; goes before it
    std::string path;                       // the clip's, for the line of a refused page faulter
    bool isRefusalTold = false;             // that line is written once per fill

    ~CacheFill() {
        prefault.reset();
        sws_freeContext(toYuv);
    }
    // Takes `fresh` for the slots from `firstSlot` on.
    void useBlock(std::shared_ptr<uint8_t> fresh, int firstSlot, int slots) {
        prefault.reset();
        block = std::move(fresh);
        blockFirstSlot = firstSlot;
        blockSlots = slots;
        std::string refusal;
        prefault.emplace(block.get(), stride, slots, refusal);
        if (!refusal.empty() && !isRefusalTold) {
            isRefusalTold = true;
            ofLogWarning(kModule) << "caching " << path
                                  << " without all its page faulters (can't start a thread: " << refusal << ")";
        }
    }
};

void IOSurfaceVideoPlayer::Impl::startCacheThread() {
    if (isScanPending) return;  // the length comes with the packet scan; adoptScan starts the cache then
    cacheThreadStarted = true;
    if (duration <= 0.0f) {
        // Without a length there is no frame count to hold: the clip streams.
        ofLogNotice(kModule) << "not caching " << path << " (its length is unknown)";
        return;
    }
    if (!isSeekable) {  // the cache would open it a second time and take bytes from the picture
        ofLogNotice(kModule) << "not caching " << path << " (it is read once, as it comes)";
        return;
    }
    cacheCancelled = false;
    cacheThreadEnded = false;
    try {
        cacheThread = std::thread([this] { cacheLoop(); });
    } catch (const std::system_error& e) {  // the process's thread limit: the clip streams
        ofLogWarning(kModule) << "not caching " << path << " (can't start its thread: " << e.what() << ")";
    }
}

void IOSurfaceVideoPlayer::Impl::resumeCache() {
    if (!loaded) return;
    if (!cacheThreadStarted) {
        startCacheThread();
        return;
    }
    // A fill that was switched off starts over once its thread has ended (until then, `update` asks
    // again), so that the engine thread never waits for it to give its memory back.
    if (!cacheCancelled || !cacheThreadEnded) return;
    cacheThread.join();
    startCacheThread();
}

void IOSurfaceVideoPlayer::Impl::stopCacheThread() {
    cacheStop = true;
    if (cacheThread.joinable()) cacheThread.join();
}

void IOSurfaceVideoPlayer::Impl::releaseCache() {
    {
        std::lock_guard lock(cacheMutex);
        cacheSlots.clear();
        cacheSlots.shrink_to_fit();
    }
    FrameCacheBudget::instance().release(reservedBytes.exchange(0));
    cacheReady = false;
    cachedFrames = 0;
    cacheFront = -1;
}

void IOSurfaceVideoPlayer::Impl::cacheLoop() {
    fillCache();
    std::lock_guard lock(mutex);
    cacheThreadEnded = true;
}

void IOSurfaceVideoPlayer::Impl::fillCache() {
    setCurrentThreadName("hlc-vcache");
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kCacheNice);  // the threads it starts inherit it
    const int frameBytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(cacheFormat), width, height, 1);
    if (frameBytes <= 0 || totalFrames <= 0) return;
    const uint64_t bytes = static_cast<uint64_t>(totalFrames) * static_cast<uint64_t>(frameBytes);
    if (!FrameCacheBudget::instance().reserve(bytes)) {
        ofLogNotice(kModule) << "not caching " << path << " (" << (bytes / 1048576) << " MB is over the budget)";
        cacheRefused = true;  // after the line, so whoever sees the flag finds the line too
        return;
    }
    reservedBytes = bytes;
    const int promisedFrames = totalFrames;

    // A cache that cannot be completed gives its reservation back at once.
    auto abandon = [&] {
        FrameCacheBudget::instance().release(reservedBytes.exchange(0));
        std::lock_guard lock(cacheMutex);
        cacheSlots.assign(static_cast<size_t>(promisedFrames), CachedFrame{});
        totalFrames = promisedFrames;
        cachedFrames = 0;
        cacheFront = -1;
    };
    CacheDecoder clip;
    CacheFill fill;
    fill.path = path;
    fill.frameBytes = frameBytes;
    fill.stride = (static_cast<size_t>(frameBytes) + kScalerSlackBytes + 63) / 64 * 64;
    std::shared_ptr<uint8_t> block =
        clip.open(path, interruptOnCancel()) ? mapCacheBlock(static_cast<size_t>(promisedFrames) * fill.stride) : nullptr;
    if (!block) {
        abandon();
        return;
    }
    fill.useBlock(std::move(block), 0, promisedFrames);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    cacheFilling = true;
    bool isDrained = false;
    bool isFailed = false;
    double nextUntimed = 0.0;
    while (!cacheStop && !cacheCancelled) {
        int received = avcodec_receive_frame(clip.decoder, frame);
        if (received == 0) {
            const bool isStored = storeCachedFrame(frame, clipTime(frame, nextUntimed), fill);
            av_frame_unref(frame);
            if (isStored) continue;
            isFailed = true;  // over the budget, or no memory left for the clip's further frames
            break;
        }
        if (received == AVERROR_EOF) break;
        if (received != AVERROR(EAGAIN)) {
            isFailed = true;
            break;
        }
        if (isDrained) break;
        if (const int read = av_read_frame(clip.demuxer, packet); read < 0) {
            // A cut or damaged file leaves the cache incomplete: it claims no frame it lacks.
            if (isReadFailure(read, clip.demuxer->pb)) {
                tellReadFailure(read);
                isFailed = true;
                break;
            }
            avcodec_send_packet(clip.decoder, nullptr);
            isDrained = true;
        } else {
            if (packet->stream_index == clip.stream) avcodec_send_packet(clip.decoder, packet);
            av_packet_unref(packet);
        }
    }
    fill.prefault.reset();
    bool isComplete = !isFailed && !cacheStop && !cacheCancelled && cachedFrames > 0;
    double lastFrameEnd = 0.0;  // clip time at which the clip's last frame has had its interval
    if (isComplete) {
        // The cache keeps as many slots as it has frames, whatever the clip's header promised (a
        // clip that states a higher rate than its frames have), and gives the rest of its
        // reservation and of its last block back.
        const int kept = fill.lastSlot + 1;
        if (kept < totalFrames) {
            const int unused = totalFrames - kept;
            const auto unusedBytes = static_cast<uint64_t>(unused) * static_cast<uint64_t>(frameBytes);
            FrameCacheBudget::instance().release(unusedBytes);
            reservedBytes -= unusedBytes;
            const auto pageBytes = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
            const int firstUnused = std::max(kept - fill.blockFirstSlot, 0);  // in the last block
            const auto from =
                reinterpret_cast<uintptr_t>(fill.block.get() + static_cast<size_t>(firstUnused) * fill.stride);
            const uintptr_t start = (from + pageBytes - 1) & ~(pageBytes - 1);
            const auto end = reinterpret_cast<uintptr_t>(fill.block.get() + static_cast<size_t>(fill.blockSlots) * fill.stride);
            if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
            std::lock_guard lock(cacheMutex);
            cacheSlots.resize(static_cast<size_t>(kept));
            totalFrames = kept;
        }
        {
            std::lock_guard lock(cacheMutex);
            lastFrameEnd = cacheSlots[static_cast<size_t>(fill.lastSlot)].time + 1.0 / std::max(frameRate, 1.0f);
            CachedFrame previous;
            for (CachedFrame& slot : cacheSlots) {
                if (slot)
                    previous = slot;
                else
                    slot = previous;
            }
            CachedFrame next;
            for (auto slot = cacheSlots.rbegin(); slot != cacheSlots.rend(); ++slot) {
                if (*slot)
                    next = *slot;
                else
                    *slot = next;
            }
        }
        ofLogNotice(kModule) << "cached " << cachedFrames.load() << " frames (" << (reservedBytes / 1048576)
                             << " MB) of " << path;
    }
    {
        std::lock_guard lock(mutex);
        isComplete = isComplete && !cacheCancelled;  // switched off at the last moment
        if (isComplete) {
            cacheReady = true;
            cachedLength = lastFrameEnd;
        }
        cacheFilling = false;
    }
    // The decode thread switches to the complete cache, or (waiting for a frame that will not come)
    // streams instead.
    playerCondition.notify_all();
    if (!isComplete && (!cacheStop || cacheCancelled)) abandon();
    av_frame_free(&frame);
    av_packet_free(&packet);
}

bool IOSurfaceVideoPlayer::Impl::storeCachedFrame(AVFrame* frame, double time, CacheFill& fill) {
    // Frames come in the order they are shown, each to the slot after the frame before, with its own
    // time: every frame the decoder gives keeps a slot and is shown when the decoder would show it,
    // however the clip's rate varies.
    const int slot = fill.lastSlot + 1;
    if (slot >= fill.blockFirstSlot + fill.blockSlots && !growCache(fill)) return false;
    fill.toYuv =
        sws_getCachedContext(fill.toYuv, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width,
                             height, static_cast<AVPixelFormat>(cacheFormat), SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!fill.toYuv) return true;
    uint8_t* place = fill.block.get() + static_cast<size_t>(slot - fill.blockFirstSlot) * fill.stride;
    uint8_t* planes[4] = {};
    int strides[4] = {};
    if (av_image_fill_arrays(planes, strides, place, static_cast<AVPixelFormat>(cacheFormat), width, height, 1) < 0)
        return true;
    sws_scale(fill.toYuv, frame->data, frame->linesize, 0, frame->height, planes, strides);
    {
        std::lock_guard lock(cacheMutex);
        if (static_cast<size_t>(slot) >= cacheSlots.size()) return true;
        if (slot > 0 && cacheSlots[static_cast<size_t>(slot) - 1] &&
            time <= cacheSlots[static_cast<size_t>(slot) - 1].time) {
            // Not later than the frame before (irregular timestamps: two frames at one time), it
            // would be passed over for it. The frame before moves half an interval back where that
            // leaves it half an interval after its own predecessor (into the gap such a timestamp
            // leaves), else this one comes half an interval after it.
            const double half = 0.5 / std::max(frameRate, 1.0f);
            CachedFrame& before = cacheSlots[static_cast<size_t>(slot) - 1];
            const double earliest = slot > 1 ? cacheSlots[static_cast<size_t>(slot) - 2].time + half : 0.0;
            if (before.time - half >= earliest) before.time -= half;
            time = std::max(time, before.time + half);
        }
        ++cachedFrames;
        cacheSlots[static_cast<size_t>(slot)] = CachedFrame{std::shared_ptr<const uint8_t>(fill.block, place), time};
        cacheFront = slot;
    }
    fill.lastSlot = slot;
    fill.prefault->storedUpTo(slot - fill.blockFirstSlot);
    // The decode thread may be waiting for this frame to play it.
    { std::lock_guard lock(mutex); }
    playerCondition.notify_all();
    return true;
}

bool IOSurfaceVideoPlayer::Impl::growCache(CacheFill& fill) {
    // Half as many slots again as the clip has, at least a second's worth: a few blocks reach a
    // count several times the promised one.
    const int slots = totalFrames;
    const int more = std::max({slots / 2, static_cast<int>(std::lround(frameRate)), 16});
    const uint64_t moreBytes = static_cast<uint64_t>(more) * static_cast<uint64_t>(fill.frameBytes);
    if (!FrameCacheBudget::instance().reserve(moreBytes, reservedBytes)) {
        ofLogNotice(kModule) << "not caching " << path << " (" << ((reservedBytes + moreBytes) / 1048576)
                             << " MB is over the budget)";
        cacheRefused = true;
        return false;
    }
    reservedBytes += moreBytes;
    std::shared_ptr<uint8_t> block = mapCacheBlock(static_cast<size_t>(more) * fill.stride);
    if (!block) return false;
    fill.useBlock(std::move(block), slots, more);
    std::lock_guard lock(cacheMutex);
    cacheSlots.resize(static_cast<size_t>(slots + more));
    totalFrames = slots + more;
    return true;
}

double IOSurfaceVideoPlayer::Impl::cacheSlotTime(int index) const {
    const int front = std::min(cacheFront.load(), static_cast<int>(cacheSlots.size()) - 1);
    if (index >= 0 && index <= front && cacheSlots[static_cast<size_t>(index)])
        return cacheSlots[static_cast<size_t>(index)].time;
    const double interval = 1.0 / std::max(frameRate, 1.0f);
    if (front < 0 || !cacheSlots[static_cast<size_t>(front)]) return index * interval;
    return cacheSlots[static_cast<size_t>(front)].time + (index - front) * interval;
}

int IOSurfaceVideoPlayer::Impl::cacheSlotFrom(double time) const {
    const int front = std::min(cacheFront.load(), static_cast<int>(cacheSlots.size()) - 1);
    const bool hasFront = front >= 0 && cacheSlots[static_cast<size_t>(front)];
    if (hasFront && time <= cacheSlots[static_cast<size_t>(front)].time) {
        // The stored frames' times rise with their slots.
        auto from = std::lower_bound(cacheSlots.begin(), cacheSlots.begin() + front + 1, time,
                                     [](const CachedFrame& frame, double t) { return frame.time < t; });
        return static_cast<int>(from - cacheSlots.begin());
    }
    const double interval = 1.0 / std::max(frameRate, 1.0f);
    const double frontTime = hasFront ? cacheSlots[static_cast<size_t>(front)].time : -interval;
    const double after = std::ceil((time - frontTime) / interval - 1e-6);  // slots after the front
    return front + static_cast<int>(std::fmin(std::fmax(after, 1.0), static_cast<double>(totalFrames) + 1.0));
}

// ---- Public operations ------------------------------------------------------------------------

void IOSurfaceVideoPlayer::setFrameCacheEnabled(bool on) {
    Impl& p = *impl;
    {
        std::lock_guard lock(p.mutex);
        p.cacheEnabled = on;
        // A clip switched off while its cache fills streams, and its cache would only spend memory
        // and a core on it: the fill stops and gives both back. A complete cache stays, for
        // switching on again.
        if (!on && p.cacheThread.joinable() && !p.cacheThreadEnded && !p.cacheReady) p.cacheCancelled = true;
    }
    p.playerCondition.notify_all();
    if (on) p.resumeCache();
}

FrameCacheStatus IOSurfaceVideoPlayer::cacheStatus() const {
    return FrameCacheStatus{impl->cacheEnabled.load(), impl->cacheReady.load(), impl->cacheRefused.load(),
                            impl->cachedFrames.load(), impl->totalFrames};
}

void IOSurfaceVideoPlayer::configureFrameCache(bool enabled, uint64_t bytes) {
    FrameCacheBudget& budget = FrameCacheBudget::instance();
    budget.enabled = enabled;
    budget.setBudget(bytes);
}

}  // namespace halcyra
