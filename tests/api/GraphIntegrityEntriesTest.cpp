// Inputs and edit sequences that used to lose or corrupt the graph, driven through the flat interface
// of a real engine: workspace files, connections, undo and redo, and a save-open-save round trip of
// every node kind this build makes.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/graph/Command.h"
#include "engine/graph/Settings.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/api/EngineFixture.h"
#include "tests/graph/GraphTestSupport.h"

using namespace halcyra::test;
using nlohmann::json;

namespace {
// Numbers taken by hlc_add_shader and hlc_add_shader_video_source. The workspace texts below use
// the same ones, as shaderType 1 and shaderSourceType 12.
constexpr int hsbType = 1;
constexpr int gameboyType = 54;
constexpr int plasmaSource = 12;
constexpr int galaxySource = 21;

using halcyra::test::take;

// Reads in binary, as file() writes, so texts can be compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// These helpers reach into the engine's own objects. Once the engine thread is started, call them
// inside runOnEngineThread.
ShaderChainerService* graph() { return ShaderChainerService::getService(); }
std::shared_ptr<Shader> shader(const std::string& id) { return graph()->shaderForId(id); }
// Returns the first parameter with this name, or null if there is none. The node must exist, since
// its pointer is used unchecked; tests assert that first where an open might have dropped it.
std::shared_ptr<Parameter> parameterNamed(const std::string& node, const std::string& name) {
    for (const auto& p : shader(node)->shaderSettings->parameters)
        if (p->name == name) return p;
    return nullptr;
}

// Every connection is held by the graph and by both of its ends, which are registered nodes.
void expectConsistentGraph() {
    // A failed ASSERT leaves only this helper, not the calling test. Run it on the engine thread,
    // as it walks the live maps.
    for (const auto& [id, c] : graph()->connections) {
        ASSERT_TRUE(c && c->start && c->end) << id;
        // A connection may start at an effect or at a source, and each kind is looked up in its
        // own registry. Comparing the pointers, not just the ids, catches a connection that still
        // holds a stale node under a reused id.
        auto startShader = std::dynamic_pointer_cast<Shader>(c->start);
        if (startShader) EXPECT_EQ(shader(startShader->shaderId), startShader) << id;
        else EXPECT_EQ(VideoSourceService::getService()->videoSourceForId(c->start->connId()), c->start) << id;
        EXPECT_EQ(shader(c->end->connId()), c->end) << id;
        EXPECT_EQ(c->end->inputs.at(c->inputSlot), c) << id;
    }
}

// Fixture for edits on a running engine. The test thread sends hlc_ calls and reads internals
// through runOnEngineThread, and the graph and history are emptied on both sides of each test.
class GraphIntegrity : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The engine thread renders only when asked; the graph's internals are read on it.
        hlc_engine_start();
        hlc_debug_suspend_rendering(true);
        hlc_set_resolution(0);  // 240p: enough to see a picture, quick to render
        // With time held still, the same graph gives the same pixel, which the before and after
        // comparisons of animated sources depend on.
        hlc_debug_freeze_time(1.5);
        runOnEngineThread(reset);
    }
    void TearDown() override {
        // TearDown runs even when SetUp was skipped or failed, and then there may be no engine
        // thread to run on. A fatal failure in the test body skips this reset too; the next SetUp
        // clears what is left.
        if (!IsSkipped() && !HasFatalFailure()) runOnEngineThread(reset);
        EngineTest::TearDown();
    }
    // The history, the sources and the graph are singletons that outlive a test, so each has to be
    // emptied. Static, so that it can be handed to runOnEngineThread without a fixture object.
    static void reset() {
        CommandStack::instance().clear();
        VideoSourceService::getService()->clear();
        graph()->clear();
    }
    // Writes into the test's own data folder and returns the full path. A name used twice is
    // overwritten, and empty text just prepares a path for a later save.
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = (appData.path() / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    // Rendering is suspended, so an edit shows in the picture only after frames are asked for.
    // Returns the centre pixel, or 0 if the node has no frame.
    unsigned pixelAfterRender(const std::string& id) {
        hlc_debug_render_frames(2, 7);
        return hlc_debug_frame_pixel(id.c_str(), 0.5f, 0.5f);
    }
    // A source feeding an effect, the graph that an open must keep or replace whole.
    void buildChain() {
        source = take(hlc_add_shader_video_source(plasmaSource));
        effect = take(hlc_add_shader(hsbType));
        // The last three arguments are type, output slot and input slot. Type 1 is for a start
        // that is a source, type 0 for one that is an effect.
        ASSERT_FALSE(take(hlc_make_connection(source.c_str(), effect.c_str(), 1, 0, 0)).empty());
    }
    std::string source, effect;
};
}  // namespace

