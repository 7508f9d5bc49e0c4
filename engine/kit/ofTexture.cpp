/*
 * Wraps one GL 2D texture in a move-only owner: storage is allocated or sized on upload, drawn
 * through a shared scratch quad and read back as RGBA. The data record holds the GL name with the
 * size and format of its storage, and a zero name means there is no texture. Uploads, parameter
 * changes and read-back bind through a scoped helper that restores the caller's binding, while
 * bind and unbind change it on purpose. Those two also keep a shared flag telling the kit whether
 * unit 0 has a texture, which clear corrects when it deletes the bound one. The GL calls need a
 * current context; clear checks for one itself.
 */
#include "engine/kit/ofTexture.h"

#include <optional>
#include <utility>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofMesh.h"

namespace {

struct FormatInfo {
    GLint internalFormat;  // sized
    GLenum format;
    GLenum type;
};

// Unsized names map to their 8-bit sized form, so GL_RGBA and GL_RGBA8 both give GL_RGBA8 storage.
// The format and type are a pair GL accepts with that storage, needed even when no pixels are
// passed. An empty result means the format is unsupported.
std::optional<FormatInfo> formatInfo(GLint internalFormat) {
    switch (internalFormat) {
        case GL_RGBA8: case GL_RGBA: return FormatInfo{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case GL_RGB8: case GL_RGB: return FormatInfo{GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE};
        case GL_RG8: case GL_RG: return FormatInfo{GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
        case GL_R8: case GL_RED: return FormatInfo{GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case GL_RGBA16F: return FormatInfo{GL_RGBA16F, GL_RGBA, GL_FLOAT};
        case GL_RGBA32F: return FormatInfo{GL_RGBA32F, GL_RGBA, GL_FLOAT};
        case GL_RGB16F: return FormatInfo{GL_RGB16F, GL_RGB, GL_FLOAT};
        case GL_RGB32F: return FormatInfo{GL_RGB32F, GL_RGB, GL_FLOAT};
        case GL_RG16F: return FormatInfo{GL_RG16F, GL_RG, GL_FLOAT};
        case GL_RG32F: return FormatInfo{GL_RG32F, GL_RG, GL_FLOAT};
        case GL_R16F: return FormatInfo{GL_R16F, GL_RED, GL_FLOAT};
        case GL_R32F: return FormatInfo{GL_R32F, GL_RED, GL_FLOAT};
        default: return std::nullopt;
    }
}

// The storage loadData allocates for pixels of this layout.
GLint internalFormatFor(GLenum format, GLenum type) {
    // Half-float pixels also get 32-bit float storage. The 0 returned for an unknown format
    // matches no GL format, so loadData can test it as a failure.
    const bool isFloat = type == GL_FLOAT || type == GL_HALF_FLOAT;
    switch (format) {
        case GL_RGBA: return isFloat ? GL_RGBA32F : GL_RGBA8;
        case GL_RGB: return isFloat ? GL_RGB32F : GL_RGB8;
        case GL_RG: return isFloat ? GL_RG32F : GL_RG8;
        case GL_RED: return isFloat ? GL_R32F : GL_R8;
        default: return 0;
    }
}

// Binds a texture on the active unit and puts the previous one back.
class ScopedBinding {
public:
    explicit ScopedBinding(GLuint id) {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, id);
    }
    ~ScopedBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous)); }
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

private:
    GLint previous = 0;
};

// Pixel store values belong to the whole context, not to a texture, so a changed alignment left
// behind would skew later transfers elsewhere.
class ScopedPixelStore {
public:
    ScopedPixelStore(GLenum name, GLint value) : name(name) {
        glGetIntegerv(name, &previous);
        glPixelStorei(name, value);
    }
    ~ScopedPixelStore() { glPixelStorei(name, previous); }
    ScopedPixelStore(const ScopedPixelStore&) = delete;
    ScopedPixelStore& operator=(const ScopedPixelStore&) = delete;

private:
    GLenum name;
    GLint previous = 0;
};

}  // namespace

ofTexture::~ofTexture() { clear(); }

// The source is left with an empty record, so its destructor has no GL name to delete.
ofTexture::ofTexture(ofTexture&& other) noexcept : data(std::exchange(other.data, {})) {}

ofTexture& ofTexture::operator=(ofTexture&& other) noexcept {
    if (this != &other) {
        clear();
        data = std::exchange(other.data, {});
    }
    return *this;
}

// Also resizes an existing texture, keeping its GL name but discarding its pixels. A rejected
// format or size leaves the texture as it was, whereas a GL error deletes it and empties the
// record.
bool ofTexture::allocate(int w, int h, GLint internalFormat) {
    const auto info = formatInfo(internalFormat);
    if (!info) {
        ofLogError("ofTexture") << "allocate(): unsupported internal format 0x" << std::hex << internalFormat;
        return false;
    }
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (w <= 0 || h <= 0 || w > maxSize || h > maxSize) {
        ofLogError("ofTexture") << "allocate(): size " << w << "x" << h << " outside 1.." << maxSize;
        return false;
    }
    const bool fresh = data.textureID == 0;
    if (fresh) glGenTextures(1, &data.textureID);
    ScopedBinding binding(data.textureID);
    // Drains errors left by earlier calls, so the check below reports only what glTexImage2D
    // raised.
    while (glGetError() != GL_NO_ERROR) {}
    glTexImage2D(GL_TEXTURE_2D, 0, info->internalFormat, w, h, 0, info->format, info->type, nullptr);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        ofLogError("ofTexture") << "allocate(): GL error 0x" << std::hex << error << " for " << std::dec << w << "x"
                                << h;
        glDeleteTextures(1, &data.textureID);
        data = {};
        return false;
    }
    // Parameters stay with the GL name, so a resize keeps the filters and wrap the caller chose. A
    // new name needs them set: GL's default minifying filter expects mipmaps, and without these
    // the texture would be incomplete.
    if (fresh) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    data.width = w;
    data.height = h;
    data.glInternalFormat = info->internalFormat;
    return true;
}

