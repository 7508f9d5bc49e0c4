/*
 * Simulates falling flakes on the CPU and stamps a scaled copy of the input at each one. shade()
 * first makes the flake list match the wanted count, then moves the flakes, then draws them, so
 * the list carries the animation from one call to the next. An empty list means a new fall is due,
 * which is how the first frame and resetState() start one.
 */
#include "engine/effects/filters/SnowfallShader.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"

namespace {
constexpr float kTwoPi = 6.2831855f;

// Keeps the count in 1 to 100 whatever the parameter holds: 0 gives 1, 250 gives 100. With at
// least one flake, a rebuilt list is never empty.
int clampedCount(const Parameter& count) {
    return std::clamp(count.intValue, 1, 100);
}
}  // namespace

SnowfallSettings::SnowfallSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      flakeCount(std::make_shared<Parameter>("Flake Count", 50.0f, 1.0f, 100.0f, ParameterType_Int)),
      descentSpeed(std::make_shared<Parameter>("descentSpeed", 10.0f, 0.0f, 50.0f, ParameterType_Float)),
      size(std::make_shared<Parameter>("size", 0.3f, 0.0f, 1.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {flakeCount, descentSpeed, size},
                        waveformOscillatorsFor({flakeCount, descentSpeed, size}), std::move(json));
}

SnowfallShader::SnowfallShader(SnowfallSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/Snowfall"}),
      typedSettings(settings),
      flakeCount(clampedCount(*settings->flakeCount)) {}

void SnowfallShader::rebuildFlakes(float width) {
    flakes.clear();
    flakes.reserve(static_cast<size_t>(flakeCount));
    for (int i = 0; i < flakeCount; ++i)
        flakes.push_back({ofRandom(0.9f * width), ofRandom(-200.0f, 0.0f), ofRandom(kTwoPi), ofRandom(1.0f)});
}

void SnowfallShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    const SnowfallSettings& s = *typedSettings;
    const float width = static_cast<float>(input->getWidth());
    const int wanted = clampedCount(*s.flakeCount);
    if (flakes.empty()) rebuildFlakes(width);
    if (wanted != flakeCount) {
        flakeCount = wanted;
        rebuildFlakes(width);
    }
    // The canvas is the frame the flakes fall through: they respawn by its size.
    const float frameWidth = static_cast<float>(output->getWidth());
    const float frameHeight = static_cast<float>(output->getHeight());
    const float t = ofGetElapsedTimef();
    for (Flake& flake : flakes) {
        // The step is in pixels per call: a descentSpeed of 10 and a flake speed of 0.5 move it
        // down 5.
        flake.y += s.descentSpeed->value * flake.speed;
        const float p = flake.phase;
        // The product of four sines stays within -1 and 1, so the sway is at most 10 pixels a
        // call; phase gives each flake its own rhythm.
        flake.x +=
            10.0f * std::sin(0.5f * t * p) * std::sin(0.2f * t * p) * std::sin(0.1f * t * p) * std::sin(0.3f * t * p);
        // y is the flake's top edge, so the whole flake has left the canvas by now.
        if (flake.y > frameHeight) {
            flake.y = ofRandom(-100.0f, 0.0f);
            flake.x = ofRandom(frameWidth);
            flake.speed = ofRandom(0.5f, 1.0f);
        }
    }
    // One factor scales both sides and keeps the input's proportions: size 0.3 turns 1920 by 1080
    // into 288 by 162.
    const float flakeWidth = width * s.size->value * 0.5f;
    const float flakeHeight = static_cast<float>(input->getHeight()) * s.size->value * 0.5f;
    output->begin();
    ofSetColor(255, 255, 255, 255);
    for (const Flake& flake : flakes) input->draw(flake.x, flake.y, flakeWidth, flakeHeight);
    output->end();
}
