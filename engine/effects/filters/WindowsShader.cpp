/*
 * Draws a dialog box around the input with plain shapes and text, working from back to front. The
 * settings supply the texts, size and place; setup loads the two fonts, and shade leaves out the
 * text or push buttons whose font is not loaded. shade first fits the picture, derives the
 * dialog's size from it and then places every part relative to the dialog's top left corner (wx,
 * wy). Later parts cover earlier ones, so the drawing order counts.
 */
#include "engine/effects/filters/WindowsShader.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Logging.h"
#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofMesh.h"
#include "engine/library/FontLibrary.h"
#include "engine/parameters/Parameter.h"

namespace {

const char* const kDefaultTitle = "About Halcyra";
const char* const kDefaultButton = "OK";

// A one-pixel line through the pixels from (x1, y1) towards (x2, y2): the kit's line runs through
// the pixel centres.
void pixelLine(float x1, float y1, float x2, float y2) {
    // The half pixel moves whole coordinates to pixel centres: a line at y 20 is drawn at 20.5,
    // inside row 20 and not on the border between two rows.
    ofDrawLine(x1 + 0.5f, y1 + 0.5f, x2 + 0.5f, y2 + 0.5f);
}

void greyLine(int grey, float x1, float y1, float x2, float y2) {
    ofSetColor(grey, grey, grey, 255);
    pixelLine(x1, y1, x2, y2);
}

// `text` in the current colour, centred in the box (x, y, w, h) by its inked bounding box.
void drawCentred(const ofTrueTypeFont& font, const std::string& text, float x, float y, float w, float h) {
    // The box is measured with the text at (0, 0), so box.x and box.y are the offsets of the ink
    // from the drawing point and are subtracted. With h 30, a box 10 high and box.y -10, the text
    // is drawn at y + 20.
    const ofRectangle box = font.getStringBoundingBox(text, 0, 0);
    font.drawString(text, std::round(x + (w - box.width) / 2 - box.x), std::round(y + (h - box.height) / 2 - box.y));
}

}  // namespace

WindowsSettings::WindowsSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      windowTitle(std::make_shared<Parameter>("Window Title", ParameterType_Text)),
      buttonText(std::make_shared<Parameter>("Button Text", ParameterType_Text)),
      buttonText2(std::make_shared<Parameter>("Button Text 2", ParameterType_Text)),
      buttonText3(std::make_shared<Parameter>("Button Text 3", ParameterType_Text)),
      floating(std::make_shared<Parameter>("Floating", 0.0f, ParameterType_Bool)),
      scale(std::make_shared<Parameter>("Scale", 1.0f, 0.1f, 2.0f, ParameterType_Float)),
      xPosition(std::make_shared<Parameter>("X Position", 0.5f, 0.0f, 1.0f, ParameterType_Float)),
      yPosition(std::make_shared<Parameter>("Y Position", 0.5f, 0.0f, 1.0f, ParameterType_Float)) {
    // The defaults are set before the JSON is loaded, so that a saved text can replace them.
    windowTitle->stringValue = kDefaultTitle;
    buttonText->stringValue = kDefaultButton;
    listLoadAndRegister(*this,
                        {windowTitle, buttonText, buttonText2, buttonText3, floating, scale, xPosition, yPosition},
                        waveformOscillatorsFor({scale, xPosition, yPosition}), std::move(json));
}

nlohmann::json WindowsSettings::serialize() {
    nlohmann::json json = ShaderSettings::serialize();
    const std::pair<const Parameter*, const char*> texts[] = {{windowTitle.get(), kDefaultTitle},
                                                              {buttonText.get(), kDefaultButton},
                                                              {buttonText2.get(), ""},
                                                              {buttonText3.get(), ""}};
    // Indexing with [] creates the "param" object or the entry if the base did not write one.
    for (const auto& [text, defaultText] : texts)
        if (text->stringValue != defaultText) json["param"][text->name]["stringValue"] = text->stringValue;
    return json;
}

WindowsShader::WindowsShader(WindowsSettings* settings) : Shader(settings), typedSettings(settings) {}

void WindowsShader::setup() {
    const std::string path = FontLibrary::instance().editorFontPath("windows");
    if (path.empty()) {
        // Fonts from an earlier setup are dropped too, so shade's isLoaded checks see the missing
        // font.
        titleFont.unload();
        buttonFont.unload();
        logMessage("Windows: the editor font \"windows\" is missing; the dialog is drawn without text");
        return;
    }
    titleFont.load(path, 16, true, true, false);
    buttonFont.load(path, 14, true, true, false);
}

