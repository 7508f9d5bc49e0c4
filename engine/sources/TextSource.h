#pragma once
// A line or block of text drawn every frame with a TrueType font (video-source kind 5). The text is
// first drawn into a multisampled text layer just big enough for its ink (and outline); the
// "shaders/Stroke" program turns that into the strengths of its fill and outline (soft edges,
// optional outline) in a float layer of the same size, which is placed in the source's frame with
// the current colours. The text origin stands on whole pixels, so a moved or recoloured text costs
// a clear and one textured quad, not a new outline. A font size change scales the loaded font at
// once and reloads it once the size has stood still for more than 0.15 s.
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
    // The Stroke program's strengths of textFbo (fill alpha, outline strength) before any colour,
    // in float so that placing them with the colours gives exactly the program's one-step picture;
    // kept while only the colours, the position or the background change.
    ofFbo coverageFbo;
    int strokedLayerDraws = 0;  // how often the text was drawn and stroked again (for tests)
    ofVec2f textOffset{0.0f, 0.0f};
    float lastAntialiasing = 8.0f;
    std::string failedFontStamp;  // path and modification time of the font file that last failed

protected:
    // For the animated kinds, which share everything but their kind number and frame step.
    TextSource(std::string id, std::string name, std::shared_ptr<DisplayText> displayText, VideoSourceType kind);
    // Allocates the single-sampled frame at w x h and drops the text layer.
    void allocateFrame(int width, int height);
    // Loads the font from fontPath at `size`, as every text kind does (`contours` as the kind asks).
    void loadFont(int32_t size, bool contours = true);
    // Whether an unloaded font should be tried again this frame: a path that failed is retried only
    // once its file changes, so a broken font is not reloaded (and logged) every frame.
    bool fontWorthRetrying() const;
    // Everything a frame's picture depends on: the frame is drawn again only when one of them changes.
    struct Look {
        std::string text;
        std::string fontPath;
        int fontSize = 0;
        float scale = 0.0f;
        int width = 0, height = 0;
        float originX = 0.0f, originY = 0.0f;  // the text origin in the frame
        std::array<float, 12> colors{};        // fill, background, stroke
        bool background = false, stroke = false;
        float strokeWeight = 0.0f, edgeSmoothing = 0.0f;
        // Plain text blends the program's picture over its clear colour; the animated kinds write
        // it as it is, or the text layer itself when they draw no outline.
        bool blended = true;
        bool operator==(const Look&) const = default;
    };
    // `text` at `origin` (frame pixels), drawn at `scale` with the DisplayText's settings.
    Look lookOf(const std::string& text, ofVec2f origin, float scale) const;
    // Draws `look` into the frame unless the frame shows it already. The text is drawn into a layer
    // of its own size and searched for its outline only when its shape changes; a move or a
    // recolour places that layer's strengths with the current colours.
    void drawFrame(const Look& look);

private:
    // Everything the text layer and its strengths depend on: not the colours (only the fill's
    // alpha, which the coverage holds), not the text's place in the frame, not the background.
    struct LayerLook {
        std::string text, fontPath;
        int fontSize = 0;
        float scale = 0.0f;
        int layerWidth = 0, layerHeight = 0;
        float originX = 0.0f, originY = 0.0f;  // the text origin in the layer
        float antialiasing = 0.0f;
        std::array<float, 4> ink{};  // the colour the ink is drawn in
        bool searched = false;       // the outline was searched for
        float weight = 0.0f, edgeSmoothing = 0.0f;
        bool operator==(const LayerLook&) const = default;
    };
    // The text layer's place in the frame (whole pixels) around an ink box, with room for an
    // outline searched `weight` pixels out.
    struct LayerRect {
        int left = 0, top = 0, width = 0, height = 0;
    };
    static LayerRect layerAround(const ofRectangle& inkBox, float weight);
    // Makes the text layer hold at least w x h with the Text Antialiasing sample count: grown in
    // steps and kept while the text changes, so that a changing text allocates nothing.
    void fitLayer(int width, int height);
    // Draws the text into textFbo as `layer` says and, unless the layer is the picture itself,
    // its strengths into coverageFbo; `inkBox` is the ink's box in the layer.
    void drawLayer(const Look& look, const LayerLook& layer, bool isPicture, const ofRectangle& inkBox);
    // Loads "shaders/Stroke" as strokeShader (the one-step form) and as its strengths and placing
    // forms.
    void loadStrokePrograms();
    // Places the layer at (x, y) in the bound frame: its strengths with the current colours, and
    // within reach of the frame's edges, where an outline's reads stop as they would at the edges
    // of a layer the size of the frame, the text layer stroked in one step.
    void placeLayer(const Look& look, int x, int y, const ofRectangle& inkBox);
    // Sets a form of the Stroke program's uniforms from `look`. `inkBox` is the text's pixel box in
    // the layer, which spares the outline search everywhere else; `frameBox`, when not empty, is
    // the frame's box in the layer, where the outline's reads stop.
    void setStrokeUniforms(ofShader& program, const Look& look, const ofRectangle& inkBox,
                           const ofRectangle& frameBox = {});
    ofShader strengthShader;  // the layer to its strengths before any colour
    ofShader placeShader;     // the strengths to the picture with the current colours
    std::optional<Look> drawnLook;       // what the frame shows; empty after an allocation or a font load
    std::optional<LayerLook> layerLook;  // what textFbo and coverageFbo hold; empty likewise

    LifetimeTracker lifetime;
};
