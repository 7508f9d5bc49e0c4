/*
 * Checks the ring of frames behind a feedback source, and the singleton service that registers
 * rings by id and tracks which consumer reads which ring. A ring holds frames only while it has a
 * consumer: the first one makes it allocate 30 slots, and removing the last one empties it. Pushes
 * write at `index`, which then advances and wraps. The "Resizing FeedbackSource" line on stdout
 * serves as the sign that slots were reallocated, so an empty capture means they were kept.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/sources/VideoSourceSettings.h"
#include "tests/graph/GraphFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;
using SourceServiceTest = GraphServiceTest;

// Slot colours that differ per push: red = push number.
std::shared_ptr<ofFbo> numbered(int number, int width, int height) {
    auto frame = std::make_shared<ofFbo>();
    frame->allocate(width, height, GL_RGBA);
    frame->begin();
    // ofClear takes channels from 0 to 255, so a push number has to stay in that range to be told
    // apart when read back.
    ofClear(static_cast<float>(number), 0, 0, 255);
    frame->end();
    return frame;
}

TEST_F(SourceServiceTest, ThePushesFillTheRingInOrderAndWrap) {
    FeedbackSourceService* service = FeedbackSourceService::instance();
    auto ring = service->make("node", makeVideoSourceSettings());
    service->registerFeedbackSource(ring);

    ring->pushFrame(numbered(1, widthPx, heightPx));  // nobody reads it: dropped
    EXPECT_TRUE(ring->frames.empty());
    EXPECT_EQ(ring->index, 0);

    EXPECT_EQ(captureStdout([&] { service->setConsumer("reader", ring); }), "Resizing FeedbackSource\n");
    ASSERT_EQ(ring->frames.size(), 30u);
    EXPECT_EQ(centre(*ring->frames[7]), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(captureStdout([&] { service->setConsumer("second", ring); }), "");

    // Reds run from 10 to 39, so slot 0 is expected to hold 10 and can't be mistaken for a blank
    // slot, which reads 0. The 30th push fills slot 29 and takes the index back to 0.
    for (int push = 0; push < 30; ++push) ring->pushFrame(numbered(push + 10, widthPx, heightPx));
    EXPECT_EQ(ring->index, 0);
    for (int slot : {0, 1, 17, 29}) EXPECT_EQ(centre(*ring->frames[slot])[0], slot + 10);
    // The 31st push overwrites the oldest frame: slot 0 goes from 10 to 99.
    ring->pushFrame(numbered(99, widthPx, heightPx));
    EXPECT_EQ(ring->index, 1);
    EXPECT_EQ(centre(*ring->frames[0])[0], 99);

    service->removeConsumer("second");
    EXPECT_EQ(ring->frames.size(), 30u);
    service->removeConsumer("reader");
    EXPECT_TRUE(ring->frames.empty());
    service->removeConsumer("reader");  // unknown: nothing
}

TEST_F(SourceServiceTest, ResizeKeepsTheIndexAndOnlyAWidthChangeReallocates) {
    FeedbackSourceService* service = FeedbackSourceService::instance();
    auto ring = service->make("node", makeVideoSourceSettings());
    service->setConsumer("reader", ring);
    ring->clear(numbered(50, widthPx, heightPx));
    EXPECT_TRUE(ring->filled);
    for (int slot : {0, 15, 29}) EXPECT_EQ(centre(*ring->frames[slot])[0], 50);

    // A non-zero index, so that a resize which reset it would show.
    ring->index = 5;
    ring->resize();
    EXPECT_FALSE(ring->filled);
    EXPECT_EQ(ring->index, 5);
    EXPECT_EQ(centre(*ring->frames[5]), (Rgba{0, 0, 0, 0}));

    // Only the height differs here, so the push keeps the slots at their old height; the width of
    // 48 below is what forces new ones.
    LayoutStateService::getService()->setResolution(widthPx, 40);
    EXPECT_EQ(captureStdout([&] { ring->pushFrame(numbered(1, widthPx, 40)); }), "");
    EXPECT_EQ(ring->frames[0]->getHeight(), heightPx);
    LayoutStateService::getService()->setResolution(48, 40);
    EXPECT_EQ(captureStdout([&] { ring->pushFrame(numbered(1, 48, 40)); }), "Resizing FeedbackSource\n");
    EXPECT_EQ(ring->frames[0]->getWidth(), 48);
}

TEST_F(SourceServiceTest, TheRegistryLogsDuplicatesAndUnknownRemovals) {
    FeedbackSourceService* service = FeedbackSourceService::instance();
    ASSERT_TRUE(service->defaultFeedbackSource);
    EXPECT_EQ(service->feedbackSourceForId(service->defaultFeedbackSource->id), service->defaultFeedbackSource);
    auto first = service->make("node", makeVideoSourceSettings()), second = service->make("node", nullptr);
    service->registerFeedbackSource(first);
    EXPECT_EQ(captureStdout([&] { service->registerFeedbackSource(second); }), "Reregistering FeedbackSource node\n");
    EXPECT_EQ(service->feedbackSourceForId("node"), second);
    // Only `first` gets a reader, although the id now looks up `second`.
    service->setConsumer("reader", first);
    EXPECT_TRUE(second->isInUse());  // by id, so the replacement counts as read too

    service->removeFeedbackSource("node");
    EXPECT_EQ(service->feedbackSourceForId("node"), nullptr);
    // Removal ends the lookup by id only; the reader's entry still holds its ring.
    EXPECT_EQ(service->consumers["reader"], first);
    EXPECT_EQ(captureStdout([&] { service->removeFeedbackSource("node"); }),
              "Tried to remove FeedbackSource node, but it doesn't exist\n");
}

}  // namespace
}  // namespace halcyra::test
