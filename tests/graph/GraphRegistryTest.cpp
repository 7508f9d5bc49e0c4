/*
 * Checks what the graph service leaves behind after effects are added, added again, replaced,
 * removed and cleared. A graph call is judged by its traces in several places: the shader and
 * connection maps, the feedback sources, the parameter registry, the stage list and the selection.
 * Those services are reached through static accessors, so the tests compare what they hold before
 * and after a call. Effects are built ready to shade by the make helpers, then put into the graph
 * and wired with join.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/runtime/ConfigService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/ParameterService.h"
#include "tests/graph/GraphFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;

TEST_F(GraphServiceTest, AddingGivesCanvasFeedbackSourceAndSelector) {
    auto effect = makeScaleShader("a", json(), 1);
    std::string out = captureStdout([&] { graph->addShader(effect); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(graph->shaderForId("a"), effect);
    ASSERT_TRUE(effect->canvas->isAllocated());
    EXPECT_EQ(effect->canvas->getWidth(), widthPx);
    EXPECT_EQ(effect->canvas->getHeight(), heightPx);
    ASSERT_TRUE(effect->feedbackDestination);
    EXPECT_EQ(FeedbackSourceService::instance()->feedbackSourceForId("a"), effect->feedbackDestination);
    // The third argument of makeScaleShader makes the effect report type 1, and the selector has
    // to show that same 1 once the effect is in the graph.
    EXPECT_EQ(effect->shaderSettings->selector->intValue, 1);
    EXPECT_TRUE(effect->shaderSettings->selector->boolValue);

    // Counted after the first add, so the null add below has to leave both the feedback sources
    // and the shader map at their present size.
    const size_t feedbackCount = FeedbackSourceService::instance()->feedbackSources.size();
    EXPECT_EQ(captureStdout([&] { graph->addShader(nullptr); }), "Tried to add a null Shader\n");
    EXPECT_EQ(graph->shaders.size(), 1u);
    EXPECT_EQ(FeedbackSourceService::instance()->feedbackSources.size(), feedbackCount);
    EXPECT_EQ(graph->createShader(0), nullptr);
    EXPECT_EQ(graph->shaders.size(), 1u);
}

TEST_F(GraphServiceTest, AResolutionChangeReallocatesEveryCanvasAndRunsSetupOnce) {
    auto a = added(makeScaleShader("a")), b = added(makeScaleShader("b"));
    graph->addShader(a);  // re-adding the same effect keeps one subscription
    // Taken after the second add, so only the resolution change can raise it. Two subscriptions
    // would run setup twice and give setupsBefore + 2.
    const int setupsBefore = a->setupCount;
    LayoutStateService::getService()->setResolution(40, 24);
    for (const auto& effect : {a, b}) {
        EXPECT_EQ(effect->canvas->getWidth(), 40);
        EXPECT_EQ(effect->canvas->getHeight(), 24);
    }
    EXPECT_EQ(a->setupCount, setupsBefore + 1);
    // One run comes from makeScaleShader and one from the resolution change, so adding an effect
    // does not run setup by itself.
    EXPECT_EQ(b->setupCount, 2);

    graph->removeShader(b, true);  // removed: no longer follows the resolution
    LayoutStateService::getService()->setResolution(20, 10);
    EXPECT_EQ(b->setupCount, 2);
    EXPECT_FALSE(b->canvas->isAllocated());
}

TEST_F(GraphServiceTest, ASecondEffectUnderAnIdReplacesTheFirstWithItsConnections) {
    auto source = addedSource("s", {255, 0, 0, 255});
    auto first = added(makeScaleShader("same"));
    join(source, first);
    auto second = makeScaleShader("same");
    // rfind with position 0 tests for a prefix, so further output after the message is accepted.
    EXPECT_EQ(captureStdout([&] { graph->addShader(second); }).rfind("Reregistering Shader same\n", 0), 0u);
    EXPECT_EQ(graph->shaderForId("same"), second);
    EXPECT_TRUE(first->inputs.empty());
    EXPECT_TRUE(graph->connections.empty());
    // Both effects share one id, so the lookup has to lead to the newcomer's destination and not
    // to the one made for the first effect.
    EXPECT_EQ(FeedbackSourceService::instance()->feedbackSourceForId("same"), second->feedbackDestination);
}

TEST_F(GraphServiceTest, RemovingReleasesEverythingHangingOffTheEffect) {
    auto source = addedSource("s", {255, 0, 0, 255});
    auto a = added(makeScaleShader("a")), b = added(makeScaleShader("b"));
    join(source, a);
    join(a, b);
    // From here the effect is given every kind of tie that removal has to undo: a favourite, a
    // place on the stage and the selection, on top of its two connections.
    a->scaleSettings->gain->favorited = true;
    ParameterService* parameters = ParameterService::getService();
    parameters->addFavorite(a->scaleSettings->gain);
    parameters->toggleStageShader("a");
    graph->selectConnectable(a);
    // Copied now because the lookups after the removal need the id the parameter was registered
    // under.
    const std::string gainId = a->scaleSettings->gain->paramId;
    ASSERT_EQ(parameters->parameterForId(gainId), a->scaleSettings->gain);

    graph->removeShader(a, true);
    EXPECT_EQ(graph->shaderForId("a"), nullptr);
    EXPECT_TRUE(a->inputs.empty() && a->outputs.empty());
    EXPECT_TRUE(source->outputs.empty());
    EXPECT_TRUE(b->inputs.empty());
    EXPECT_TRUE(graph->connections.empty());
    EXPECT_EQ(parameters->parameterForId(gainId), nullptr);
    EXPECT_FALSE(a->scaleSettings->gain->favorited);
    EXPECT_FALSE(parameters->isStageShader("a"));
    EXPECT_EQ(graph->selectedConnectable, nullptr);
    EXPECT_EQ(a->feedbackDestination, nullptr);
    EXPECT_EQ(FeedbackSourceService::instance()->feedbackSourceForId("a"), nullptr);

    // Registered again (undo): findable with a new canvas, its connections and parameters stay gone.
    graph->addShader(a);
    EXPECT_EQ(graph->shaderForId("a"), a);
    EXPECT_TRUE(a->canvas->isAllocated());
    EXPECT_TRUE(a->feedbackDestination);
    EXPECT_TRUE(a->inputs.empty());
    EXPECT_EQ(parameters->parameterForId(gainId), nullptr);

    graph->selectConnectable(b);
    // With false the effect stays in the map. The selection also stays, because it is on b and not
    // on the effect being removed.
    graph->removeShader(a, false);
    EXPECT_EQ(graph->shaderForId("a"), a);  // left for a caller that empties the map itself
    EXPECT_EQ(graph->selectedConnectable, b);
    EXPECT_EQ(captureStdout([&] { graph->removeShader(makeScaleShader("ghost"), true); }),
              "Tried to remove Shader ghost, but it doesn't exist\n");
}

TEST_F(GraphServiceTest, ReplacingKeepsEveryConnectionAtItsSlots) {
    auto source = addedSource("s", {255, 0, 0, 255});
    auto old = added(makeScaleShader("old"));
    auto mixer = added(makeReaderShader("mix", ReaderShader::Reads::secondInput));
    join(source, old);
    // Slot 1 is used rather than the default 0, so a replacement that joined everything at slot 0
    // would be noticed.
    join(old, mixer, 1);
    std::shared_ptr<Shader> replacement = graph->replaceShader(old, 1);
    ASSERT_NE(replacement, nullptr) << "type 1 (HSB) is made by the effect factory";
    EXPECT_EQ(graph->shaderForId("old"), nullptr);
    ASSERT_TRUE(replacement->inputs.count(0));
    EXPECT_EQ(replacement->inputs[0]->start, source);
    ASSERT_TRUE(mixer->inputs.count(1));
    EXPECT_EQ(mixer->inputs[1]->start, replacement);
    EXPECT_EQ(replacement->outputs[0].size(), 1u);
    // Still two: source to replacement and replacement to mixer. Leftovers of the old effect would
    // raise the count.
    EXPECT_EQ(graph->connections.size(), 2u);
}

TEST_F(GraphServiceTest, ClearEmptiesBothMapsAndTheSelection) {
    // Clearing has to work on a graph that holds nothing yet.
    graph->clear();
    EXPECT_TRUE(graph->shaders.empty());
    auto source = addedSource("s", {255, 0, 0, 255});
    auto a = added(makeScaleShader("a")), b = added(makeScaleShader("b"));
    join(source, a);
    join(a, b);
    graph->selectConnectable(b);
    graph->clear();
    EXPECT_TRUE(graph->shaders.empty());
    EXPECT_TRUE(graph->connections.empty());
    EXPECT_EQ(graph->selectedConnectable, nullptr);
    EXPECT_TRUE(source->outputs.empty());
    EXPECT_TRUE(graph->allShaders().empty());
}

TEST_F(GraphServiceTest, AllShadersComeOldestFirst) {
    // Both the order of adding and the order of the ids put young first, so only sorting by
    // createdAt (100 before 200) gives the expected result.
    auto young = added(makeScaleShader("a")), old = added(makeScaleShader("b"));
    young->createdAt = 200;
    old->createdAt = 100;
    EXPECT_EQ(graph->allShaders(), (std::vector<std::shared_ptr<Shader>>{old, young}));
}

TEST_F(GraphServiceTest, TheGraphChangedSubjectKeepsItsSubscribers) {
    int calls = 0;
    graph->subscribeGraphChanged([&] { ++calls; });
    auto a = added(makeScaleShader("a"));
    graph->removeShader(a, true);
    EXPECT_EQ(calls, 0);  // the engine never notifies it
    graph->graphChangedSubject->notify();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace halcyra::test
