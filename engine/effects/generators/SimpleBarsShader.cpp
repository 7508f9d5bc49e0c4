/*
 * Draws a row of equal bars straight into the output buffer with rectangle calls, without calling
 * the base's shade. The input supplies only the canvas size; its pixels are not read. Settings are
 * looked up by label on each call, and shade keeps no state between frames.
 */
#include "engine/effects/generators/SimpleBarsShader.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"

namespace {

const std::vector<ParameterRow> kSimpleBarsRows = {
    {"Vertical", ParameterType_Bool, 0.0f, 0.0f, 1.0f, false},
    {"Bar Count", ParameterType_Int, 10.0f, 1.0f, 100.0f, true},
    {"Bar Width", ParameterType_Float, 25.0f, 1.0f, 500.0f, true},
    {"Bar Spacing", ParameterType_Float, 20.0f, 0.0f, 200.0f, true},
    {"FillColor", ParameterType_Color, 0.0f, 0.0f, 1.0f, false, {0.1f, 0.5f, 0.2f, 1.0f}},
};

}  // namespace

SimpleBarsSettings::SimpleBarsSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), std::move(json), "SimpleBars", kSimpleBarsRows,
                    OscillatorOrder::AfterAllParameters) {}

SimpleBarsShader::SimpleBarsShader(SimpleBarsSettings* settings)
    : GeneratorShader(settings, "shaders/SimpleBars"), typedSettings(settings) {}

void SimpleBarsShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Returning here leaves the output as it was, not cleared.
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    const SimpleBarsSettings& s = *typedSettings;
    // A count below 1 draws nothing, so only the top of the range limits it.
    const float countValue = s.value("Bar Count");
    // The finite test comes first because converting NaN to int is undefined. The fraction is
    // dropped, so 2.9 gives 2 bars and 0.9 gives none.
    const int n = std::isfinite(countValue) ? static_cast<int>(std::clamp(countValue, 0.0f, 100.0f)) : 0;
    const float w = s.clampedValue("Bar Width");
    const float g = s.clampedValue("Bar Spacing");
    const bool isVertical = s.boolValue("Vertical");
    const auto& fill = s.color("FillColor");
    const float width = static_cast<float>(input->getWidth());
    const float height = static_cast<float>(input->getHeight());
    output->begin();
    ofClear(0, 0, 0, 0);
    ofFill();
    ofSetColor(static_cast<int>(fill[0] * 255.0f), static_cast<int>(fill[1] * 255.0f),
               static_cast<int>(fill[2] * 255.0f), static_cast<int>(fill[3] * 255.0f));
    const float centre = isVertical ? width / 2.0f : height / 2.0f;
    const int first = -(n / 2);
    for (int i = 0; i < n; ++i) {
        // p is the bar's leading edge. With 10 vertical bars of width 25, gap 20 and a canvas 1000
        // wide, first is -5, so the bars start at 275, 320 and so on up to 680.
        const float p = static_cast<float>(first + i) * (w + g) + centre;
        if (isVertical)
            ofDrawRectangle(p, 0.0f, w, height);
        else
            ofDrawRectangle(0.0f, p, width, w);
    }
    output->end();
}
