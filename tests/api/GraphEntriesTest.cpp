/*
 * Runs the flat hlc_ calls that read the graph, its rendered frames and its change callback.
 * GraphEntries builds a small graph straight through the services in SetUp: a red source, then two
 * inverting effects, the second fed from the first one's auxiliary output. Tests that need lists
 * or pixels then call hlc_engine_start and look at the graph only through hlc_ functions. Pixels
 * need hlc_debug_render_frames before they are read. Each list handed out goes back to its
 * matching free call, together with its count.
 */
#include <fstream>

#include "engine/api/EngineThread.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/api/EngineFixture.h"
#include "tests/graph/GraphTestSupport.h"

using namespace halcyra::test;

namespace {
// The callback takes no argument, so the count has to live outside the fixture.
int graphChanges = 0;
void onGraphChanged() { graphChanges++; }

// An engine with a red source feeding an inverting effect, in a data folder of test programs.
// An inverting effect that offers the auxiliary output, as feedback effects do.
class SideChainInvert : public ScaleShader {
public:
    explicit SideChainInvert(const std::string& id)
        : ScaleShader(new ScaleSettings(id, nlohmann::json(), "Invert"), 0, "shaders/invert") {
        setup();
    }
    // The connection from auxiliaryOutputSlot in SetUp relies on this, as a side chain is meant
    // for effects that offer one.
    bool allowsAuxiliary() override { return true; }
};

class GraphEntries : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again here.
        if (IsSkipped() || HasFatalFailure()) return;
        // The relative path "shaders/invert" resolves under this root, so the programs are written
        // before the effects that name them are made.
        ofSetDataPathRoot(programs.path());
        std::filesystem::create_directories(programs.path() / "shaders");
        std::ofstream(programs.path() / "shaders/invert.vert") << scaleVert;
        std::ofstream(programs.path() / "shaders/invert.frag") << invertFrag;
        source = std::make_shared<SolidSource>("source-a", std::array<int, 4>{255, 0, 0, 255});
        VideoSourceService::getService()->addVideoSource(source, source->id, nlohmann::json());
        // The first effect added has the id that sorts last, so a list sorted by id would show up
        // in the snapshot test.
        first = std::make_shared<SideChainInvert>("effect-z");
        second = makeInvertShader("effect-a");
        auto* graph = ShaderChainerService::getService();
        graph->addShader(first);
        graph->addShader(second);
        graph->makeConnection(source, first, ConnectionType_VideoSource, 0, 0, false);
        graph->makeConnection(first, second, ConnectionType_Shader, auxiliaryOutputSlot, 0, false);
    }
    TempDir programs;
    std::shared_ptr<SolidSource> source;
    std::shared_ptr<ScaleShader> first, second;
};
}  // namespace

TEST_F(EngineTest, EmptyGraphGivesNullListsThatFreeSafely) {
    // Starting from -1 shows that the 0 checked below was written by the call.
    int count = -1;
    HLCShaderNodeInfo* shaders = hlc_get_shaders(&count);
    EXPECT_EQ(shaders, nullptr);
    EXPECT_EQ(count, 0);
    hlc_free_shaders(shaders, count);
    count = -1;
    EXPECT_EQ(hlc_get_video_sources(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(hlc_get_connections(nullptr), nullptr);
    // A null list is paired with a count of 2, so the free calls must not go by the count alone.
    hlc_free_video_sources(nullptr, 2);
    hlc_free_connections(nullptr, 2);
    EXPECT_EQ(hlc_debug_frame_pixel("nothing", 0, 0), 0u);
    EXPECT_EQ(hlc_debug_frame_pixel(nullptr, 0, 0), 0u);
}

TEST_F(GraphEntries, SnapshotsListNodesAndConnectionsAsTheEngineHoldsThem) {
    hlc_engine_start();
    int count = 0;
    HLCShaderNodeInfo* shaders = hlc_get_shaders(&count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(shaders[0].id, "effect-z") << "oldest first, whatever the ids";
    EXPECT_STREQ(shaders[1].id, "effect-a");
    EXPECT_EQ(shaders[0].isShader, 1);
    EXPECT_EQ(shaders[0].inputCount, 1);
    hlc_free_shaders(shaders, count);

    HLCSourceNodeInfo* sources = hlc_get_video_sources(&count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(sources[0].id, "source-a");
    EXPECT_EQ(sources[0].videoSourceType, VideoSourceType_Image);
    hlc_free_video_sources(sources, count);

    HLCConnectionInfo* connections = hlc_get_connections(&count);
    ASSERT_EQ(count, 2);
    // The order of the connections is not assumed: the loop looks for the one leaving effect-z,
    // and the flag proves it was found.
    bool sawAuxiliary = false;
    for (int i = 0; i < count; ++i) {
        if (std::string(connections[i].startId) == "effect-z") {
            EXPECT_STREQ(connections[i].endId, "effect-a");
            EXPECT_EQ(connections[i].outputSlot, 10);
            EXPECT_EQ(connections[i].type, 0);
            sawAuxiliary = true;
        }
    }
    EXPECT_TRUE(sawAuxiliary);
    hlc_free_connections(connections, count);
}

TEST_F(GraphEntries, FramesReadBackBottomRowFirst) {
    hlc_engine_start();
    hlc_debug_render_frames(2, 1);
    // Red inverted is cyan, opaque.
    EXPECT_EQ(hlc_debug_frame_pixel("effect-z", 0.0f, 0.0f), 0xff00ffffu);
    // Pixels are packed as alpha, red, green, blue from the top byte down, so opaque red is
    // 0xffff0000.
    EXPECT_EQ(hlc_debug_frame_pixel("source-a", 0.5f, 0.5f), 0xffff0000u);
    EXPECT_EQ(hlc_debug_frame_pixel("effect-z", 1.0f, 1.0f), 0u) << "outside the frame";

    int width = 0, height = 0;
    // Without a buffer the call returns 0 but still fills in the size, which lets a caller
    // allocate before asking again.
    EXPECT_EQ(hlc_debug_frame_rgba("source-a", &width, &height, nullptr, 0), 0);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    // The cast comes first so that the whole product, 1280 * 720 * 4 = 3686400 bytes, is computed
    // as size_t.
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    ASSERT_EQ(hlc_debug_frame_rgba("effect-z", &width, &height, rgba.data(), static_cast<int>(rgba.size())), 1);
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[3], 255);
}

TEST_F(GraphEntries, GraphChangedCallbackIsCalledByNotifyOnlyWhenRegistered) {
    notifyGraphChanged();
    hlc_register_graph_changed_callback(onGraphChanged);
    notifyGraphChanged();
    // Null unregisters, so of the three notifications only the middle one is counted.
    hlc_register_graph_changed_callback(nullptr);
    notifyGraphChanged();
    EXPECT_EQ(graphChanges, 1);
}