TEST(GraphIntegrityStart, ANumberNoFloatHoldsInConfigJsonSkipsOnlyThatParameter) {
    TempDir appData;
    // The folder and its config.json have to be in place before hlc_engine_init, which restores
    // the graph from them. That is why this test does not use the fixture.
    setenv("HALCYRA_APPDATA", appData.path().c_str(), 1);
    // 1e300 is valid JSON and fits a double, but the largest float is about 3.4e38.
    std::ofstream(appData.path() / "config.json")
        << R"({"shaders": {"h1": {"shaderType": 1, "param": {"Hue": 1e300, "Saturation": 0.5}, "osc": {}}}})";
    hlc_set_data_path(dataDir().c_str());
    std::string out;
    bool isUp = false;
    out = captureStdout([&] { isUp = hlc_engine_init(); });
    // A failed start is put down to a missing display only when DISPLAY is unset. With DISPLAY set
    // the test goes on and the next line reports the failure.
    HALCYRA_NEEDS_SERVICE("display", isUp || std::getenv("DISPLAY"), "no OpenGL display");
    EXPECT_TRUE(isUp);
    ASSERT_NE(shader("h1"), nullptr);
    EXPECT_NE(out.find("Parameter Hue: skipping 1e+300"), std::string::npos) << out;
    EXPECT_FLOAT_EQ(parameterNamed("h1", "Hue")->value, 0.0f);
    // Saturation comes after Hue in the same object, so its value shows that reading went on past
    // the skipped one.
    EXPECT_FLOAT_EQ(parameterNamed("h1", "Saturation")->value, 0.5f);
    hlc_engine_stop();
}

