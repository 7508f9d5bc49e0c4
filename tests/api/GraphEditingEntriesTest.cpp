/*
 * Tests the entries that edit the graph: adding, connecting, replacing, copying and removing
 * nodes, with undo and redo, workspace files, the graph-changed callback and object lifetimes.
 * Edits go in through the hlc_ calls, and the outcome is read back from the command stack and the
 * services behind them. Those are shared by the whole process and outlive a single test, so the
 * fixture empties them before and after each one. While the engine is stopped the calls run inline
 * on the test's own thread, which lets a test look into the services directly. A few tests start
 * the engine thread to cover the hand-over, and stop it once their checks are through.
 */
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/core/ObjectRegistry.h"
#include "engine/graph/Command.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/parameters/OscillationService.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterService.h"
#include "engine/kit/ofFbo.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/api/EngineFixture.h"
#include "tests/graph/GraphTestSupport.h"

using namespace halcyra::test;

namespace {
// Passed to hlc_add_shader. The tests index parameters 0 and 1 and oscillators 0 and 1 of this
// effect, so a replacement type must have at least two of each.
constexpr int hsbType = 1;
// Must be a generator that is written to a workspace: the save tests expect to find it again.
constexpr int plasmaSource = 12;

// The callback takes no arguments and so cannot reach a test's locals; the count lives here, and a
// test zeroes it just before the calls it wants counted.
int graphChanges = 0;
void onGraphChanged() { graphChanges++; }

using halcyra::test::take;

// Returned as a set so that ids from before and after an edit compare without regard to the order
// of the connections.
std::set<std::string> connectionIds() {
    std::set<std::string> ids;
    for (const auto& connection : ShaderChainerService::getService()->allConnections()) ids.insert(connection->id);
    return ids;
}

// Gives each test an empty graph, undo history and clipboard, with the callback counter at zero.
class GraphEditing : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Returning from the base SetUp does not end this one: without a display, or after a fatal
        // failure there, the rest has to be left out here.
        if (IsSkipped() || HasFatalFailure()) return;
        // Clearing comes before the counter is zeroed and the callback registered, so nothing done
        // here is counted in a test.
        reset();
        graphChanges = 0;
        hlc_register_graph_changed_callback(onGraphChanged);
    }
    void TearDown() override {
        // Unregistered first, so that the clean-up below reports no changes.
        hlc_register_graph_changed_callback(nullptr);
        reset();
        EngineTest::TearDown();
    }
    // Empties the services directly instead of calling hlc_clear_graph, which would leave an undo
    // step that holds the old graph.
    static void reset() {
        // A test that ended inside a group leaves its depth above zero; the groups are closed
        // before the history is cleared, so the next test's edits are not gathered into them.
        CommandStack& stack = CommandStack::instance();
        while (stack.groupDepth > 0) stack.endGroup();
        stack.clear();
        // The clipboard holds nodes of its own, apart from the undo steps, and is emptied
        // separately.
        stack.clipboardNodes.clear();
        VideoSourceService::getService()->clear();
        ShaderChainerService::getService()->clear();
    }
    // Null for an id that is not in the graph, which is how the tests see that an effect is gone.
    static std::shared_ptr<Shader> shader(const std::string& id) { return ShaderChainerService::getService()->shaderForId(id); }
};
}  // namespace

