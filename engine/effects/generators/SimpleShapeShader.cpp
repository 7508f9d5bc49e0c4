/*
 * Draws one filled shape with an outline by painting it twice, a larger copy in the stroke colour
 * and a smaller one over it. shade reads the settings, sets the origin and rotation, and calls
 * drawShape for both passes; it does not call the base's shade, and the input gives only the size.
 * The spin is worked out from the elapsed time, so no angle is stored.
 */
#include "engine/effects/generators/SimpleShapeShader.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Oscillator.h"

namespace {

// Row order matters: the constructor takes "Scale" as parameters[1] and swaps the first two
// oscillators, which belong to "X Position" and "Y Position" as the first oscillating rows.
const std::vector<ParameterRow> kSimpleShapeRows = {
    {"Shape", ParameterType_Float, 0.0f, 0.0f, 2.0f, false},
    {"Scale", ParameterType_Float, 3.0f, 0.1f, 100.0f, false},
    {"X Position", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"Y Position", ParameterType_Float, 0.5f, 0.0f, 1.0f, true},
    {"FillColor", ParameterType_Color, 0.0f, 0.0f, 1.0f, false},
    {"Background Color", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.0f, 0.0f, 0.0f, 1.0f}},
    {"StrokeColor", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {1.0f, 0.5f, 0.0f, 1.0f}},
    {"Stroke Width", ParameterType_Float, 10.0f, 0.0f, 50.0f, true},
    {"Rotate", ParameterType_Float, 0.0f, 0.0f, 360.0f, true},
    {"Auto-Rotate", ParameterType_Float, 0.0f, 0.0f, 2.0f, true},
};

void setDrawColor(const std::array<float, 4>& c) {
    ofSetColor(static_cast<int>(c[0] * 255.0f), static_cast<int>(c[1] * 255.0f), static_cast<int>(c[2] * 255.0f),
               static_cast<int>(c[3] * 255.0f));
}

// The shape of `kind` filling a box of `size` centred on the origin.
void drawShape(int kind, float size) {
    // Half the size serves as the circle's radius and as the other shapes' reach from the origin,
    // so the three share one box.
    const float h = size / 2.0f;
    switch (kind) {
        case 0:
            ofDrawRectangle(-h, -h, size, size);
            break;
        case 1:
            ofDrawTriangle(0.0f, -h, -h, h, h, h);
            break;
        case 2:
            ofDrawCircle(0.0f, 0.0f, h);
            break;
        default:
            break;
    }
}

}  // namespace

SimpleShapeSettings::SimpleShapeSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "SimpleShape", kSimpleShapeRows,
                    OscillatorOrder::AfterAllParameters),
      scaleOscillator(std::make_shared<WaveformOscillator>(parameters[1])) {
    // The list holds "Y Position" before "X Position".
    std::swap(oscillators[0], oscillators[1]);
}

SimpleShapeShader::SimpleShapeShader(SimpleShapeSettings* settings)
    : GeneratorShader(settings, ""), typedSettings(settings) {}

void SimpleShapeShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    const SimpleShapeSettings& s = *typedSettings;
    const float shapeValue = s.value("Shape");
    // Truncated towards zero, so 1.9 is the triangle. NaN, infinite and huge values become -1,
    // which drawShape ignores, since converting them to int could be undefined.
    const int kind = std::isfinite(shapeValue) && std::fabs(shapeValue) < 1e6f ? static_cast<int>(shapeValue) : -1;
    const float size = s.clampedValue("Scale") * 50.0f;
    // With "Scale" 3 and "Stroke Width" 10 the sizes are 150 and 160, so a square's border shows 5
    // on each side.
    const float outline = size + s.clampedValue("Stroke Width");
    const float angle = ofGetElapsedTimef() * s.value("Auto-Rotate") * 50.0f + s.value("Rotate");
    const auto& background = s.color("Background Color");
    output->begin();
    ofClear(background[0] * 255.0f, background[1] * 255.0f, background[2] * 255.0f, background[3] * 255.0f);
    ofFill();
    ofPushMatrix();
    // Moving the origin before rotating makes the shape turn about its own centre instead of the
    // canvas corner.
    ofTranslate(static_cast<float>(input->getWidth()) * s.value("X Position"),
                static_cast<float>(input->getHeight()) * s.value("Y Position"), 0.0f);
    if (std::isfinite(angle)) ofRotateDeg(angle);
    setDrawColor(s.color("StrokeColor"));
    if (kind == 2) ofSetCircleResolution(100);
    drawShape(kind, outline);
    setDrawColor(s.color("FillColor"));
    drawShape(kind, size);
    ofPopMatrix();
    output->end();
}
