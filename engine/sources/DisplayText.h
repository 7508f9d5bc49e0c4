#pragma once
// Everything the user edits about a text source: the text, its font, colours, outline, position
// and frame options. Shared by TextSource and the animated text kinds.
//
// Threads: engine thread only, like Settings.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/graph/Settings.h"

class Parameter;
class WaveformOscillator;

class DisplayText : public Settings {
public:
    // Lists the editor fonts of FontLibrary as the Font options and selects "Roboto" (index 0 when
    // there is none); registers the Parameters.
    DisplayText();
    ~DisplayText() override;

    // Takes the name and path of the editor font at the Font index into fontName and fontPath when
    // they differ; an index outside the list changes nothing. True when something changed.
    bool applyFontSelection();

    std::string text = "Sample text";
    std::string widgetId;
    std::shared_ptr<Parameter> color;             // "Color", (1, 1, 1, 1)
    std::shared_ptr<Parameter> backgroundColor;   // "Background Color", (0, 0, 0, 1)
    std::shared_ptr<Parameter> background;        // "Background": clear to Background Color
    std::shared_ptr<Parameter> strokeColor;       // "Stroke Color", (0, 0, 0, 1)
    std::shared_ptr<Parameter> strokeWeight;      // "Stroke Weight", 5 (0 to 20)
    std::shared_ptr<Parameter> stroke;            // "Stroke": outline on
    std::shared_ptr<Parameter> edgeSmoothing;     // "Edge Smoothing", 0.8 (0 to 2)
    std::shared_ptr<Parameter> textAntialiasing;  // "Text Antialiasing", 8 (0 to 16): samples, at least 4
    std::shared_ptr<Parameter> cropToText;        // "Crop To Text": the frame is the text's box
    int32_t fontSize = 72;                        // points, as requested; loading clamps to 8..400
    std::string fontName;
    std::string fontPath;
    std::shared_ptr<Parameter> x;  // "X", 0.1: left text origin as a fraction of the frame width
    std::shared_ptr<Parameter> y;  // "Y", 0.4: baseline as a fraction of the frame height
    std::shared_ptr<WaveformOscillator> xOscillator;
    std::shared_ptr<WaveformOscillator> yOscillator;
    std::shared_ptr<Parameter> fontSelector;  // "Font": index into the editor fonts
};

// The size a text source loads its font at: `fontSize` clamped to 8..400 (0 would reload every frame,
// a huge size would allocate a huge glyph atlas).
int32_t clampedFontSize(int32_t fontSize);