TEST_F(GraphEditing, UndoneRemovalBringsTheEffectBackReachableWithItsConnections) {
    std::string source = take(hlc_add_shader_video_source(plasmaSource));
    std::string effect = take(hlc_add_shader(hsbType));
    std::string after = take(hlc_add_shader(hsbType));
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(effect.empty());
    take(hlc_make_connection(source.c_str(), effect.c_str(), 1, 0, 0));
    take(hlc_make_connection(effect.c_str(), after.c_str(), 0, 0, 0));
    // Kept to show later that undo makes new connections instead of bringing the old ones back
    // under their ids.
    const std::set<std::string> before = connectionIds();

    // The test holds the objects from here on, so the identity checks after the undo cannot be met
    // by a new object that happens to get a freed one's address.
    std::shared_ptr<Shader> node = shader(effect);
    std::shared_ptr<Parameter> hue = node->shaderSettings->parameters[0];
    std::shared_ptr<Oscillator> running = node->shaderSettings->oscillators[0];
    std::shared_ptr<Oscillator> idle = node->shaderSettings->oscillators[1];
    hue->setValue(0.25f);
    // One oscillator is switched on and the other left off, so an undo that enabled both, or
    // neither, would fail.
    OscillationService::getService()->setOscillatorEnabled(running, true);

    hlc_remove_connectable(effect.c_str());
    EXPECT_EQ(shader(effect), nullptr);
    // Removal also takes the effect's parameters out of the id lookup; the id can still be read
    // because the test holds the parameter.
    EXPECT_EQ(ParameterService::getService()->parameterForId(hue->paramId), nullptr);
    EXPECT_TRUE(ShaderChainerService::getService()->allConnections().empty());

    hlc_undo();
    ASSERT_EQ(shader(effect), node) << "the very object, under its id";
    EXPECT_FLOAT_EQ(hue->value, 0.25f);
    EXPECT_EQ(ParameterService::getService()->parameterForId(hue->paramId), hue);
    OscillationService* oscillation = OscillationService::getService();
    EXPECT_EQ(oscillation->oscillatorForParameter(running->target), running);
    EXPECT_TRUE(running->enabled->boolValue);
    // The flag alone is not enough: the oscillator must also be back in the service's set of
    // enabled ones, exactly once.
    EXPECT_EQ(oscillation->enabledOscillators().count(running), 1u);
    EXPECT_FALSE(idle->enabled->boolValue) << "oscillators come back as they were";
    const std::set<std::string> remade = connectionIds();
    // Both edges return, the one from the source and the one to the following effect.
    ASSERT_EQ(remade.size(), 2u);
    for (const auto& id : remade) EXPECT_EQ(before.count(id), 0u) << "connections come back with new ids";
    EXPECT_EQ(node->inputs.at(0)->start->connId(), source);

    // Redo has to find the restored effect again although its connections now have other ids than
    // when it was first removed.
    hlc_redo();
    EXPECT_EQ(shader(effect), nullptr);
    EXPECT_TRUE(ShaderChainerService::getService()->allConnections().empty());
}

TEST_F(GraphEditing, AddUndoRedoKeepsIdAndValues) {
    std::string effect = take(hlc_add_shader(hsbType));
    std::shared_ptr<Shader> node = shader(effect);
    std::shared_ptr<Parameter> saturation = node->shaderSettings->parameters[1];
    // Setting the value directly records no step, so the undo below takes back the addition. The
    // value survives only because redo puts the same object back instead of building a new one.
    saturation->setValue(1.5f);
    hlc_undo();
    EXPECT_EQ(shader(effect), nullptr);
    hlc_redo();
    EXPECT_EQ(shader(effect), node);
    EXPECT_FLOAT_EQ(saturation->value, 1.5f);
    EXPECT_EQ(ParameterService::getService()->parameterForId(saturation->paramId), saturation);
}

