/*
 * Offscreen drawing goes through a framebuffer whose colour attachment is a texture, with an
 * optional second, multisampled framebuffer in front of it. allocate() builds the texture first
 * and then the framebuffers around it, retrying without multisampling if that fails. Between
 * begin() and end() drawing lands in the multisampled framebuffer if there is one, and end() blits
 * it into the texture, which draw(), copyFrom() and the pixel readers work on. The `inside` flag
 * ties begin() to end(), and clear() uses it to close an open pass before the GL objects go.
 */
#include "engine/kit/ofFbo.h"

#include <algorithm>
#include <utility>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofLog.h"

namespace {

// Puts the previous framebuffer and renderbuffer bindings back.
class ScopedFramebuffers {
public:
    // Draw and read bindings are saved separately because binding GL_FRAMEBUFFER replaces both,
    // and the caller may have had two different framebuffers bound.
    ScopedFramebuffers() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    }
    ~ScopedFramebuffers() {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    }
    ScopedFramebuffers(const ScopedFramebuffers&) = delete;
    ScopedFramebuffers& operator=(const ScopedFramebuffers&) = delete;

private:
    GLint draw = 0, read = 0, renderbuffer = 0;
};

bool isMipmapFilter(GLint filter) {
    return filter == GL_NEAREST_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_NEAREST ||
           filter == GL_NEAREST_MIPMAP_LINEAR || filter == GL_LINEAR_MIPMAP_LINEAR;
}

// Leaves the new renderbuffer bound; attachBuffers() relies on that when it asks the driver for
// the sample count.
GLuint newRenderbuffer(int samples, GLenum format, int w, int h) {
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    glBindRenderbuffer(GL_RENDERBUFFER, id);
    if (samples > 0)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    return id;
}

}  // namespace

ofFbo::~ofFbo() { clear(); }

// The members' default initialisers have already made this object empty, so the clear() inside the
// assignment finds nothing to release.
ofFbo::ofFbo(ofFbo&& other) noexcept { *this = std::move(other); }

ofFbo& ofFbo::operator=(ofFbo&& other) noexcept {
    if (this == &other) return *this;
    clear();
    settings = std::exchange(other.settings, {});
    texture = std::move(other.texture);
    fbo = std::exchange(other.fbo, 0);
    msaaFbo = std::exchange(other.msaaFbo, 0);
    colorBuffer = std::exchange(other.colorBuffer, 0);
    depthBuffer = std::exchange(other.depthBuffer, 0);
    // An open pass moves along with the objects: end() must now be called on this fbo, and the
    // emptied source will not pop the view a second time when it is destroyed.
    inside = std::exchange(other.inside, false);
    return *this;
}

// Everything not passed in keeps the defaults of ofFboSettings: linear filters, clamped edges and
// no depth buffer.
bool ofFbo::allocate(int w, int h, GLint internalFormat, int numSamples) {
    ofFboSettings s;
    s.width = w;
    s.height = h;
    s.internalformat = internalFormat;
    s.numSamples = numSamples;
    return allocate(s);
}

bool ofFbo::allocate(const ofFboSettings& requested) {
    // The old contents go first, so a failed allocation leaves the fbo empty rather than in its
    // earlier state.
    clear();
    if (!texture.allocate(requested.width, requested.height, requested.internalformat)) {
        ofLogError("ofFbo") << "allocate(): no " << requested.width << "x" << requested.height << " colour texture";
        return false;
    }
    texture.setTextureMinMagFilter(requested.minFilter, requested.maxFilter);
    texture.setTextureWrap(requested.wrapModeHorizontal, requested.wrapModeVertical);
    settings = requested;
    if (settings.numSamples > 0) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        if (settings.numSamples > maxSamples) {
            ofLogNotice("ofFbo") << settings.numSamples << " samples requested, the driver offers " << maxSamples;
            settings.numSamples = maxSamples;
        }
    }
    if (attachBuffers()) return true;
    if (settings.numSamples > 0) {
        ofLogWarning("ofFbo") << "multisampled " << settings.width << "x" << settings.height
                              << " fbo incomplete; continuing without multisampling";
        // A failed attachBuffers() leaves the names it had already generated in the members. They
        // are released before the retry, which would otherwise overwrite them and lose the
        // objects. The texture is kept and attached again.
        releaseBuffers();
        settings.numSamples = 0;
        if (attachBuffers()) return true;
    }
    ofLogError("ofFbo") << "allocate(): framebuffer " << requested.width << "x" << requested.height << " incomplete";
    clear();
    return false;
}

