/*
 * Builds the editable state of a text source and turns the chosen font index into a font name and
 * path. The constructor creates the parameters, fills the font list from FontLibrary, picks a
 * starting font and ties one oscillator each to the horizontal and vertical position. Later font
 * changes arrive as a new index in fontSelector, which applyFontSelection resolves against the
 * same library.
 */
#include "engine/sources/DisplayText.h"

#include <algorithm>

#include "engine/core/Identifiers.h"
#include "engine/library/FontLibrary.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

// Sizes inside the range pass through: 72 stays 72, while 0 becomes 8 and 1000 becomes 400.
int32_t clampedFontSize(int32_t fontSize) {
    return std::clamp<int32_t>(fontSize, 8, 400);
}

DisplayText::DisplayText()
    : widgetId(generateId()),
      color(std::make_shared<Parameter>("Color", ParameterType_Color)),
      backgroundColor(std::make_shared<Parameter>("Background Color", ParameterType_Color)),
      background(std::make_shared<Parameter>("Background", ParameterType_Bool)),
      strokeColor(std::make_shared<Parameter>("Stroke Color", ParameterType_Color)),
      strokeWeight(std::make_shared<Parameter>("Stroke Weight", 5.0f, 0.0f, 20.0f, ParameterType_Float)),
      stroke(std::make_shared<Parameter>("Stroke", ParameterType_Bool)),
      edgeSmoothing(std::make_shared<Parameter>("Edge Smoothing", 0.8f, 0.0f, 2.0f, ParameterType_Float)),
      textAntialiasing(std::make_shared<Parameter>("Text Antialiasing", 8.0f, 0.0f, 16.0f, ParameterType_Float)),
      cropToText(std::make_shared<Parameter>("Crop To Text", ParameterType_Bool)),
      x(std::make_shared<Parameter>("X", 0.1f, 0.0f, 1.0f, ParameterType_Float)),
      y(std::make_shared<Parameter>("Y", 0.4f, 0.0f, 1.0f, ParameterType_Float)),
      fontSelector(std::make_shared<Parameter>("Font", 0.0f, 0.0f, 0.0f, ParameterType_Internal)) {
    color->setColor(1, 1, 1, 1);
    backgroundColor->setColor(0, 0, 0, 1);
    strokeColor->setColor(0, 0, 0, 1);

    const FontLibrary& fonts = FontLibrary::instance();
    fontSelector->options = fonts.editorFontNames();
    const auto& names = fonts.editorFontNames();
    const auto roboto = std::find(names.begin(), names.end(), "Roboto");
    // The distance from the start of the list is the index: with "Roboto" third, it is 2. An empty
    // list also gives 0, so the index is checked again before it is used on the fonts.
    const int32_t index = roboto == names.end() ? 0 : static_cast<int32_t>(roboto - names.begin());
    fontSelector->value = static_cast<float>(index);
    fontSelector->intValue = index;
    // The index was found among the names but is used on the fonts, so both lists must keep the
    // same order. With no fonts, fontName and fontPath stay empty.
    if (index < static_cast<int32_t>(fonts.editorFonts().size())) {
        fontName = fonts.editorFonts()[index].first;
        fontPath = fonts.editorFonts()[index].second;
    }

    xOscillator = std::make_shared<WaveformOscillator>(x);
    yOscillator = std::make_shared<WaveformOscillator>(y);
    oscillators = {xOscillator, yOscillator};
    parameters = {x,
                  y,
                  color,
                  backgroundColor,
                  background,
                  strokeColor,
                  strokeWeight,
                  stroke,
                  fontSelector,
                  edgeSmoothing,
                  textAntialiasing,
                  cropToText};
    registerParameters();
}

DisplayText::~DisplayText() = default;

// Reads only intValue, so a new selection must reach that field and not just value.
bool DisplayText::applyFontSelection() {
    const auto& fonts = FontLibrary::instance().editorFonts();
    const int32_t index = fontSelector->intValue;
    if (index < 0 || index >= static_cast<int32_t>(fonts.size())) return false;
    // Name and path must both match to count as unchanged; the same name at another path is still
    // taken over.
    if (fontName == fonts[index].first && fontPath == fonts[index].second) return false;
    fontName = fonts[index].first;
    fontPath = fonts[index].second;
    return true;
}
