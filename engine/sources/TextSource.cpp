/*
 * Draws a text with its settings into the source's frame and redoes only the stages whose inputs
 * changed. Each saveFrame settles the font, then the frame size, then the text origin, and packs
 * the result into a Look that drawFrame compares with the last one drawn. A new Look may need the
 * glyphs drawn and searched again, or only the kept strengths placed with other colours.
 * Allocating the frame or loading a font forgets both remembered looks, which forces a full
 * redraw. Loading saved JSON touches settings alone; a changed font is picked up by the next
 * saveFrame.
 */
#include "engine/sources/TextSource.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "engine/core/LayoutStateService.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"
#include "engine/library/FontLibrary.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/SourceJson.h"
#include "engine/sources/VideoSourceSettings.h"
#include "engine/parameters/NumberConversion.h"

namespace {

// Names the source kind in the log lines of the sourcejson readers. The constructor parameter of
// the same name hides it there.
constexpr const char* kind = "TextSource";

int outputWidth() {
    return static_cast<int>(LayoutStateService::getService()->outputWidth);
}
int outputHeight() {
    return static_cast<int>(LayoutStateService::getService()->outputHeight);
}

// Writes the three mirrors of a switch together, so that readers of the bool, the integer and the
// float agree: on gives true, 1 and 1.0.
void setBoolParameter(Parameter& p, bool on) {
    p.boolValue = on;
    p.intValue = on ? 1 : 0;
    p.value = on ? 1.0f : 0.0f;
}

// A missing key leaves the parameter as it is. Unlike with the sourcejson readers, a value of any
// JSON type is handed on to Parameter::load.
void loadParameter(const nlohmann::json& json, const char* key, Parameter& p) {
    if (auto found = json.find(key); found != json.end()) p.load(*found);
}

}  // namespace

TextSource::TextSource(std::string id, std::string name, std::shared_ptr<DisplayText> text)
    : TextSource(std::move(id), std::move(name), std::move(text), VideoSourceType_Text) {}

// A null text is replaced by a fresh DisplayText, since the other methods dereference displayText
// unchecked. The editor view is built from the member, not from the parameter, which has been
// moved from by then; that relies on displayText being declared before editorView.
TextSource::TextSource(std::string id, std::string name, std::shared_ptr<DisplayText> text, VideoSourceType kind)
    : VideoSource(std::move(id), std::move(name), kind),
      displayText(text ? std::move(text) : std::make_shared<DisplayText>()),
      editorView(displayText) {
    lifetime.track("TextSource");
}

TextSource::~TextSource() = default;

std::shared_ptr<Settings> TextSource::settings() {
    return displayText;
}

void TextSource::allocateFrame(int width, int height) {
    // Single-sampled: the composing pass covers whole pixels, so samples would only cost a resolve.
    ofFboSettings s;
    // A size of zero or less becomes one pixel, so the frame is never asked for without an area.
    s.width = std::max(1, width);
    s.height = std::max(1, height);
    s.internalformat = GL_RGBA;
    s.minFilter = GL_LINEAR;
    s.maxFilter = GL_LINEAR;
    fbo->allocate(s);
    // The layers and both remembered looks go together. A look left standing would let drawFrame
    // return early, although the new frame holds no picture yet.
    textFbo.clear();
    coverageFbo.clear();
    drawnLook.reset();
    layerLook.reset();
}

// Sizes are rounded up to multiples of 64: a request for 130 x 40 allocates 192 x 64, and the text
// can then grow to 192 pixels wide without another allocation.
void TextSource::fitLayer(int width, int height) {
    const auto roundUp = [](int n) { return (std::max(1, n) + 63) / 64 * 64; };
    const bool tooSmall = !textFbo.isAllocated() || textFbo.getWidth() < width || textFbo.getHeight() < height;
    // A much shorter text gives the memory back, but only past four times the rounded area, so
    // that small changes do not allocate back and forth. For a request of 192 x 64 a 256 x 128
    // layer stays, while one of 512 x 128 is replaced.
    const bool tooBig =
        textFbo.isAllocated() && textFbo.getWidth() * textFbo.getHeight() > 4 * roundUp(width) * roundUp(height);
    if (!tooSmall && !tooBig) return;
    ofFboSettings s;
    s.width = roundUp(width);
    s.height = roundUp(height);
    s.internalformat = GL_RGBA;
    s.numSamples = clampedInt(displayText->textAntialiasing->value, 4, 16);  // more than any driver offers
    s.minFilter = GL_LINEAR;
    s.maxFilter = GL_LINEAR;
    textFbo.allocate(s);
}

