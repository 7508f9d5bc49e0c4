#include "engine/sources/TextSource.h"

#include <cmath>
#include <filesystem>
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

constexpr const char* kind = "TextSource";

int outputWidth() {
    return static_cast<int>(LayoutStateService::getService()->outputWidth);
}
int outputHeight() {
    return static_cast<int>(LayoutStateService::getService()->outputHeight);
}

ofFloatColor colorOf(const Parameter& p) {
    return {(*p.color)[0], (*p.color)[1], (*p.color)[2], (*p.color)[3]};
}

void setBoolParameter(Parameter& p, bool on) {
    p.boolValue = on;
    p.intValue = on ? 1 : 0;
    p.value = on ? 1.0f : 0.0f;
}

void loadParameter(const nlohmann::json& json, const char* key, Parameter& p) {
    if (auto found = json.find(key); found != json.end()) p.load(*found);
}

}  // namespace

TextSource::TextSource(std::string id, std::string name, std::shared_ptr<DisplayText> text)
    : TextSource(std::move(id), std::move(name), std::move(text), VideoSourceType_Text) {}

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
    s.width = std::max(1, width);
    s.height = std::max(1, height);
    s.internalformat = GL_RGBA;
    s.minFilter = GL_LINEAR;
    s.maxFilter = GL_LINEAR;
    fbo->allocate(s);
    textFbo.clear();
    strokedFbo.clear();
    drawnLook.reset();
    strokedLook.reset();
}

