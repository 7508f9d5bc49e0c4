/*
 * A test on this fixture renders, copies an ofFbo to bytes with readBack, picks one pixel with
 * pixelAt and compares it through pixelNear, whose failure text shows both colours.
 */
#pragma once
// Shared by the kit's GL tests: a fixture with a current context and default style, and pixel checks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "tests/support/TestSupport.h"

namespace halcyra::test {

using Rgba = std::array<int, 4>;

class KitGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        HALCYRA_REQUIRE_GL(gl);
        ofSetStyle(ofStyle());
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp skipped or failed, and glGetError needs a
        // current context.
        if (gl.isValid()) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
    GlContext gl;
};

inline Rgba pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    // Rows are packed with four bytes a pixel: width 10, x 3, y 2 gives (20 + 3) * 4 = 92. x and y
    // must lie inside the image.
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

inline std::vector<uint8_t> readBack(const ofFbo& fbo) {
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(fbo.readToPixels(rgba));
    return rgba;
}

inline ::testing::AssertionResult pixelNear(const Rgba& got, const Rgba& want, int tolerance = 2) {
    // Each channel is judged alone, alpha included: 100 with tolerance 2 accepts 98 to 102.
    for (int c = 0; c < 4; ++c)
        if (std::abs(got[c] - want[c]) > tolerance) {
            std::ostringstream out;
            out << "got (" << got[0] << "," << got[1] << "," << got[2] << "," << got[3] << "), want (" << want[0]
                << "," << want[1] << "," << want[2] << "," << want[3] << ") +-" << tolerance;
            return ::testing::AssertionFailure() << out.str();
        }
    return ::testing::AssertionSuccess();
}

}  // namespace halcyra::test
