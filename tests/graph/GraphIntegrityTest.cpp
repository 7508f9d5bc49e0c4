// What the graph keeps whole: nodes it cannot make, connections only its nodes can hold, and the
// state an undo has to give back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/graph/Command.h"
#include "engine/graph/EffectFactory.h"
#include "engine/graph/GraphCommands.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/VideoSourceSettings.h"
#include "tests/graph/GraphFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;

// The command stack is one instance shared by the whole process, so entries from one test would be
// there for the next one to undo. It is emptied before and after each test, the second time while
// the base fixture is still up, since its commands can keep removed nodes alive.
class GraphIntegrityTest : public GraphServiceTest {
protected:
    void SetUp() override {
        GraphServiceTest::SetUp();
        CommandStack::instance().clear();
    }
    void TearDown() override {
        CommandStack::instance().clear();
        GraphServiceTest::TearDown();
    }
    ParameterService* parameters = ParameterService::getService();
};

TEST_F(GraphIntegrityTest, ReRegisteringAnIdRemovesTheOlderObjectSafely) {
    auto source = addedSource("s", {255, 0, 0, 255});
    auto old = added(makeScaleShader("a"));
    join(source, old);
    // Selects the older object so that the test can see the selection dropped instead of left on a
    // removed node.
    graph->selectConnectable(old);
    auto newer = makeScaleShader("a");
    captureStdout([&] { graph->addShader(newer); });  // removes `old` through the map entry it replaces
    EXPECT_EQ(graph->shaderForId("a"), newer);
    EXPECT_EQ(graph->selectedConnectable, nullptr);
    // `old` is still held here, which lets the test check that the removal cut it off from its
    // neighbours at both ends.
    EXPECT_TRUE(old->inputs.empty());
    EXPECT_TRUE(source->outputs.empty());
    EXPECT_TRUE(graph->connections.empty());
    EXPECT_EQ(old->feedbackDestination, nullptr);
    // Both objects carry the id "a", so cleaning up after the older one must not take the newer
    // one's feedback destination with it.
    EXPECT_NE(newer->feedbackDestination, nullptr);
}

TEST_F(GraphIntegrityTest, UndoingAConnectionThatReplacedAnotherBringsTheOtherBack) {
    auto red = addedSource("r", {255, 0, 0, 255});
    auto blue = addedSource("b", {0, 0, 255, 255});
    auto effect = added(makeScaleShader("e"));
    CommandStack& stack = CommandStack::instance();
    // Made through the stack and not with join, so that each connection becomes an entry that can
    // be undone.
    ASSERT_TRUE(stack.makeConnection(red, effect, ConnectionType_VideoSource, 0, 0, true));
    // Takes the slot that red holds. The one entry therefore covers two changes, red's connection
    // broken and blue's made, and undoing it has to reverse both.
    captureStdout([&] { stack.makeConnection(blue, effect, ConnectionType_VideoSource, 0, 0, true); });
    EXPECT_EQ(effect->inputs.at(0)->start, blue);

    stack.undo();
    ASSERT_TRUE(effect->inputs.count(0));
    EXPECT_EQ(effect->inputs.at(0)->start, red);
    // Exactly one: the connection must not come back twice.
    EXPECT_EQ(red->outputs.at(0).size(), 1u);
    EXPECT_TRUE(blue->outputs.empty());
    EXPECT_EQ(graph->connections.size(), 1u);
    // Renders a frame to show that the restored connection carries the picture and is not just
    // listed.
    step();
    EXPECT_EQ(centre(*effect->canvas), (Rgba{255, 0, 0, 255}));

    // Redoing breaks red's connection once more, and the undo after it must bring red back a
    // second time.
    captureStdout([&] { stack.redo(); });
    EXPECT_EQ(effect->inputs.at(0)->start, blue);
    stack.undo();
    EXPECT_EQ(effect->inputs.at(0)->start, red);
    stack.undo();  // the first connection
    EXPECT_TRUE(effect->inputs.empty());
}