// Example: weight 2.5 gives a margin of 2 * 3 + 6 = 12. Ink from 10.4 to 30.7 then gets left = 10
// - 12 = -2 and a right edge of 31 + 12 = 43, so a width of 45. Left and top may be negative;
// placeLayer cuts off what lies outside the frame.
TextSource::LayerRect TextSource::layerAround(const ofRectangle& inkBox, float weight) {
    // The outline reaches `weight` past the ink and reads as far again, and antialiasing spills a
    // few pixels past the font's box. Whole pixels, so that the glyphs meet the samples exactly as
    // they would in the frame.
    const int margin = 2 * static_cast<int>(std::ceil(weight)) + 6;
    LayerRect r;
    r.left = static_cast<int>(std::floor(inkBox.x)) - margin;
    r.top = static_cast<int>(std::floor(inkBox.y)) - margin;
    r.width = static_cast<int>(std::ceil(inkBox.getRight())) + margin - r.left;
    r.height = static_cast<int>(std::ceil(inkBox.getBottom())) + margin - r.top;
    return r;
}

// Gathers the current settings into a Look. The initializer is positional, so its values must stay
// in the order of Look's members; blended is not listed and keeps its default of true.
TextSource::Look TextSource::lookOf(const std::string& text, ofVec2f origin, float scale) const {
    const DisplayText& t = *displayText;
    Look look{text,
              t.fontPath,
              font.isLoaded() ? font.getSize() : 0,
              scale,
              fbo->getWidth(),
              fbo->getHeight(),
              origin.x,
              origin.y,
              {},
              t.background->boolValue,
              t.stroke->boolValue,
              t.strokeWeight->value,
              t.edgeSmoothing->value};
    // This order fixes the indices used elsewhere: fill at 0 to 3, background at 4 to 7, stroke at
    // 8 to 11. drawFrame and setStrokeUniforms read the array by these numbers.
    const Parameter* colors[] = {t.color.get(), t.backgroundColor.get(), t.strokeColor.get()};
    for (size_t i = 0; i < 3; ++i)
        for (size_t c = 0; c < 4; ++c) look.colors[i * 4 + c] = (*colors[i]->color)[c];
    return look;
}

namespace {
// The error_code form of last_write_time does not throw. A file that cannot be read gets the stamp
// "path@missing", so its later appearance changes the stamp and allows another try.
std::string fileStamp(const std::string& path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    return path + "@" + (error ? std::string("missing") : std::to_string(written.time_since_epoch().count()));
}
}  // namespace

// The path is recorded even when the load fails. Otherwise saveFrame would see a changed path on
// every frame and load again, without asking fontWorthRetrying.
void TextSource::loadFont(int32_t size, bool contours) {
    loadedFontPath = displayText->fontPath;
    drawnLook.reset();
    layerLook.reset();
    if (font.load(displayText->fontPath, size, true, true, contours, 0.0f, 0))
        failedFontStamp.clear();
    else
        failedFontStamp = fileStamp(displayText->fontPath);
}

// The file's time is looked up only after a failed load, as an empty stamp answers at once. The
// stamp includes the path, so choosing another font also counts as a change.
bool TextSource::fontWorthRetrying() const {
    return failedFontStamp.empty() || failedFontStamp != fileStamp(displayText->fontPath);
}

void TextSource::setup() {
    allocateFrame(outputWidth(), outputHeight());
    // Noted as already applied, so that the first saveFrame does not take the setting for a change
    // and allocate again.
    lastAntialiasing = displayText->textAntialiasing->value;
    font.setLetterSpacing(1.0f);
    loadFont(clampedFontSize(displayText->fontSize));
    loadStrokePrograms();
    // The font is loaded a second time only when applyFontSelection reports true, as the first
    // load used the path from before that call.
    if (displayText->applyFontSelection()) loadFont(clampedFontSize(displayText->fontSize));
}