TEST_F(GraphIntegrity, OpeningAFileEitherReplacesTheGraphWholeOrLeavesItAsItWas) {
    // One file text and its expected outcome. Cases that must not open carry a null check, which
    // the loop never reaches for them.
    struct Case {
        const char* name;
        std::string text;
        bool opens;
        std::function<void()> check;  // after an open that succeeded
    };
    const std::vector<Case> cases = {
        {"not JSON", "{\"shaders\": ", false, nullptr},
        {"an array", "[1, 2]", false, nullptr},
        {"a number", "12", false, nullptr},
        {"a hue no float holds",
         R"({"shaders": {"h1": {"shaderType": 1, "param": {"Hue": 1e300, "Saturation": 0.5}, "osc": {}}},
             "sources": {}, "connections": {}})",
         true,
         [] {
             runOnEngineThread([] {
                 ASSERT_NE(shader("h1"), nullptr);
                 EXPECT_FLOAT_EQ(parameterNamed("h1", "Hue")->value, 0.0f);
                 EXPECT_FLOAT_EQ(parameterNamed("h1", "Saturation")->value, 0.5f);
             });
         }},
        {"numbers no int holds",
         R"({"sources": {"s1": {"videoSourceType": 1e10, "id": "s1", "x": 0, "y": 0},
                         "s2": {"videoSourceType": 4, "id": "s2", "shaderSourceType": -1e12, "x": 0, "y": 0},
                         "s3": {"videoSourceType": 4, "id": "s3", "shaderSourceType": 12, "x": 0, "y": 0}},
             "shaders": {"h1": {"shaderType": 1, "param": {}, "osc": {}},
                         "h2": {"shaderType": 18446744073709551615, "param": {}, "osc": {}}},
             "connections": {"c1": {"start": "s3", "end": "h1", "type": 1, "inputSlot": 1e10, "outputSlot": 0},
                             "c2": {"start": "s3", "end": "h1", "type": 4294967297, "inputSlot": 0, "outputSlot": 0},
                             "c3": {"start": "s3", "end": "h1", "type": 1, "inputSlot": 0, "outputSlot": 0}}})",
         true,
         [] {
             runOnEngineThread([] {
                 ASSERT_NE(shader("h1"), nullptr);
                 EXPECT_EQ(VideoSourceService::getService()->videoSourceForId("s1"), nullptr);
                 // Only c3 is left: c1 has an input slot beyond int, and c2 has type 4294967297,
                 // which is 2^32 + 1 and would pass for a valid type 1 if cut to 32 bits.
                 ASSERT_EQ(graph()->connections.size(), 1u);
                 EXPECT_EQ(shader("h1")->inputs.at(0)->start->connId(), "s3");
                 EXPECT_TRUE(graph()->config().contains("h2")) << "an unknown type is kept";
             });
             hlc_debug_render_frames(2, 7);
             EXPECT_NE(hlc_debug_frame_pixel("h1", 0.5f, 0.5f), 0u);
         }},
        {"one paramId twice",
         R"({"shaders": {"h1": {"shaderType": 1, "param": {"Hue": {"value": 0.25, "paramId": "Hue-same"}}, "osc": {}},
                         "h2": {"shaderType": 1, "param": {"Hue": {"value": 0.75, "paramId": "Hue-same"}}, "osc": {}}}})",
         true,
         [] {
             // Held as a shared pointer across the removal below, to be compared with what the
             // registry then returns.
             auto first = runOnEngineThread([] { return parameterNamed("h1", "Hue"); });
             runOnEngineThread([&] {
                 auto second = parameterNamed("h2", "Hue");
                 // The effect read first keeps the id from the file and the second gets a new one,
                 // so both can be found by id.
                 EXPECT_EQ(first->paramId, "Hue-same");
                 EXPECT_NE(second->paramId, "Hue-same");
                 EXPECT_EQ(ParameterService::getService()->parameterForId(second->paramId), second);
             });
             // Removing h2 must drop only its own entry. If both parameters shared an id, this
             // would also unregister the one that h1 still uses.
             hlc_remove_shader("h2");
             runOnEngineThread(
                 [&] { EXPECT_EQ(ParameterService::getService()->parameterForId("Hue-same"), first); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty graph, so nothing opened by the case before it can make
        // this one pass.
        runOnEngineThread(reset);
        buildChain();
        take(hlc_add_shader(gameboyType));  // leaves an undo step
        const unsigned before = pixelAfterRender(effect);
        // 0 is also the answer for a node without a frame, so a non-zero pixel is needed for the
        // later comparison to mean anything.
        ASSERT_NE(before, 0u);
        const std::string path = file("case.json", c.text);
        bool isOpen = false;
        captureStdout([&] { isOpen = hlc_load_workspace(path.c_str()); });
        EXPECT_EQ(isOpen, c.opens);
        if (!c.opens) {
            runOnEngineThread([&] {
                ASSERT_NE(shader(effect), nullptr);
                EXPECT_EQ(shader(effect)->inputs.at(0)->start->connId(), source);
            });
            EXPECT_TRUE(hlc_can_undo()) << "a rejected file leaves the history alone";
            EXPECT_EQ(pixelAfterRender(effect), before);
            // A rejected open must not write to the file either.
            EXPECT_EQ(readText(path), c.text);
            continue;
        }
        EXPECT_FALSE(hlc_can_undo()) << "the history of the graph that is gone is gone";
        runOnEngineThread([&] {
            EXPECT_EQ(shader(effect), nullptr) << "the open replaced the graph";
            // Checked before the case's own check, which may edit the graph again, as the
            // duplicate id case does.
            expectConsistentGraph();
        });
        c.check();
    }
}

TEST_F(GraphIntegrity, ConnectionsAreCheckedAgainstTheirNodes) {
    buildChain();
    std::string second = take(hlc_add_shader(hsbType));
    // A connection to attempt, with the last three fields in the order hlc_make_connection takes
    // them.
    struct Case {
        const char* name;
        std::string start, end;
        int type, outputSlot, inputSlot;
    };
    const Case refused[] = {
        {"input slot 1 of a one-input effect", source, second, 1, 0, 1},
        {"input slot 9", source, second, 1, 0, 9},
        {"a side chain from a source", source, second, 1, 10, 0},
        {"a side chain from an effect that offers none", effect, second, 0, 10, 0},
        {"output slot 3", effect, second, 0, 3, 0},
        {"type 0 from a source", source, second, 0, 0, 0},
        {"type 1 from an effect", effect, second, 1, 0, 0},
        {"a cycle", second, effect, 0, 0, 0},
    };
    // Makes effect feed second, which turns the last case into a cycle and fills second's input 0,
    // so that a refused connection has something it could wrongly replace.
    take(hlc_make_connection(effect.c_str(), second.c_str(), 0, 0, 0));
    // With the history empty, hlc_can_undo turns true only if a refused connection was recorded.
    runOnEngineThread([] { CommandStack::instance().clear(); });
    const size_t count = runOnEngineThread([] { return graph()->connections.size(); });
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        std::string made;
        std::string out = captureStdout(
            [&] { made = take(hlc_make_connection(c.start.c_str(), c.end.c_str(), c.type, c.outputSlot, c.inputSlot)); });
        EXPECT_TRUE(made.empty());
        EXPECT_NE(out.find("Refused connection"), std::string::npos) << out;
        EXPECT_EQ(runOnEngineThread([] { return graph()->connections.size(); }), count);
        EXPECT_FALSE(hlc_can_undo());
    }
    // What a refused connection would have replaced still renders.
    EXPECT_EQ(runOnEngineThread([&] { return shader(second)->inputs.at(0)->start->connId(); }), effect);
    EXPECT_NE(pixelAfterRender(second), 0u);
}

