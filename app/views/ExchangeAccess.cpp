/*
 * Forwards a reader's calls to a FrameExchange and copies the read slot into a plain ReaderSlot. A
 * reader first acquires a slot, then uses that slot number to fetch the texture and to store its
 * fence.
 */
#include "app/views/ExchangeAccess.h"

#include "engine/core/FrameExchange.h"

namespace exchangeAccess {

ReaderSlot acquireReaderSlot(FrameExchange* frames, int reader) {
    const FrameExchange::ReadSlot read = frames->acquireReadSlot(reader);
    ReaderSlot result;
    result.slot = read.slot;
    result.producerFence = read.producerFence;
    result.changed = read.changed;
    // Without a slot there is no frame to stamp, and the generation stays 0.
    if (read.slot >= 0) result.generation = frames->slotGeneration(read.slot);
    return result;
}

unsigned slotTexture(FrameExchange* frames, int slot) {
    return frames->slotTexture(slot);
}

GLsync swapReaderFence(FrameExchange* frames, int reader, int slot, GLsync fence) {
    return frames->swapReadFence(reader, slot, fence);
}

uint64_t latestGeneration(FrameExchange* frames) {
    return frames ? frames->latestGeneration() : 0;
}

void addPublishListener(FrameExchange* frames, const std::shared_ptr<PublishListener>& listener) {
    if (frames) frames->addPublishListener(listener);
}

void removePublishListener(FrameExchange* frames, const std::shared_ptr<PublishListener>& listener) {
    if (frames) frames->removePublishListener(listener);
}

}  // namespace exchangeAccess