void TextSource::loadStrokePrograms() {
    strokeShader.load("shaders/Stroke");
    // The other forms are the same text with STROKE_PASS defined right after its version line.
    std::ifstream in(ofToDataPath("shaders/Stroke.frag"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    // GLSL wants the version directive ahead of any other code, so the define goes after the first
    // line end and not at the top of the file.
    const size_t lineEnd = source.find('\n');
    for (auto [program, pass] : {std::pair{&strengthShader, 1}, std::pair{&placeShader, 2}}) {
        // Unloaded before anything can fail, so that a failed reload leaves an empty program and
        // not the form built from an earlier source.
        program->unload();
        if (!in || lineEnd == std::string::npos) continue;  // strokeShader's load said why
        std::string form = source;
        form.insert(lineEnd + 1, "#define STROKE_PASS " + std::to_string(pass) + "\n");
        if (program->setupShaderFromFile(GL_VERTEX_SHADER, "shaders/Stroke.vert") &&
            program->setupShaderFromSource(GL_FRAGMENT_SHADER, form, "shaders/Stroke.frag")) {
            // Attribute locations take effect only when a program is linked, so the defaults are
            // bound before linkProgram.
            program->bindDefaults();
            program->linkProgram();
        }
    }
}

void TextSource::setStrokeUniforms(ofShader& program, const Look& look, const ofRectangle& inkBox,
                                   const ofRectangle& frameBox) {
    const auto& c = look.colors;
    // This uniform gets the fill's red, green and blue with zero alpha, not the look's background.
    // The real background is cleared into the frame by drawFrame.
    program.setUniform4f("backgroundColor", c[0], c[1], c[2], 0.0f);
    // Without an outline the program only softens the edges: an invisible outline of the fill colour.
    if (look.stroke)
        program.setUniform4f("strokeColor", c[8], c[9], c[10], c[11]);
    else
        program.setUniform4f("strokeColor", c[0], c[1], c[2], 0.0f);
    // The 0.5 used without an outline must match the weight in drawFrame, which sizes the layer's
    // margin and decides whether the kept strengths still fit.
    program.setUniform1f("weight", look.stroke ? look.strokeWeight : 0.5f);
    program.setUniform1f("fineness", 64.0f);
    program.setUniform1f("edgeSoftness", look.edgeSmoothing);
    // The allocated size, which fitLayer has rounded up, and not the smaller rectangle the text
    // asked for.
    program.setUniform2f("dimensions", static_cast<float>(textFbo.getWidth()), static_cast<float>(textFbo.getHeight()));
    program.setUniform1f("minThresh", 0.1f);
    program.setUniform1f("maxThresh", 0.6f);
    if (inkBox.width > 0 && inkBox.height > 0)
        program.setUniform4f("inkBox", inkBox.x, inkBox.y, inkBox.getRight(), inkBox.getBottom());
    else  // no ink: a box far outside the frame, so nothing searches for an outline
        program.setUniform4f("inkBox", -1.0e6f, -1.0e6f, -1.0e6f + 1.0f, -1.0e6f + 1.0f);
    program.setUniform4f("frameBox", frameBox.x, frameBox.y, frameBox.getRight(), frameBox.getBottom());
    program.setUniformTexture("tex", textFbo.getTexture(), 4);
    program.setUniformTexture("coverage", coverageFbo.getTexture(), 5);
}

// The order matters: cropping measures the text with the loaded font, the frame size follows from
// that measure, and the text origin follows from the frame size.
void TextSource::saveFrame() {
    DisplayText& t = *displayText;
    t.applyFontSelection();
    const int32_t requested = clampedFontSize(t.fontSize);
    const float now = ofGetElapsedTimef();
    if (loadedFontPath != t.fontPath || (!font.isLoaded() && fontWorthRetrying())) {
        loadFont(requested);
    } else if (font.getSize() != requested) {
        // Every new size restarts the clock. Dragging from 40 to 60 sets it back at each step, and
        // the font is loaded once, after 60 has stood still.
        if (requested != pendingFontSize) {
            pendingFontSize = requested;
            pendingFontSizeSince = now;
        } else if (now - pendingFontSizeSince > fontSettleSeconds) {
            loadFont(requested);
        }
    }
    // Bridges the wait for a reload: a font loaded at 40 and requested at 60 is drawn at 1.5. Once
    // it is loaded at the requested size, the scale is 1 again.
    const float scale = font.isLoaded() && font.getSize() >= 1 ? static_cast<float>(requested) / font.getSize() : 1.0f;

    int width = outputWidth(), height = outputHeight();
    const bool cropped = t.cropToText->boolValue && font.isLoaded() && !t.text.empty();
    ofRectangle box;
    float pad = 0.0f;
    if (cropped) {
        box = font.getStringBoundingBox(t.text, 0, 0, true);
        // The font measures at its loaded size, so the box is brought to the requested size before
        // the frame is fitted to it.
        box = {box.x * scale, box.y * scale, box.width * scale, box.height * scale};
        pad = t.stroke->boolValue ? t.strokeWeight->value + t.edgeSmoothing->value : t.edgeSmoothing->value;
        // Example: an outline of 3 with smoothing 1.5 gives pad 4.5 and a margin of 2 * 5 + 4 = 14
        // for both sides together. A box 100.2 wide then needs a frame of 14 + 101 = 115.
        const int margin = 2 * static_cast<int>(std::ceil(pad)) + 4;
        width = std::max(1, margin + static_cast<int>(std::ceil(box.width)));
        height = std::max(1, margin + static_cast<int>(std::ceil(box.height)));
    }
    // A changed antialiasing setting comes through here even at the same size. The text layer's
    // sample count is fixed when it is allocated, and allocateFrame drops that layer.
    if (fbo->getWidth() != width || fbo->getHeight() != height || lastAntialiasing != t.textAntialiasing->value) {
        lastAntialiasing = t.textAntialiasing->value;
        allocateFrame(width, height);
        font.setLetterSpacing(1.0f);
        loadStrokePrograms();
    }
    if (!fbo->isAllocated()) return;

    if (cropped) {
        // Half the margin, 7 in the example above. Subtracting box.x moves the ink's left edge,
        // not the text origin, to that column.
        const float p = static_cast<float>(static_cast<int>(std::ceil(pad)) + 2);
        textOffset = {p - box.x, p - box.y};
    } else {
        // On whole pixels: a moved text is then the same picture placed elsewhere (see drawFrame).
        textOffset = {std::round(static_cast<float>(fbo->getWidth()) * t.x->value),
                      std::round(static_cast<float>(fbo->getHeight()) * t.y->value)};
    }

    drawFrame(lookOf(t.text, textOffset, scale));
}

void TextSource::drawFrame(const Look& look) {
    // The picture changes only with what it is drawn from: an unchanged text is not drawn again.
    if (drawnLook == look) return;
    drawnLook = look;

    // Where the ink lies in the frame: the font's box at the origin, scaled.
    const ofRectangle box = font.isLoaded() ? font.getStringBoundingBox(look.text, 0, 0, true) : ofRectangle{};
    // Example: origin 200, box.x 2, width 80 and scale 1.5 put the ink at 203 with a width of 120.
    const ofRectangle inkBox{look.originX + box.x * look.scale, look.originY + box.y * look.scale,
                             box.width * look.scale, box.height * look.scale};
    // Without ink the frame is still cleared, but the layers and layerLook stay, so bringing the
    // same text back needs no new outline search.
    const bool ink = font.isLoaded() && !look.text.empty() && inkBox.width > 0 && inkBox.height > 0;
    const float weight = look.stroke ? look.strokeWeight : 0.5f;
    const LayerRect rect = layerAround(inkBox, weight);
    const float x = static_cast<float>(rect.left), y = static_cast<float>(rect.top);
    const ofRectangle inkInLayer{inkBox.x - x, inkBox.y - y, inkBox.width, inkBox.height};
    const auto& c = look.colors;
    // Without an outline the animated kinds show the text layer itself, in the fill colour.
    const bool layerIsPicture = !look.blended && !look.stroke;

    if (ink) {
        // The origin is stored relative to the layer. Moving the text by 40 whole pixels moves the
        // layer's left edge by 40 too, so the difference and the whole LayerLook stay equal and
        // nothing is drawn into the layer again.
        LayerLook want{look.text,
                       look.fontPath,
                       look.fontSize,
                       look.scale,
                       rect.width,
                       rect.height,
                       look.originX - x,
                       look.originY - y,
                       displayText->textAntialiasing->value,
                       {1.0f, 1.0f, 1.0f, c[3]},  // the program reads only the coverage
                       look.stroke && c[11] > 0.0f,
                       weight,
                       look.edgeSmoothing};
        // Here the layer itself is shown, so its ink carries the real fill colour, and a recolour
        // has to redraw it. In the other case the ink stays white and only the fill's alpha
        // counts.
        if (layerIsPicture) want.ink = {c[0], c[1], c[2], c[3]};
        if (layerLook != want) {
            layerLook = want;
            drawLayer(look, want, layerIsPicture, inkInLayer);
        }
    }

    fbo->begin();
    // ofClear counts from 0 to 255, the look's colours from 0 to 1. Only a blended look uses the
    // background colour; the other branches clear to zero alpha.
    if (look.blended && look.background)
        ofClear(c[4] * 255.0f, c[5] * 255.0f, c[6] * 255.0f, c[7] * 255.0f);
    else if (!look.blended && look.stroke)  // what the program writes where there is no ink
        ofClear(c[8] * 255.0f, c[9] * 255.0f, c[10] * 255.0f, 0.0f);
    else
        ofClear(0, 0, 0, 0);
    if (ink && textFbo.isAllocated()) {
        ofSetColor(255);
        if (layerIsPicture) {
            // With blending off the layer's pixels, alpha included, replace the cleared ones
            // unchanged.
            ofDisableAlphaBlending();
            textFbo.draw(x, y);
        } else if (coverageFbo.isAllocated()) {
            // Blended (or written) as the program's own output would be: the strengths are its floats.
            if (look.blended) ofEnableAlphaBlending();
            placeLayer(look, rect.left, rect.top, inkInLayer);
            ofDisableAlphaBlending();
        }
    }
    fbo->end();
}

void TextSource::placeLayer(const Look& look, int x, int y, const ofRectangle& inkBox) {
    // Example: a 640 x 360 frame and an outline of 2.5 give a reach of 4, so the inside spans
    // columns 4 to 636 and rows 4 to 356.
    const int width = fbo->getWidth(), height = fbo->getHeight();
    // Without an outline nothing is searched for, so nothing depends on the frame's edges.
    const int reach = look.stroke ? static_cast<int>(std::ceil(look.strokeWeight)) + 1 : 0;
    // Columns and rows of the frame: the edge bands [0, first) and [last, size), the inside between.
    const int firstColumn = std::min(reach, width), lastColumn = std::max(width - reach, firstColumn);
    // The min and max keep the bands from overlapping in a tiny frame. With a height of 6 and a
    // reach of 4 both bounds are 4: the bands are [0, 4) and [4, 6), and the inside is empty. An
    // overlap would blend the same pixels twice.
    const int firstRow = std::min(reach, height), lastRow = std::max(height - reach, firstRow);
    // Draws the part [left, right) x [top, bottom) of the frame that the layer covers.
    const auto piece = [&](ofShader& program, const ofFbo& layer, int left, int top, int right, int bottom) {
        // Cut to what the layer covers; a part that misses it is skipped.
        left = std::max(left, x);
        top = std::max(top, y);
        right = std::min(right, x + layer.getWidth());
        bottom = std::min(bottom, y + layer.getHeight());
        if (right <= left || bottom <= top) return;
        program.begin();
        // The target is in frame pixels, the source in layer pixels. With the layer at x = -2,
        // frame column 0 reads layer column 2.
        layer.getTexture().drawSubsection(static_cast<float>(left), static_cast<float>(top),
                                          static_cast<float>(right - left), static_cast<float>(bottom - top),
                                          static_cast<float>(left - x), static_cast<float>(top - y));
        program.end();
    };
    setStrokeUniforms(placeShader, look, inkBox);
    piece(placeShader, coverageFbo, firstColumn, firstRow, lastColumn, lastRow);
    // With no reach the inside was the whole frame, so there are no bands left to draw.
    if (reach == 0) return;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // The last argument is the frame seen from the layer: with the layer at x = -12 the frame
    // begins at layer column 12.
    setStrokeUniforms(strokeShader, look, inkBox, {-fx, -fy, static_cast<float>(width), static_cast<float>(height)});
    // The top and bottom bands take the full width and the side bands only the rows between them,
    // so each corner is drawn once.
    piece(strokeShader, textFbo, 0, 0, width, firstRow);
    piece(strokeShader, textFbo, 0, lastRow, width, height);
    piece(strokeShader, textFbo, 0, firstRow, firstColumn, lastRow);
    piece(strokeShader, textFbo, lastColumn, firstRow, width, lastRow);
}

void TextSource::drawLayer(const Look& look, const LayerLook& layer, bool isPicture, const ofRectangle& inkBox) {
    ++strokedLayerDraws;
    fitLayer(layer.layerWidth, layer.layerHeight);
    if (!textFbo.isAllocated()) {
        // Drops the strengths as well, so that those of an earlier text do not outlive their
        // layer.
        coverageFbo.clear();
        return;
    }

    textFbo.begin();
    ofEnableSmoothing();
    ofEnableAlphaBlending();
    ofEnableAntiAliasing();
    // The layer holds the ink alone, on transparent black, so that the outline finds the glyphs'
    // edges; the background goes under the stroked text in the frame.
    ofClear(0, 0, 0, 0);
    // Cuts off the fraction, so 0.5 becomes 127.
    const auto channel = [](float v) { return ofColor::clamp(static_cast<int>(v * 255.0f)); };
    ofSetColor(ofColor(channel(layer.ink[0]), channel(layer.ink[1]), channel(layer.ink[2]), channel(layer.ink[3])));
    ofPushMatrix();
    // Moved before it is scaled: the origin is in layer pixels and must not be multiplied by the
    // scale, which then grows the glyphs around it.
    ofTranslate(layer.originX, layer.originY, 0);
    ofScale(layer.scale, layer.scale, 1);
    font.drawString(layer.text, 0, 0);
    ofPopMatrix();
    ofDisableAntiAliasing();
    ofDisableAlphaBlending();
    ofDisableSmoothing();
    textFbo.end();
    if (isPicture) return;

    // The strengths are drawn from the text layer pixel for pixel, so both must have the same
    // size. fitLayer may just have changed the text layer's.
    if (coverageFbo.getWidth() != textFbo.getWidth() || coverageFbo.getHeight() != textFbo.getHeight()) {
        ofFboSettings s;
        s.width = textFbo.getWidth();
        s.height = textFbo.getHeight();
        s.internalformat = GL_RGBA32F;
        s.minFilter = GL_NEAREST;  // placed on whole pixels
        s.maxFilter = GL_NEAREST;
        coverageFbo.allocate(s);
    }
    if (!coverageFbo.isAllocated()) return;
    coverageFbo.begin();
    ofClear(0, 0, 0, 0);
    ofDisableAlphaBlending();  // the strengths are stored as they are
    strengthShader.begin();
    setStrokeUniforms(strengthShader, look, inkBox);
    textFbo.draw(0, 0);
    strengthShader.end();
    coverageFbo.end();
}

void TextSource::centerText() {
    const DisplayText& t = *displayText;
    if (!font.isLoaded() || t.text.empty() || !fbo->isAllocated()) return;
    const ofRectangle box = font.getStringBoundingBox(t.text, 0, 0, true);
    const float w = static_cast<float>(fbo->getWidth()), h = static_cast<float>(fbo->getHeight());
    if (w <= 0 || h <= 0) return;
    // Solves for the origin that centres the ink, as a fraction of the frame. With w = 1000, box.x
    // = 10 and a box width of 200 it gives (400 - 10) / 1000 = 0.39; the origin lands on 390 and
    // the ink spans 400 to 600.
    t.x->value = ((w - box.width) * 0.5f - box.x) / w;
    t.y->value = ((h - box.height) * 0.5f - box.y) / h;
}

// The keys must match those in load, and some differ from the members: edgeSoftness holds
// edgeSmoothing and textSmoothing holds textAntialiasing. The text's place is in displayX and
// displayY, while x and y hold savedPosition.
nlohmann::json TextSource::serialize() {
    const DisplayText& t = *displayText;
    return {
        {"videoSourceType", static_cast<int>(VideoSourceType_Text)},
        {"id", id},
        {"sourceName", sourceName},
        {"text", t.text},
        {"fontSize", t.fontSize},
        {"fontSelector", t.fontSelector->serialize()},
        {"fontName", t.fontName},
        {"color", t.color->serialize()},
        {"strokeColor", t.strokeColor->serialize()},
        {"backgroundColor", t.backgroundColor->serialize()},
        {"displayX", t.x->value},
        {"displayY", t.y->value},
        {"settings", videoSourceSettings ? videoSourceSettings->serialize() : nlohmann::json()},
        {"strokeEnabled", t.stroke->boolValue},
        {"backgroundEnabled", t.background->boolValue},
        {"cropToText", t.cropToText->boolValue},
        {"edgeSoftness", t.edgeSmoothing->value},
        {"textSmoothing", t.textAntialiasing->value},
        {"displayTextSettings", displayText->serialize()},
        {"x", savedPosition().x},
        {"y", savedPosition().y},
    };
}

// Anything but an object is ignored, and a missing key keeps the current value. The order counts,
// because later keys override earlier ones where they set the same thing.
void TextSource::load(const nlohmann::json& json) {
    if (!json.is_object()) return;
    DisplayText& t = *displayText;
    sourcejson::readString(json, "text", t.text, kind);
    sourcejson::readInt(json, "fontSize", t.fontSize, kind);
    if (auto found = json.find("fontSelector"); found != json.end()) {
        // Loading clamps the index into the font list, so the stored one tells whether it named a font.
        double saved = found->is_number() ? found->get<double>() : 0.0;
        // Both keys are tried in turn and the later one overwrites: value 3 with intValue 5 gives
        // 5.
        for (const char* key : {"value", "intValue"})  // the integer mirror wins, as in loading
            if (found->is_object() && found->contains(key) && (*found)[key].is_number()) saved = (*found)[key].get<double>();
        t.fontSelector->load(*found);
        const auto& fonts = FontLibrary::instance().editorFonts();
        // Tests the stored number, not the clamped one. With 12 fonts a stored 40 would be clamped
        // to a font nobody chose; it gives -1 instead, and the current font stays.
        const int32_t index = saved >= 0.0 && saved < static_cast<double>(fonts.size()) ? t.fontSelector->intValue : -1;
        if (index >= 0 && index < static_cast<int32_t>(fonts.size())) {
            t.fontName = fonts[index].first;
            t.fontPath = fonts[index].second;
        } else {
            logMessage("TextSource %s: saved font index %g is not in the font list; kept %s", id.c_str(), saved,
                       t.fontName.c_str());
        }
    }
    sourcejson::readString(json, "fontName", t.fontName, kind);
    loadParameter(json, "color", *t.color);
    loadParameter(json, "strokeColor", *t.strokeColor);
    sourcejson::readNumber(json, "displayX", t.x->value, kind);
    sourcejson::readNumber(json, "displayY", t.y->value, kind);
    if (auto found = json.find("settings"); found != json.end() && videoSourceSettings)
        videoSourceSettings->load(*found);
    // Shared by the switches below. A reader that returns false leaves it untouched, so it is used
    // only after a true result.
    bool flag = false;
    if (sourcejson::readBool(json, "strokeEnabled", flag, kind)) setBoolParameter(*t.stroke, flag);
    loadParameter(json, "backgroundColor", *t.backgroundColor);
    if (sourcejson::readBool(json, "backgroundEnabled", flag, kind)) setBoolParameter(*t.background, flag);
    sourcejson::readNumber(json, "edgeSoftness", t.edgeSmoothing->value, kind);
    sourcejson::readNumber(json, "textSmoothing", t.textAntialiasing->value, kind);
    if (sourcejson::readBool(json, "cropToText", flag, kind)) setBoolParameter(*t.cropToText, flag);
    // Applied last, so whatever displayText takes from here wins over the single keys above.
    if (auto found = json.find("displayTextSettings"); found != json.end()) displayText->load(*found);
}
