#pragma once
// A TrueType or OpenType font through FreeType, drawn as textured quads from a glyph atlas.
//
// Glyphs are rasterised on first use (not all at load time), so a large size costs only the
// glyphs a text actually shows. Text is UTF-8; bytes that do not form a complete, valid sequence
// (a cut-off tail included) are skipped. '\n' starts a new line one line height further down.
// Coordinates: y-down; the y of drawString is the baseline of the first line.
//
// Threads: load and draw on the thread with the GL context current; the atlas texture is uploaded
// at the first draw after new glyphs were added.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/kit/ofRectangle.h"
#include "engine/kit/ofTexture.h"

class ofTrueTypeFont {
public:
    ofTrueTypeFont();
    ~ofTrueTypeFont();
    ofTrueTypeFont(const ofTrueTypeFont&) = delete;
    ofTrueTypeFont& operator=(const ofTrueTypeFont&) = delete;

    // Size in points; dpi 0 means 96, so a 72-point font is 96 pixels high. `makeContours` and
    // `simplifyAmt` are accepted for callers written that way; outlines are not kept. A missing or
    // unreadable file, or a size below 1, logs one line and leaves the font unloaded.
    bool load(const std::string& path, int fontSize, bool antialiased = true, bool fullCharacterSet = true,
              bool makeContours = false, float simplifyAmt = 0.0f, int dpi = 0);
    void unload();
    bool isLoaded() const;
    int getSize() const { return size; }
    const std::string& getPath() const { return path; }

    // Multiplies every advance; 1 is the font's own spacing.
    void setLetterSpacing(float spacing) { letterSpacing = spacing; }
    float getLetterSpacing() const { return letterSpacing; }
    float getLineHeight() const { return lineHeight; }
    float getAscenderHeight() const { return ascender; }
    float getDescenderHeight() const { return descender; }

    // Draws with the current colour (and blending) at baseline origin (x, y).
    void drawString(const std::string& text, float x, float y) const;
    // The box of the inked pixels of `text` drawn at (x, y); characters without ink (spaces) widen
    // it by their advance. vflip true: y-down, as drawn (the box starts above the baseline).
    // Empty text or an unloaded font: (x, y, 0, 0).
    ofRectangle getStringBoundingBox(const std::string& text, float x, float y, bool vflip = true) const;
    float stringWidth(const std::string& text) const { return getStringBoundingBox(text, 0, 0).width; }

    // Number of glyphs rasterised so far and the atlas size; for tests and the memory figures.
    size_t glyphCount() const { return glyphs.size(); }
    int atlasWidth() const { return atlasW; }
    int atlasHeight() const { return atlasH; }

private:
    struct Glyph {
        float advance = 0;
        int left = 0, top = 0;  // bitmap offset from the pen: right of it and above the baseline
        int width = 0, height = 0;
        int atlasX = 0, atlasY = 0;
    };
    struct Face;

    const Glyph* glyph(uint32_t codepoint) const;
    bool place(int w, int h, int& outX, int& outY) const;
    bool growAtlas() const;
    void uploadAtlas() const;

    std::unique_ptr<Face> face;
    std::string path;
    int size = 0;
    bool antialiased = true;
    float letterSpacing = 1.0f;
    float lineHeight = 0, ascender = 0, descender = 0;

    // Filled lazily, from const drawing calls.
    mutable std::unordered_map<uint32_t, Glyph> glyphs;
    mutable std::vector<uint8_t> atlas;  // RGBA8: white with the glyph coverage as alpha
    mutable int atlasW = 0, atlasH = 0;
    mutable int shelfX = 0, shelfY = 0, shelfHeight = 0;
    mutable bool atlasDirty = false;
    mutable ofTexture texture;
};

// Decodes UTF-8 into code points, skipping bytes that do not start a complete valid sequence.
std::vector<uint32_t> ofUTF8Decode(const std::string& text);
// The longest prefix of `text` that does not end inside a multi-byte sequence.
std::string ofUTF8CompletePrefix(const std::string& text);