TEST_F(GraphIntegrity, UndoGivesBackWhatTheEditTook) {
    // Undoing a connection that took another's input brings the other back, in pixels too.
    std::string plasma = take(hlc_add_shader_video_source(plasmaSource));
    std::string galaxy = take(hlc_add_shader_video_source(galaxySource));
    std::string mixer = take(hlc_add_shader(hsbType));
    take(hlc_make_connection(plasma.c_str(), mixer.c_str(), 1, 0, 0));
    const unsigned fromPlasma = pixelAfterRender(mixer);
    // Input 0 holds one connection, so this one pushes out the one from plasma.
    captureStdout([&] { take(hlc_make_connection(galaxy.c_str(), mixer.c_str(), 1, 0, 0)); });
    const unsigned fromGalaxy = pixelAfterRender(mixer);
    // If both generators gave the same centre pixel, the comparison after the undo would prove
    // nothing.
    ASSERT_NE(fromPlasma, fromGalaxy);
    // A single undo has to take out the new connection and put back the old one, since both
    // changes came from one call.
    hlc_undo();
    runOnEngineThread([&] {
        // Asserted first because at() throws on an empty slot.
        ASSERT_TRUE(shader(mixer)->inputs.count(0));
        EXPECT_EQ(shader(mixer)->inputs.at(0)->start->connId(), plasma);
    });
    EXPECT_EQ(pixelAfterRender(mixer), fromPlasma);

    // Generator numbers without a generator add nothing and record nothing.
    runOnEngineThread([] { CommandStack::instance().clear(); });
    for (int index : {27, 45, 76, 105, -1}) {
        SCOPED_TRACE(index);
        std::string out = captureStdout([&] { EXPECT_EQ(take(hlc_add_shader_video_source(index)), ""); });
        EXPECT_NE(out.find("No generator at index"), std::string::npos) << out;
        EXPECT_FALSE(hlc_can_undo());
        // Replacing with such a number is refused as well, and the count after the loop shows that
        // plasma is still there.
        EXPECT_EQ(take(hlc_replace_video_source(plasma.c_str(), index)), "");
    }
    EXPECT_EQ(runOnEngineThread([] { return VideoSourceService::getService()->allVideoSources().size(); }), 2u);
}

