/*
 * Exercises how connections are made, replaced, refused, removed, saved and loaded again. The
 * tests build small graphs with the fixture's helpers and then look at the three places that must
 * agree on a connection: the start's outputs by output slot, the end's inputs by input slot, and
 * the graph's own map by id. Much of the behaviour shows up only as printed lines, so captured
 * output is compared as exact text and the wording counts as part of the contract. No frame step
 * is run here; where a picture matters, the canvas is painted directly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/runtime/ConfigService.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/VideoSourceSettings.h"
#include "tests/graph/GraphFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;

TEST_F(GraphServiceTest, ConnectingIntoAnOccupiedInputBreaksTheOldConnectionFirst) {
    auto a = added(makeScaleShader("a")), b = added(makeScaleShader("b")), e = added(makeScaleShader("e"));
    join(a, e);
    std::shared_ptr<Connection> fromB;
    // Both joins use input slot 0 of e, and a slot holds one connection, so the one from a has to
    // go. Comparing the whole output also shows that nothing else was reported.
    EXPECT_EQ(captureStdout([&] { fromB = join(b, e); }), "Breaking Connection\n");
    ASSERT_TRUE(fromB);
    // The slot's entry must go together with its last connection; an empty list left under slot 0
    // would fail here.
    EXPECT_TRUE(a->outputs.empty());
    EXPECT_EQ(e->inputs[0], fromB);
    EXPECT_EQ(graph->connections.size(), 1u);
    EXPECT_EQ(graph->allConnections(), (std::vector<std::shared_ptr<Connection>>{fromB}));
}

TEST_F(GraphServiceTest, ConnectionsFromOneSlotKeepTheirOrderUntilRemoved) {
    auto a = added(makeScaleShader("a")), e1 = added(makeScaleShader("e1")), e2 = added(makeScaleShader("e2"));
    auto first = join(a, e1), second = join(a, e2);
    // Vector equality checks the order as well: connections stand in the order they were made.
    EXPECT_EQ(a->outputs[0], (std::vector<std::shared_ptr<Connection>>{first, second}));
    graph->removeConnection(first->id);
    EXPECT_EQ(a->outputs[0], (std::vector<std::shared_ptr<Connection>>{second}));
    graph->removeConnection(second->id);
    // Uses count because operator[] would insert the slot it is asked about.
    EXPECT_FALSE(a->outputs.count(0));
    // The test's own pointer keeps the removed connection alive, so its id can still be read.
    // Removing it a second time is reported and does no harm to the graph.
    EXPECT_EQ(captureStdout([&] { graph->removeConnection(second->id); }), "Connection " + second->id + " not found\n");
}

TEST_F(GraphServiceTest, ClearOnDisconnectBlanksOnlyAnEffectThatLostItsMainInput) {
    struct Case {
        bool isClearing;
        int32_t inputSlot;
        bool isBlanked;
    };
    // Blanking needs both the flag and input slot 0: with the flag set, losing slot 1 leaves the
    // picture alone, and with the flag off even losing slot 0 does.
    for (const Case& c : {Case{true, 0, true}, Case{true, 1, false}, Case{false, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "clear " << c.isClearing << " slot " << c.inputSlot);
        graph->clear();
        graph->clearOnDisconnect = c.isClearing;
        auto a = added(makeScaleShader("a"));
        // A reader of a second input is used because the middle case connects into slot 1, which a
        // scale shader does not have.
        auto e = added(makeReaderShader("e", ReaderShader::Reads::secondInput));
        // Paints the canvas opaque green first, so that a blanked canvas (0, 0, 0, 0) can be told
        // from one that was left alone.
        e->canvas->begin();
        ofClear(0, 255, 0, 255);
        e->canvas->end();
        graph->removeConnection(join(a, e, c.inputSlot)->id);
        EXPECT_EQ(centre(*e->canvas), c.isBlanked ? (Rgba{0, 0, 0, 0}) : (Rgba{0, 255, 0, 255}));
    }
}

TEST_F(GraphServiceTest, TheStageMarkMovesDownTheChain) {
    auto a = added(makeScaleShader("a")), b = added(makeScaleShader("b")), c = added(makeScaleShader("c"));
    ParameterService* parameters = ParameterService::getService();
    join(a, b);
    EXPECT_FALSE(parameters->isStageShader("b"));
    // The mark is set while b is the end of the chain. Appending c must take it off b and put it
    // on c, so a mark set before further joins does not stay where it was put.
    parameters->toggleStageShader("b");
    join(b, c);
    EXPECT_FALSE(parameters->isStageShader("b"));
    EXPECT_TRUE(parameters->isStageShader("c"));
}

TEST_F(GraphServiceTest, AConnectedEffectsFeedbackSourceUsesTheSourceSettings) {
    auto source = addedSource("s", {255, 0, 0, 255});
    auto a = added(makeScaleShader("a")), b = added(makeScaleShader("b"));
    join(source, a);
    join(a, b);
    EXPECT_EQ(a->feedbackDestination->settings, source->videoSourceSettings);
    // b has no connection to the source itself; it gets the source's settings through a, which was
    // connected first.
    EXPECT_EQ(b->feedbackDestination->settings, source->videoSourceSettings);
}

TEST_F(GraphServiceTest, TransferMovesTheOutputsAndSharesTheInputs) {
    auto up = added(makeScaleShader("up")), middle = added(makeScaleShader("middle"));
    auto down = added(makeScaleShader("down")), fresh = added(makeScaleShader("fresh"));
    join(up, middle);
    join(middle, down);
    graph->transferConnections(middle, fresh);
    // The input side is copied, not moved: up keeps its connection to middle and gains one to
    // fresh, hence two on slot 0. The output side is moved, so down now hangs below fresh and
    // middle has no outputs left.
    EXPECT_EQ(up->outputs[0].size(), 2u);
    EXPECT_EQ(middle->inputs[0]->start, up);
    EXPECT_EQ(fresh->inputs[0]->start, up);
    EXPECT_EQ(down->inputs[0]->start, fresh);
    EXPECT_TRUE(middle->outputs.empty());

    // With no outputs on middle there is nothing to cut, and that case must stay silent.
    EXPECT_EQ(captureStdout([&] { middle->disconnectAuxiliaryOutput(); }), "");
    auto side = added(makeScaleShader("side"));
    join(fresh, side, 0, auxiliaryOutputSlot);
    fresh->disconnectAuxiliaryOutput();
    EXPECT_FALSE(fresh->outputs.count(auxiliaryOutputSlot));
    EXPECT_TRUE(side->inputs.empty());
}

TEST_F(GraphServiceTest, ConnectionsThatWouldCloseACycleAreRefused) {
    auto a = added(makeScaleShader("a"));
    auto b = added(makeReaderShader("b", ReaderShader::Reads::auxiliary));
    auto c = added(makeScaleShader("c"));
    join(a, b);
    // This link leaves b through the auxiliary slot, so the refusals below also show that side
    // chains count when a cycle is looked for.
    join(b, c, 0, auxiliaryOutputSlot);
    struct Case {
        std::shared_ptr<Shader> start, end;
        int32_t inputSlot;
    };
    // With a -> b -> c in place, c -> a closes the long way round, c -> b goes into b's slot 1
    // rather than the occupied slot 0, b -> a reverses a link, and a -> a is a cycle of one node.
    for (const Case& cycle : {Case{c, a, 0}, Case{c, b, 1}, Case{b, a, 0}, Case{a, a, 0}}) {
        std::shared_ptr<Connection> made;
        std::string out = captureStdout([&] { made = join(cycle.start, cycle.end, cycle.inputSlot); });
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(out, "Refused connection " + cycle.start->shaderId + " -> " + cycle.end->shaderId +
                           ": it would close a cycle\n");
    }
    // A refusal must leave the two existing connections as they were.
    EXPECT_EQ(graph->connections.size(), 2u);
    EXPECT_EQ(c->lastInChain(), c);
    EXPECT_EQ(a->lastInChain(), c);  // b's lowest used output slot is 10
    EXPECT_EQ(graph->lastShaderDownstream(a), c);
}

TEST_F(GraphServiceTest, BadInputChangesNothing) {
    auto source = addedSource("s", {255, 0, 0, 255});
    auto a = added(makeScaleShader("a"));
    auto b = added(makeScaleShader("b"));
    auto reader = added(makeReaderShader("reader", ReaderShader::Reads::auxiliary));
    auto loose = makeScaleShader("loose");         // never registered
    auto impostor = makeScaleShader("a");          // carries a registered id, is not that node
    // Never added to the source service, so it is to sources what `loose` is to effects.
    auto looseSource = std::make_shared<SolidSource>("t", Rgba{0, 0, 0, 255});
    struct Case {
        std::shared_ptr<Connectable> start, end;
        // Kept as a plain number so that a row can carry 7, which names no connection type.
        int type;
        int32_t outputSlot, inputSlot;
        std::string line;
    };
    // Type 1 goes with a video source as start and type 0 with an effect. The slot rows use the
    // fitting type, so they fail on the slot alone; two later rows swap the types on purpose. The
    // rows with an unregistered end or start have valid slots and types, so only the membership
    // check can refuse them.
    const Case cases[] = {
        {nullptr, a, 0, 0, 0, "Tried to make a connection with a missing start"},
        {a, nullptr, 0, 0, 0, "Tried to make a connection with a missing end"},
        {a, source, 0, 0, 0, "Tried to connect into s, which is not an effect"},
        {source, a, 7, 0, 0, "Tried to make a connection of unknown type 7"},
        {source, a, 1, 0, 10, "Refused connection s -> a: no input slot 10"},
        {source, a, 1, 0, 1, "Refused connection s -> a: no input slot 1"},  // a has one input
        {source, reader, 1, 0, 2, "Refused connection s -> reader: no input slot 2"},
        {source, a, 1, 0, -1, "Refused connection s -> a: no input slot -1"},
        {source, a, 1, 11, 0, "Refused connection s -> a: no output slot 11"},
        {source, a, 1, -1, 0, "Refused connection s -> a: no output slot -1"},
        {source, a, 1, 10, 0, "Refused connection s -> a: no output slot 10"},  // a source has no side chain
        {b, a, 0, 10, 0, "Refused connection b -> a: no output slot 10"},       // nor has b
        {b, a, 0, 3, 0, "Refused connection b -> a: no output slot 3"},
        {source, a, 0, 0, 0, "Refused connection s -> a: type 0 does not match its start"},
        {b, a, 1, 0, 0, "Refused connection b -> a: type 1 does not match its start"},
        {source, loose, 1, 0, 0, "Refused connection s -> loose: the end is not in the graph"},
        {loose, a, 0, 0, 0, "Refused connection loose -> a: the start is not in the graph"},
        {source, impostor, 1, 0, 0, "Refused connection s -> a: the end is not in the graph"},
        {looseSource, a, 1, 0, 0, "Refused connection t -> a: the start is not in the graph"},
    };
    for (const Case& c : cases) {
        std::shared_ptr<Connection> made;
        std::string out = captureStdout([&] {
            made = graph->makeConnection(c.start, c.end, static_cast<ConnectionType>(c.type), c.outputSlot, c.inputSlot,
                                         true);
        });
        EXPECT_EQ(made, nullptr);
        // Whole output is compared, so a bad call prints exactly one line, that of the first check
        // it fails.
        EXPECT_EQ(out, c.line + "\n");
    }
    // Checked once after all the rows: a connection left behind by any of them would still be in
    // the map.
    EXPECT_TRUE(graph->connections.empty());
    EXPECT_TRUE(source->outputs.empty());
    EXPECT_EQ(captureStdout([&] { graph->removeConnectionsOf(nullptr); }),
              "Tried to remove the connections of a null node\n");
    EXPECT_EQ(graph->shaderForId("nobody"), nullptr);
    EXPECT_EQ(graph->lastShaderDownstream(nullptr), nullptr);
    // Asking for the node on an unfilled input throws, unlike the lookups above, which answer
    // null.
    EXPECT_THROW(a->inputNodeAt(3), std::out_of_range);
}

TEST_F(GraphServiceTest, ConnectionsSectionRoundTripsWithFreshIds) {
    // A graph without connections gives JSON null, not an empty object.
    EXPECT_TRUE(graph->connectionsConfig().is_null());
    auto source = addedSource("s", {255, 0, 0, 255});
    auto a = added(makeScaleShader("a"));
    auto b = added(makeReaderShader("b", ReaderShader::Reads::secondInput));
    auto first = join(source, a), second = join(a, b, 1);
    json section = graph->connectionsConfig();
    ASSERT_EQ(section.size(), 2u);
    // The section is keyed by connection id, each value being what the connection serializes
    // itself to.
    EXPECT_EQ(section[first->id], first->serialize());

    // a is the end of one connection and the start of the other, so this removes both, and
    // whatever is found below came from the section.
    graph->removeConnectionsOf(a);
    // Empty output means that no entry was refused or needed a second try.
    EXPECT_EQ(captureStdout([&] { graph->loadConnections(section); }), "");
    ASSERT_TRUE(a->inputs.count(0) && b->inputs.count(1));
    EXPECT_EQ(a->inputs[0]->start, source);
    EXPECT_EQ(a->inputs[0]->type, ConnectionType_VideoSource);
    EXPECT_EQ(b->inputs[1]->start, a);
    // Loading makes new connections instead of reviving the stored ids, so nothing may rely on an
    // id surviving a save and load.
    EXPECT_NE(a->inputs[0]->id, first->id);
}

TEST_F(GraphServiceTest, FailedLoadedConnectionsAreRetriedOnceThenReported) {
    auto a = added(makeScaleShader("a")), b = added(makeScaleShader("b"));
    join(a, b);
    // Entry 1 names an end that does not exist, entry 2 has an unknown type between two real
    // effects, and entry 3 would reverse the a -> b made above.
    const json section = {
        {"1", {{"type", 0}, {"start", "a"}, {"end", "missing"}, {"inputSlot", 0}, {"outputSlot", 0}}},
        {"2", {{"type", 2}, {"start", "a"}, {"end", "b"}, {"inputSlot", 1}, {"outputSlot", 0}}},
        {"3", {{"type", 0}, {"start", "b"}, {"end", "a"}, {"inputSlot", 0}, {"outputSlot", 0}}},  // a cycle
    };
    // The cycle refusal appears twice because the first pass and the one retry both try entry 3.
    // The final list is the result of the retry, and entry 2 shows its start as MISSING although
    // an effect with that id exists.
    EXPECT_EQ(captureStdout([&] { graph->loadConnections(section); }),
              "Refused connection b -> a: it would close a cycle\n"
              "Retrying 3 failed connections...\n"
              "Refused connection b -> a: it would close a cycle\n"
              "WARNING: 3 connections failed to load:\n"
              "  - a -> missing (start: exists, end: MISSING)\n"
              "  - a -> b (start: MISSING, end: exists)\n"
              "  - b -> a (start: exists, end: exists)\n");
    // What remains is the a -> b from the join.
    EXPECT_EQ(graph->connections.size(), 1u);

    // An entry lacking a field, here inputSlot, is not counted as a failed connection: the JSON
    // exception reaches the caller.
    const json truncated = {{"1", {{"type", 0}, {"start", "a"}, {"end", "b"}, {"outputSlot", 0}}}};
    EXPECT_THROW(graph->loadConnections(truncated), json::exception);
}

TEST_F(GraphServiceTest, OpeningAWorkspaceReplacesTheGraph) {
    auto source = addedSource("s", {255, 0, 0, 255});
    auto a = added(makeScaleShader("a"));
    join(source, a);
    // Null sections are valid and stand for an empty graph, so opening this file must drop
    // everything built above.
    write("workspace.json", R"({"sources": null, "shaders": null, "connections": null})");
    ASSERT_TRUE(ConfigService::getService()->openWorkspace((dir.path() / "workspace.json").string()));
    EXPECT_TRUE(graph->shaders.empty());
    EXPECT_TRUE(graph->connections.empty());
    EXPECT_TRUE(sources->videoSources.empty());
    // The test still holds the source after the service has let it go, so it can check that the
    // object was detached and not merely forgotten.
    EXPECT_EQ(source->feedbackSource, nullptr);
    EXPECT_TRUE(source->outputs.empty());
}

}  // namespace
}  // namespace halcyra::test
