/*
 * Checks where drawing calls put their pixels and what colour they leave there. The matrix and
 * shape tests pass a drawing function to a shared helper, which runs it in red on a small black
 * buffer and returns the pixels. The matrix test then compares every pixel with an expected
 * rectangle, while the shape test samples points well inside and outside each outline. Blending
 * gets its own tiny buffer per case, and one test draws straight to the window. Style and blend
 * mode outlast a drawing call, so they are reset between cases.
 */
#include <functional>
#include <string>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofMesh.h"
#include "tests/kit/KitTestUtil.h"

namespace halcyra::test {
namespace {

class KitGraphics : public KitGlTest {
protected:
    // The coordinates in the case tables are written for this size; a smaller buffer would cut
    // some of them off.
    static constexpr int kSize = 32;
    // Clears a kSize square fbo to black, runs draw with the colour set to red, reads it back.
    std::vector<uint8_t> render(const std::function<void()>& draw) {
        ofFbo fbo;
        // ASSERT_TRUE returns without a value, so it cannot be used in a function that returns
        // pixels.
        EXPECT_TRUE(fbo.allocate(kSize, kSize));
        fbo.begin();
        ofClear(0, 0, 0, 255);
        ofSetColor(255, 0, 0);
        // Keeps the transforms made by draw from reaching whatever is drawn after it.
        ofPushMatrix();
        draw();
        ofPopMatrix();
        fbo.end();
        return readBack(fbo);
    }
    // Tests only the red channel, at about half strength, so it separates drawn from background on
    // a black target but would accept white as well.
    static bool isRed(const std::vector<uint8_t>& px, int x, int y) { return pixelAt(px, kSize, x, y)[0] > 128; }
};

TEST_F(KitGraphics, RectanglesLandWhereTheMatricesPutThem) {
    struct Case {
        std::string name;
        std::function<void()> draw;
        int left, top, right, bottom;  // covered pixels, right/bottom exclusive; y counts down
    };
    // Edges come from carrying the corners through the matrices. In the rotated case a point (x,
    // y) lands at (20 - y, 2 + x), so x from 0 to 6 fills rows 2 to 8 and y from 0 to 3 fills
    // columns 17 to 20.
    const Case cases[] = {
        {"at origin covers the top rows", [] { ofDrawRectangle(0, 0, 8, 4); }, 0, 0, 8, 4},
        {"translated", [] { ofTranslate(10, 5); ofDrawRectangle(0, 0, 4, 4); }, 10, 5, 14, 9},
        {"scaled", [] { ofScale(2, 3); ofDrawRectangle(1, 1, 2, 2); }, 2, 3, 6, 9},
        {"translated then scaled",
         [] {
             // The call made last acts on the point first: x -1 becomes -4 and then 12, while x 1
             // becomes 4 and then 20.
             ofTranslate(16, 16);
             ofScale(4);
             ofDrawRectangle(-1, -1, 2, 1);
         },
         12, 12, 20, 16},
        // +90 degrees about z turns x onto y, which points down: clockwise on screen.
        {"rotated", [] { ofTranslate(20, 2); ofRotateDeg(90); ofDrawRectangle(0, 0, 6, 3); }, 17, 2, 20, 8},
        {"push/pop restores",
         [] {
             // If the pop did not undo the translation, the rectangle would land at 130 and
             // nothing would show in the buffer.
             ofPushMatrix();
             ofTranslate(100, 100);
             ofPopMatrix();
             ofDrawRectangle(30, 30, 2, 2);
         },
         30, 30, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto px = render(c.draw);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Comparing for equality on every pixel catches stray red outside the rectangle as
                // well as gaps inside it.
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                ASSERT_EQ(isRed(px, x, y), inside) << "pixel " << x << "," << y;
            }
    }
}

TEST_F(KitGraphics, WindowTargetIsYDownToo) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);  // the hidden window's size
    const int w = viewport[2], h = viewport[3];
    ofSetupScreen(w, h);
    ASSERT_EQ(ofGetWidth(), w);
    ofClear(0, 0, 0, 255);
    ofSetColor(255, 0, 0);
    ofDrawRectangle(0, 0, static_cast<float>(w), 4);
    // GL counts window rows from the bottom: the top rows drawn are its last ones.
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    glReadPixels(0, h - 1, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    EXPECT_TRUE(pixelNear(pixelAt(row, w, w / 2, 0), {255, 0, 0, 255}, 0));
    // Row 0 is the bottom of the window and must still be black; with y pointing up the two
    // readings would swap.
    glReadPixels(0, 0, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    EXPECT_TRUE(pixelNear(pixelAt(row, w, w / 2, 0), {0, 0, 0, 255}, 0));
}

TEST_F(KitGraphics, ShapesCoverInsideAndNotOutside) {
    struct Point {
        int x, y;
    };
    struct Case {
        std::string name;
        std::function<void()> draw;
        std::vector<Point> inside, outside;
    };
    // Points are judged at pixel centres. For the filled circle, (23, 23) has its centre 7.5 away
    // on both axes, about 10.6 in all and beyond the radius of 8, while (16, 22) is about 6.5
    // away.
    const Case cases[] = {
        {"filled circle", [] { ofDrawCircle(16, 16, 8); }, {{16, 16}, {10, 16}, {16, 22}}, {{16, 26}, {9, 9}, {23, 23}}},
        {"circle outline",
         [] {
             // The line is centred on the radius, so a width of 3 covers distances from 8.5 to
             // 11.5 and leaves the middle empty.
             ofNoFill();
             ofSetLineWidth(3);
             ofDrawCircle(16, 16, 10);
         },
         {{26, 16}, {6, 16}, {16, 6}, {16, 26}},
         {{16, 16}, {20, 16}, {30, 16}}},
        {"triangle", [] { ofDrawTriangle(4, 4, 28, 4, 4, 28); }, {{6, 6}, {20, 6}, {6, 20}}, {{24, 24}, {20, 20}}},
        {"rectangle outline",
         [] {
             // Half the width falls on each side of the edge: the left side covers x from 6 to 10
             // and the right side from 22 to 26.
             ofNoFill();
             ofSetLineWidth(4);
             ofDrawRectangle(8, 8, 16, 16);
         },
         {{8, 8}, {16, 7}, {24, 16}, {23, 23}, {8, 16}},
         {{16, 16}, {12, 12}, {4, 4}, {27, 27}}},
        {"wide line", [] { ofSetLineWidth(4); ofDrawLine(2, 16, 30, 16); }, {{3, 15}, {16, 16}, {29, 17}},
         {{16, 12}, {16, 19}, {0, 16}, {31, 16}}},
        {"indexed mesh with vertex colours",
         [] {
             ofSetColor(255);
             ofMesh mesh;
             for (const ofVec3f& v : {ofVec3f(0, 0), ofVec3f(16, 0), ofVec3f(0, 16), ofVec3f(16, 16)}) {
                 mesh.addVertex(v);
                 mesh.addColor(ofFloatColor(1, 0, 0));
             }
             // The two triangles share the diagonal from top right to bottom left. (1, 1) checks
             // the first, (14, 14) and (8, 8) the second.
             mesh.addTriangle(0, 1, 2);
             mesh.addTriangle(2, 1, 3);
             mesh.draw();
         },
         {{1, 1}, {14, 14}, {8, 8}},
         {{17, 17}, {20, 2}, {2, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the no-fill and line width settings of the previous case. It comes before render,
        // which then sets the colour.
        ofSetStyle(ofStyle());
        const auto px = render(c.draw);
        for (const Point& p : c.inside) EXPECT_TRUE(isRed(px, p.x, p.y)) << "inside " << p.x << "," << p.y;
        for (const Point& p : c.outside) EXPECT_FALSE(isRed(px, p.x, p.y)) << "outside " << p.x << "," << p.y;
    }
}

TEST_F(KitGraphics, BlendModesCombineWithTheTarget) {
    struct Case {
        ofBlendMode mode;
        ofColor target, source;
        Rgba expected;
    };
    // With alpha 128, red becomes 255 x 128/255 = 128 and blue keeps 255 x 127/255 = 127. Source
    // alpha is added unscaled, so 64 over an empty target stays 64; multiplied by itself it would
    // be 16. Add weights the source by its alpha too: 100 + 200 x 128/255 is about 200. Subtract
    // stops at 0, and screen gives 128 + 128 - 64 = 192.
    const Case cases[] = {
        {OF_BLENDMODE_DISABLED, {0, 0, 255, 255}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {OF_BLENDMODE_ALPHA, {0, 0, 255, 255}, {255, 0, 0, 128}, {128, 0, 127, 255}},
        {OF_BLENDMODE_ALPHA, {0, 0, 0, 0}, {255, 255, 255, 64}, {64, 64, 64, 64}},
        {OF_BLENDMODE_ADD, {100, 50, 0, 255}, {100, 100, 100, 255}, {200, 150, 100, 255}},
        {OF_BLENDMODE_ADD, {100, 50, 0, 255}, {200, 200, 200, 128}, {200, 150, 100, 255}},
        {OF_BLENDMODE_SUBTRACT, {200, 200, 200, 255}, {50, 100, 250, 255}, {150, 100, 0, 255}},
        {OF_BLENDMODE_MULTIPLY, {200, 100, 255, 255}, {128, 255, 0, 255}, {100, 100, 0, 255}},
        {OF_BLENDMODE_SCREEN, {128, 0, 255, 255}, {128, 128, 0, 255}, {192, 128, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ofFbo fbo;
        ASSERT_TRUE(fbo.allocate(4, 4));
        fbo.begin();
        ofClear(c.target);
        ofEnableBlendMode(c.mode);
        ofSetColor(c.source);
        ofDrawRectangle(0, 0, 4, 4);
        ofDisableBlendMode();
        fbo.end();
        EXPECT_TRUE(pixelNear(pixelAt(readBack(fbo), 4, 1, 2), c.expected));
    }
}

}  // namespace
}  // namespace halcyra::test