TEST_F(GraphIntegrity, EditSequencesAroundAnOpenKeepOneNodePerId) {
    buildChain();
    std::string second = take(hlc_add_shader(hsbType));
    take(hlc_make_connection(effect.c_str(), second.c_str(), 0, 0, 0));
    const std::string path = file("saved.json", "");
    // The file holds source, effect and second in a chain. Opening it again before each sequence
    // brings back the same ids, so the edits can go on using the strings captured here.
    hlc_save_workspace_to_path(path.c_str(), "saved");
    const std::vector<std::pair<const char*, std::function<void()>>> sequences = {
        {"clear, then undo", [] { hlc_clear_graph(); hlc_undo(); }},
        {"remove, then undo", [&] { hlc_remove_connectable(second.c_str()); hlc_undo(); }},
        {"two undos, then a redo", [&] {
             hlc_remove_connectable(second.c_str());
             hlc_remove_connectable(effect.c_str());
             hlc_undo();
             hlc_undo();
             hlc_redo();
         }},
    };
    for (const auto& [name, edit] : sequences) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(hlc_load_workspace(path.c_str()));
        EXPECT_FALSE(hlc_can_undo());
        captureStdout(edit);
        runOnEngineThread(expectConsistentGraph);
        // Goes one step further back than the sequence did. The open emptied the history, so this
        // must not bring in a second copy of a node from the previous round.
        hlc_undo();  // nothing left from before the open
        runOnEngineThread(expectConsistentGraph);
        // Undo and redo may leave second absent or without an input, so it is tested for null
        // first and its picture is checked only when something feeds it.
        const bool isFed = runOnEngineThread([&] { return shader(second) && shader(second)->inputs.count(0) > 0; });
        if (isFed) {
            EXPECT_NE(pixelAfterRender(second), 0u);
        }
    }
}

