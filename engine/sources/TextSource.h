#pragma once
// A line or block of text drawn every frame with a TrueType font (video-source kind 5). The text is
// first drawn into a multisampled text layer just big enough for its ink (and outline), then through
// the "shaders/Stroke" program (soft edges, optional outline) into a single-sampled stroked layer of
// the same size, which is placed in the source's frame. The text origin stands on whole pixels, so a
// moved text is the same stroked layer placed elsewhere: moving costs a clear and one textured quad,
// not a new outline. A font size change scales the loaded font at once and reloads it once the size
// has stood still for more than 0.15 s.
//
// Threads: engine thread only.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/kit/ofColor.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofTrueTypeFont.h"
#include "engine/sources/DisplayText.h"
#include "engine/sources/VideoSource.h"

// Holds the DisplayText for the panel hook; nothing draws it.
class TextEditorView {
public:
    explicit TextEditorView(std::shared_ptr<DisplayText> displayText) : displayText(std::move(displayText)) {}
    void draw() {}

private:
    std::shared_ptr<DisplayText> displayText;
};

class TextSource : public VideoSource {
public:
    // Seconds a requested size must stand still before the font is reloaded at it.
    static constexpr float fontSettleSeconds = 0.15f;

    TextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText);
    ~TextSource() override;

    // The DisplayText, so the inspector sees the text's Parameters.
    std::shared_ptr<Settings> settings() override;
    void drawSettings() override { editorView.draw(); }
    void setup() override;
    void saveFrame() override;
    nlohmann::json serialize() override;
    void load(const nlohmann::json& config) override;
    void teardown() override {}

    // Rewrites X and Y so the text's box sits in the middle of the frame; needs a loaded font,
    // text and an allocated frame.
    void centerText();

    // Engine thread only.
    std::shared_ptr<DisplayText> displayText;
    TextEditorView editorView;
    ofTrueTypeFont font;
    std::string loadedFontPath;
    int32_t pendingFontSize = 0;
    float pendingFontSizeSince = 0.0f;
    std::string lastText;
    ofShader strokeShader;
    ofFbo textFbo;  // the text layer: multisampled, the ink's box plus a margin
    // What the Stroke program made of textFbo, in float so that placing it blends exactly as drawing
    // through the program would; kept while only the position or the background changes.
    ofFbo strokedFbo;
    int strokedLayerDraws = 0;  // how often the text was drawn and stroked again (for tests)
    ofVec2f textOffset{0.0f, 0.0f};
    float lastAntialiasing = 8.0f;
    std::string failedFontStamp;  // path and modification time of the font file that last failed

protected:
    // For the animated kinds, which share everything but their kind number and frame step.
    TextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText, VideoSourceType kind);
    // Allocates the single-sampled frame at w x h and drops the text layer.
    void allocateFrame(int width, int height);
    // Makes the text layer hold at least w x h with the Text Antialiasing sample count: grown in
    // steps and kept while the text changes, so that a changing text allocates nothing.
    void fitLayer(int width, int height);
    // The text layer's place in the frame (whole pixels) around an ink box, with room for an
    // outline searched `weight` pixels out.
    struct LayerRect {
        int left = 0, top = 0, width = 0, height = 0;
    };
    static LayerRect layerAround(const ofRectangle& inkBox, float weight);
    // Loads the font from fontPath at `size`, as every text kind does (`contours` as the kind asks).
    void loadFont(int32_t size, bool contours = true);
    // Whether an unloaded font should be tried again this frame: a path that failed is retried only
    // once its file changes, so a broken font is not reloaded (and logged) every frame.
    bool fontWorthRetrying() const;
    // Sets the Stroke program's uniforms; `outline` false gives the pass-through form. `inkBox` is
    // the text's pixel box in the layer, which spares the outline search everywhere else;
    // `frameBox`, when not empty, is the frame's box in the layer, where the outline's reads stop
    // as they would at the frame's edges.
    void setStrokeUniforms(bool outline, bool withEdgeSoftness, const ofRectangle& inkBox,
                           const ofRectangle& frameBox = {});

private:
    // Everything the picture depends on: the frame is drawn again only when one of them changes.
    struct Look {
        std::string text;
        std::string fontPath;
        int fontSize = 0;
        float scale = 0.0f;
        int width = 0, height = 0;
        float originX = 0.0f, originY = 0.0f;
        std::array<float, 12> colors{};  // fill, background, stroke
        bool background = false, stroke = false;
        float strokeWeight = 0.0f, edgeSmoothing = 0.0f;
        bool operator==(const Look&) const = default;
    };
    // Everything the stroked layer depends on; the text's place in the frame is not part of it
    // unless the outline reaches the frame's edges, where its reads stop.
    struct LayerLook {
        Look look;  // with the position and the background left out
        int layerWidth = 0, layerHeight = 0;
        float originX = 0.0f, originY = 0.0f;  // the text origin in the layer
        float antialiasing = 0.0f;
        std::array<float, 4> frameBox{};  // the frame in the layer when the outline reaches its edges
        bool operator==(const LayerLook&) const = default;
    };
    Look lookOf(float scale) const;
    // Draws the text at the frame's textOffset, through a stroked layer sized to `inkBox` (frame
    // pixels) that is made again only when its look changes, into the frame cleared to `clear`.
    void drawText(const ofFloatColor& clear, float scale, const ofRectangle& inkBox);
    // Draws the text into textFbo as `look` says and strokes it into strokedFbo; `inkBox` is the
    // ink's box in the layer.
    void drawStrokedLayer(float scale, const LayerLook& look, const ofRectangle& inkBox);
    std::optional<Look> drawnLook;         // what the frame shows; empty after an allocation or a font load
    std::optional<LayerLook> strokedLook;  // what strokedFbo holds; empty likewise

    LifetimeTracker lifetime;
};