TEST_F(GraphIntegrityTest, AnUndoneRemovalGivesBackExactlyWhatTheRemovalTook) {
    auto source = addedSource("s", {255, 0, 0, 255});
    auto effect = added(makeScaleShader("e"));
    auto below = added(makeScaleShader("below"));
    join(source, effect);
    join(effect, below);
    auto driver = std::make_shared<Parameter>("Loudness", 0.5f, 0.0f, 1.0f, ParameterType_Float);
    auto& settings = *effect->scaleSettings;
    // Favourite and oscillator go to the gain and the driver to the offset. Each parameter lacks
    // what the other has, so an undo that hands everything to both is caught as well as one that
    // forgets something.
    parameters->addFavorite(settings.gain);
    settings.offset->setDriver(driver);
    OscillationService::getService()->setOscillatorEnabled(settings.gainOscillator, true);
    // Comes after the joins, since connecting an effect further down moves the mark on to it.
    parameters->toggleStageShader("e");
    // Copied now because the parameter is later looked up by id while its effect is out of the
    // graph.
    const std::string offsetId = settings.offset->paramId;

    struct Case {
        const char* name;
        std::function<void()> remove;
    };
    // The second case starts from what the first undo restored, so anything lost there also shows
    // up here.
    const Case cases[] = {
        {"one removal", [&] { CommandStack::instance().removeShader(effect); }},
        {"the whole graph", [&] { CommandStack::instance().execute(std::make_shared<ClearGraphCommand>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captureStdout(c.remove);
        ASSERT_EQ(graph->shaderForId("e"), nullptr);
        // A removal must clear the parameter service's records too, though the settings object
        // itself lives on in the test's hands.
        EXPECT_FALSE(parameters->isFavorite(settings.gain));
        EXPECT_FALSE(parameters->isStageShader("e"));
        EXPECT_FALSE(parameters->isDriven(settings.offset));
        EXPECT_EQ(parameters->parameterForId(offsetId), nullptr);

        captureStdout([] { CommandStack::instance().undo(); });
        // The very same object has to return, not a rebuilt copy; otherwise pointers such as
        // `settings` would refer to a node outside the graph.
        ASSERT_EQ(graph->shaderForId("e"), effect);
        EXPECT_TRUE(parameters->isFavorite(settings.gain));
        EXPECT_TRUE(settings.gain->favorited);
        EXPECT_FALSE(parameters->isFavorite(settings.offset));
        EXPECT_TRUE(parameters->isStageShader("e")) << "the remade connection must not move the mark on";
        EXPECT_FALSE(parameters->isStageShader("below"));
        EXPECT_TRUE(parameters->isDriven(settings.offset));
        EXPECT_EQ(parameters->parameterForId(offsetId), settings.offset);
        // The oscillator that was off must stay off: the undo restores the earlier set and does
        // not enable all of them.
        EXPECT_TRUE(OscillationService::getService()->enabledOscillators().count(settings.gainOscillator));
        EXPECT_FALSE(OscillationService::getService()->enabledOscillators().count(settings.offsetOscillator));
        EXPECT_EQ(effect->inputs.at(0)->start, source);
    }
    // A source whose own settings the service never registered does not get them registered by an undo.
    const std::string widthId = source->videoSourceSettings->parameters.front()->paramId;
    ASSERT_EQ(parameters->parameterForId(widthId), nullptr);
    captureStdout([&] { CommandStack::instance().removeVideoSource(source); });
    captureStdout([] { CommandStack::instance().undo(); });
    EXPECT_EQ(sources->videoSourceForId("s"), source);
    EXPECT_EQ(parameters->parameterForId(widthId), nullptr);
}

TEST_F(GraphIntegrityTest, ASecondHolderOfAParamIdGetsAFreshOne) {
    auto first = added(makeScaleShader("a"));
    const std::string shared = first->scaleSettings->gain->paramId;
    // Both parameters claim the id that the first node's gain already holds, so each needs a new
    // one, and the two new ones must differ. The stored value 2.0 is still taken over; only the id
    // is replaced.
    const json stored = {{"param", {{"Gain", {{"value", 2.0}, {"paramId", shared}}}, {"Offset", {{"paramId", shared}}}}},
                         {"osc", json::object()}};
    std::shared_ptr<ScaleShader> second;
    std::string out = captureStdout([&] { second = added(std::make_shared<ScaleShader>(new ScaleSettings("b", stored, "Scale"))); });
    EXPECT_NE(out.find("paramId " + shared + " is already in use"), std::string::npos) << out;
    const auto& gain = second->scaleSettings->gain;
    const auto& offset = second->scaleSettings->offset;
    EXPECT_FLOAT_EQ(gain->value, 2.0f);
    EXPECT_NE(gain->paramId, shared);
    EXPECT_NE(offset->paramId, shared);
    EXPECT_NE(offset->paramId, gain->paramId);
    EXPECT_EQ(parameters->parameterForId(gain->paramId), gain);
    EXPECT_EQ(parameters->parameterForId(offset->paramId), offset);
    // The earlier holder keeps its entry, so lookups by the shared id do not change when the
    // second node arrives.
    EXPECT_EQ(parameters->parameterForId(shared), first->scaleSettings->gain);

    captureStdout([&] { graph->removeShader(second, true); });
    EXPECT_EQ(parameters->parameterForId(shared), first->scaleSettings->gain) << "the other node's entry stays";
    EXPECT_EQ(OscillationService::getService()->oscillatorForParameter(first->scaleSettings->gain),
              first->scaleSettings->gainOscillator);
}

TEST_F(GraphIntegrityTest, NodesThisBuildCannotMakeAreKeptWithTheirConnectionsAndWrittenBack) {
    auto known = added(makeScaleShader("known"));
    // Carries an unknown type and a key no current field matches. The whole object must come back
    // unchanged when the graph is saved.
    const json newer = {{"shaderType", 4000}, {"shaderId", "u1"}, {"param", {{"Future", 1}}}, {"osc", json::object()},
                        {"x", 5.0}, {"y", 6.0}, {"somethingNew", {1, 2, 3}}};
    // 1e10 is beyond a 32-bit integer, whose largest value is 2147483647, so the type cannot be
    // read as a number at all.
    const json huge = json::parse(R"({"shaderType": 1e10, "shaderId": "u2"})");
    const json section = {{"u1", newer}, {"u2", huge}};
    // The returned collection is empty since neither entry could be made into a shader; they are
    // kept aside instead.
    std::string out = captureStdout([&] { EXPECT_TRUE(graph->loadShaders(section).empty()); });
    EXPECT_NE(out.find("Keeping Shader u1 of type 4000"), std::string::npos) << out;
    EXPECT_NE(out.find("\"shaderType\" 10000000000.0: out of range"), std::string::npos) << out;

    // c1 and c2 each join the known effect to a kept node and must be kept as well. c3 leads to an
    // id that is neither, and c4 has real ends but slots out of range, so both are dropped.
    const json links = json::parse(R"({
        "c1": {"id": "c1", "start": "u1", "end": "known", "type": 0, "inputSlot": 0, "outputSlot": 0},
        "c2": {"id": "c2", "start": "known", "end": "u2", "type": 0, "inputSlot": 3, "outputSlot": 0},
        "c3": {"id": "c3", "start": "known", "end": "nobody", "type": 0, "inputSlot": 0, "outputSlot": 0},
        "c4": {"id": "c4", "start": "known", "end": "known", "type": 0, "inputSlot": 1e10, "outputSlot": -1e12}})");
    out = captureStdout([&] { graph->loadConnections(links); });
    EXPECT_NE(out.find("connection \"inputSlot\" 10000000000.0: out of range"), std::string::npos) << out;
    EXPECT_TRUE(known->inputs.empty());

    json shaders = graph->config();
    EXPECT_EQ(shaders["u1"], newer);
    EXPECT_EQ(shaders["u2"], huge);
    EXPECT_TRUE(shaders.contains("known"));
    json connections = graph->connectionsConfig();
    // Two entries, which shows that c3 and c4 are gone.
    EXPECT_EQ(connections.size(), 2u) << connections.dump();
    EXPECT_EQ(connections["c1"], links["c1"]);
    EXPECT_EQ(connections["c2"], links["c2"]);

    // A connection to a node that goes is not written while the node is gone.
    captureStdout([&] { CommandStack::instance().removeShader(known); });
    // Both kept connections have `known` at one end, so with it removed there is nothing to write
    // and the section is null. They are held back, not deleted, as the undo shows.
    EXPECT_TRUE(graph->connectionsConfig().is_null());
    captureStdout([] { CommandStack::instance().undo(); });
    EXPECT_EQ(graph->connectionsConfig().size(), 2u);

    // Clearing drops them; undoing the clear brings them back.
    captureStdout([] { CommandStack::instance().execute(std::make_shared<ClearGraphCommand>()); });
    EXPECT_TRUE(graph->config().is_null());
    captureStdout([] { CommandStack::instance().undo(); });
    // Undoing the clear must restore the kept entry in full, including the fields nothing here
    // understands.
    EXPECT_EQ(graph->config()["u1"], newer);
    EXPECT_EQ(graph->connectionsConfig().size(), 2u);
}

TEST_F(GraphIntegrityTest, ABareNumberNoFloatHoldsSkipsOnlyThatParameter) {
    std::shared_ptr<ScaleSettings> settings;
    std::string out = captureStdout([&] {
        settings = std::make_shared<ScaleSettings>(
            "a", json::parse(R"({"param": {"Gain": 1e300, "Offset": 0.5}, "osc": {}})"), "Scale");
    });
    // The largest float is about 3.4e38, so 1e300 cannot be stored. Gain stays at its default of
    // 1, while Offset, read from the same object, still gets its 0.5.
    EXPECT_NE(out.find("Parameter Gain: skipping 1e+300"), std::string::npos) << out;
    EXPECT_FLOAT_EQ(settings->gain->value, 1.0f);
    EXPECT_FLOAT_EQ(settings->offset->value, 0.5f);
    // These settings belong to no shader in the graph, so the test has to unregister their
    // parameters itself.
    settings->unregisterParameters();
}

// Mixers offer one input more than they have filled: an undo must give every input back, whatever
// order the stored connections come in (ids are random, so several rounds meet several orders).
TEST_F(GraphIntegrityTest, UndoGivesBackEveryInputOfAMixer) {
    // Describes each connection by its ends and slots and leaves the id out. Sorting makes the
    // result independent of the map's order, so two wirings compare equal whenever the same nodes
    // are joined the same way.
    auto wiring = [&] {
        std::vector<std::string> lines;
        for (const auto& [id, c] : graph->connections)
            lines.push_back(c->start->connId() + " -> " + c->end->connId() + " in " + std::to_string(c->inputSlot) +
                            " out " + std::to_string(c->outputSlot));
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    struct Mixer {
        const char* name;
        ShaderType type;
    };
    for (const Mixer mixer : {Mixer{"MultiMix", 74}, Mixer{"Blend", 80}}) {
        SCOPED_TRACE(mixer.name);
        // Both mixers use the ids "mix" and "after", so the graph is emptied before the next one
        // is built.
        captureStdout([] { CommandStack::instance().execute(std::make_shared<ClearGraphCommand>()); });
        CommandStack::instance().clear();
        auto mix = added(makeEffect(mixer.type, "mix", json(0)));
        ASSERT_TRUE(mix);
        auto after = added(makeScaleShader("after"));
        // Has to run in rising order: slot 2 is open only once 0 and 1 are filled.
        for (int slot = 0; slot < 3; ++slot)
            ASSERT_TRUE(join(addedSource("s" + std::to_string(slot), {255, 0, 0, 255}), mix, slot)) << slot;
        ASSERT_TRUE(join(mix, after));
        const std::vector<std::string> before = wiring();
        // Three sources into the mixer plus the mixer into `after`.
        ASSERT_EQ(before.size(), 4u);

        const std::pair<const char*, std::function<void()>> steps[] = {
            {"clear all nodes", [] { CommandStack::instance().execute(std::make_shared<ClearGraphCommand>()); }},
            {"remove the mixer", [&] { CommandStack::instance().removeShader(mix); }},
        };
        // Each removal starts from the state the previous undo left, so an input lost in one round
        // stays lost and fails the later ones too.
        for (int round = 0; round < 4; ++round) {
            for (const auto& [name, remove] : steps) {
                SCOPED_TRACE(name);
                captureStdout(remove);
                // Proves that the removal changed something; without it, an undo that did nothing
                // could pass.
                EXPECT_NE(wiring(), before);
                std::string out = captureStdout([] { CommandStack::instance().undo(); });
                // Looks for the refusal text as well as the end result, because a connection tried
                // before its input was open would be refused even if a later attempt put it right.
                EXPECT_EQ(out.find("Refused connection"), std::string::npos) << out;
                EXPECT_EQ(wiring(), before);
            }
        }
    }
}

}  // namespace
}  // namespace halcyra::test
