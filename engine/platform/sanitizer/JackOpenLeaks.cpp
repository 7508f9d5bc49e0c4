// Linked into every program of the address-sanitizer build. An open that reaches a JACK server but
// fails after it (the server going away meanwhile) returns no client and keeps what libjack had
// allocated for one. libjack has no frame pointers, so the leak check sees those blocks only by
// libjack's allocating functions, the same as a client Halcyra (or RtMidi for it) opens and never
// closes: no suppression can tell them apart. This wrapper notes the blocks an open allocates on
// its thread and, only when the open returns no client, tells the leak check to ignore those still
// held. A client that was opened is left to the leak check.
#include <dlfcn.h>
#include <pthread.h>
#include <sanitizer/lsan_interface.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <initializer_list>
#include <mutex>

struct jack_client_t;

// The sanitizers' allocation hooks (their runtime has them; GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, size_t),
                                                         void (*freed)(const volatile void*));

namespace {

// One open at a time is watched. The hooks run for every allocation of every thread, so they touch
// no thread-local storage (whose first use may allocate) and only compare the thread.
std::mutex openMutex;
std::atomic<bool> isOpening{false};
pthread_t openingThread;  // written before isOpening is set

// The blocks the open under way allocated; a block freed meanwhile is dropped. Opening thread only.
constexpr int kMostBlocks = 64;
const volatile void* blocks[kMostBlocks];
int blockCount = 0;

bool onOpeningThread() {
    return isOpening.load(std::memory_order_acquire) && pthread_equal(openingThread, pthread_self());
}

void noteAllocation(const volatile void* block, size_t) {
    if (onOpeningThread() && blockCount < kMostBlocks) blocks[blockCount++] = block;
}

void noteFree(const volatile void* block) {
    if (!onOpeningThread()) return;
    for (int i = 0; i < blockCount; ++i)
        if (blocks[i] == block) blocks[i] = nullptr;
}

// Options that take an argument each, in the order libjack reads them.
constexpr int kServerName = 0x04, kLoadName = 0x08, kLoadInit = 0x10;

}  // namespace

// Weak: the engine's objects and its shared library each carry a copy.
extern "C" {

[[gnu::weak]] jack_client_t* jack_client_open(const char* name, int options, int* status, ...) {
    using Open = jack_client_t* (*)(const char*, int, int*, ...);
    static auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "jack_client_open"));
    static const bool isHooked = __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
    const char* arguments[3] = {};
    int count = 0;
    va_list list;
    va_start(list, status);
    for (int option : {kServerName, kLoadName, kLoadInit})
        if (options & option) arguments[count++] = va_arg(list, const char*);
    va_end(list);

    std::lock_guard lock(openMutex);
    blockCount = 0;
    openingThread = pthread_self();
    isOpening.store(isHooked, std::memory_order_release);
    jack_client_t* client = open(name, options, status, arguments[0], arguments[1], arguments[2]);
    isOpening.store(false, std::memory_order_release);
    for (int i = 0; i < blockCount; ++i) {
        if (!client && blocks[i]) __lsan_ignore_object(const_cast<const void*>(blocks[i]));
        blocks[i] = nullptr;  // a note kept would make the client's blocks reachable
    }
    blockCount = 0;
    return client;
}
}
