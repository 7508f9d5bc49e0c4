/*
 * Turns image files or raw pixels into RGBA8 memory and keeps a texture of the same picture for
 * drawing. load() checks the file's header, decodes it and hands the result to setFromPixels(),
 * which converts it and calls update() for the upload. Pixels can exist without a texture when no
 * GL context is current; update() has to run again once there is one.
 */
#include "engine/kit/ofImage.h"

#include <stb_image.h>

#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofUtils.h"

namespace {
// Larger pictures are refused instead of allocating gigabytes for a hostile file header.
constexpr int maxSide = 16384;
}  // namespace

namespace {
// Whether the header at `resolved` names a picture of a size load() takes; its size in w and h.
bool hasLoadableHeader(const std::string& resolved, int& w, int& h) {
    // Receives the file's own channel count, which plays no part in the decision.
    int channels = 0;
    return stbi_info(resolved.c_str(), &w, &h, &channels) && w > 0 && h > 0 && w <= maxSide && h <= maxSide;
}
}  // namespace

// A file with a good header but damaged pixel data still passes here and then fails in load().
bool ofImage::isReadable(const std::string& path) {
    const std::string resolved = ofToDataPath(path);
    std::error_code error;
    int w = 0, h = 0;
    return std::filesystem::is_regular_file(resolved, error) && hasLoadableHeader(resolved, w, h);
}

bool ofImage::load(const std::string& path) {
    clear();
    const std::string resolved = ofToDataPath(path);
    // With an error_code, is_regular_file() reports a failed lookup as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(resolved, error)) {
        ofLogError("ofImage") << "load(): no image file at \"" << resolved << "\"";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    if (!hasLoadableHeader(resolved, w, h)) {
        ofLogError("ofImage") << "load(): \"" << resolved << "\" is not a readable image"
                              << (w > maxSide || h > maxSide ? " (too large)" : "");
        return false;
    }
    // The 4 makes stb_image expand every file to RGBA, whatever channel count it reports, which is
    // why GL_RGBA is passed on below.
    stbi_uc* decoded = stbi_load(resolved.c_str(), &w, &h, &channels, 4);
    if (!decoded) {
        ofLogError("ofImage") << "load(): \"" << resolved << "\" could not be decoded: " << stbi_failure_reason();
        return false;
    }
    const bool ok = setFromPixels(decoded, w, h, GL_RGBA);
    stbi_image_free(decoded);
    return ok;
}

// source must not point into this image's own pixels: clear() and resize() would zero them before
// the copy.
bool ofImage::setFromPixels(const uint8_t* source, int w, int h, int glFormat) {
    clear();
    if (!source || w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        ofLogError("ofImage") << "setFromPixels(): bad size " << w << "x" << h;
        return false;
    }
    // At the largest size accepted, 16384 x 16384, this is 268435456 pixels, or 1 GiB as RGBA8.
    const size_t count = static_cast<size_t>(w) * h;
    pixels.resize(count * 4);
    if (glFormat == GL_RGBA) {
        std::memcpy(pixels.data(), source, count * 4);
    } else if (glFormat == GL_RGB) {
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(&pixels[i * 4], &source[i * 3], 3);
            pixels[i * 4 + 3] = 255;
        }
    } else if (glFormat == GL_RED) {
        for (size_t i = 0; i < count; ++i) {
            // Grey is spread over three channels: a byte of 200 becomes 200, 200, 200, 255.
            pixels[i * 4] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = source[i];
            pixels[i * 4 + 3] = 255;
        }
    } else {
        ofLogError("ofImage") << "setFromPixels(): unsupported format " << glFormat;
        pixels.clear();
        return false;
    }
    // Set only after the format was accepted, so isAllocated() stays false after a failure.
    width = w;
    height = h;
    update();
    return true;
}

void ofImage::update() {
    if (!isAllocated() || !ofHasCurrentContext()) return;
    texture.loadData(pixels.data(), width, height, GL_RGBA);
}

void ofImage::clear() {
    pixels.clear();
    width = height = 0;
    texture.clear();
}

void ofImage::draw(float x, float y) const {
    draw(x, y, static_cast<float>(width), static_cast<float>(height));
}

// Pixels loaded without a context draw nothing until update() has uploaded them.
void ofImage::draw(float x, float y, float w, float h) const {
    if (texture.isAllocated()) texture.draw(x, y, w, h);
}