void TextSource::fitLayer(int width, int height) {
    const auto roundUp = [](int n) { return (std::max(1, n) + 63) / 64 * 64; };
    const bool tooSmall = !textFbo.isAllocated() || textFbo.getWidth() < width || textFbo.getHeight() < height;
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

TextSource::Look TextSource::lookOf(float scale) const {
    const DisplayText& t = *displayText;
    Look look{t.text,
              t.fontPath,
              font.isLoaded() ? font.getSize() : 0,
              scale,
              fbo->getWidth(),
              fbo->getHeight(),
              textOffset.x,
              textOffset.y,
              {},
              t.background->boolValue,
              t.stroke->boolValue,
              t.strokeWeight->value,
              t.edgeSmoothing->value};
    const Parameter* colors[] = {t.color.get(), t.backgroundColor.get(), t.strokeColor.get()};
    for (size_t i = 0; i < 3; ++i)
        for (size_t c = 0; c < 4; ++c) look.colors[i * 4 + c] = (*colors[i]->color)[c];
    return look;
}

namespace {
std::string fileStamp(const std::string& path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    return path + "@" + (error ? std::string("missing") : std::to_string(written.time_since_epoch().count()));
}
}  // namespace

void TextSource::loadFont(int32_t size, bool contours) {
    loadedFontPath = displayText->fontPath;
    drawnLook.reset();
    strokedLook.reset();
    if (font.load(displayText->fontPath, size, true, true, contours, 0.0f, 0))
        failedFontStamp.clear();
    else
        failedFontStamp = fileStamp(displayText->fontPath);
}

bool TextSource::fontWorthRetrying() const {
    return failedFontStamp.empty() || failedFontStamp != fileStamp(displayText->fontPath);
}

void TextSource::setup() {
    allocateFrame(outputWidth(), outputHeight());
    lastAntialiasing = displayText->textAntialiasing->value;
    font.setLetterSpacing(1.0f);
    loadFont(clampedFontSize(displayText->fontSize));
    strokeShader.load("shaders/Stroke");
    if (displayText->applyFontSelection()) loadFont(clampedFontSize(displayText->fontSize));
}

void TextSource::setStrokeUniforms(bool outline, bool withEdgeSoftness, const ofRectangle& inkBox,
                                   const ofRectangle& frameBox) {
    const DisplayText& t = *displayText;
    const ofFloatColor fill = colorOf(*t.color);
    const ofFloatColor edge = colorOf(*t.strokeColor);
    strokeShader.setUniform4f("backgroundColor", fill.r, fill.g, fill.b, 0.0f);
    if (outline)
        strokeShader.setUniform4f("strokeColor", edge.r, edge.g, edge.b, edge.a);
    else
        strokeShader.setUniform4f("strokeColor", fill.r, fill.g, fill.b, 0.0f);
    strokeShader.setUniform1f("weight", outline ? t.strokeWeight->value : 0.5f);
    strokeShader.setUniform1f("fineness", 64.0f);
    if (withEdgeSoftness) strokeShader.setUniform1f("edgeSoftness", t.edgeSmoothing->value);
    strokeShader.setUniform2f("dimensions", static_cast<float>(textFbo.getWidth()),
                              static_cast<float>(textFbo.getHeight()));
    if (outline) {
        strokeShader.setUniform1f("minThresh", 0.1f);
        strokeShader.setUniform1f("maxThresh", 0.6f);
    }
    if (inkBox.width > 0 && inkBox.height > 0)
        strokeShader.setUniform4f("inkBox", inkBox.x, inkBox.y, inkBox.getRight(), inkBox.getBottom());
    else  // no ink: a box far outside the frame, so nothing searches for an outline
        strokeShader.setUniform4f("inkBox", -1.0e6f, -1.0e6f, -1.0e6f + 1.0f, -1.0e6f + 1.0f);
    strokeShader.setUniform4f("frameBox", frameBox.x, frameBox.y, frameBox.getRight(), frameBox.getBottom());
    strokeShader.setUniformTexture("tex", textFbo.getTexture(), 4);
}

void TextSource::saveFrame() {
    DisplayText& t = *displayText;
    t.applyFontSelection();
    const int32_t requested = clampedFontSize(t.fontSize);
    const float now = ofGetElapsedTimef();
    if (loadedFontPath != t.fontPath || (!font.isLoaded() && fontWorthRetrying())) {
        loadFont(requested);
    } else if (font.getSize() != requested) {
        if (requested != pendingFontSize) {
            pendingFontSize = requested;
            pendingFontSizeSince = now;
        } else if (now - pendingFontSizeSince > fontSettleSeconds) {
            loadFont(requested);
        }
    }
    const float scale = font.isLoaded() && font.getSize() >= 1 ? static_cast<float>(requested) / font.getSize() : 1.0f;

    int width = outputWidth(), height = outputHeight();
    const bool cropped = t.cropToText->boolValue && font.isLoaded() && !t.text.empty();
    ofRectangle box;
    float pad = 0.0f;
    if (cropped) {
        box = font.getStringBoundingBox(t.text, 0, 0, true);
        box = {box.x * scale, box.y * scale, box.width * scale, box.height * scale};
        pad = t.stroke->boolValue ? t.strokeWeight->value + t.edgeSmoothing->value : t.edgeSmoothing->value;
        const int margin = 2 * static_cast<int>(std::ceil(pad)) + 4;
        width = std::max(1, margin + static_cast<int>(std::ceil(box.width)));
        height = std::max(1, margin + static_cast<int>(std::ceil(box.height)));
    }
    if (fbo->getWidth() != width || fbo->getHeight() != height || lastAntialiasing != t.textAntialiasing->value) {
        lastAntialiasing = t.textAntialiasing->value;
        allocateFrame(width, height);
        font.setLetterSpacing(1.0f);
        strokeShader.load("shaders/Stroke");
    }
    if (!fbo->isAllocated()) return;

    if (cropped) {
        const float p = static_cast<float>(static_cast<int>(std::ceil(pad)) + 2);
        textOffset = {p - box.x, p - box.y};
    } else {
        // On whole pixels: a moved text is then the same picture placed elsewhere (see drawText).
        textOffset = {std::round(static_cast<float>(fbo->getWidth()) * t.x->value),
                      std::round(static_cast<float>(fbo->getHeight()) * t.y->value)};
    }

    // The picture changes only with what it is drawn from: an unchanged text is not drawn again.
    const Look look = lookOf(scale);
    if (drawnLook == look) return;
    drawnLook = look;

    const ofFloatColor clear = t.background->boolValue ? colorOf(*t.backgroundColor) : ofFloatColor(0, 0, 0, 0);
    // Where the ink lies in the frame (the font's box at the origin, scaled).
    const ofRectangle unscaled = font.isLoaded() ? font.getStringBoundingBox(t.text, 0, 0, true) : ofRectangle{};
    drawText(clear, scale,
             {textOffset.x + unscaled.x * scale, textOffset.y + unscaled.y * scale, unscaled.width * scale,
              unscaled.height * scale});
}

void TextSource::drawText(const ofFloatColor& clear, float scale, const ofRectangle& inkBox) {
    const DisplayText& t = *displayText;
    const bool outline = t.stroke->boolValue;
    const bool ink = font.isLoaded() && !t.text.empty() && inkBox.width > 0 && inkBox.height > 0;
    const float weight = outline ? t.strokeWeight->value : 0.5f;
    const LayerRect layer = layerAround(inkBox, weight);
    const float x = static_cast<float>(layer.left), y = static_cast<float>(layer.top);
    const float frameW = static_cast<float>(fbo->getWidth()), frameH = static_cast<float>(fbo->getHeight());

    if (ink) {
        // The outline's reads stop at the frame's edges: only a text whose outline reaches them
        // (by the search radius and its reach past the ink) depends on where it stands.
        const float reach = 2.0f * weight + 2.0f;
        const bool nearEdge = outline && (inkBox.x - reach < 0.0f || inkBox.y - reach < 0.0f ||
                                          inkBox.getRight() + reach > frameW || inkBox.getBottom() + reach > frameH);
        LayerLook want{lookOf(scale), layer.width, layer.height, textOffset.x - x, textOffset.y - y,
                       t.textAntialiasing->value, {}};
        want.look.width = want.look.height = 0;
        want.look.originX = want.look.originY = 0.0f;
        want.look.background = false;
        for (size_t c = 4; c < 8; ++c) want.look.colors[c] = 0.0f;  // the background colour
        if (nearEdge) want.frameBox = {-x, -y, frameW, frameH};
        if (strokedLook != want) {
            strokedLook = want;
            drawStrokedLayer(scale, want, {inkBox.x - x, inkBox.y - y, inkBox.width, inkBox.height});
        }
    }

    fbo->begin();
    ofClear(clear.r * 255.0f, clear.g * 255.0f, clear.b * 255.0f, clear.a * 255.0f);
    if (ink && strokedFbo.isAllocated()) {
        // Blended as the program's own output would be: the stored colours are its floats.
        ofEnableAlphaBlending();
        ofSetColor(255);
        strokedFbo.draw(x, y);
        ofDisableAlphaBlending();
    }
    fbo->end();
}

void TextSource::drawStrokedLayer(float scale, const LayerLook& look, const ofRectangle& inkBox) {
    const DisplayText& t = *displayText;
    ++strokedLayerDraws;
    fitLayer(look.layerWidth, look.layerHeight);
    if (!textFbo.isAllocated()) {
        strokedFbo.clear();
        return;
    }
    if (strokedFbo.getWidth() != textFbo.getWidth() || strokedFbo.getHeight() != textFbo.getHeight()) {
        ofFboSettings s;
        s.width = textFbo.getWidth();
        s.height = textFbo.getHeight();
        s.internalformat = GL_RGBA32F;
        s.minFilter = GL_NEAREST;  // placed on whole pixels
        s.maxFilter = GL_NEAREST;
        strokedFbo.allocate(s);
    }

    textFbo.begin();
    ofEnableSmoothing();
    ofEnableAlphaBlending();
    ofEnableAntiAliasing();
    // The layer holds the ink alone, on transparent black, so that the outline finds the glyphs'
    // edges; the background goes under the stroked text in the frame.
    ofClear(0, 0, 0, 0);
    const ofFloatColor fill = colorOf(*t.color);
    ofSetColor(
        ofColor(ofColor::clamp(static_cast<int>(fill.r * 255.0f)), ofColor::clamp(static_cast<int>(fill.g * 255.0f)),
                ofColor::clamp(static_cast<int>(fill.b * 255.0f)), ofColor::clamp(static_cast<int>(fill.a * 255.0f))));
    ofPushMatrix();
    ofTranslate(look.originX, look.originY, 0);
    ofScale(scale, scale, 1);
    font.drawString(t.text, 0, 0);
    ofPopMatrix();
    ofDisableAntiAliasing();
    ofDisableAlphaBlending();
    ofDisableSmoothing();
    textFbo.end();

    if (!strokedFbo.isAllocated()) return;
    strokedFbo.begin();
    ofClear(0, 0, 0, 0);
    ofDisableAlphaBlending();  // the program's output is stored as it is, and blended when placed
    strokeShader.begin();
    const auto& f = look.frameBox;
    setStrokeUniforms(t.stroke->boolValue, true, inkBox, {f[0], f[1], f[2], f[3]});
    textFbo.draw(0, 0);
    strokeShader.end();
    strokedFbo.end();
}

void TextSource::centerText() {
    const DisplayText& t = *displayText;
    if (!font.isLoaded() || t.text.empty() || !fbo->isAllocated()) return;
    const ofRectangle box = font.getStringBoundingBox(t.text, 0, 0, true);
    const float w = static_cast<float>(fbo->getWidth()), h = static_cast<float>(fbo->getHeight());
    if (w <= 0 || h <= 0) return;
    t.x->value = ((w - box.width) * 0.5f - box.x) / w;
    t.y->value = ((h - box.height) * 0.5f - box.y) / h;
}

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

void TextSource::load(const nlohmann::json& json) {
    if (!json.is_object()) return;
    DisplayText& t = *displayText;
    sourcejson::readString(json, "text", t.text, kind);
    sourcejson::readInt(json, "fontSize", t.fontSize, kind);
    if (auto found = json.find("fontSelector"); found != json.end()) {
        // Loading clamps the index into the font list, so the stored one tells whether it named a font.
        double saved = found->is_number() ? found->get<double>() : 0.0;
        for (const char* key : {"value", "intValue"})  // the integer mirror wins, as in loading
            if (found->is_object() && found->contains(key) && (*found)[key].is_number()) saved = (*found)[key].get<double>();
        t.fontSelector->load(*found);
        const auto& fonts = FontLibrary::instance().editorFonts();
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
    bool flag = false;
    if (sourcejson::readBool(json, "strokeEnabled", flag, kind)) setBoolParameter(*t.stroke, flag);
    loadParameter(json, "backgroundColor", *t.backgroundColor);
    if (sourcejson::readBool(json, "backgroundEnabled", flag, kind)) setBoolParameter(*t.background, flag);
    sourcejson::readNumber(json, "edgeSoftness", t.edgeSmoothing->value, kind);
    sourcejson::readNumber(json, "textSmoothing", t.textAntialiasing->value, kind);
    if (sourcejson::readBool(json, "cropToText", flag, kind)) setBoolParameter(*t.cropToText, flag);
    if (auto found = json.find("displayTextSettings"); found != json.end()) displayText->load(*found);
}
