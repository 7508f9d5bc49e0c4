#pragma once
// The reader's side of a FrameExchange, for code that uses Qt's GL headers: FrameExchange.h brings in
// libepoxy's declarations, which must not meet Qt's in one file, so only ExchangeAccess.cpp includes it.
// Fences travel as GLsync in both worlds (a pointer to the same opaque struct).
#include <cstdint>
#include <functional>
#include <memory>

class FrameExchange;
typedef struct __GLsync* GLsync;

namespace exchangeAccess {

struct ReaderSlot {
    int slot = -1;                   // -1: nothing published yet
    GLsync producerFence = nullptr;  // wait for it on the GPU when changed
    bool changed = false;            // the reader moved to a newer frame with this call
    uint64_t generation = 0;         // stamp of the frame in the slot (newer frames have larger stamps)
};

ReaderSlot acquireReaderSlot(FrameExchange* frames, int reader);
unsigned slotTexture(FrameExchange* frames, int slot);
// Stores the reader's fence for the slot; returns the fence it replaces (the caller deletes it). A
// null fence takes the stored one out.
GLsync swapReaderFence(FrameExchange* frames, int reader, int slot, GLsync fence);
// Stamp of the newest published frame; 0 for none (or no exchange).
uint64_t latestGeneration(FrameExchange* frames);
// Called on the engine thread after each publish (it must return at once); a null exchange is ignored.
using PublishListener = std::function<void()>;
void addPublishListener(FrameExchange* frames, const std::shared_ptr<PublishListener>& listener);
void removePublishListener(FrameExchange* frames, const std::shared_ptr<PublishListener>& listener);

}  // namespace exchangeAccess
