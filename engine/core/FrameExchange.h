#pragma once
// Hands the frames of one engine output to up to six user-interface readers through a ring of
// eight shared textures (one per reader, the latest and the one being written). The engine thread is the only producer. Every operation is bookkeeping
// under the mutex; no GL call is made here and nobody waits on the CPU: each side orders itself
// against the other with GL fences (glWaitSync) as the comments below describe.
//
// Producer, per frame: acquireWriteSlot; glWaitSync + delete every reader fence handed out and
// delete the old producer fence; write the slot's texture; glFenceSync; publish.
// Reader r: acquireReadSlot; when changed and a producer fence came back, glWaitSync on it; draw
// slotTexture(slot); glFenceSync + glFlush; swapReadFence, deleting the fence that comes back.
// A reader holds the producer fence of its slot from acquireReadSlot until its swapReadFence (or its
// next acquireReadSlot): takeAllFences keeps such a fence back until the reader lets go, and the
// producer collects it afterwards (WriteSlot::releasedFences, takeReleasedFences).
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class FrameExchange {
public:
    static constexpr int kSlots = 8;
    static constexpr int kReaders = 6;
    // Told after each publish, on the producer's thread and outside the lock: it must return at once.
    using PublishListener = std::function<void()>;

    struct ReadSlot {
        int32_t slot = -1;             // -1: nothing to draw
        GLsync producerFence = nullptr;  // wait for it on the GPU before sampling a changed slot
        bool changed = false;          // the reader moved to a newer frame
    };
    struct WriteSlot {
        int32_t slot = -1;                    // -1: no free slot, skip this output for this frame
        std::vector<GLsync> readerFences;     // wait for each on the GPU, then delete
        GLsync oldProducerFence = nullptr;    // delete
        std::vector<GLsync> releasedFences;   // fences kept back by takeAllFences and let go since: delete
    };

    // reader is 0..5 (FrameConsumer); any other reader gets slot -1. One reader number is used by
    // one thread at a time: its acquire, wait, draw and fence hand-over run in one sequence.
    ReadSlot acquireReadSlot(int reader);
    // Stores the reader's fence for the slot; returns the fence it replaces (delete it). With a
    // reader or slot out of range nothing is stored and the given fence comes back.
    GLsync swapReadFence(int reader, int slot, GLsync fence);
    // The texture of slot 0..6; 0 for any other slot.
    GLuint slotTexture(int slot) const;

    // The lowest slot that is neither the latest nor held by a reader.
    WriteSlot acquireWriteSlot();
    void publish(int slot, GLsync fence);
    void setSlotTextures(const std::array<GLuint, kSlots>& textures);
    // Empties the exchange (readers get -1 until the next publish) and hands out every fence that
    // no reader holds; held ones follow through takeReleasedFences once their readers let go.
    std::vector<GLsync> takeAllFences();
    // Fences kept back by takeAllFences whose readers have let go since (delete each).
    std::vector<GLsync> takeReleasedFences();

    // Stamp of the frame in a slot (0 = none); for diagnostics and tests.
    uint64_t slotGeneration(int slot) const;
    // Stamp of the newest published frame (0 = none): a reader that showed less is behind.
    uint64_t latestGeneration() const;

    // A reader that waits for frames on a thread of its own is woken by a listener instead of polling.
    // A listener removed may still be told once by a publish that began before.
    void addPublishListener(const std::shared_ptr<PublishListener>& listener);
    void removePublishListener(const std::shared_ptr<PublishListener>& listener);

private:
    mutable std::mutex mutex;  // guards everything below
    std::array<GLuint, kSlots> slotTextures{};
    std::array<GLsync, kSlots> producerFences{};
    std::array<std::array<GLsync, kReaders>, kSlots> readerFences{};
    std::array<uint64_t, kSlots> slotGenerations{};
    uint64_t nextGeneration = 1;
    int32_t latestSlot = -1;
    std::array<int32_t, kReaders> readerSlots{-1, -1, -1, -1, -1, -1};
    std::array<uint64_t, kReaders> readerGenerations{};
    // Producer fences that readers still held when the exchange was emptied: one bit per reader.
    struct HeldFence {
        GLsync fence;
        uint32_t readers;
    };
    std::vector<HeldFence> heldFences;
    std::vector<GLsync> releasedFences;
    std::vector<std::shared_ptr<PublishListener>> publishListeners;
    // Caller holds the mutex: the reader is done with every fence it held.
    void letGo(int reader);
};
