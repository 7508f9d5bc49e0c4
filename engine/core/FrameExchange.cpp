/*
 * Keeps the books of the slot ring: which slot is newest, which one each reader holds and which
 * fences guard them. Each publish stamps its slot with a rising generation, and a reader moves on
 * when its own stamp differs from the newest. Fences leave the exchange by being swapped for null,
 * so each is handed over for deletion only once.
 */
#include "engine/core/FrameExchange.h"

#include <algorithm>
#include <utility>

namespace {
bool isReader(int reader) { return reader >= 0 && reader < FrameExchange::kReaders; }
bool isSlot(int slot) { return slot >= 0 && slot < FrameExchange::kSlots; }
}  // namespace

FrameExchange::ReadSlot FrameExchange::acquireReadSlot(int reader) {
    ReadSlot result;
    if (!isReader(reader)) return result;  // a sixth reader would break the free-slot guarantee
    std::lock_guard lock(mutex);
    letGo(reader);  // a new paint: the previous one is done with its fences
    // Stamps start at 1 and a new reader has 0, so its first frame counts as changed. A reader at
    // 4 that finds 6 goes straight there and skips 5.
    if (latestSlot != -1 && readerGenerations[reader] != slotGenerations[latestSlot]) {
        readerSlots[reader] = latestSlot;
        readerGenerations[reader] = slotGenerations[latestSlot];
        result.changed = true;
    }
    result.slot = readerSlots[reader];
    // Only lent: the exchange still owns this fence, so the reader waits on it but must not delete
    // it.
    if (result.slot != -1) result.producerFence = producerFences[result.slot];
    return result;
}

GLsync FrameExchange::swapReadFence(int reader, int slot, GLsync fence) {
    if (!isReader(reader) || !isSlot(slot)) return fence;  // not stored: the caller deletes it
    std::lock_guard lock(mutex);
    letGo(reader);
    // A fence comes back when the reader draws the same slot again before the producer has
    // collected the earlier one; otherwise this is null.
    return std::exchange(readerFences[slot][reader], fence);
}

// Clears the reader's bit in each held fence. With readers 0 and 2 holding, the mask is 5; reader
// 0 leaves 4, reader 2 leaves 0, and the fence moves to releasedFences.
void FrameExchange::letGo(int reader) {
    if (heldFences.empty()) return;
    const uint32_t bit = 1u << reader;
    for (auto it = heldFences.begin(); it != heldFences.end();) {
        it->readers &= ~bit;
        if (it->readers == 0) {
            releasedFences.push_back(it->fence);
            it = heldFences.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<GLsync> FrameExchange::takeReleasedFences() {
    std::lock_guard lock(mutex);
    return std::exchange(releasedFences, {});
}

GLuint FrameExchange::slotTexture(int slot) const {
    if (!isSlot(slot)) return 0;
    std::lock_guard lock(mutex);
    return slotTextures[slot];
}

FrameExchange::WriteSlot FrameExchange::acquireWriteSlot() {
    std::lock_guard lock(mutex);
    WriteSlot result;
    result.releasedFences = std::exchange(releasedFences, {});
    // Six readers and the latest frame occupy at most seven of the eight slots, so one is left
    // over.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slot == latestSlot) continue;
        if (std::find(readerSlots.begin(), readerSlots.end(), slot) != readerSlots.end()) continue;
        for (GLsync& fence : readerFences[slot])
            if (fence) result.readerFences.push_back(std::exchange(fence, nullptr));
        result.oldProducerFence = std::exchange(producerFences[slot], nullptr);
        // The slot is not marked as taken. Readers move only to latestSlot, so none can reach it
        // before publish.
        slotGenerations[slot] = 0;
        result.slot = slot;
        return result;
    }
    return result;
}

// The slot is used as an index unchecked, so it must come from acquireWriteSlot and not be -1.
void FrameExchange::publish(int slot, GLsync fence) {
    std::vector<std::shared_ptr<PublishListener>> listeners;
    {
        std::lock_guard lock(mutex);
        producerFences[slot] = fence;
        slotGenerations[slot] = nextGeneration++;
        latestSlot = slot;
        if (!publishListeners.empty()) listeners = publishListeners;
    }
    // Called from a copy after unlocking, since a listener that calls back into the exchange would
    // deadlock on the mutex. The shared pointers keep a listener alive even if it is removed
    // meanwhile.
    for (const auto& listener : listeners) (*listener)();
}

void FrameExchange::addPublishListener(const std::shared_ptr<PublishListener>& listener) {
    std::lock_guard lock(mutex);
    publishListeners.push_back(listener);
}

void FrameExchange::removePublishListener(const std::shared_ptr<PublishListener>& listener) {
    std::lock_guard lock(mutex);
    // Compares pointers, so the caller must pass the same shared pointer it added; repeated
    // entries all go.
    std::erase(publishListeners, listener);
}

void FrameExchange::setSlotTextures(const std::array<GLuint, kSlots>& textures) {
    std::lock_guard lock(mutex);
    slotTextures = textures;
}

std::vector<GLsync> FrameExchange::takeAllFences() {
    std::lock_guard lock(mutex);
    std::vector<GLsync> fences = std::exchange(releasedFences, {});
    for (int slot = 0; slot < kSlots; ++slot) {
        if (GLsync producer = std::exchange(producerFences[slot], nullptr)) {
            // A reader on this slot may be about to wait on the fence: it stays until the reader lets go.
            uint32_t holders = 0;
            // Has to run before readerSlots is reset below, as that is the only record of who
            // holds the slot.
            for (int reader = 0; reader < kReaders; ++reader)
                if (readerSlots[reader] == slot) holders |= 1u << reader;
            if (holders)
                heldFences.push_back({producer, holders});
            else
                fences.push_back(producer);
        }
        for (GLsync& fence : readerFences[slot])
            if (fence) fences.push_back(std::exchange(fence, nullptr));
    }
    // nextGeneration is left alone, so stamps do not repeat after a reset and the next frame looks
    // new to each reader.
    slotGenerations.fill(0);
    latestSlot = -1;
    readerSlots.fill(-1);
    readerGenerations.fill(0);
    return fences;
}

uint64_t FrameExchange::latestGeneration() const {
    std::lock_guard lock(mutex);
    return latestSlot == -1 ? 0 : slotGenerations[latestSlot];
}

uint64_t FrameExchange::slotGeneration(int slot) const {
    if (!isSlot(slot)) return 0;
    std::lock_guard lock(mutex);
    return slotGenerations[slot];
}
