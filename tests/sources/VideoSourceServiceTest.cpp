/*
 * Exercises how video sources are registered, drawn, resized, replaced and released by the source
 * service, using the fixture's services and real graph connections. Adding a source sets it up,
 * gives it a feedback source and subscribes it to resolution changes. Updating then draws the
 * enabled ones in id order. Release, removal, replacement and clearing undo that wiring, which the
 * tests observe through setup counts, feedback pointers, connection lists and the exact text
 * written to stdout.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/parameters/ParameterService.h"
#include "engine/sources/VideoSourceSettings.h"
#include "tests/graph/GraphFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;
using SourceServiceTest = GraphServiceTest;

// A solid source that records its loads and the order in which sources draw.
class RecordingSource : public SolidSource {
public:
    RecordingSource(const std::string& id, std::vector<std::string>& drawn)
        : SolidSource(id, {9, 9, 9, 255}), drawn(drawn) {}
    // The id is noted before the base class draws, so the shared list shows the order in which the
    // service called the sources.
    void saveFrame() override {
        drawn.push_back(id);
        SolidSource::saveFrame();
    }
    void load(const json& config) override { loaded.push_back(config); }
    // Held by reference so that several sources append to one list; the vector must outlive every
    // saveFrame call.
    std::vector<std::string>& drawn;
    std::vector<json> loaded;
};

TEST(VideoSource, ABaseSourceStartsEmpty) {
    VideoSource source("id", "name", VideoSourceType_File);
    EXPECT_FALSE(source.frame()->isAllocated());
    // The base class serializes to the number 0, not to an empty object or null.
    EXPECT_EQ(source.serialize(), json(0));
    EXPECT_EQ(source.inputCount(), 0);
    EXPECT_EQ(source.connectableType(), ConnectableType_VideoSource);
    EXPECT_EQ(source.settings(), source.sourceSettings());
    json settings = source.videoSourceSettings->serialize();
    EXPECT_EQ(settings["param"].size(), 4u);
    EXPECT_FALSE(settings["param"].contains("Selector"));
    EXPECT_EQ(source.videoSourceSettings->name, "None");
}

TEST_F(SourceServiceTest, SourcesDrawInIdOrderWhileEnabled) {
    std::vector<std::string> drawn;
    auto b = std::make_shared<RecordingSource>("b-source", drawn);
    auto a = std::make_shared<RecordingSource>("a-source", drawn);
    // Added in reverse id order, so a service that kept insertion order would draw b-source first
    // and fail below.
    sources->addVideoSource(b, b->id, json::object({{"k", 1}}));
    sources->addVideoSource(a, a->id, json(0));
    EXPECT_EQ(b->loaded, (std::vector<json>{{{"k", 1}}}));
    EXPECT_TRUE(a->loaded.empty());  // no object: setup without load
    EXPECT_EQ(a->setupCount, 1);
    ASSERT_TRUE(a->feedbackSource);
    EXPECT_EQ(a->feedbackSource->settings, a->videoSourceSettings);

    sources->update();
    EXPECT_EQ(drawn, (std::vector<std::string>{"a-source", "b-source"}));
    // Disabling skips drawing but keeps the registration: after two updates a has 2 frames and b
    // has 1, yet both are still listed.
    b->enabled = false;
    sources->update();
    EXPECT_EQ(drawn.back(), "a-source");
    EXPECT_EQ(a->frameCount, 2u);
    EXPECT_EQ(b->frameCount, 1u);
    EXPECT_EQ(sources->allVideoSources(), (std::vector<std::shared_ptr<VideoSource>>{a, b}));
}

TEST_F(SourceServiceTest, AResolutionChangeRunsSetupOnceUntilReleased) {
    auto a = addedSource("a", {1, 2, 3, 255}), b = addedSource("b", {1, 2, 3, 255});
    // Adding ran setup once, so one resolution change brings the count to exactly 2; a duplicate
    // subscription would give 3.
    LayoutStateService::getService()->setResolution(40, 30);
    EXPECT_EQ(a->setupCount, 2);
    EXPECT_EQ(a->frame()->getWidth(), 40);
    sources->releaseSource(b);
    EXPECT_EQ(b->feedbackSource, nullptr);
    LayoutStateService::getService()->setResolution(20, 10);
    EXPECT_EQ(a->setupCount, 3);
    EXPECT_EQ(b->setupCount, 2);
}

TEST_F(SourceServiceTest, RemovingASourceDisconnectsItQuietly) {
    auto kept = addedSource("kept", {1, 2, 3, 255});
    auto effect = added(makeScaleShader("e"));
    join(kept, effect);
    const std::string widthId = kept->videoSourceSettings->width->paramId;
    // The parameters are registered here so that the null lookup after removal shows they were
    // taken out.
    kept->videoSourceSettings->registerParameters();
    // The test's own shared pointer keeps the source alive past removal, so its teardown can be
    // inspected.
    std::string out = captureStdout([&] { sources->removeVideoSource("kept"); });
    EXPECT_EQ(out, "");  // a removal is no news for the log
    EXPECT_EQ(sources->videoSourceForId("kept"), nullptr);
    EXPECT_TRUE(effect->inputs.empty());
    EXPECT_TRUE(graph->connections.empty());
    EXPECT_EQ(ParameterService::getService()->parameterForId(widthId), nullptr);
    EXPECT_FALSE(kept->fbo->isAllocated());  // teardown ran

    // A source with no connections must also leave silently; only the second removal, which finds
    // no such id, logs a message.
    addedSource("alone", {1, 2, 3, 255});
    EXPECT_EQ(captureStdout([&] { sources->removeVideoSource("alone"); }), "");
    EXPECT_EQ(captureStdout([&] { sources->removeVideoSource("alone"); }),
              "Tried to remove VideoSource alone, but it doesn't exist\n");
}

TEST_F(SourceServiceTest, ASecondSourceUnderAnIdReplacesTheFirst) {
    auto first = addedSource("same", {255, 0, 0, 255});
    auto effect = added(makeScaleShader("e"));
    join(first, effect);
    auto second = std::make_shared<SolidSource>("same", Rgba{0, 255, 0, 255});
    EXPECT_EQ(captureStdout([&] { sources->addVideoSource(second, "same", json(0)); }), "Replacing VideoSource same\n");
    EXPECT_EQ(first->feedbackSource, nullptr);
    EXPECT_TRUE(first->outputs.empty());
    EXPECT_TRUE(effect->inputs.empty());
    LayoutStateService::getService()->setResolution(40, 30);
    EXPECT_EQ(first->setupCount, 1);  // the old one no longer follows the resolution
    EXPECT_EQ(second->setupCount, 2);

    // The same source added again keeps one subscription.
    EXPECT_EQ(captureStdout([&] {
                  // Searching backwards from position 0 can only match at the start, so 0 means
                  // the output begins with this text, whatever follows it.
                  sources->addVideoSource(second, "same", json(0));
              }).rfind("Reregistering VideoSource same\n", 0),
              0u);
    // The count is taken after the repeated add, so any setup run by that add is excluded and a
    // second subscription would show as +2.
    const int setups = second->setupCount;
    LayoutStateService::getService()->setResolution(20, 10);
    EXPECT_EQ(second->setupCount, setups + 1);

    EXPECT_EQ(captureStdout([&] { sources->addVideoSource(nullptr, "x", json(0)); }),
              "Tried to add a null VideoSource x\n");
    EXPECT_EQ(sources->videoSourceForId("x"), nullptr);
}

TEST_F(SourceServiceTest, ClearReleasesEverySource) {
    auto a = addedSource("a", {1, 2, 3, 255}), b = addedSource("b", {1, 2, 3, 255});
    sources->clear();
    EXPECT_TRUE(sources->allVideoSources().empty());
    EXPECT_EQ(a->feedbackSource, nullptr);
    EXPECT_EQ(b->feedbackSource, nullptr);
}

}  // namespace
}  // namespace halcyra::test