TEST_F(GraphEditing, GroupedEditsAndBlendUndoAsOneStep) {
    std::string a = take(hlc_add_shader_video_source(plasmaSource));
    std::string b = take(hlc_add_shader(hsbType));
    // Forgets the two additions above, so the counts below cover the group alone and hlc_can_undo
    // turns false once it is undone.
    CommandStack::instance().clear();

    hlc_begin_undo_group();
    std::string mixer = take(hlc_add_shader(hsbType));
    take(hlc_make_connection(a.c_str(), mixer.c_str(), 1, 0, 0));
    take(hlc_make_connection(b.c_str(), mixer.c_str(), 0, 0, 0));
    hlc_end_undo_group();
    EXPECT_EQ(CommandStack::instance().undoStack.size(), 1u);
    hlc_undo();
    EXPECT_EQ(shader(mixer), nullptr);
    EXPECT_TRUE(ShaderChainerService::getService()->allConnections().empty());
    EXPECT_FALSE(hlc_can_undo());

    // The entry makes a node and two connections and groups them itself, with no group opened by
    // the caller.
    std::string blend = take(hlc_create_blend_between(a.c_str(), b.c_str()));
    ASSERT_FALSE(blend.empty());
    EXPECT_EQ(shader(blend)->type(), 80);
    // Zero shows that the entry closed the group it opened; a depth left above zero would swallow
    // later edits.
    EXPECT_EQ(CommandStack::instance().groupDepth, 0);
    // The earlier undo emptied this list, so the single step is the blend.
    EXPECT_EQ(CommandStack::instance().undoStack.size(), 1u);
    EXPECT_EQ(ShaderChainerService::getService()->allConnections().size(), 2u);
    hlc_undo();
    EXPECT_EQ(shader(blend), nullptr);
    EXPECT_TRUE(ShaderChainerService::getService()->allConnections().empty());
}

// A gesture of several entries as one handed-over call: they run back to back on the engine thread,
// none of them waiting, and the undo group they made undoes as one step.
TEST_F(GraphEditing, OneCallRunsItsEntriesBackToBackOnTheEngineThread) {
    struct Gesture {
        std::string source, effect, connection;
        bool isOnEngineThread = false;
        // Starts below zero so that a callback that never ran cannot pass the check for exactly
        // zero.
        double waitedMs = -1.0;
    } gesture{take(hlc_add_shader_video_source(plasmaSource)), {}, {}};
    // Adding the source recorded a step and reported a change; both are cleared so that only the
    // gesture counts.
    CommandStack::instance().clear();
    graphChanges = 0;
    hlc_engine_start();
    // Returns after the function has run, which is what allows a local to be passed as context and
    // read straight afterwards.
    hlc_run_as_one_call(
        [](void* context) {
            // A lambda passed as a plain function pointer cannot capture, so the gesture arrives
            // through the context pointer.
            Gesture& made = *static_cast<Gesture*>(context);
            made.isOnEngineThread = isEngineThread();
            // Read before and after on the same thread, so the difference covers only these
            // entries; if none of them waits, it is exactly 0.0.
            const double before = hlc_debug_thread_waited_ms();
            hlc_begin_undo_group();
            made.effect = take(hlc_add_shader(hsbType));
            made.connection = take(hlc_make_connection(made.source.c_str(), made.effect.c_str(), 1, 0, 0));
            hlc_end_undo_group();
            made.waitedMs = hlc_debug_thread_waited_ms() - before;
        },
        &gesture);
    EXPECT_TRUE(gesture.isOnEngineThread);
    EXPECT_EQ(gesture.waitedMs, 0.0);
    EXPECT_FALSE(gesture.connection.empty());
    // One for the added effect and one for the connection; opening and closing a group reports
    // nothing.
    EXPECT_EQ(graphChanges, 2);
    EXPECT_EQ(CommandStack::instance().undoStack.size(), 1u);
    hlc_undo();
    EXPECT_EQ(shader(gesture.effect), nullptr);
    EXPECT_TRUE(ShaderChainerService::getService()->allConnections().empty());
    hlc_run_as_one_call(nullptr, nullptr);  // nothing to run
    // The fixture's clean-up edits the services from this thread, so the engine thread is ended
    // first.
    hlc_engine_stop();
}