void WindowsShader::drawBevel(float x, float y, float w, float h, bool raised) {
    ofFill();
    ofSetColor(192, 192, 192, 255);
    ofDrawRectangle(x, y, w, h);
    // Raised, the greys run 255 and 223 at the top and left, 128 and 0 at the bottom and right,
    // which reads as light from the upper left.
    const int outer = raised ? 255 : 128, inner = raised ? 223 : 0;
    const int innerShadow = raised ? 128 : 255, outerShadow = raised ? 0 : 223;
    greyLine(outer, x, y, x + w - 1, y);
    greyLine(outer, x, y, x, y + h - 1);
    greyLine(inner, x + 1, y + 1, x + w - 2, y + 1);
    greyLine(inner, x + 1, y + 1, x + 1, y + h - 2);
    greyLine(innerShadow, x + 1, y + h - 2, x + w - 2, y + h - 2);
    greyLine(innerShadow, x + w - 2, y + 1, x + w - 2, y + h - 2);
    // The outermost bottom and right lines come last, so they take the corners they share with the
    // top and left lines.
    greyLine(outerShadow, x, y + h - 1, x + w, y + h - 1);
    greyLine(outerShadow, x + w - 1, y, x + w - 1, y + h);
}

void WindowsShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    const WindowsSettings& s = *typedSettings;
    output->begin();
    ofClear(0, 0, 0, 0);
    // Paired with ofPopStyle at the end, so the colours and line width set here do not reach later
    // drawing. There must be no return in between.
    ofPushStyle();
    ofEnableAlphaBlending();  // the glyphs' soft edges over the dialog, which stays opaque
    ofSetLineWidth(1);
    const float canvasW = static_cast<float>(output->getWidth()), canvasH = static_cast<float>(output->getHeight());
    const float aspect = static_cast<float>(input->getWidth()) / static_cast<float>(std::max(input->getHeight(), 1));

    // The picture well keeps the input's aspect inside the room the frame leaves.
    const float availW = std::max(canvasW - 12, 1.0f), availH = std::max(canvasH - 96, 1.0f);
    // Only the picture is scaled; the frame keeps its 12 pixels of width and 96 of height.
    const float factor = std::clamp(s.scale->value, 0.1f, 2.0f);
    float cw, ch;
    // The tighter side sets the size. A 16:9 input on a 1920 by 1080 canvas has room for 1908 by
    // 984, a ratio of about 1.94 against 1.78, so the height decides: ch is 984 and cw 1749. The
    // dialog is then 1761 by 1080.
    if (aspect > availW / availH) {
        cw = std::round(availW * factor);
        ch = std::round(cw / aspect);
    } else {
        ch = std::round(availH * factor);
        cw = std::round(aspect * ch);
    }
    const float W = cw + 12, H = ch + 96;
    // Rounded to whole pixels, which the one-pixel lines rely on.
    float wx = std::round((canvasW - W) / 2), wy = std::round((canvasH - H) / 2);
    if (s.floating->boolValue) {
        // The position is that of the dialog's centre as a fraction of the canvas: 0.5 gives the
        // same place as the centred case, 0 puts half the dialog beyond the left edge.
        wx = std::round(canvasW * s.xPosition->value - W / 2);
        wy = std::round(canvasH * s.yPosition->value - H / 2);
    }

    drawBevel(wx, wy, W, H, true);

    // Title bar, dark blue at the left to light blue at the right, with the icon and title.
    ofMesh bar(OF_PRIMITIVE_TRIANGLE_STRIP);
    const ofFloatColor left(0.0f, 0.0f, 128 / 255.0f), right(16 / 255.0f, 132 / 255.0f, 208 / 255.0f);
    // Top left, bottom left, top right, bottom right is the order a strip needs for its two
    // triangles. Both corners of an end share a colour, so the blend runs only sideways.
    bar.addVertex({wx + 4, wy + 4, 0});
    bar.addColor(left);
    bar.addVertex({wx + 4, wy + 34, 0});
    bar.addColor(left);
    bar.addVertex({wx + W - 4, wy + 4, 0});
    bar.addColor(right);
    bar.addVertex({wx + W - 4, wy + 34, 0});
    bar.addColor(right);
    ofSetColor(255, 255, 255, 255);
    bar.draw();
    ofSetColor(192, 192, 192, 255);
    ofDrawRectangle(wx + 8, wy + 12, 14, 14);
    ofSetColor(0, 0, 128, 255);
    ofDrawRectangle(wx + 10, wy + 14, 10, 10);
    if (titleFont.isLoaded() && !s.windowTitle->stringValue.empty()) {
        const ofRectangle box = titleFont.getStringBoundingBox(s.windowTitle->stringValue, 0, 0);
        ofSetColor(255, 255, 255, 255);
        // Text starts 6 pixels after the icon, which ends at 22, and is centred in the bar's 30
        // rows.
        titleFont.drawString(s.windowTitle->stringValue, wx + 28, std::round(wy + 4 + (30 - box.height) / 2 - box.y));
    }

    // Minimise, maximise and close, right to left.
    const float by = wy + 9;
    // Each box is 20 wide with a gap of 2, and the last ends 2 pixels before the bar does.
    // Starting 9 below the dialog's top leaves 5 rows of bar above and below.
    for (float bx : {wx + W - 26, wx + W - 48, wx + W - 70}) drawBevel(bx, by, 20, 20, true);
    ofSetColor(0, 0, 0, 255);
    float x = wx + W - 70;
    pixelLine(x + 4, by + 15, x + 16, by + 15);
    x = wx + W - 48;
    ofNoFill();
    ofDrawRectangle(x + 3.5f, by + 3.5f, 12, 12);
    // Filling is turned back on because the picture well and the focus dots below are filled
    // rectangles.
    ofFill();
    pixelLine(x + 3, by + 5, x + 16, by + 5);
    x = wx + W - 26;
    pixelLine(x + 4, by + 4, x + 15, by + 15);
    pixelLine(x + 15, by + 4, x + 4, by + 15);
    // Both diagonals are repeated one pixel to the right to make the cross thicker.
    pixelLine(x + 5, by + 4, x + 16, by + 15);
    pixelLine(x + 16, by + 4, x + 5, by + 15);

    // The sunken picture well and the input in it.
    ofSetColor(255, 255, 255, 255);
    // The white backing shows wherever the input is transparent.
    ofDrawRectangle(wx + 6, wy + 36, cw, ch);
    // The edge box lies 2 pixels outside the picture on each side, leaving room for two lines.
    // Dark at the top and left and light at the other sides, the reverse of a raised box, makes it
    // look sunken.
    const float l = wx + 4, t = wy + 34, r = wx + W - 4, b = wy + 38 + ch;
    greyLine(128, l, t, r - 1, t);
    greyLine(128, l, t, l, b - 1);
    greyLine(0, l + 1, t + 1, r - 2, t + 1);
    greyLine(0, l + 1, t + 1, l + 1, b - 2);
    greyLine(223, l + 1, b - 2, r - 2, b - 2);
    greyLine(223, r - 2, t + 1, r - 2, b - 2);
    greyLine(255, l, b - 1, r, b - 1);
    greyLine(255, r - 1, t, r - 1, b);
    ofSetColor(255, 255, 255, 255);
    input->draw(wx + 6, wy + 36, cw, ch);

    // A dark row directly above a light one reads as an engraved groove, 6 pixels below the
    // picture.
    greyLine(128, wx + 10, wy + ch + 42, wx + W - 10, wy + ch + 42);
    greyLine(255, wx + 10, wy + ch + 43, wx + W - 10, wy + ch + 43);

    // Push buttons for the captions that are not empty, the first with the focus frame.
    std::vector<const std::string*> captions;
    // The pointers refer to the settings' own strings and are used only within this call. Skipping
    // empty captions closes the gaps: with the second empty, the third takes its place.
    for (const auto* text : {&s.buttonText->stringValue, &s.buttonText2->stringValue, &s.buttonText3->stringValue})
        if (!text->empty()) captions.push_back(text);
    if (!captions.empty() && buttonFont.isLoaded()) {
        const float n = static_cast<float>(captions.size());
        const float y = wy + H - 46;
        for (size_t i = 0; i < captions.size(); ++i) {
            // The row is aligned to the right, 14 pixels from the dialog's edge, with a step of
            // 101 (95 wide plus a gap of 6). Two buttons start at W - 210 and W - 109, and the
            // second ends at W - 14.
            const float bx = wx + W - 14 - 95 * n - 6 * (n - 1) + 101 * static_cast<float>(i);
            drawBevel(bx, y, 95, 30, true);
            ofSetColor(0, 0, 0, 255);
            if (i == 0) {
                // Every second pixel is set, which gives a dotted frame 4 pixels inside the
                // button: columns 4 and 90 of 95, rows 4 and 25 of 30.
                for (float dx = 4; dx < 91; dx += 2) {
                    ofDrawRectangle(bx + dx, y + 4, 1, 1);
                    ofDrawRectangle(bx + dx, y + 25, 1, 1);
                }
                for (float dy = 4; dy < 26; dy += 2) {
                    ofDrawRectangle(bx + 4, y + dy, 1, 1);
                    ofDrawRectangle(bx + 90, y + dy, 1, 1);
                }
            }
            drawCentred(buttonFont, *captions[i], bx, y, 95, 30);
        }
    }
    ofPopStyle();
    output->end();
}