bool ofTexture::loadData(const uint8_t* pixels, int w, int h, GLenum glFormat) {
    return loadData(pixels, w, h, glFormat, GL_UNSIGNED_BYTE);
}

bool ofTexture::loadData(const float* pixels, int w, int h, GLenum glFormat) {
    return loadData(pixels, w, h, glFormat, GL_FLOAT);
}

bool ofTexture::loadData(const void* pixels, int w, int h, GLenum glFormat, GLenum glType) {
    if (!pixels) {
        ofLogError("ofTexture") << "loadData(): no pixels";
        return false;
    }
    const GLint internalFormat = internalFormatFor(glFormat, glType);
    if (!internalFormat) {
        ofLogError("ofTexture") << "loadData(): unsupported pixel format 0x" << std::hex << glFormat;
        return false;
    }
    // Only a size change reallocates. A texture allocated as GL_RGBA16F keeps that storage when
    // float pixels of the same size arrive, and GL converts them.
    if (!isAllocated() || w != data.width || h != data.height)
        if (!allocate(w, h, internalFormat)) return false;
    ScopedBinding binding(data.textureID);
    ScopedPixelStore alignment(GL_UNPACK_ALIGNMENT, 1);  // rows are tightly packed whatever their width
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, glFormat, glType, pixels);
    return true;
}

void ofTexture::setTextureMinMagFilter(GLint minFilter, GLint magFilter) {
    if (!isAllocated()) return;
    ScopedBinding binding(data.textureID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

void ofTexture::setTextureWrap(GLint wrapS, GLint wrapT) {
    if (!isAllocated()) return;
    ScopedBinding binding(data.textureID);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
}

// The levels are built from the current pixels, so call it again after an upload. They are sampled
// only once setTextureMinMagFilter selects a mipmap filter.
void ofTexture::generateMipmap() {
    if (!isAllocated()) return;
    ScopedBinding binding(data.textureID);
    glGenerateMipmap(GL_TEXTURE_2D);
}

// Leaves unit 0 active whichever unit was asked for, as the scoped bindings and the check in clear
// work on the active unit.
void ofTexture::bind(int unit) const {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, data.textureID);
    glActiveTexture(GL_TEXTURE0);
    if (unit == 0) kit::detail::setTextureBound(true);
}

void ofTexture::unbind(int unit) const {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    if (unit == 0) kit::detail::setTextureBound(false);
}

void ofTexture::draw(float x, float y) const { draw(x, y, static_cast<float>(data.width), static_cast<float>(data.height)); }

void ofTexture::draw(float x, float y, float w, float h) const {
    drawQuad(x, y, w, h, 0, 0, 1, 1);
}

// The size is used both on screen and in texels, so the section is drawn unscaled. In a 256x128
// texture, a 64x32 section at (64, 32) spans 0.25 to 0.5 on both axes. The check comes first
// because an empty texture would divide by zero.
void ofTexture::drawSubsection(float x, float y, float w, float h, float sx, float sy) const {
    if (!isAllocated()) return;
    const float tw = static_cast<float>(data.width), th = static_cast<float>(data.height);
    drawQuad(x, y, w, h, sx / tw, sy / th, (sx + w) / tw, (sy + h) / th);
}

void ofTexture::drawQuad(float x, float y, float w, float h, float u0, float v0, float u1, float v1) const {
    if (!isAllocated()) return;
    ofMesh* quad = kit::detail::scratchMesh();
    if (!quad) return;
    // Same corners as ofMesh::quad, filled in place so the scratch mesh keeps its GL buffers.
    quad->clear();
    quad->setMode(OF_PRIMITIVE_TRIANGLE_STRIP);
    quad->addVertices({{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}});
    // Same order as the vertices, since each coordinate pairs with the vertex at its index.
    for (const ofVec2f& t : {ofVec2f(u0, v0), ofVec2f(u0, v1), ofVec2f(u1, v0), ofVec2f(u1, v1)}) quad->addTexCoord(t);
    bind(0);
    quad->draw();
    unbind(0);
}

bool ofTexture::readToPixels(std::vector<uint8_t>& rgba) const {
    if (!isAllocated()) return false;
    // Four channels whatever the storage holds: 64x32 gives 8192 bytes. The cast comes first so
    // the product is not computed in int. Channels the texture lacks read as 0, and a missing
    // alpha as 255.
    rgba.resize(static_cast<size_t>(data.width) * data.height * 4);
    ScopedBinding binding(data.textureID);
    ScopedPixelStore alignment(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return true;
}

bool ofTexture::readToPixels(std::vector<float>& rgba) const {
    if (!isAllocated()) return false;
    rgba.resize(static_cast<size_t>(data.width) * data.height * 4);
    ScopedBinding binding(data.textureID);
    // No alignment is set here: an RGBA float row is a multiple of 16 bytes, which every pack
    // alignment already fits.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, rgba.data());
    return true;
}

void ofTexture::clear() {
    if (data.textureID && ofHasCurrentContext()) {
        if (kit::detail::textureBound()) {
            GLint bound = 0;
            // GL drops a deleted texture from the active unit's binding, so the shared flag must
            // follow or it would still report one as bound.
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            if (static_cast<GLuint>(bound) == data.textureID) kit::detail::setTextureBound(false);
        }
        glDeleteTextures(1, &data.textureID);
    }
    data = {};
}
