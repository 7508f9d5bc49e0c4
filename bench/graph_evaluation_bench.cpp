// CPU cost on the engine thread of one graph evaluation (the effects span of the frame step):
// 10 sources, each feeding a chain of 5 effects running a one-line program, at 640 x 360.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/LayoutStateService.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/graph/ShaderProgram.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"

namespace {

// The input name coord has to match an output of builtInVertexSource, which is written beside this
// text as pass.vert, or the program won't link. With gain at its default of 1.0 the pass is a
// plain copy.
const char* const passFrag = R"(#version 330 core
uniform sampler2D image;
uniform float gain;
in vec2 coord;
out vec4 fragColor;
void main() { fragColor = texture(image, coord) * gain; }
)";

class PassSettings : public ShaderSettings {
public:
    explicit PassSettings(const std::string& id)
        : ShaderSettings(id, nlohmann::json(), "Pass"),
          gain(std::make_shared<Parameter>("Gain", 1.0f, 0.0f, 2.0f, ParameterType_Float)) {
        // The list is filled before registerParameters runs, so gain is already in it at that
        // point.
        parameters = {gain};
        registerParameters();
    }
    std::shared_ptr<Parameter> gain;
};

class PassShader : public Shader {
public:
    // Keeps the settings under their own type, so shade reaches gain without a cast for each
    // frame.
    explicit PassShader(PassSettings* settings) : Shader(settings), passSettings(settings) {}
    // The path has no extension and is relative to the data root: evaluateGraph must write both
    // shader files and set the root before it calls setup.
    void setup() override { loadProgram("shaders/pass"); }
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override {
        output->begin();
        beginProgram();
        // A uniform goes to the program in use, so gain is set between beginProgram and end.
        program->setUniform1f("gain", passSettings->gain->value);
        input->draw(0, 0, static_cast<float>(output->getWidth()), static_cast<float>(output->getHeight()));
        program->end();
        output->end();
    }
    PassSettings* passSettings;  // owned by the base
};

class FlatSource : public VideoSource {
public:
    explicit FlatSource(const std::string& id) : VideoSource(id, "Flat", VideoSourceType_Image) {}
    void setup() override {
        // The size is read once, here, so the resolution has to be set before the source is set
        // up.
        const LayoutStateService* layout = LayoutStateService::getService();
        fbo->allocate(static_cast<int>(layout->outputWidth), static_cast<int>(layout->outputHeight), GL_RGBA);
    }
    void saveFrame() override {
        fbo->begin();
        ofClear(200, 100, 50, 255);
        fbo->end();
    }
};

void evaluateGraph(benchmark::State& state) {
    ofGLFWWindowSettings settings;
    auto window = ofCreateWindow(settings);
    if (!window) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "halcyra_graph_bench";
    std::filesystem::create_directories(data / "shaders");
    // Each temporary stream closes at the end of its statement, so the text is on disk before any
    // effect loads it.
    std::ofstream(data / "shaders/pass.vert", std::ios::trunc) << builtInVertexSource;
    std::ofstream(data / "shaders/pass.frag", std::ios::trunc) << passFrag;
    ofSetDataPathRoot(data);

    // With Args({10, 5}) this is 10 chains of 5 effects, 50 passes per evaluation.
    const int chains = static_cast<int>(state.range(0)), length = static_cast<int>(state.range(1));
    LayoutStateService::getService()->setResolution(640, 360);
    ShaderChainerService* graph = ShaderChainerService::getService();
    VideoSourceService* sources = VideoSourceService::getService();
    for (int chain = 0; chain < chains; ++chain) {
        auto source = std::make_shared<FlatSource>("source-" + std::to_string(chain));
        sources->addVideoSource(source, source->id, nlohmann::json(0));
        std::shared_ptr<Connectable> previous = source;
        for (int step = 0; step < length; ++step) {
            auto effect = std::make_shared<PassShader>(new PassSettings(source->id + "-" + std::to_string(step)));
            effect->setup();
            graph->addShader(effect);
            // Only step 0 hangs on the video source; each later step takes the effect before it,
            // so source-0 feeds source-0-0, which feeds source-0-1.
            graph->makeConnection(previous, effect, step == 0 ? ConnectionType_VideoSource : ConnectionType_Shader, 0,
                                  0, false);
            previous = effect;
        }
    }
    // Runs once before the loop, which keeps the sources' own update out of the timing.
    sources->update();
    for (auto _ : state) {
        graph->processFrame();
        state.PauseTiming();
        // Without this wait, commands from earlier iterations could pile up and stall a later
        // timed call.
        glFinish();  // the GPU's share stays out of the figure
        state.ResumeTiming();
    }
    state.counters["effects"] = static_cast<double>(chains * length);
    // The services outlive this call and the library may run the function several times, so
    // leftover nodes would add to the next run's graph.
    graph->clear();
    sources->clear();
    std::filesystem::remove_all(data);
}

}  // namespace

// The CPU column is the engine thread's time in processFrame per frame step.
BENCHMARK(evaluateGraph)->Args({10, 5})->Unit(benchmark::kMillisecond);