TEST_F(GraphIntegrity, EveryNodeKindSurvivesSaveOpenSave) {
    std::vector<std::string> sources, effects;
    for (int index = 0; index < 105; ++index) {
        if (index == 11) continue;  // the "Select Shader" placeholder is never saved
        std::string id;
        captureStdout([&] { id = take(hlc_add_shader_video_source(index)); });
        // An index without a generator gives an empty id, which has to be ruled out before the
        // lookup result is used. Sources that have no generator shader are left off the list.
        if (!id.empty() && runOnEngineThread([&] {
                return VideoSourceService::getService()->videoSourceForId(id)->generatorShader() != nullptr;
            }))
            sources.push_back(id);
    }
    // Type numbers that make no effect return an empty id and are passed over, so the list follows
    // whatever this build offers.
    for (int type = 1; type < 190; ++type) {
        std::string id;
        captureStdout([&] { id = take(hlc_add_shader(type)); });
        if (!id.empty()) effects.push_back(id);
    }
    ASSERT_FALSE(sources.empty());
    ASSERT_FALSE(effects.empty());
    for (size_t i = 0; i < effects.size(); ++i) {
        // Builds chains of three effects, each begun by a source: effect 0 takes source 0, effects
        // 1 and 2 take the effect before them, effect 3 takes source 1. The remainder reuses
        // sources when there are more chains than sources.
        const std::string& start = i % 3 == 0 ? sources[(i / 3) % sources.size()] : effects[i - 1];
        EXPECT_FALSE(take(hlc_make_connection(start.c_str(), effects[i].c_str(), i % 3 == 0 ? 1 : 0, 0, 0)).empty());
        // A different x for each effect, so positions mixed up between nodes would show in the
        // comparison of the files.
        hlc_set_connectable_position(effects[i].c_str(), 10.0f * i, 20.0f);
    }
    // Values away from the defaults: transparent black, Gameboy's handheld look.
    std::vector<std::string> gameboys;
    for (const std::string& id : effects) {
        if (runOnEngineThread([&] { return shader(id)->type(); }) != gameboyType) continue;
        gameboys.push_back(id);
        runOnEngineThread([&] {
            parameterNamed(id, "Tint Color")->setColor(0.0f, 0.0f, 0.0f, 0.0f);
            parameterNamed(id, "Scale")->setValue(3.0f);
            parameterNamed(id, "Color")->setBoolValue(false);
        });
        // The shift leaves the top byte, which is alpha.
        ASSERT_EQ(pixelAfterRender(id) >> 24, 0u) << "transparent black tint: alpha 0";
    }
    ASSERT_FALSE(gameboys.empty());
    // A node this build cannot make, with a connection, rides along.
    const std::string newer = file("newer.json", R"({"shaders": {"from-a-newer-build": {"shaderType": 4000, "param": {},
        "osc": {}, "shaderId": "from-a-newer-build", "x": 1.0, "y": 2.0}}, "connections": {"cz": {"id": "cz",
        "start": "from-a-newer-build", "end": ")" + effects.back() + R"(", "type": 0, "inputSlot": 0, "outputSlot": 0}}})");
    {
        const std::string first = file("first.json", "");
        hlc_save_workspace_to_path(first.c_str(), "first");
        // The unknown node is merged into a file the engine saved itself, so one open brings in
        // both. The merged text goes back under the same name, which is the path opened next.
        json merged = json::parse(readText(first));
        json extra = json::parse(readText(newer));
        merged["shaders"].update(extra["shaders"]);
        merged["connections"].update(extra["connections"]);
        file("first.json", merged.dump(4));
        ASSERT_TRUE(hlc_load_workspace(first.c_str()));
    }
    const std::string a = file("a.json", ""), b = file("b.json", "");
    // Saved only after the merged file was opened, so both a and b are the engine's own output and
    // differ only by one more open and save.
    hlc_save_workspace_to_path(a.c_str(), "a");
    ASSERT_TRUE(hlc_load_workspace(a.c_str()));
    hlc_save_workspace_to_path(b.c_str(), "b");

    // Connection ids are new on every open: name each connection after its ends.
    auto canonical = [](const std::string& path) {
        json document = json::parse(readText(path));
        json named = json::object();
        for (auto& [id, c] : document["connections"].items()) {
            // For example, start "s", end "e" and input slot 0 give "s>e:0". The extra connection
            // cz shares its end and slot with another one, but its start differs, so the names
            // stay distinct.
            std::string name = c["start"].get<std::string>() + ">" + c["end"].get<std::string>() + ":" +
                               std::to_string(c["inputSlot"].get<int>());
            // The inner id is renamed only if it matches its key, so an entry where the two
            // disagree still shows up as a difference.
            if (c["id"] == id) c["id"] = name;
            named[name] = c;
        }
        // A json object keeps its keys sorted, so after the renaming the order in the dump no
        // longer depends on the generated ids.
        document["connections"] = named;
        return document.dump(4);
    };
    const std::string textA = canonical(a), textB = canonical(b);
    EXPECT_EQ(textA, textB);
    json saved = json::parse(readText(b));
    EXPECT_TRUE(saved["shaders"].contains("from-a-newer-build"));
    // Unlike connections the engine builds, this one keeps its id, because its start node could
    // not be made.
    EXPECT_TRUE(saved["connections"].contains("cz"));
    EXPECT_EQ(saved["shaders"].size(), effects.size() + 1);
    // Only presence is checked, not the number of sources, since those without a generator shader
    // were not put on the list.
    for (const std::string& id : sources) EXPECT_TRUE(saved["sources"].contains(id)) << id;
    // Each effect was given exactly one incoming connection, and cz is the one more.
    EXPECT_EQ(saved["connections"].size(), effects.size() + 1);
    for (const std::string& id : gameboys) {
        // 0.0 and 3.0 are exact in float and double alike, so plain equality holds after the trip
        // through text.
        EXPECT_EQ(saved["shaders"][id]["param"]["Tint Color"]["a"], 0.0);
        EXPECT_EQ(saved["shaders"][id]["param"]["Scale"]["value"], 3.0);
        EXPECT_EQ(pixelAfterRender(id) >> 24, 0u) << "still transparent after the round trip";
    }
}