// Builds the framebuffers around the already allocated texture, using `settings`. On false the
// members may hold a partial set of objects, which the caller has to release. The caller's
// framebuffer and renderbuffer bindings come back on every return path.
bool ofFbo::attachBuffers() {
    ScopedFramebuffers restore;
    const int w = settings.width, h = settings.height;
    const bool multisampled = settings.numSamples > 0;

    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.getId(), 0);
    // With multisampling, drawing happens in msaaFbo, so the depth buffer is made there instead
    // and the resolve target has none.
    if (settings.useDepth && !multisampled) {
        depthBuffer = newRenderbuffer(0, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // fresh fbos start transparent, not undefined
    if (!multisampled) return true;

    glGenFramebuffers(1, &msaaFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
    colorBuffer = newRenderbuffer(settings.numSamples, texture.getTextureData().glInternalFormat, w, h);
    GLint samples = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    // The depth buffer below is created with this count too: a framebuffer whose attachments
    // differ in sample count is incomplete. If 3 samples were asked for and the driver gave 4,
    // both buffers get 4 and getNumSamples() reports 4.
    settings.numSamples = samples;  // drivers round up to a count they support
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    if (settings.useDepth) {
        depthBuffer = newRenderbuffer(settings.numSamples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    // Uses the transparent black set as the clear colour above.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void ofFbo::clear() {
    // end() comes first because it still needs the framebuffers, the size and the filter from
    // `settings`, and it has to pop the view that begin() pushed. For the same reason `settings`
    // is reset last.
    if (inside) end();
    releaseBuffers();
    texture.clear();
    settings = {};
}

void ofFbo::releaseBuffers() {
    // GL calls need a current context. Without one the names are only forgotten; either way they
    // end up 0, so isAllocated() turns false and a second call does nothing.
    if (ofHasCurrentContext()) {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (msaaFbo) glDeleteFramebuffers(1, &msaaFbo);
        if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
        if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
    }
    fbo = msaaFbo = colorBuffer = depthBuffer = 0;
}

void ofFbo::begin() {
    if (!isAllocated()) {
        ofLogWarning("ofFbo") << "begin() on an fbo that is not allocated";
        return;
    }
    // The refused call pushes no view, so passes on one fbo do not nest: the first end() closes
    // the pass and a further end() returns at once. Different fbos may nest.
    if (inside) {
        ofLogWarning("ofFbo") << "begin() twice without end()";
        return;
    }
    // The push has to come before the bind: end() does not rebind the caller's target itself but
    // leaves that to ofPopView().
    ofPushView();
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo ? msaaFbo : fbo);
    kit::detail::setTargetIsFbo(true);
    ofSetupScreen(settings.width, settings.height);
    inside = true;
}

void ofFbo::end() {
    if (!inside) return;
    inside = false;
    // Only colour is resolved; depth stays in the multisampled buffer. Source and destination
    // rectangles are the same size, as GL requires when blitting from a multisampled framebuffer.
    if (msaaFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, settings.width, settings.height, 0, 0, settings.width, settings.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Must follow the resolve, since the smaller levels are computed from level 0, which has only
    // now received the new image.
    if (isMipmapFilter(settings.minFilter)) texture.generateMipmap();
    ofPopView();
}

bool ofFbo::copyFrom(const ofTexture& source) {
    // A multisampled fbo is refused because its drawing lives in msaaFbo, and the next end() would
    // resolve that over whatever had been copied into the texture.
    if (!isAllocated() || msaaFbo || !source.isAllocated() || source.getWidth() != settings.width ||
        source.getHeight() != settings.height)
        return false;
    ScopedFramebuffers restore;
    // A blit reads from a framebuffer, not from a texture, so the source is attached to a
    // temporary one for the duration of the copy.
    GLuint reader = 0;
    glGenFramebuffers(1, &reader);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source.getId(), 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, settings.width, settings.height, 0, 0, settings.width, settings.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &reader);
    if (isMipmapFilter(settings.minFilter)) texture.generateMipmap();
    return true;
}

void ofFbo::draw(float x, float y) const { texture.draw(x, y); }

void ofFbo::draw(float x, float y, float w, float h) const { texture.draw(x, y, w, h); }

// Reads the resolve framebuffer, so during a multisampled pass it returns the image of the last
// end(), not what is being drawn. The caller provides room for width x height x 4 values of
// `type`.
bool ofFbo::readPixels(GLenum type, void* out) const {
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    // Finish first: Mesa's software rasterizer was seen returning a frame buffer's contents from
    // before a clear when the machine was loaded.
    glFinish();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Rows must be packed without padding to fit the callers' buffers. With an alignment of 8, a 3
    // pixel wide RGBA8 row of 12 bytes would take up 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, settings.width, settings.height, GL_RGBA, type, out);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

bool ofFbo::readToPixels(std::vector<uint8_t>& rgba) const {
    if (!isAllocated()) return false;
    // The cast makes the whole product size_t, so large sizes do not overflow int. A 64 x 64 fbo
    // gives 16384 elements. If the fbo is not allocated, the vector is left as it was.
    rgba.resize(static_cast<size_t>(settings.width) * settings.height * 4);
    return readPixels(GL_UNSIGNED_BYTE, rgba.data());
}

bool ofFbo::readToPixels(std::vector<float>& rgba) const {
    if (!isAllocated()) return false;
    rgba.resize(static_cast<size_t>(settings.width) * settings.height * 4);
    return readPixels(GL_FLOAT, rgba.data());
}
