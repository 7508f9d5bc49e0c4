// The sample thread must not allocate after its first buffer. This program replaces malloc, calloc
// and realloc (operator new ends in malloc) to count the calls made on the counting thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSupport.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace {
std::atomic<long> allocationCount{0};
thread_local bool isCounting = false;  // initial-exec TLS in the executable: no allocation to reach it

void noteAllocation() {
    if (isCounting) allocationCount.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    noteAllocation();
    return __libc_realloc(pointer, size);
}
}

using namespace halcyra::test;

TEST(AudioAllocation, ProcessForBeatAllocatesNothingAfterTheFirstBuffer) {
    TempDir dir;
    auto path = makeBeatLoop(dir.path(), "kick", 120, 44100, 2, 30.0);
    DecodedAudio audio = AudioFileDecoder::decode(path.string());
    ASSERT_FALSE(audio.isEmpty());
    ManualClock clock;
    TestAudioSource source(clock.source());

    const size_t step = 512 * 2;
    source.processForBeat({audio.samples.data(), step, 2, 44100});
    // Through locking, tempo re-estimation, phase checks and the trimming of the stream and history.
    isCounting = true;
    for (size_t at = step; at + step <= audio.samples.size(); at += step) {
        clock.advanceSeconds(512.0 / 44100.0);
        source.processForBeat({audio.samples.data() + at, step, 2, 44100});
    }
    // A different rate restarts the resampler in place.
    source.processForBeat({audio.samples.data(), step, 2, 48000});
    isCounting = false;
    EXPECT_EQ(allocationCount.load(), 0);
    EXPECT_TRUE(source.tracker.snapshot().locked);
}

TEST(AudioAllocation, CounterSeesAllocations) {
    isCounting = true;
    std::vector<float> values(100, 1.0f);
    isCounting = false;
    EXPECT_EQ(values[99], 1.0f);
    EXPECT_GE(allocationCount.exchange(0), 1);
}
