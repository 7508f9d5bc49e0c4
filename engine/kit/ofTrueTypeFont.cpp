/*
 * Turns UTF-8 text into textured quads, rasterising glyphs through FreeType the first time they
 * are needed and packing them into one RGBA atlas kept in memory. Drawing decodes the text, makes
 * sure its glyphs are in the atlas, uploads the atlas if it changed, and only then computes
 * texture coordinates, because growing the atlas changes them. Measuring runs the same pen walk
 * and shares the glyph cache, but leaves the upload to the next draw. A successful load must come
 * first; without a face, drawing does nothing and measuring gives an empty box.
 */
#include "engine/kit/ofTrueTypeFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofMesh.h"
#include "engine/kit/ofUtils.h"

namespace {
constexpr int padding = 1;  // empty texels around each glyph, so linear filtering stays inside it
constexpr int firstAtlasSide = 256;

// Largest atlas side allowed. The GL limit can only be queried with a context current, so
// measuring text without one works with 4096.
int maxTextureSide() {
    GLint side = 4096;
    if (ofHasCurrentContext()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return std::min(side, 8192);  // bounds one font's atlas at 256 MB
}

// Length of the sequence a lead byte starts, or 0 for a byte that cannot start one.
int sequenceLength(uint8_t lead) {
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 would pass
    // U+10FFFF, so they count as invalid.
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return lead >= 0xC2 ? 2 : 0;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return lead <= 0xF4 ? 4 : 0;
    return 0;
}
}  // namespace

std::vector<uint32_t> ofUTF8Decode(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const int length = sequenceLength(lead);
        // Skipping a single byte resynchronises: stray continuation bytes are dropped one by one
        // and the next valid lead is still found.
        if (length == 0 || i + length > text.size()) {
            ++i;
            continue;
        }
        // The shift leaves the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. E2 82 AC gives 2, then 0x82, then 0x20AC.
        uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // Smallest code point for each length, indexed by length. It rejects overlong forms: E0 80
        // 80 decodes to 0, below 0x800. Surrogates are refused as well.
        const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Counts the continuation bytes at the end and compares them with what the lead before them asks
// for. Useful when text arrives in pieces and may be cut in the middle of a character.
std::string ofUTF8CompletePrefix(const std::string& text) {
    // Walk back over at most three continuation bytes to the last lead byte.
    size_t end = text.size();
    size_t start = end;
    int continuation = 0;
    while (start > 0 && continuation < 4) {
        const auto byte = static_cast<uint8_t>(text[start - 1]);
        if ((byte & 0xC0) != 0x80) break;
        --start;
        ++continuation;
    }
    // Reaching the start means the text is empty or holds nothing but continuation bytes; the
    // latter yields an empty prefix.
    if (start == 0) return continuation ? std::string() : text;
    const int length = sequenceLength(static_cast<uint8_t>(text[start - 1]));
    // Cuts before the lead when bytes are lacking: a tail of E2 82 has one continuation byte where
    // two are needed, so both go. ASCII and invalid leads leave the text unchanged.
    if (length > 1 && continuation < length - 1) return text.substr(0, start - 1);
    return text;
}

// Owns the FreeType handles. The face goes first, because FT_Done_FreeType also destroys the faces
// of its library. Null handles are skipped, so a half-built Face can be destroyed too.
struct ofTrueTypeFont::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// Defined here because the unique_ptr needs the complete Face type to delete it.
ofTrueTypeFont::ofTrueTypeFont() = default;
ofTrueTypeFont::~ofTrueTypeFont() = default;

bool ofTrueTypeFont::isLoaded() const {
    return face != nullptr;
}

// Drops the face and every cached glyph, which invalidates pointers returned by glyph(). The path
// and letter spacing stay. The GL texture is released only with a context current.
void ofTrueTypeFont::unload() {
    face.reset();
    glyphs.clear();
    atlas.clear();
    atlasW = atlasH = shelfX = shelfY = shelfHeight = 0;
    atlasDirty = false;
    if (ofHasCurrentContext()) texture.clear();
    size = 0;
    lineHeight = ascender = descender = 0;
}

bool ofTrueTypeFont::load(const std::string& filePath, int fontSize, bool antialias, bool fullCharacterSet,
                          bool makeContours, float simplifyAmt, int dpi) {
    (void)fullCharacterSet;
    (void)makeContours;
    (void)simplifyAmt;
    // Unloading first means that each failure below leaves the font unloaded rather than holding
    // the previous one.
    unload();
    path = ofToDataPath(filePath);
    if (fontSize < 1) {
        ofLogError("ofTrueTypeFont") << "load(): size " << fontSize << " for \"" << path << "\" is too small";
        return false;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        ofLogError("ofTrueTypeFont") << "load(): no font file at \"" << path << "\"";
        return false;
    }
    // Built in a local and moved into the member only after all checks pass; an early return frees
    // the handles through ~Face.
    auto loaded = std::make_unique<Face>();
    if (FT_Init_FreeType(&loaded->library) != 0) {
        ofLogError("ofTrueTypeFont") << "load(): FreeType did not start";
        return false;
    }
    if (FT_New_Face(loaded->library, path.c_str(), 0, &loaded->face) != 0) {
        loaded->face = nullptr;
        ofLogError("ofTrueTypeFont") << "load(): \"" << path << "\" is not a readable font";
        return false;
    }
    const int resolution = dpi > 0 ? dpi : 96;
    // FreeType takes sizes in 1/64 point: 12 points is 768, which at 96 dpi gives 16 pixels.
    if (FT_Set_Char_Size(loaded->face, fontSize * 64, fontSize * 64, resolution, resolution) != 0) {
        ofLogError("ofTrueTypeFont") << "load(): \"" << path << "\" has no size " << fontSize;
        return false;
    }
    FT_Select_Charmap(loaded->face, FT_ENCODING_UNICODE);
    // The reference stays valid after the move below, since the metrics belong to the FreeType
    // face and only the owning pointer changes hands.
    const FT_Size_Metrics& metrics = loaded->face->size->metrics;
    face = std::move(loaded);
    size = fontSize;
    antialiased = antialias;
    lineHeight = static_cast<float>(metrics.height) / 64.0f;
    ascender = static_cast<float>(metrics.ascender) / 64.0f;
    descender = static_cast<float>(metrics.descender) / 64.0f;
    return true;
}

// Shelf packing: rectangles go left to right, and a new shelf starts below the tallest one of the
// current shelf. With 256 texels of width and shelfX at 250, a 12-wide request wraps. A failed
// call may already have wrapped; retrying is harmless because the new shelf has height 0.
bool ofTrueTypeFont::place(int w, int h, int& outX, int& outY) const {
    if (atlasW == 0) return false;
    if (shelfX + w > atlasW) {
        shelfX = 0;
        shelfY += shelfHeight;
        shelfHeight = 0;
    }
    if (w > atlasW || shelfY + h > atlasH) return false;
    outX = shelfX;
    outY = shelfY;
    shelfX += w;
    shelfHeight = std::max(shelfHeight, h);
    return true;
}

// Doubles the smaller side, keeping the pixels where they are (shelves stay valid).
bool ofTrueTypeFont::growAtlas() const {
    const int limit = maxTextureSide();
    if (atlasW == 0) {
        atlasW = atlasH = std::min(firstAtlasSide, limit);
        atlas.assign(static_cast<size_t>(atlasW) * atlasH * 4, 0);
        // Empty texels are white with zero alpha, so linear filtering at a glyph edge blends only
        // the alpha and keeps the tint clean.
        for (size_t i = 0; i < atlas.size(); i += 4) atlas[i] = atlas[i + 1] = atlas[i + 2] = 255;
        return true;
    }
    // Sides grow in turn: 256x256, 256x512, 512x512, 512x1024, up to the limit.
    int newW = atlasW, newH = atlasH;
    if (atlasH <= atlasW && atlasH * 2 <= limit)
        newH *= 2;
    else if (atlasW * 2 <= limit)
        newW *= 2;
    else if (atlasH * 2 <= limit)
        newH *= 2;
    else
        return false;
    std::vector<uint8_t> grown(static_cast<size_t>(newW) * newH * 4, 0);
    for (size_t i = 0; i < grown.size(); i += 4) grown[i] = grown[i + 1] = grown[i + 2] = 255;
    // Copied row by row because a wider atlas has a longer row stride.
    for (int y = 0; y < atlasH; ++y)
        std::memcpy(&grown[static_cast<size_t>(y) * newW * 4], &atlas[static_cast<size_t>(y) * atlasW * 4],
                    static_cast<size_t>(atlasW) * 4);
    atlas.swap(grown);
    atlasW = newW;
    atlasH = newH;
    // Texture coordinates are normalised: glyphs placed so far must be drawn from the new size.
    atlasDirty = true;
    return true;
}

// Returns the cached glyph or rasterises it now. The pointer survives later insertions, since
// unordered_map keeps its elements in place, and ends with unload(). Null means no face, a
// FreeType error or a full atlas; it is not cached, so the next call tries again.
const ofTrueTypeFont::Glyph* ofTrueTypeFont::glyph(uint32_t codepoint) const {
    if (!face) return nullptr;
    if (auto found = glyphs.find(codepoint); found != glyphs.end()) return &found->second;
    FT_Face f = face->face;
    const FT_Int32 flags = FT_LOAD_RENDER | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Char(f, codepoint, flags) != 0) return nullptr;
    FT_GlyphSlot slot = f->glyph;
    Glyph g;
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    // Blank glyphs such as spaces take no atlas room but are still cached for their advance.
    if (g.width > 0 && g.height > 0) {
        int x = 0, y = 0;
        // The first glyph finds no atlas, so place() fails and growAtlas() creates it. A 10x12
        // glyph reserves 12x14 texels and starts one texel inside.
        while (!place(g.width + 2 * padding, g.height + 2 * padding, x, y))
            if (!growAtlas()) {
                ofLogError("ofTrueTypeFont") << "glyph atlas full at " << atlasW << "x" << atlasH;
                return nullptr;
            }
        g.atlasX = x + padding;
        g.atlasY = y + padding;
        const FT_Bitmap& bitmap = slot->bitmap;
        for (int row = 0; row < g.height; ++row)
            for (int col = 0; col < g.width; ++col) {
                uint8_t coverage;
                // Monochrome bitmaps pack eight pixels per byte, leftmost in the high bit: column
                // 10 is mask 0x20 of byte 1. Rows are pitch bytes apart, which can exceed the
                // width.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    coverage = (bitmap.buffer[row * bitmap.pitch + col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
                else
                    coverage = bitmap.buffer[row * bitmap.pitch + col];
                atlas[(static_cast<size_t>(g.atlasY + row) * atlasW + g.atlasX + col) * 4 + 3] = coverage;
            }
        atlasDirty = true;
    }
    return &glyphs.emplace(codepoint, g).first->second;
}

void ofTrueTypeFont::uploadAtlas() const {
    // Uploads the whole atlas, so all glyphs added since the last draw cost one transfer.
    if (!atlasDirty || atlasW == 0) return;
    texture.loadData(atlas.data(), atlasW, atlasH, GL_RGBA);
    atlasDirty = false;
}

void ofTrueTypeFont::drawString(const std::string& text, float x, float y) const {
    if (!face || text.empty()) return;
    // Rasterise first: the atlas may grow, which changes every glyph's texture coordinates.
    const std::vector<uint32_t> codepoints = ofUTF8Decode(text);
    for (uint32_t cp : codepoints)
        if (cp != '\n') glyph(cp);
    uploadAtlas();
    // No texture exists yet if only blank glyphs have been seen, so there is nothing to draw.
    if (!texture.isAllocated()) return;

    ofMesh mesh(OF_PRIMITIVE_TRIANGLES);
    const float invW = 1.0f / static_cast<float>(atlasW), invH = 1.0f / static_cast<float>(atlasH);
    float penX = x, penY = y;
    for (uint32_t cp : codepoints) {
        if (cp == '\n') {
            penX = x;
            penY += lineHeight;
            continue;
        }
        const Glyph* g = glyph(cp);
        if (!g) continue;
        if (g->width > 0 && g->height > 0) {
            // Only the drawn position is rounded; the pen keeps its fraction so errors do not add
            // up. Advances of 7.4 put glyphs at 0, 7 and 15.
            const float left = std::round(penX) + static_cast<float>(g->left);
            const float top = penY - static_cast<float>(g->top);
            const float right = left + static_cast<float>(g->width), bottom = top + static_cast<float>(g->height);
            const float u0 = static_cast<float>(g->atlasX) * invW, v0 = static_cast<float>(g->atlasY) * invH;
            const float u1 = static_cast<float>(g->atlasX + g->width) * invW;
            const float v1 = static_cast<float>(g->atlasY + g->height) * invH;
            const auto base = static_cast<ofIndexType>(mesh.getNumVertices());
            mesh.addVertices({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
            for (const ofVec2f& t : {ofVec2f(u0, v0), ofVec2f(u1, v0), ofVec2f(u1, v1), ofVec2f(u0, v1)})
                mesh.addTexCoord(t);
            mesh.addTriangle(base, base + 1, base + 2);
            mesh.addTriangle(base, base + 2, base + 3);
        }
        penX += g->advance * letterSpacing;
    }
    if (mesh.getNumVertices() == 0) return;
    texture.bind(0);
    mesh.draw();
    texture.unbind(0);
}

ofRectangle ofTrueTypeFont::getStringBoundingBox(const std::string& text, float x, float y, bool vflip) const {
    ofRectangle box{x, y, 0, 0};
    if (!face || text.empty()) return box;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    // The first rectangle sets the bounds outright, so the zero initial values never pull the box
    // towards the origin.
    auto extend = [&](float x0, float y0, float x1, float y1) {
        if (!any) {
            minX = x0, minY = y0, maxX = x1, maxY = y1;
            any = true;
            return;
        }
        minX = std::min(minX, x0), minY = std::min(minY, y0);
        maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
    };
    float penX = x, penY = y;
    for (uint32_t cp : ofUTF8Decode(text)) {
        if (cp == '\n') {
            penX = x;
            penY += lineHeight;
            continue;
        }
        const Glyph* g = glyph(cp);
        if (!g) continue;
        // Inked glyphs use the same placement as drawString. A blank widens the box along its
        // current top edge, adding no height; before any ink it starts the box on the baseline.
        if (g->width > 0 && g->height > 0) {
            const float left = std::round(penX) + static_cast<float>(g->left);
            const float top = penY - static_cast<float>(g->top);
            extend(left, top, left + static_cast<float>(g->width), top + static_cast<float>(g->height));
        } else if (any) {
            extend(penX, minY, penX + g->advance * letterSpacing, minY);
        } else {
            extend(penX, penY, penX + g->advance * letterSpacing, penY);
        }
        penX += g->advance * letterSpacing;
    }
    if (!any) return box;
    // With y-up, a baseline at 100 and ink from 88 to 103 gives a box starting at 97 with height
    // 15.
    box = {minX, minY, maxX - minX, maxY - minY};
    // y-up: mirror about the baseline of the origin.
    if (!vflip) box.y = y - (maxY - y);
    return box;
}
