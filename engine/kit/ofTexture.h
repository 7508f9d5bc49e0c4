#pragma once
// A GL_TEXTURE_2D with normalised coordinates. Owns its texture object: deleted on destruction or
// clear(); move-only, so whoever holds the ofTexture owns the GL texture.
//
// Memory row 0 is the top row as drawn (see ofGraphics.h), so pixels handed to loadData start with
// the top row and readToPixels returns the top row first.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

struct ofTextureData {
    GLuint textureID = 0;
    GLenum textureTarget = GL_TEXTURE_2D;
    GLint glInternalFormat = GL_RGBA8;
    int width = 0;
    int height = 0;
};

class ofTexture {
public:
    ofTexture() = default;
    ~ofTexture();
    ofTexture(const ofTexture&) = delete;
    ofTexture& operator=(const ofTexture&) = delete;
    ofTexture(ofTexture&& other) noexcept;
    ofTexture& operator=(ofTexture&& other) noexcept;

    // Storage for w x h texels, contents undefined. Formats: GL_RGBA8 (GL_RGBA), GL_RGB8 (GL_RGB),
    // GL_RG8, GL_R8 (GL_RED) and the 16F/32F variants of RGBA, RGB, RG and R. Filters start
    // GL_LINEAR, wrap GL_CLAMP_TO_EDGE. Reallocating keeps the texture object.
    bool allocate(int w, int h, GLint internalFormat = GL_RGBA8);
    // Uploads w x h pixels (rows tightly packed, top row first). glFormat is GL_RGBA, GL_RGB,
    // GL_RG or GL_RED; allocates (or reallocates, if the size differs) with a matching format.
    bool loadData(const uint8_t* pixels, int w, int h, GLenum glFormat);
    bool loadData(const float* pixels, int w, int h, GLenum glFormat);
    bool loadData(const void* pixels, int w, int h, GLenum glFormat, GLenum glType);
    void setTextureMinMagFilter(GLint minFilter, GLint magFilter);
    void setTextureWrap(GLint wrapS, GLint wrapT);
    void generateMipmap();

    // Binds on the unit and leaves GL_TEXTURE0 active. Unit 0 also makes ofMesh draw textured.
    void bind(int unit = 0) const;
    void unbind(int unit = 0) const;
    // Draws the whole texture into the rectangle, tinted by the current colour.
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;
    // Draws the texels of the w x h rectangle at (sx, sy) (texels, top-left origin) into the w x h
    // rectangle at (x, y).
    void drawSubsection(float x, float y, float w, float h, float sx, float sy) const;

    // Level 0 as RGBA8 (or RGBA float), top row first; false when not allocated.
    bool readToPixels(std::vector<uint8_t>& rgba) const;
    bool readToPixels(std::vector<float>& rgba) const;

    bool isAllocated() const { return data.textureID != 0; }
    void clear();
    int getWidth() const { return data.width; }
    int getHeight() const { return data.height; }
    GLuint getId() const { return data.textureID; }
    const ofTextureData& getTextureData() const { return data; }

private:
    // The rectangle with texture coordinates (u0, v0) at its top-left and (u1, v1) at its bottom-right.
    void drawQuad(float x, float y, float w, float h, float u0, float v0, float u1, float v1) const;
    ofTextureData data;
};
