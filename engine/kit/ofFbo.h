#pragma once
// An offscreen target whose colour ends up in an ofTexture. Owns its GL objects; move-only.
//
// begin() binds it and sets a y-down view for its size (saving the previous target, so begin/end
// nest); end() resolves multisampling into the texture and restores the previous target.
// Row 0 of the texture and of readToPixels is the top row as drawn.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "engine/kit/ofTexture.h"

struct ofFboSettings {
    int width = 0;
    int height = 0;
    GLint internalformat = GL_RGBA;
    int numSamples = 0;  // > 0: render into a multisampled renderbuffer, resolved on end()
    GLint minFilter = GL_LINEAR;
    GLint maxFilter = GL_LINEAR;
    GLint wrapModeHorizontal = GL_CLAMP_TO_EDGE;
    GLint wrapModeVertical = GL_CLAMP_TO_EDGE;
    bool useDepth = false;
};

class ofFbo {
public:
    ofFbo() = default;
    ~ofFbo();
    ofFbo(const ofFbo&) = delete;
    ofFbo& operator=(const ofFbo&) = delete;
    ofFbo(ofFbo&& other) noexcept;
    ofFbo& operator=(ofFbo&& other) noexcept;

    // False (with a log line) for a bad size or format or an incomplete framebuffer. More samples
    // than the driver offers are clamped; if multisampling fails the fbo falls back to none.
    bool allocate(int w, int h, GLint internalFormat = GL_RGBA, int numSamples = 0);
    bool allocate(const ofFboSettings& settings);
    void clear();
    bool isAllocated() const { return fbo != 0; }

    void begin();
    void end();

    // Replaces the colour with `source`'s by a framebuffer blit, which the software renderer does
    // as a memory copy where a drawn quad would shade every pixel. False, changing nothing, unless
    // `source` has this fbo's size and the fbo is not multisampled.
    bool copyFrom(const ofTexture& source);

    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;

    // The resolved colour as RGBA8 (or float), top row first, read with glReadPixels.
    bool readToPixels(std::vector<uint8_t>& rgba) const;
    bool readToPixels(std::vector<float>& rgba) const;

    ofTexture& getTexture() { return texture; }
    const ofTexture& getTexture() const { return texture; }
    int getWidth() const { return settings.width; }
    int getHeight() const { return settings.height; }
    int getNumSamples() const { return settings.numSamples; }
    const ofFboSettings& getSettings() const { return settings; }
    GLuint getId() const { return fbo; }

private:
    bool attachBuffers();
    void releaseBuffers();  // everything but the texture
    bool readPixels(GLenum type, void* out) const;

    ofFboSettings settings;
    ofTexture texture;
    GLuint fbo = 0;             // colour texture attached; resolve target when multisampled
    GLuint msaaFbo = 0;         // multisampled drawing target, or 0
    GLuint colorBuffer = 0;     // multisampled colour renderbuffer
    GLuint depthBuffer = 0;     // depth renderbuffer (multisampled like the colour), or 0
    bool inside = false;        // between begin() and end()
};
