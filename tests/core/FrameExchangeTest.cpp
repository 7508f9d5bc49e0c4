#include <gtest/gtest.h>

#include "engine/core/FrameExchange.h"

namespace {
// Distinct fake fence handles: the exchange only stores and returns them.
GLsync fence(uintptr_t n) { return reinterpret_cast<GLsync>(n); }

int publishNext(FrameExchange& exchange, uintptr_t fenceId) {
    FrameExchange::WriteSlot write = exchange.acquireWriteSlot();
    if (write.slot >= 0) exchange.publish(write.slot, fence(fenceId));
    return write.slot;
}
}  // namespace

TEST(FrameExchange, ReadersSeeNothingBeforeTheFirstPublish) {
    FrameExchange exchange;
    for (int reader = 0; reader < FrameExchange::kReaders; ++reader) {
        FrameExchange::ReadSlot read = exchange.acquireReadSlot(reader);
        EXPECT_EQ(read.slot, -1);
        EXPECT_FALSE(read.changed);
        EXPECT_EQ(read.producerFence, nullptr);
    }
}

TEST(FrameExchange, ReaderMovesToTheLatestFrameOnceAndGetsItsFence) {
    FrameExchange exchange;
    EXPECT_EQ(publishNext(exchange, 100), 0);
    EXPECT_EQ(publishNext(exchange, 101), 1) << "the latest slot is never rewritten";
    FrameExchange::ReadSlot read = exchange.acquireReadSlot(2);
    EXPECT_EQ(read.slot, 1);
    EXPECT_TRUE(read.changed);
    EXPECT_EQ(read.producerFence, fence(101));
    read = exchange.acquireReadSlot(2);
    EXPECT_EQ(read.slot, 1);
    EXPECT_FALSE(read.changed);
    // Slot 0 was skipped by the reader and is free again: the lowest free slot is taken.
    EXPECT_EQ(publishNext(exchange, 102), 0);
}

TEST(FrameExchange, WriterNeverTakesAHeldSlotAndCollectsItsReaderFences) {
    FrameExchange exchange;
    // Every reader holds a different frame, and one more frame is the latest: the last slot is free.
    constexpr int readers = FrameExchange::kReaders;
    static_assert(FrameExchange::kSlots == readers + 2);
    for (int reader = 0; reader < readers; ++reader) {
        ASSERT_EQ(publishNext(exchange, 10 + reader), reader);
        ASSERT_EQ(exchange.acquireReadSlot(reader).slot, reader);
        EXPECT_EQ(exchange.swapReadFence(reader, reader, fence(20 + reader)), nullptr);
    }
    EXPECT_EQ(publishNext(exchange, 10 + readers), readers);
    FrameExchange::WriteSlot write = exchange.acquireWriteSlot();
    EXPECT_EQ(write.slot, readers + 1);
    exchange.publish(readers + 1, fence(16));

    // Reader 0 moves on to the newest slot; its old slot 0 comes free with its fence to wait for.
    EXPECT_EQ(exchange.acquireReadSlot(0).slot, readers + 1);
    write = exchange.acquireWriteSlot();
    EXPECT_EQ(write.slot, 0);
    EXPECT_EQ(write.readerFences, std::vector<GLsync>{fence(20)});
    EXPECT_EQ(write.oldProducerFence, fence(10));
    EXPECT_EQ(exchange.slotGeneration(0), 0u);
}

TEST(FrameExchange, TakeAllFencesEmptiesItAndStampsKeepGrowing) {
    FrameExchange exchange;
    publishNext(exchange, 1);
    exchange.acquireReadSlot(0);
    exchange.swapReadFence(0, 0, fence(7));
    publishNext(exchange, 2);
    uint64_t lastStamp = exchange.slotGeneration(1);

    std::vector<GLsync> fences = exchange.takeAllFences();
    EXPECT_EQ(fences, (std::vector<GLsync>{fence(7), fence(2)})) << "reader 0 still holds slot 0's fence";
    EXPECT_EQ(exchange.acquireReadSlot(0).slot, -1);
    EXPECT_EQ(publishNext(exchange, 3), 0);
    EXPECT_GT(exchange.slotGeneration(0), lastStamp);
    EXPECT_TRUE(exchange.acquireReadSlot(0).changed);
}

