// Cost of one 1280 x 720 frame of each single-input filter, applied to a Plasma frame and
// finished on the GPU (glFinish inside the timed loop). On llvmpipe the ceiling is 40 ms per frame.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/graph/EffectFactory.h"
#include "engine/graph/Shader.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "engine/library/FontLibrary.h"
#include "engine/parameters/Parameter.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Every filter of the filter frame's table, the texture filters, the two-pass blur and the audio
// glitch.
const std::vector<ShaderType> kFilterTypes = {1,   2,   3,   4,   8,   12,  21,  22,  33,  34,  38,  39,
                                              49,  54,  61,  73,  87,  89,  94,  95,  100, 101, 102, 118,
                                              120, 125, 129, 131, 143, 157, 158, 160, 161, 170, 171,
                                              // Distortion, mirror, tiling, particles, windows, paint and tape.
                                              5, 9, 10, 13, 14, 31, 35, 55, 56, 60, 62, 68, 86, 90, 124, 128, 133,
                                              137, 142, 149, 159, 166};

// Filters that draw with the kit only and load no program.
bool drawsWithoutProgram(ShaderType type) {
    return type == 159;
}

// A loud, changing spectrum, so that the audio glitch does its full work.
class BusyAudioSource : public AudioSource {
public:
    AudioSourceType type() const override { return AudioSourceType_Microphone; }
    void setup() override {}
    void stop() override {}
};

std::shared_ptr<ofFbo> blackFrame() {
    auto fbo = std::make_shared<ofFbo>();
    fbo->allocate(kWidth, kHeight, GL_RGBA);
    fbo->begin();
    ofClear(0, 0, 0, 255);
    fbo->end();
    return fbo;
}

bool openContext() {
    static std::shared_ptr<ofAppBaseWindow> window = [] {
        ofGLFWWindowSettings settings;
        settings.setGLVersion(3, 3);
        return ofCreateWindow(settings);
    }();
    if (window) {
        ofSetDataPathRoot(HALCYRA_DATA_DIR);
        FontLibrary::instance().loadEditorFonts();
    }
    return window != nullptr;
}

void BM_Filter(benchmark::State& state, ShaderType type) {
    if (!openContext()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    auto source = std::make_shared<BusyAudioSource>();
    for (int i = 0; i < AudioFeatures::kRowLength; ++i) source->features.row(0)[i] = (i % 7) / 6.0f;
    AudioSourceService::getService()->currentSource = source;

    auto plasma = makeEffect(24, "plasma", nlohmann::json(0));
    auto filter = makeEffect(type, "filter", nlohmann::json(0));
    if (!plasma || !filter || !plasma->program->isLoaded() ||
        (!drawsWithoutProgram(type) && !filter->program->isLoaded())) {
        state.SkipWithError("programs did not load");
        return;
    }
    auto black = blackFrame();
    auto picture = blackFrame();
    auto canvas = blackFrame();
    TimeParameters::instance().time->setValue(1.5f);
    plasma->shade(black, picture);
    // One frame outside the timing: the driver compiles its code for a program on first use.
    filter->shade(picture, canvas);
    glFinish();
    float seconds = 1.5f;
    for (auto _ : state) {
        TimeParameters::instance().time->setValue(seconds += 1.0f / 60.0f);
        canvas->begin();
        ofClear(0, 0, 0, 0);
        canvas->end();
        filter->shade(picture, canvas);
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    AudioSourceService::getService()->currentSource = nullptr;
}

const bool registered = [] {
    for (ShaderType type : kFilterTypes) {
        const std::string name = "BM_Filter/" + std::to_string(type) + " " + shaderTypeName(type);
        benchmark::RegisterBenchmark(name.c_str(), BM_Filter, type)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return true;
}();

}  // namespace
