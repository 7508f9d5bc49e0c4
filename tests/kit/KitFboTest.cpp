#include <array>
#include <memory>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofMesh.h"
#include "engine/kit/ofTexture.h"
#include "engine/platform/GlxShareContext.h"
#include "tests/kit/KitTestUtil.h"

namespace halcyra::test {
namespace {

class KitFbo : public KitGlTest {};
class KitTexture : public KitGlTest {};

TEST_F(KitFbo, StartsTransparentAndClearsToTheGivenColour) {
    struct Case {
        GLint format;
        std::array<float, 4> clear;  // 0-255 scale, as ofClear takes it
        std::array<float, 4> expected;
    };
    const Case cases[] = {
        {GL_RGBA, {255, 0, 0, 255}, {1, 0, 0, 1}},
        {GL_RGBA8, {0, 51, 102, 204}, {0, 0.2f, 0.4f, 0.8f}},
        // Float targets keep values above one: the engine's HDR feedback relies on it.
        {GL_RGBA16F, {510, 127.5f, 0, 255}, {2, 0.5f, 0, 1}},
        {GL_RGBA32F, {-255, 765, 25.5f, 255}, {-1, 3, 0.1f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ofFbo fbo;
        ASSERT_TRUE(fbo.allocate(6, 5, c.format));
        std::vector<float> px;
        ASSERT_TRUE(fbo.readToPixels(px));
        for (float v : px) ASSERT_EQ(v, 0.0f);

        fbo.begin();
        ofClear(c.clear[0], c.clear[1], c.clear[2], c.clear[3]);
        fbo.end();
        ASSERT_TRUE(fbo.readToPixels(px));
        ASSERT_EQ(px.size(), 6u * 5u * 4u);
        for (size_t i = 0; i < px.size(); ++i) ASSERT_NEAR(px[i], c.expected[i % 4], 0.01) << "component " << i;
    }
}

TEST_F(KitFbo, NestedBeginEndRestoresTheOuterTarget) {
    ofSetupScreen(640, 480);
    ofFbo outer, inner;
    ASSERT_TRUE(outer.allocate(8, 8));
    ASSERT_TRUE(inner.allocate(4, 4));

    outer.begin();
    ofClear(0, 0, 255, 255);
    inner.begin();
    EXPECT_EQ(ofGetWidth(), 4);
    ofClear(255, 0, 0, 255);
    inner.end();
    EXPECT_EQ(ofGetWidth(), 8);
    EXPECT_EQ(ofGetHeight(), 8);
    ofSetColor(0, 255, 0);
    ofDrawRectangle(4, 4, 4, 4);  // lands in outer's coordinates only if its view came back
    ofSetColor(255);
    inner.draw(0, 0);
    outer.end();
    EXPECT_EQ(ofGetWidth(), 640);
    EXPECT_EQ(ofGetHeight(), 480);
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    const auto px = readBack(outer);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            Rgba want{0, 0, 255, 255};
            if (x < 4 && y < 4) want = {255, 0, 0, 255};
            if (x >= 4 && y >= 4) want = {0, 255, 0, 255};
            ASSERT_TRUE(pixelNear(pixelAt(px, 8, x, y), want, 0)) << x << "," << y;
        }
}

TEST_F(KitFbo, MultisampledFboResolvesIntoItsTexture) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples < 2) GTEST_SKIP() << "driver has no multisampling";

    // A diagonal edge: single sampling gives only 0 or 255, multisampling blends the edge pixels.
    auto edgeShades = [](int samples, bool& interiorOk) {
        ofFbo fbo;
        EXPECT_TRUE(fbo.allocate(16, 16, GL_RGBA, samples));
        EXPECT_EQ(fbo.getNumSamples() > 0, samples > 0);
        fbo.begin();
        ofClear(0, 0, 0, 255);
        ofSetColor(255, 0, 0);
        ofDrawTriangle(0, 0, 16, 0, 0, 16);
        fbo.end();
        const auto px = readBack(fbo);
        interiorOk = pixelAt(px, 16, 2, 2) == Rgba{255, 0, 0, 255} && pixelAt(px, 16, 13, 13) == Rgba{0, 0, 0, 255};
        int partial = 0;
        for (int i = 0; i < 16 * 16; ++i) partial += px[i * 4] > 0 && px[i * 4] < 255;
        return partial;
    };
    bool interiorOk = false;
    EXPECT_EQ(edgeShades(0, interiorOk), 0);
    EXPECT_TRUE(interiorOk);
    EXPECT_GE(edgeShades(4, interiorOk), 8);
    EXPECT_TRUE(interiorOk);
}

TEST_F(KitTexture, KeepsOrientationAcrossTwoFboHops) {
    // Every texel distinct, so a flip or mirror in either direction shows.
    const int w = 4, h = 3;
    std::vector<uint8_t> source;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) source.insert(source.end(), {uint8_t(x * 80), uint8_t(y * 120), 7, 255});
    ofTexture texture;
    ASSERT_TRUE(texture.loadData(source.data(), w, h, GL_RGBA));
    texture.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    std::vector<uint8_t> roundTrip;
    ASSERT_TRUE(texture.readToPixels(roundTrip));
    EXPECT_EQ(roundTrip, source);

