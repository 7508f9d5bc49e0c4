/*
 * Builds a mesh of fading circles on the CPU and draws it into the output. setup must run first,
 * since it makes the random seeds that pick each strand's path through the noise; with no seeds
 * nothing is drawn. shade then calls buildStrands with the elapsed time, which refills the shared
 * mesh from scratch, and draws the result moved to the middle of the canvas.
 */
#include "engine/effects/generators/FullHouseShader.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/kit/ofColor.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"

namespace {

const std::vector<ParameterRow> kFullHouseRows = {
    {"Count", ParameterType_Int, 10.0f, 0.0f, 100.0f, true},
    {"Length", ParameterType_Float, 120.0f, 10.0f, 300.0f, true},
    {"Speed", ParameterType_Float, 50.0f, 0.0f, 500.0f, true},
};

constexpr int kCircleSegments = 20;

}  // namespace

FullHouseSettings::FullHouseSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "FullHouse", kFullHouseRows,
                    OscillatorOrder::AfterAllParameters) {}

FullHouseShader::FullHouseShader(FullHouseSettings* settings) : Shader(settings), typedSettings(settings) {}

void FullHouseShader::setup() {
    loadProgram("shaders/FullHouse");
    for (int i = 0; i < kSeedsPerSetup; ++i) {
        const float y = ofRandom(1000.0f);
        const float x = ofRandom(1000.0f);
        // Seeds are appended, so a second setup leaves 200; the first ones keep their places and
        // the strands their paths.
        seeds.push_back({x, y});
    }
}

void FullHouseShader::buildStrands(float elapsed) {
    const TableSettings& s = *typedSettings;
    // Counts from a file or a strand are limited to the range and to the seeds there are.
    const int n = std::min(s.clampedInt("Count"), static_cast<int>(seeds.size()));
    const float length = s.clampedValue("Length");
    // At speed 50 and 10 seconds this is 50 * 0.006 = 0.3. Circles are 0.01 apart in the noise, so
    // the strand has slid along its path by 30 circles.
    const auto t = static_cast<float>(static_cast<double>(s.clampedValue("Speed")) * (static_cast<double>(elapsed) * 0.0006));
    strands.clear();
    std::array<ofVec2f, kCircleSegments> ring;
    for (int k = 0; k < kCircleSegments; ++k) {
        const float a = static_cast<float>(k) * 6.2831855f / kCircleSegments;
        ring[k] = {std::cos(a), std::sin(a)};
    }
    // A count of zero skips the loop, and with it the division by n below; the length test keeps
    // the ranges given to ofMap from being empty.
    for (int i = 0; i < n && length > 0.0f; ++i) {
        // Integer steps spread the hues evenly: with n = 10, strand 3 gets 765 / 10 = 76.
        const float hue = static_cast<float>(((255 * i) / n) % 255);
        const ofVec2f seed = seeds[static_cast<size_t>(i)];
        for (int j = 0; static_cast<float>(j) < length; ++j) {
            const float u = static_cast<float>(static_cast<double>(j) * 0.01) + t;
            const float x = ofMap(ofNoise(seed.x, u), 0, 1, -450, 450);
            const float y = ofMap(ofNoise(seed.y, u), 0, 1, -450, 450);
            const float alpha = ofMap(static_cast<float>(j), 0, length, 255, 10);
            ofColor colour;
            colour.setHsb(hue, 150, 255, alpha);
            // The input range runs backwards, so the head is widest: at length 120 the radius is
            // 12 for j = 0 and 7.5 for j = 60, nearing 3 at the tail.
            const float radius = ofMap(static_cast<float>(j), length, 0, 3, 12);
            const ofFloatColor c(colour);
            // Taken before the centre is added, so it is that vertex's index; the ring follows at
            // centre + 1 to centre + 20.
            const auto centre = static_cast<ofIndexType>(strands.getNumVertices());
            strands.addVertex({x, y, 0.0f});
            strands.addColor(c);
            for (const ofVec2f& p : ring) {
                strands.addVertex({x + radius * p.x, y + radius * p.y, 0.0f});
                strands.addColor(c);
            }
            // The remainder closes the fan: at k = 20 it is 0, so the last triangle returns to
            // centre + 1.
            for (ofIndexType k = 1; k <= kCircleSegments; ++k)
                strands.addTriangle(centre, centre + k, centre + 1 + (k % kCircleSegments));
        }
    }
}

void FullHouseShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    buildStrands(ofGetElapsedTimef());
    output->begin();
    ofPushMatrix();
    ofTranslate(static_cast<float>(input->getWidth() * 0.5), static_cast<float>(input->getHeight() * 0.5), 0);
    ofPushStyle();
    ofEnableAlphaBlending();
    ofSetColor(255);
    strands.draw();
    ofPopStyle();
    ofPopMatrix();
    output->end();
}
