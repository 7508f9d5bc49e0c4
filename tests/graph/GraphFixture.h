/*
 * Gives graph tests short ways to register nodes, wire them and run a frame. SetUp sets the
 * resolution before a test body adds its first node and fetches the two services. Nodes go through
 * added or addedSource before join, because the graph refuses ends it does not know.
 */
#pragma once
// A GL fixture with a small output resolution and the graph and source services at hand.
#include "engine/core/LayoutStateService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/sources/FeedbackSource.h"
#include "engine/sources/FeedbackSourceService.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/graph/GraphTestSupport.h"

namespace halcyra::test {

using Rgba = std::array<int, 4>;

class GraphServiceTest : public GraphGlTest {
protected:
    static constexpr int widthPx = 32;
    static constexpr int heightPx = 18;

    void SetUp() override {
        GraphGlTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again here.
        if (IsSkipped() || HasFatalFailure()) return;
        LayoutStateService::getService()->setResolution(widthPx, heightPx);
        graph = ShaderChainerService::getService();
        sources = VideoSourceService::getService();
    }

    // Returns the concrete type, so a test can still reach members such as scaleSettings.
    template <class T>
    std::shared_ptr<T> added(std::shared_ptr<T> shader) {
        graph->addShader(shader);
        return shader;
    }
    std::shared_ptr<SolidSource> addedSource(const std::string& id, Rgba rgba) {
        auto source = std::make_shared<SolidSource>(id, rgba);
        sources->addVideoSource(source, id, nlohmann::json(0));
        return source;
    }
    std::shared_ptr<Connection> join(const std::shared_ptr<Connectable>& start, const std::shared_ptr<Connectable>& end,
                                     int32_t inputSlot = 0, int32_t outputSlot = 0) {
        // Derived from the start because the graph refuses a mismatched type. A refusal gives
        // null, which join passes on.
        auto type = start->connectableType() == ConnectableType_VideoSource ? ConnectionType_VideoSource
                                                                            : ConnectionType_Shader;
        return graph->makeConnection(start, end, type, outputSlot, inputSlot, true);
    }
    // One frame step's sources and effects spans.
    void step() {
        // Sources go first so that the effects read this frame's picture.
        sources->update();
        graph->processFrame();
    }

    ShaderChainerService* graph = nullptr;
    VideoSourceService* sources = nullptr;
};

}  // namespace halcyra::test