    ofFbo first, second;
    ASSERT_TRUE(first.allocate(w, h));
    ASSERT_TRUE(second.allocate(w, h));
    first.getTexture().setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    first.begin();
    ofClear(0, 0);
    texture.draw(0, 0, w, h);
    first.end();
    EXPECT_EQ(readBack(first), source);

    // Second hop through a bound texture and a mesh quad, the way effect chains draw.
    second.begin();
    ofClear(0, 0);
    first.getTexture().bind();
    ofMesh::quad(0, 0, w, h).draw();
    first.getTexture().unbind();
    second.end();
    EXPECT_EQ(readBack(second), source);
}

TEST_F(KitFbo, CopiesATextureOfItsOwnSizeWithItsAlphaAndRefusesAnyOther) {
    // Every texel distinct, one of them transparent: a flip or a lost alpha shows.
    const int w = 4, h = 3;
    std::vector<uint8_t> source;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) source.insert(source.end(), {uint8_t(x * 80), uint8_t(y * 120), 7, uint8_t(x * 85)});
    ofTexture texture;
    ASSERT_TRUE(texture.loadData(source.data(), w, h, GL_RGBA));

    ofFbo same;
    ASSERT_TRUE(same.allocate(w, h));
    same.begin();
    ofClear(0, 0, 255, 255);
    same.end();
    EXPECT_TRUE(same.copyFrom(texture));
    EXPECT_EQ(readBack(same), source);
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    // Another size, or a multisampled target, is drawn by the caller: nothing changes here.
    struct Case {
        int width, samples;
    };
    for (Case c : {Case{w + 1, 0}, Case{w, 4}}) {
        ofFbo other;
        ASSERT_TRUE(other.allocate(c.width, h, GL_RGBA, c.samples));
        if (c.samples > 0 && other.getNumSamples() == 0) continue;  // no multisampling here
        other.begin();
        ofClear(0, 0, 255, 255);
        other.end();
        EXPECT_FALSE(other.copyFrom(texture)) << c.width << " wide, " << c.samples << " samples";
        EXPECT_EQ(pixelAt(readBack(other), c.width, 0, 0), (Rgba{0, 0, 255, 255}));
    }
}

// The program's engine context is made by the shared-context layer, not by a kit window: what the
// engine lets go there must be deleted too, or every frame's scratch buffer stays behind; and a kit
// window's end must not take that context away from its thread.
TEST_F(KitFbo, BuffersAndTexturesAreDeletedUnderASharedLayerContext) {
    std::string error;
    auto shared = GlxShareContext::create(ofGetCurrentGLContext(), error);
    ASSERT_TRUE(shared) << error;
    void* kitWindow = ofGetCurrentWindowHandle();
    ofReleaseCurrentContext();
    ASSERT_TRUE(shared->makeCurrent());
    GLuint framebuffer = 0, texture = 0;
    {
        ofFbo fbo;
        ASSERT_TRUE(fbo.allocate(16, 16, GL_RGBA));
        framebuffer = fbo.getId();
        texture = fbo.getTexture().getId();
        ASSERT_TRUE(glIsFramebuffer(framebuffer));
        ASSERT_TRUE(glIsTexture(texture));
    }
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(texture));

    // A kit window ending meanwhile leaves the shared-layer context current.
    void* sharedContext = ofGetCurrentGLContext();
    auto other = std::make_unique<GlContext>();  // current once made
    ASSERT_TRUE(other->isValid());
    ASSERT_TRUE(shared->makeCurrent());
    other.reset();
    EXPECT_EQ(ofGetCurrentGLContext(), sharedContext);
    shared->release();
    ofMakeWindowHandleCurrent(kitWindow);
}

}  // namespace
}  // namespace halcyra::test
