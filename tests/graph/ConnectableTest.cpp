/*
 * Checks how nodes find what feeds them, how a connection is written out and freed, and which
 * answers of an effect depend on its type number. The tests wire effects and source nodes with
 * connect, then ask the node at the end of a chain about its upstream. Nodes and connections refer
 * to each other, so tests that connect nodes finish with disconnectAll.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/sources/VideoSourceSettings.h"
#include "tests/graph/GraphTestSupport.h"

namespace halcyra::test {
namespace {

using nlohmann::json;

int liveCount(const char* className) {
    json counts = json::parse(ObjectRegistry::instance().toJson());
    // A class without an entry counts as 0.
    return counts["live"].value(className, 0);
}

std::shared_ptr<ScaleShader> effect(const std::string& id) {
    return std::make_shared<ScaleShader>(new ScaleSettings(id, json(), "Scale"));
}

TEST(Connectable, AnUnconnectedEffectHasNothingUpstream) {
    auto lone = effect("lone");
    Connectable::VisitedSet visited;
    EXPECT_FALSE(lone->hasUpstreamOfType(ConnectableType_VideoSource, visited));
    // The walks skip nodes already in the set, so a set left over from the first call could make
    // the second one return null for the wrong reason.
    visited.clear();
    EXPECT_EQ(lone->upstreamOfType(ConnectableType_VideoSource, visited), nullptr);
    EXPECT_EQ(lone->inputFrame(), nullptr);
    // Without a source upstream: fresh default settings on every call.
    auto first = lone->sourceSettings(), second = lone->sourceSettings();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->settingsId, second->settingsId);
    EXPECT_EQ(first->width->value, 720.0f);
    EXPECT_EQ(lone->connectableType(), ConnectableType_Shader);
    EXPECT_EQ(lone->connId(), "lone");
    EXPECT_EQ(lone->frameCount, 0u);
    EXPECT_TRUE(lone->enabled);
    EXPECT_FALSE(lone->bypass);
}

// From mixer, the search for a source enters c at slot 0, finds only c again, then takes slot 1
// through b and a to the source. The search for a shader stops at c, the first node it meets. From
// b it finds a, so the starting node does not count as its own upstream.
TEST(Connectable, UpstreamWalksAreDepthFirstInSlotOrderAndSurviveCycles) {
    auto source = std::make_shared<SourceNode>("source");
    auto a = effect("a"), b = effect("b"), c = effect("c"), mixer = effect("mixer");
    connect(source, a);
    connect(a, b);
    // mixer: slot 0 fed by a chain without a source (c, which loops back into itself), slot 1 by b.
    connect(c, c);
    connect(c, mixer, 0);
    connect(b, mixer, 1);

    struct Case {
        std::shared_ptr<Connectable> from;
        ConnectableType kind;
        std::shared_ptr<Connectable> found;
    };
    const Case cases[] = {
        {b, ConnectableType_VideoSource, source},     {b, ConnectableType_Shader, a},
        {mixer, ConnectableType_VideoSource, source},  // after the whole upstream of slot 0
        {mixer, ConnectableType_Shader, c},           {c, ConnectableType_VideoSource, nullptr},  // the self-loop ends
    };
    for (const Case& test : cases) {
        Connectable::VisitedSet visited;
        // One row tests both walks: a null `found` means that hasUpstreamOfType must return false
        // and upstreamOfType null.
        EXPECT_EQ(test.from->hasUpstreamOfType(test.kind, visited), test.found != nullptr) << test.from->connId();
        visited.clear();
        EXPECT_EQ(test.from->upstreamOfType(test.kind, visited), test.found) << test.from->connId();
    }
    disconnectAll({source, a, b, c, mixer});
}

TEST(Connectable, InputFrameIsTheLowestOccupiedSlot) {
    auto source = std::make_shared<SourceNode>("source");
    auto other = effect("other");
    auto mixer = effect("mixer");
    connect(source, mixer, 1);
    EXPECT_EQ(mixer->inputFrame(), source->output);
    // Slot 0 is filled after slot 1 and still wins, so the choice follows the slot number and not
    // the order of connecting.
    connect(other, mixer, 0);
    EXPECT_EQ(mixer->inputFrame(), other->canvas);
    disconnectAll({source, other, mixer});
}

TEST(Connection, SerializesEveryMemberAndCountsItsLife) {
    const int liveBefore = liveCount("Connection");
    {
        // The block ends the life of these three pointers before the last count. The disconnectAll
        // inside it is needed too, as the nodes would otherwise still hold the connection.
        auto source = std::make_shared<SourceNode>("source-id");
        auto end = effect("effect-id");
        auto connection = connect(source, end, 1, 10);
        EXPECT_EQ(liveCount("Connection"), liveBefore + 1);
        EXPECT_EQ(connection->id.size(), 36u);
        json written = connection->serialize();
        // Compares the whole object, so an extra member fails as well as a missing one. Input slot
        // 1 and output slot 10 differ, which would reveal a swap.
        EXPECT_EQ(written, json({{"id", connection->id},
                                 {"start", "source-id"},
                                 {"end", "effect-id"},
                                 {"type", 1},
                                 {"inputSlot", 1},
                                 {"outputSlot", 10}}));
        disconnectAll({source, end});
    }
    EXPECT_EQ(liveCount("Connection"), liveBefore);
}

TEST(ShaderBase, NamesLabelsAndAuxiliaryOutputFollowTheType) {
    auto none = effect("id-0");
    EXPECT_EQ(none->name(), "Select Shader");
    EXPECT_EQ(none->programName(), "Select Shader");
    EXPECT_EQ(none->programPath(), "shaders/Select Shader");

    for (ShaderType type : {0, 1, 7, 41, 45, 101, 189}) {
        // The class and its settings are the same for each number, so the differing answers can
        // come only from the type. Of these seven, 7, 41 and 45 allow the auxiliary output, and
        // 101 is labelled "Blur" with the id after "##".
        auto node = std::make_shared<ScaleShader>(new ScaleSettings("x", json(), "Scale"), type);
        EXPECT_EQ(node->allowsAuxiliary(), type == 7 || type == 41 || type == 45) << type;
        if (type == 101) {
            EXPECT_EQ(node->uniqueLabel(), "Blur##x");
        }
    }
    EXPECT_EQ(none->optionalShaders.allowedTypes.size(), 10u);
    EXPECT_FALSE(none->optionalShaders.forSource);
    EXPECT_EQ(none->settings(), none->shaderSettings);
}

}  // namespace
}  // namespace halcyra::test