TEST_F(GraphEditing, PasteCopiesConnectedEffectsOffsetFromTheClipboard) {
    std::string first = take(hlc_add_shader(hsbType));
    std::string second = take(hlc_add_shader(hsbType));
    take(hlc_make_connection(first.c_str(), second.c_str(), 0, 0, 0));
    // Only the first effect is moved. The second stays at x = 0, which gives the two copies
    // different expected positions: 100 + 40 = 140 and 0 + 40 = 40.
    hlc_set_connectable_position(first.c_str(), 100.0f, 50.0f);
    std::shared_ptr<Parameter> tinted = shader(first)->shaderSettings->parameters[0];
    tinted->setValue(0.5f);
    tinted->setColor(0.1f, 0.2f, 0.3f, 1.0f);

    int count = 0;
    EXPECT_EQ(hlc_paste_connectables(&count), nullptr) << "empty clipboard";
    // The null and the unknown id are passed over, leaving two nodes on the clipboard from four
    // entries.
    const char* ids[] = {first.c_str(), nullptr, "no-such-node", second.c_str()};
    hlc_copy_connectables(ids, 4);
    ASSERT_EQ(CommandStack::instance().clipboard().size(), 2u);

    // The second round pastes the same clipboard again. It must land on 140 too, not 180: the
    // offset counts from the clipboard node, not from the previous paste.
    for (int round = 0; round < 2; ++round) {
        char** pasted = hlc_paste_connectables(&count);
        ASSERT_EQ(count, 2);
        // Pasted ids come in the order the nodes were copied, so index 0 is the copy of the first
        // effect.
        std::shared_ptr<Shader> copy = shader(pasted[0]);
        std::shared_ptr<Shader> copyOfSecond = shader(pasted[1]);
        ASSERT_TRUE(copy && copyOfSecond);
        EXPECT_NE(copy->shaderId, first);
        EXPECT_FLOAT_EQ(copy->shaderSettings->x->value, 140.0f) << "offset from the clipboard node, round " << round;
        EXPECT_FLOAT_EQ(copy->shaderSettings->y->value, 90.0f);
        EXPECT_FLOAT_EQ(copyOfSecond->shaderSettings->x->value, 40.0f);
        ASSERT_TRUE(copyOfSecond->inputs.count(0));
        // The copy's input must lead to the other copy; an edge left on the original would tie the
        // pasted group to the old one.
        EXPECT_EQ(copyOfSecond->inputs.at(0)->start, copy) << "the edge joins the copies";

        std::shared_ptr<Parameter> copied = copy->shaderSettings->parameters[0];
        EXPECT_FLOAT_EQ(copied->value, 0.5f);
        EXPECT_NE(copied->color, tinted->color) << "the copy has its own colour record";
        EXPECT_EQ(*copied->color, *tinted->color);
        // Recolouring the copy must leave the original at 0.1. It must not reach the clipboard
        // either, or the next round's comparison with the original colour would fail.
        copied->setColor(0.9f, 0.9f, 0.9f, 1.0f);
        EXPECT_FLOAT_EQ((*tinted->color)[0], 0.1f);
        hlc_free_string_array(pasted, count);
    }
    // Two originals and two copies from each of two rounds; the clipboard's own nodes are not part
    // of the graph.
    EXPECT_EQ(ShaderChainerService::getService()->allShaders().size(), 6u);
}

TEST_F(GraphEditing, WorkspaceKeepsNodeIdsAndValuesAndMakesNewConnectionIds) {
    std::string source = take(hlc_add_shader_video_source(plasmaSource));
    std::string effect = take(hlc_add_shader(hsbType));
    std::string link = take(hlc_make_connection(source.c_str(), effect.c_str(), 1, 0, 0));
    hlc_set_connectable_position(effect.c_str(), 12.0f, 34.0f);
    shader(effect)->shaderSettings->parameters[0]->setValue(0.75f);

    const std::string path = (appData.path() / "set.json").string();
    hlc_save_workspace_to_path(path.c_str(), "set");
    // Empties the graph first, so that whatever is found after loading came from the file.
    hlc_clear_graph();
    ASSERT_TRUE(ShaderChainerService::getService()->allShaders().empty());
    ASSERT_TRUE(hlc_load_workspace(path.c_str()));

    ASSERT_NE(VideoSourceService::getService()->videoSourceForId(source), nullptr);
    std::shared_ptr<Shader> loaded = shader(effect);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->shaderSettings->parameters[0]->value, 0.75f);
    EXPECT_FLOAT_EQ(loaded->shaderSettings->x->value, 12.0f);
    EXPECT_FLOAT_EQ(loaded->shaderSettings->y->value, 34.0f);
    ASSERT_EQ(connectionIds().size(), 1u);
    EXPECT_NE(*connectionIds().begin(), link);
    // The saved connection names its ends by node id, so it can be remade only because the nodes
    // keep theirs.
    EXPECT_EQ(loaded->inputs.at(0)->start->connId(), source);
}

