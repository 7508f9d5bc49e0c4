/*
 * Checks how frames pass from a publisher to a reader through the hlc_ functions,
 * IOSurfaceTextureManager and FrameExchange, with both sides on one thread and in one GL context.
 * The GL tests publish a frame of one solid colour under an output id, look up the exchange for
 * that id and read the slot's texture back. The manager is a single shared instance, so the tests
 * use different ids to keep out of each other's state.
 */
#include <gtest/gtest.h>

#include "engine/api/halcyra_engine.h"
#include "engine/sources/IOSurfaceTextureManager.h"
#include "tests/support/TestSupport.h"

using halcyra::test::GlContext;

namespace {
// A plain frame buffer of the engine context, cleared to one colour.
struct SolidFrame {
    SolidFrame(int w, int h, float r, float g, float b) : width(w), height(h) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Needs a current context. Locals are destroyed in reverse order, so a SolidFrame declared
    // after the GlContext is gone before the context is.
    ~SolidFrame() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
    int width, height;
    GLuint texture = 0, framebuffer = 0;
};

// Reads the centre pixel of a texture through a frame buffer of the current context.
std::array<uint8_t, 4> centrePixel(GLuint texture) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::array<uint8_t, 4> rgba{};
    // For a 1280 x 720 texture this reads pixel (640, 360).
    glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Leaves the default frame buffer bound, not the one that was bound before the call.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return rgba;
}

GLint textureWidth(GLuint texture) {
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    return w;
}
}  // namespace

// The two frames differ in both size and colour, so a stale texture shows up in either check.
TEST(FrameSharing, PublishedFramesReachTheExchangeAndResizeRecreatesTextures) {
    GlContext gl;
    HALCYRA_REQUIRE_GL(gl);
    auto& manager = IOSurfaceTextureManager::instance();
    EXPECT_EQ(hlc_get_frame_exchange("derived:one"), nullptr) << "not shared";
    hlc_start_sharing_frames("derived:one");
    // Starting the same id twice must not fail, nor make an exchange before the first frame.
    hlc_start_sharing_frames("derived:one");
    EXPECT_EQ(hlc_get_frame_exchange("derived:one"), nullptr) << "shared, nothing published yet";

    SolidFrame big(1280, 720, 1.0f, 0.0f, 0.0f);
    manager.publishTexture("derived:one", big.framebuffer, big.width, big.height);
    FrameExchange* exchange = hlc_get_frame_exchange("derived:one");
    ASSERT_NE(exchange, nullptr);
    FrameExchange::ReadSlot read = exchange->acquireReadSlot(0);
    ASSERT_EQ(read.slot, 0);
    ASSERT_TRUE(read.changed);
    // Queues a wait in GL, without blocking this thread, so that the reads below see the finished
    // copy.
    glWaitSync(read.producerFence, 0, GL_TIMEOUT_IGNORED);
    GLuint oldTexture = exchange->slotTexture(read.slot);
    EXPECT_EQ(textureWidth(oldTexture), 1280);
    EXPECT_EQ(centrePixel(oldTexture), (std::array<uint8_t, 4>{255, 0, 0, 255}));

    // A new size: every slot texture is made anew and the reader moves to the new frame.
    SolidFrame small(640, 360, 0.0f, 0.0f, 1.0f);
    manager.publishTexture("derived:one", small.framebuffer, small.width, small.height);
    read = exchange->acquireReadSlot(0);
    ASSERT_EQ(read.slot, 0);
    EXPECT_TRUE(read.changed);
    EXPECT_EQ(textureWidth(exchange->slotTexture(read.slot)), 640);
    EXPECT_EQ(centrePixel(exchange->slotTexture(read.slot)), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    // glIsTexture only asks whether a name is live, so this also fails if a new texture was given
    // the old name.
    EXPECT_FALSE(glIsTexture(oldTexture));
    // GL holds an error until it is fetched, so one check at the end covers the calls before it.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(FrameSharing, StoppedOutputKeepsItsExchangeAndAFenceLivesUntilItsReaderLetsGo) {
    GlContext gl;
    HALCYRA_REQUIRE_GL(gl);
    auto& manager = IOSurfaceTextureManager::instance();
    hlc_start_sharing_frames("derived:two");
    SolidFrame frame(64, 64, 0.0f, 1.0f, 0.0f);
    manager.publishTexture("derived:two", frame.framebuffer, frame.width, frame.height);
    FrameExchange* exchange = hlc_get_frame_exchange("derived:two");
    ASSERT_NE(exchange, nullptr);
    GLsync producerFence = exchange->acquireReadSlot(3).producerFence;
    ASSERT_TRUE(glIsSync(producerFence));

    hlc_stop_sharing_frames("derived:two");
    hlc_stop_sharing_frames("derived:two");  // stopping twice is harmless
    // The id no longer leads to the exchange, but the pointer taken earlier is used until the end
    // of the test, so stopping must not free the object.
    EXPECT_EQ(hlc_get_frame_exchange("derived:two"), nullptr);
    // However long the reader stalls, the fence it may be about to wait on lives on.
    for (int pass = 0; pass < 3; ++pass) manager.publishAll();
    EXPECT_TRUE(glIsSync(producerFence));
    // Its next paint sees nothing and lets go; the next pass deletes the fence.
    EXPECT_EQ(exchange->acquireReadSlot(3).slot, -1);
    EXPECT_TRUE(glIsSync(producerFence));
    manager.publishAll();
    EXPECT_FALSE(glIsSync(producerFence));

    // Publishing under an id that is not shared, or with no size, does nothing.
    manager.publishTexture("derived:two", frame.framebuffer, frame.width, frame.height);
    manager.publishTexture("derived:three", frame.framebuffer, 0, 0);
    EXPECT_EQ(exchange->acquireReadSlot(3).slot, -1);
    // Sharing again makes a fresh exchange.
    hlc_start_sharing_frames("derived:two");
    manager.publishTexture("derived:two", frame.framebuffer, frame.width, frame.height);
    // Comparing addresses proves something only while the old exchange is still allocated, as a
    // freed address could be handed out again.
    EXPECT_NE(hlc_get_frame_exchange("derived:two"), exchange);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Makes no GL context: a null id has to be turned away before any GL work.
TEST(FrameSharing, NullIdsAreIgnored) {
    hlc_start_sharing_frames(nullptr);
    hlc_stop_sharing_frames(nullptr);
    EXPECT_EQ(hlc_get_frame_exchange(nullptr), nullptr);
}
