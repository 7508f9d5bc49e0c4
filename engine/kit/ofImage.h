#pragma once
// A picture in memory (RGBA8, top row first) with a texture of the same picture. Decoding goes
// through stb_image (PNG, JPEG, BMP, TGA, GIF's first frame, PSD, HDR as 8 bit). Move-only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/kit/ofTexture.h"

class ofImage {
public:
    ofImage() = default;
    ofImage(const ofImage&) = delete;
    ofImage& operator=(const ofImage&) = delete;
    ofImage(ofImage&&) noexcept = default;
    ofImage& operator=(ofImage&&) noexcept = default;

    // Decodes the file (a relative path resolves against the data folder) into RGBA8 and, when a
    // GL context is current, uploads the texture. A missing or undecodable file logs one line,
    // leaves the image empty and returns false.
    bool load(const std::string& path);
    // Whether load() would take the file, from its header alone; false writes nothing.
    static bool isReadable(const std::string& path);
    // Copies w x h tightly packed pixels (GL_RGBA, GL_RGB or GL_RED, top row first) as RGBA8.
    bool setFromPixels(const uint8_t* pixels, int w, int h, int glFormat);
    // Uploads the pixels again after they were changed through getPixels().
    void update();
    void clear();

    bool isAllocated() const { return width > 0 && height > 0; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    std::vector<uint8_t>& getPixels() { return pixels; }
    const std::vector<uint8_t>& getPixels() const { return pixels; }
    ofTexture& getTexture() { return texture; }
    const ofTexture& getTexture() const { return texture; }

    // Draws the texture tinted by the current colour; nothing when the image is empty.
    void draw(float x, float y) const;
    void draw(float x, float y, float w, float h) const;

private:
    std::vector<uint8_t> pixels;  // RGBA8, width * height * 4
    int width = 0;
    int height = 0;
    ofTexture texture;
};