TEST_F(GraphEditing, ConnectionToAMissingEndIsRetriedOnceAndReported) {
    std::string effect = take(hlc_add_shader(hsbType));
    // The document has no nodes. The start is reported as existing because the effect is already
    // in the graph and loading this document leaves it there.
    nlohmann::json document = {
        {"connections",
         {{"c1", {{"start", effect}, {"end", "gone"}, {"type", 0}, {"inputSlot", 0}, {"outputSlot", 0}}}}}};
    const std::string path = (appData.path() / "broken.json").string();
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before it is loaded.
    std::ofstream(path) << document.dump();
    // Loading still succeeds: a connection that cannot be made is reported on standard output and
    // does not fail the workspace.
    std::string out = captureStdout([&] { ASSERT_TRUE(hlc_load_workspace(path.c_str())); });
    EXPECT_NE(out.find("Retrying 1 failed connections..."), std::string::npos) << out;
    EXPECT_NE(out.find("WARNING: 1 connections failed to load:"), std::string::npos);
    EXPECT_NE(out.find("  - " + effect + " -> gone (start: exists, end: MISSING)"), std::string::npos);
}

TEST_F(GraphEditing, SectionsWriteNullForAnEmptyGraphAndSkipEmptyGenerators) {
    // An empty section is null, not an empty object.
    EXPECT_TRUE(ShaderChainerService::getService()->config().is_null());
    EXPECT_TRUE(VideoSourceService::getService()->config().is_null());
    take(hlc_add_shader_video_source(11));
    EXPECT_TRUE(VideoSourceService::getService()->config().is_null()) << "the empty generator is not saved";
    std::string kept = take(hlc_add_shader_video_source(plasmaSource));
    nlohmann::json section = VideoSourceService::getService()->config();
    ASSERT_TRUE(section.contains(kept));
    EXPECT_EQ(section[kept]["shaderSourceType"], plasmaSource);

    VideoSourceService* sources = VideoSourceService::getService();
    // The section key and the id differ on purpose: the loader returns the key, while the source
    // is registered under its id. The position given as text reads as 0 instead of failing the
    // load.
    nlohmann::json strange = {{"key", {{"videoSourceType", 4}, {"id", "real-id"}, {"shaderSourceType", 12}, {"x", "left"}}}};
    EXPECT_EQ(sources->loadVideoSources(strange), std::vector<std::string>{"key"});
    ASSERT_NE(sources->videoSourceForId("real-id"), nullptr);
    EXPECT_FLOAT_EQ(sources->videoSourceForId("real-id")->position.x, 0.0f);
    // An entry that lacks its type throws, unlike one with an unusable position; the shader
    // section below behaves the same way.
    EXPECT_THROW(sources->loadVideoSources({{"a", {{"id", "x"}}}}), nlohmann::json::type_error);
    EXPECT_THROW(ShaderChainerService::getService()->loadShaders({{"a", {{"x", 1}}}}), nlohmann::json::type_error);
}