TEST(FrameExchange, LatestStampIsTheNewestPublishedFrameWhateverTheReadersHold) {
    FrameExchange exchange;
    EXPECT_EQ(exchange.latestGeneration(), 0u);
    const int first = publishNext(exchange, 1);
    EXPECT_EQ(exchange.latestGeneration(), exchange.slotGeneration(first));
    exchange.acquireReadSlot(2);  // a reader on the first frame does not hold the stamp back
    const int second = publishNext(exchange, 2);
    EXPECT_EQ(exchange.latestGeneration(), exchange.slotGeneration(second));
    EXPECT_GT(exchange.latestGeneration(), exchange.slotGeneration(first));
    exchange.takeAllFences();
    EXPECT_EQ(exchange.latestGeneration(), 0u) << "an emptied exchange has nothing published";
}

TEST(FrameExchange, AFenceHeldByReadersOutlivesAResetUntilTheLastOneLetsGo) {
    FrameExchange exchange;
    publishNext(exchange, 1);
    GLsync held = exchange.acquireReadSlot(1).producerFence;
    ASSERT_EQ(held, fence(1));
    exchange.acquireReadSlot(3);
    EXPECT_TRUE(exchange.takeAllFences().empty());
    EXPECT_TRUE(exchange.takeReleasedFences().empty());

    exchange.swapReadFence(1, 0, fence(8));  // reader 1 has drawn and lets go; reader 3 has not
    EXPECT_TRUE(exchange.takeReleasedFences().empty());
    EXPECT_EQ(exchange.acquireReadSlot(3).slot, -1);  // reader 3's next paint lets go
    // The producer collects it once, at its next write or through takeReleasedFences.
    FrameExchange::WriteSlot write = exchange.acquireWriteSlot();
    EXPECT_EQ(write.releasedFences, (std::vector<GLsync>{held}));
    EXPECT_TRUE(exchange.takeReleasedFences().empty());
    // Reader 1's own fence went back to the producer with the slot it was stored for.
    EXPECT_EQ(write.readerFences, (std::vector<GLsync>{fence(8)}));
}

TEST(FrameExchange, ReadersAndSlotsOutOfRangeChangeNothing) {
    FrameExchange exchange;
    publishNext(exchange, 1);
    for (int reader : {-1, FrameExchange::kReaders}) {
        EXPECT_EQ(exchange.acquireReadSlot(reader).slot, -1);
        EXPECT_EQ(exchange.swapReadFence(reader, 0, fence(9)), fence(9));
    }
    EXPECT_EQ(exchange.swapReadFence(0, FrameExchange::kSlots, fence(9)), fence(9));
    // Nothing was stored: the next writer finds no reader fences.
    EXPECT_TRUE(exchange.acquireWriteSlot().readerFences.empty());
}

TEST(FrameExchange, SlotTextureOutOfRangeIsZero) {
    FrameExchange exchange;
    exchange.setSlotTextures({11, 12, 13, 14, 15, 16, 17, 18});
    EXPECT_EQ(exchange.slotTexture(0), 11u);
    EXPECT_EQ(exchange.slotTexture(7), 18u);
    EXPECT_EQ(exchange.slotTexture(8), 0u);
    EXPECT_EQ(exchange.slotTexture(-1), 0u);
}

TEST(FrameExchange, PublishListenersAreToldOfEveryPublishUntilRemoved) {
    FrameExchange exchange;
    std::vector<uint64_t> seen;  // the stamp each call could read: the publish is complete when told
    auto listener = std::make_shared<FrameExchange::PublishListener>(
        [&] { seen.push_back(exchange.latestGeneration()); });
    exchange.addPublishListener(listener);
    publishNext(exchange, 1);
    publishNext(exchange, 2);
    EXPECT_EQ(seen, (std::vector<uint64_t>{1, 2}));
    exchange.removePublishListener(listener);
    publishNext(exchange, 3);
    EXPECT_EQ(seen.size(), 2u);
}
