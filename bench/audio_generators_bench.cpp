// Frame cost of every audio-reactive generator, Accretion to Clouds, and of the generators Glassy to
// Glowing Rings, at 1280 x 720, finished on the GPU (llvmpipe under Xvfb here; 40 ms is the
// ceiling), fed a beating synthetic audio source; and
// the cost of one audio upload (256 floats of the spectrum row). The CPU column counts every thread
// of the process, the rasteriser's included, so it holds on a shared, loaded machine.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "bench/SmokeRun.h"
#include "engine/effects/generators/AudioFrame.h"
#include "engine/graph/EffectFactory.h"
#include "engine/graph/Shader.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"
#include "bench/GeneratorBenchSupport.h"
#include "tests/effects/generators/SyntheticAudio.h"

namespace {

using halcyra::bench::blackFrame;
using halcyra::bench::ready;

void BM_AudioGeneratorFrame(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    const auto type = static_cast<ShaderType>(state.range(0));
    auto effect = makeEffect(type, "bench", nlohmann::json(0));
    if (!effect) {
        state.SkipWithError("no such type");
        return;
    }
    state.SetLabel(shaderTypeName(type));
    auto input = blackFrame(1280, 720);
    auto output = blackFrame(1280, 720);
    float seconds = 1.0f;
    for (auto _ : state) {
        TimeParameters::instance().time->setValue(seconds += 1.0f / 60.0f);
        effect->shade(input, output);
        glFinish();
    }
}
BENCHMARK(BM_AudioGeneratorFrame)
    ->ArgName("type")
    ->Arg(138)
    ->Arg(117)
    ->Arg(168)
    ->Arg(150)
    ->Arg(105)
    ->Arg(17)
    ->Arg(164)
    ->Arg(152)
    ->Arg(155)
    ->Arg(18)
    ->Arg(154)
    ->Arg(189)
    ->Arg(187)
    ->Arg(185)
    ->Arg(169)
    ->Arg(188)
    ->Arg(184)
    ->Arg(186)
    ->Arg(16)
    ->Arg(165)
    ->Arg(116)
    ->Arg(148)
    ->Arg(99)
    ->Arg(27)
    ->Arg(19)  // Galaxy, the reference of the older generators
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()  // llvmpipe's threads included: CPU / cores estimates an idle machine
    ->MinTime(halcyra::bench::minTime(1.0));

// The generators Glassy to Glowing Rings, Simple Bars and Simple Shape included: the same frame.
BENCHMARK(BM_AudioGeneratorFrame)
    ->Name("BM_SceneGeneratorFrame")
    ->ArgName("type")
    ->Arg(108)  // Britpop
    ->Arg(50)  // Color Overlay
    ->Arg(72)  // Cyber Run
    ->Arg(144)  // Glassy
    ->Arg(140)  // GlowBeat
    ->Arg(96)  // Glowing Rings
    ->Arg(69)  // Gyroids
    ->Arg(115)  // Heptagons
    ->Arg(48)  // Hilbert
    ->Arg(174)  // Iridescent
    ->Arg(91)  // Isofractal
    ->Arg(153)  // Lava
    ->Arg(64)  // Limbo
    ->Arg(176)  // MarbleCaves
    ->Arg(179)  // MarbleFlow
    ->Arg(97)  // Mist
    ->Arg(93)  // Motion Blur
    ->Arg(20)  // Mountains
    ->Arg(114)  // Octagrams
    ->Arg(29)  // Octahedron
    ->Arg(113)  // Perplexion
    ->Arg(134)  // PixelAudioParty
    ->Arg(43)  // Plasma Two
    ->Arg(121)  // Plasmor
    ->Arg(36)  // Psycurves
    ->Arg(81)  // Reflector
    ->Arg(15)  // Rings
    ->Arg(183)  // RisoColumns
    ->Arg(23)  // Rubiks
    ->Arg(177)  // Silk
    ->Arg(126)  // Simple Bars
    ->Arg(123)  // Simple Shape
    ->Arg(66)  // Smoke Ring
    ->Arg(107)  // Space Rings
    ->Arg(127)  // Spiral
    ->Arg(67)  // Swirling Soul
    ->Arg(146)  // Synthfly
    ->Arg(141)  // Synthwave
    ->Arg(37)  // Tissue
    ->Arg(32)  // Triangle Land
    ->Arg(85)  // Twister
    ->Arg(57)  // Vertex
    ->Arg(84)  // Vortex Cubes
    ->Arg(47)  // Warp
    ->Arg(82)  // Warpspeed
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(halcyra::bench::minTime(0.5));

void BM_AudioUpload(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no OpenGL display");
        return;
    }
    auto prism = makeEffect(185, "bench", nlohmann::json(0));
    if (!prism || !prism->program->isLoaded()) {
        state.SkipWithError("program did not load");
        return;
    }
    prism->program->begin();
    for (auto _ : state) AudioFrame().upload(*prism->program);
    prism->program->end();
    glFinish();
}
BENCHMARK(BM_AudioUpload)->Unit(benchmark::kMicrosecond);

}  // namespace
