#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/parameters/ParameterService.h"
#include "tests/graph/GraphFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;

const Rgba red{255, 0, 0, 255};
const Rgba cyan{0, 255, 255, 255};
const Rgba transparent{0, 0, 0, 0};

TEST_F(GraphServiceTest, ASourceIntoAnInvertingEffectReadsTheInverseAfterOneStep) {
    auto source = addedSource("s", red);
    auto invert = added(makeInvertShader("invert"));
    join(source, invert);
    step();
    EXPECT_EQ(centre(*invert->canvas), cyan);
    EXPECT_EQ(invert->frameCount, 2u);
    EXPECT_EQ(source->frameCount, 1u);
    const auto& changed = ParameterService::getService()->changedParameters;
    EXPECT_NE(std::find(changed.begin(), changed.end(), invert->scaleSettings->gain), changed.end());
}

TEST_F(GraphServiceTest, ForksRenderDepthFirstOnceEach) {
    auto source = addedSource("s", red);
    auto a = added(makeInvertShader("a")), b = added(makeInvertShader("b")), c = added(makeScaleShader("c"));
    join(source, a);
    join(a, b);
    join(a, c);
    step();
    for (const auto& effect : {std::static_pointer_cast<Shader>(a), std::static_pointer_cast<Shader>(b),
                               std::static_pointer_cast<Shader>(c)})
        EXPECT_EQ(effect->frameCount, 2u);
    EXPECT_EQ(centre(*b->canvas), red);
    EXPECT_EQ(centre(*c->canvas), cyan);
}

TEST_F(GraphServiceTest, BypassDisabledSourceAndDisabledEffect) {
    auto source = addedSource("s", red);
    auto a = added(makeInvertShader("a")), b = added(makeInvertShader("b"));
    join(source, a);
    join(a, b);

    a->bypass = true;  // a copies its input; b still inverts it
    step();
    EXPECT_EQ(centre(*a->canvas), red);
    EXPECT_EQ(centre(*b->canvas), cyan);

    a->bypass = false;
    a->enabled = false;  // a and everything below keep their last frame
    source->rgba = {0, 0, 255, 255};
    step();
    EXPECT_EQ(centre(*a->canvas), red);
    EXPECT_EQ(centre(*b->canvas), cyan);
    EXPECT_EQ(b->frameCount, 2u);  // not walked in the second step

    a->enabled = true;
    source->enabled = false;  // the chain goes dark; the source keeps its frame and count
    step();
    EXPECT_EQ(centre(*a->canvas), transparent);
    EXPECT_EQ(centre(*b->canvas), transparent);
    EXPECT_EQ(source->frameCount, 2u);
    EXPECT_TRUE(b->parentInactive);
}

TEST_F(GraphServiceTest, SecondaryInputsReadTheSameOrThePreviousStep) {
    // Chains run in the id order of their source connections: the mixer sees the other chain's
    // output of this step when that chain's connection id sorts first, else the previous step's.
    for (bool isOtherChainFirst : {true, false}) {
        SCOPED_TRACE(isOtherChainFirst);
        graph->clear();
        sources->clear();
        auto s1 = addedSource("s1", red), s2 = addedSource("s2", red);
        auto other = added(makeInvertShader("other"));
        auto mixer = added(makeReaderShader("mixer", ReaderShader::Reads::secondInput));
        join(other, mixer, 1);
        // Both roots drawn again each time: one root's id alone can sort so low that hardly any
        // other id falls below it.
        std::shared_ptr<Connection> otherRoot, mixerRoot;
        for (int attempt = 0; attempt < 200; ++attempt) {
            otherRoot = join(s1, other);
            mixerRoot = join(s2, mixer);
            if ((otherRoot->id < mixerRoot->id) == isOtherChainFirst) break;
        }
        ASSERT_EQ(otherRoot->id < mixerRoot->id, isOtherChainFirst);
        other->canvas->begin();
        ofClear(0, 0, 0, 0);
        other->canvas->end();
        step();
        EXPECT_EQ(centre(*mixer->canvas), isOtherChainFirst ? cyan : transparent);
        step();
        EXPECT_EQ(centre(*mixer->canvas), cyan);
    }
}

TEST_F(GraphServiceTest, AnAuxiliarySideChainRendersForTheEffectThatReadsIt) {
    auto source = addedSource("s", red);
    auto reader = added(makeReaderShader("reader", ReaderShader::Reads::auxiliary));
    auto side = added(makeInvertShader("side")), below = added(makeScaleShader("below"));
    join(source, reader);
    join(reader, side, 0, auxiliaryOutputSlot);
    join(side, below);
    below->scaleSettings->gain->value = 0.5f;
    step();
    EXPECT_EQ(side->frameCount, 2u);  // once, for the one shade that read it
    EXPECT_EQ(centre(*side->canvas), cyan);
    const Rgba halfCyan = centre(*below->canvas);
    EXPECT_NEAR(halfCyan[1], 128, 1);
    EXPECT_EQ(centre(*reader->canvas), halfCyan);
}

TEST_F(GraphServiceTest, BrokenConnectionsAreDroppedBeforeTheWalk) {
    auto source = addedSource("s", red);
    auto a = added(makeScaleShader("a")), b = added(makeScaleShader("b"));
    join(source, a);
    // makeConnection refuses a type that does not match its start: put one in by hand.
    auto wrongType = std::make_shared<Connection>(a, b, ConnectionType_VideoSource, 0, 0);
    a->outputs[0].push_back(wrongType);
    b->inputs[0] = wrongType;
    graph->connections[wrongType->id] = wrongType;
    graph->connections["null"] = nullptr;
    std::string out = captureStdout([&] { step(); });
    EXPECT_EQ(out, "Bad connection found, deleting - " + wrongType->id + "\n");
    EXPECT_EQ(graph->connections.size(), 1u);
    EXPECT_TRUE(b->inputs.empty());
}

TEST_F(GraphServiceTest, AConsumedEffectPushesItsCanvasIntoItsRing) {
    auto source = addedSource("s", red);
    auto a = added(makeInvertShader("a"));
    join(source, a);
    FeedbackSourceService::instance()->setConsumer("reader", a->feedbackDestination);
    step();
    EXPECT_EQ(a->feedbackDestination->index, 1);
    EXPECT_EQ(centre(*a->feedbackDestination->frames[0]), cyan);
    a->feedbackDestination->mode = 0;
    step();
    EXPECT_EQ(a->feedbackDestination->index, 1);
}

TEST_F(GraphServiceTest, NothingRendersWithoutASourceConnection) {
    auto a = added(makeInvertShader("a"));
    step();
    EXPECT_EQ(a->frameCount, 0u);
}

}  // namespace
}  // namespace halcyra::test