TEST_F(GraphEditing, BadInputChangesNothingAndRecordsNothing) {
    std::string effect = take(hlc_add_shader(hsbType));
    // The valid addition recorded a step, which would hide whether the bad calls record one.
    CommandStack::instance().clear();
    EXPECT_EQ(hlc_add_shader(0), nullptr);
    EXPECT_EQ(hlc_add_shader(9999), nullptr);
    EXPECT_EQ(hlc_make_connection("nothing", effect.c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(hlc_make_connection(effect.c_str(), effect.c_str(), 0, 0, 0), nullptr) << "a cycle is refused";
    EXPECT_EQ(hlc_make_connection(nullptr, effect.c_str(), 0, 0, 0), nullptr);
    EXPECT_EQ(hlc_replace_shader("nothing", hsbType), nullptr);
    // The new type has to be refused before the old effect is taken out; the last check of this
    // test relies on it.
    EXPECT_EQ(hlc_replace_shader(effect.c_str(), 0), nullptr);
    EXPECT_EQ(hlc_replace_video_source("nothing", plasmaSource), nullptr);
    EXPECT_EQ(hlc_create_blend_between("nothing", effect.c_str()), nullptr);
    hlc_remove_connectable("nothing");
    hlc_remove_shader("nothing");
    hlc_remove_video_source("nothing");
    hlc_remove_connection("nothing");
    const char* unknown[] = {"nothing"};
    hlc_copy_connectables(unknown, 1);
    // A null list is ignored even though the count says three.
    hlc_copy_connectables(nullptr, 3);
    EXPECT_FALSE(hlc_can_undo());
    EXPECT_TRUE(CommandStack::instance().clipboard().empty());
    // Still the one effect from the start: neither the refused additions nor the failed blend left
    // a node behind.
    EXPECT_EQ(ShaderChainerService::getService()->allShaders().size(), 1u);
    EXPECT_NE(shader(effect), nullptr) << "a failed replacement keeps the old effect";
}

TEST_F(GraphEditing, ReplacementsMoveConnectionsOutsideTheUndoList) {
    std::string source = take(hlc_add_shader_video_source(plasmaSource));
    std::string effect = take(hlc_add_shader(hsbType));
    take(hlc_make_connection(source.c_str(), effect.c_str(), 1, 0, 0));
    CommandStack::instance().clear();
    std::string replaced = take(hlc_replace_video_source(source.c_str(), 16));
    // A replaced source keeps its id, whereas a replaced effect, below, gets a new one and its old
    // id stops resolving.
    EXPECT_EQ(replaced, source);
    // Compares with the object now registered under the id, so a connection still holding the old
    // source would fail.
    EXPECT_EQ(shader(effect)->inputs.at(0)->start, VideoSourceService::getService()->videoSourceForId(source));
    std::string newEffect = take(hlc_replace_shader(effect.c_str(), hsbType));
    ASSERT_FALSE(newEffect.empty());
    EXPECT_EQ(shader(effect), nullptr);
    // One step upstream is the source, which shows that the incoming connection moved to the new
    // effect.
    EXPECT_EQ(hlc_get_upstream_depth(newEffect.c_str()), 1);
    // The history was cleared before both replacements, so neither of them recorded a step.
    EXPECT_FALSE(hlc_can_undo());
}

TEST_F(GraphEditing, GraphChangedCallbackFiresForTheListedEntriesOnly) {
    struct Case {
        const char* entry;
        std::function<void()> call;
        int calls;
    };
    // Filled in by the first two cases and read by later ones when they run; the lambdas capture
    // by reference, since both are still empty while the table is built.
    std::string source, effect;
    // The cases run in order on one graph and build on each other: paste needs the copy before it,
    // and undo and redo need the steps recorded so far. A new case can therefore change what later
    // ones do. The count follows the entry and not its effect: removing an unknown node reports a
    // change, while removing a source through its own entry does not.
    std::vector<Case> cases = {
        {"add source", [&] { source = take(hlc_add_shader_video_source(plasmaSource)); }, 1},
        {"add shader", [&] { effect = take(hlc_add_shader(hsbType)); }, 1},
        {"connect", [&] { take(hlc_make_connection(source.c_str(), effect.c_str(), 1, 0, 0)); }, 1},
        {"connect null", [&] { take(hlc_make_connection(nullptr, effect.c_str(), 1, 0, 0)); }, 0},
        {"position", [&] { hlc_set_connectable_position(effect.c_str(), 1, 2); }, 0},
        {"select", [&] { hlc_select_connectable(effect.c_str()); }, 0},
        {"deselect", [] { hlc_deselect_connectable(); }, 0},
        {"copy", [&] { const char* ids[] = {effect.c_str()}; hlc_copy_connectables(ids, 1); }, 0},
        {"paste", [] {
             int n = 0;
             char** pasted = hlc_paste_connectables(&n);  // the count is written by the call
             hlc_free_string_array(pasted, n);
         }, 1},
        {"group", [] { hlc_begin_undo_group(); hlc_end_undo_group(); }, 0},
        {"undo", [] { hlc_undo(); }, 1},
        {"redo", [] { hlc_redo(); }, 1},
        {"remove source", [&] { hlc_remove_video_source(source.c_str()); }, 0},
        {"remove shader", [&] { hlc_remove_shader(effect.c_str()); }, 1},
        {"remove unknown", [] { hlc_remove_connectable("nothing"); }, 1},
        {"clear", [] { hlc_clear_graph(); }, 1},
    };
    for (const auto& c : cases) {
        // Zeroed for each case, so a wrong count is blamed on the entry that caused it.
        graphChanges = 0;
        c.call();
        EXPECT_EQ(graphChanges, c.calls) << c.entry;
    }
}

TEST_F(GraphEditing, EngineThreadHandOverAndFlags) {
    hlc_engine_start();
    std::string source = take(hlc_add_shader_video_source(plasmaSource));
    std::string effect = take(hlc_add_shader(hsbType));
    take(hlc_make_connection(source.c_str(), effect.c_str(), 1, 0, 0));
    hlc_set_shader_bypassed(effect.c_str(), 1);
    // Read straight after the setting: each call is handed over and waited for, so the new value
    // is already there.
    EXPECT_TRUE(hlc_is_shader_bypassed(effect.c_str()));
    hlc_set_connectable_enabled(source.c_str(), false);
    EXPECT_FALSE(hlc_is_connectable_enabled(source.c_str()));
    // An unknown id gives the same answer as a disabled node.
    EXPECT_FALSE(hlc_is_connectable_enabled("nothing"));
    EXPECT_TRUE(hlc_can_undo());
    hlc_undo();
    EXPECT_TRUE(hlc_can_redo());
    hlc_engine_stop();
}

TEST_F(GraphEditing, LeakTestReturnsLiveCountsToTheirBaseline) {
    // Parses a fresh copy of the registry at each call and keeps only the live counts by class
    // name.
    auto live = [] { return nlohmann::json::parse(ObjectRegistry::instance().toJson())["live"]; };
    hlc_engine_start();
    // A first run creates whatever stays alive for good after first use, so that the baseline
    // includes it and the measured run is not charged for it.
    char* warmUp = hlc_run_leak_test(1);
    ASSERT_NE(warmUp, nullptr);
    std::free(warmUp);
    nlohmann::json baseline = live();
    char* result = nullptr;
    std::string out = captureStdout([&] { result = hlc_run_leak_test(4); });
    ASSERT_NE(result, nullptr);
    // The text before the final memory figure; the change since the start follows it in brackets,
    // which is why the search for the bracket begins here.
    const std::string marker = "LEAK_TEST_FINAL_AFTER_UNDO_CLEAR: rss=";
    size_t at = out.find(marker);
    ASSERT_NE(at, std::string::npos) << out;
    size_t delta = out.find("(", at);
    ASSERT_NE(delta, std::string::npos);
    // The delta follows a two-byte sign; four cycles must not cost more than a few frame buffers.
    // AddressSanitizer holds freed memory back in quarantine, so there LeakSanitizer judges leaks.
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(std::atof(out.c_str() + delta + 3), 64.0) << out.substr(at, 80);
#endif
    nlohmann::json after = nlohmann::json::parse(result)["live"];
    std::free(result);
    // A class missing from the baseline counts as 0, so a kind of object that first stays alive
    // during the measured run fails too.
    for (const auto& [name, count] : after.items()) EXPECT_EQ(count, baseline.value(name, 0)) << name;
    EXPECT_FALSE(hlc_can_undo());
    hlc_engine_stop();
    EXPECT_TRUE(ShaderChainerService::getService()->allShaders().empty());
}

// What a long show leans on: a cleared graph waits in the undo history without its frame buffers,
// the node editor's previews of its nodes go when the editor lets them go, and the nodes themselves
// go once more steps than the history keeps have pushed the clear out.
TEST_F(GraphEditing, AClearedGraphWaitsForUndoWithoutFrameBuffersAndGoesOnceTheHistoryDropsIt) {
    hlc_engine_start();
    const std::string source = take(hlc_add_shader_video_source(plasmaSource));
    const std::string effect = take(hlc_add_shader(hsbType));
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(effect.empty());
    take(hlc_make_connection(source.c_str(), effect.c_str(), 1, 0, 0));
    for (const std::string& id : {source, effect}) hlc_start_sharing_frames(id.c_str());
    // Polled, since an exchange need not be there as soon as sharing is asked for.
    ASSERT_TRUE(eventually([&] {
        return hlc_get_frame_exchange(source.c_str()) != nullptr && hlc_get_frame_exchange(effect.c_str()) != nullptr;
    }));
    // Weak pointers, so that the test itself does not keep the nodes alive; they are looked up on
    // the engine thread, which is running and uses the graph.
    const auto [sourceNode, effectNode] = runOnEngineThread([&] {
        return std::pair<std::weak_ptr<VideoSource>, std::weak_ptr<Shader>>(
            VideoSourceService::getService()->videoSourceForId(source), shader(effect));
    });
    // Locks the node only inside the handed-over call, so the strong reference is gone when the
    // answer arrives. An expired node also gives false, so a false answer shows released buffers
    // only where the node is known to be alive.
    auto allocated = [](const std::weak_ptr<Connectable>& node) {
        return runOnEngineThread([node] {
            const std::shared_ptr<Connectable> held = node.lock();
            const std::shared_ptr<ofFbo> frame = held ? held->frame() : nullptr;
            return frame && frame->isAllocated();
        });
    };
    ASSERT_TRUE(allocated(sourceNode));
    ASSERT_TRUE(allocated(effectNode));

    hlc_clear_graph();
    EXPECT_TRUE(hlc_can_undo());
    // Checked before the buffers: with the node still alive, the next answer means that its frame
    // buffer was released, not that the node went.
    EXPECT_FALSE(sourceNode.expired());  // held for undo
    EXPECT_FALSE(allocated(sourceNode));
    EXPECT_FALSE(allocated(effectNode));
    // The nodes have left the graph by now, but the entry still takes their ids and lets the
    // previews go.
    for (const std::string& id : {source, effect}) hlc_stop_sharing_frames(id.c_str());
    EXPECT_EQ(hlc_get_frame_exchange(source.c_str()), nullptr);
    EXPECT_EQ(hlc_get_frame_exchange(effect.c_str()), nullptr);

    // The history keeps ten steps: ten more additions push the clear (and the graph it holds) out.
    for (size_t step = 0; step < CommandStack::maxSteps; ++step) take(hlc_add_shader(hsbType));
    // The clear was the newest step when the additions began: nine would leave it as the oldest of
    // ten, and the tenth drops it. The nodes must be gone as soon as that call returns, so nothing
    // is polled here.
    EXPECT_TRUE(sourceNode.expired());
    EXPECT_TRUE(effectNode.expired());
    hlc_engine_stop();
}
