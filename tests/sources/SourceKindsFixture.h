#pragma once
// Shared by the tests of the text, image, icon and webcam sources: a GL context, the repository's
// data folder (fonts, icons, textures, programs), a small output resolution, a clock the test sets,
// and pixel helpers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/LayoutStateService.h"
#include "engine/graph/Command.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"
#include "engine/library/FontLibrary.h"
#include "engine/sources/VideoSourceService.h"
#include "tests/support/PngFile.h"
#include "tests/support/TestSupport.h"

namespace halcyra::test {

using Rgba = std::array<int, 4>;

class SourceKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        HALCYRA_REQUIRE_GL(gl);
        ofSetDataPathRoot(dataDir());
        FontLibrary::instance().loadEditorFonts();
        ofSetStyle(ofStyle());
        setOutput(320, 180);
        ofSetElapsedTimeSource([this] { return now; });
        sources = VideoSourceService::getService();
    }
    // The sources go as the engine's shutdown lets them go, with the threads they started.
    void TearDown() override {
        if (sources) sources->clear();
        // The undo history holds the sources the test added through it.
        CommandStack::instance().clear();
        ofSetElapsedTimeSource({});
    }

    void setOutput(int w, int h) {
        LayoutStateService::getService()->setResolution(static_cast<float>(w), static_cast<float>(h));
    }

    static std::vector<uint8_t> pixels(const ofFbo& fbo) {
        std::vector<uint8_t> px;
        EXPECT_TRUE(fbo.readToPixels(px));
        return px;
    }
    static Rgba at(const std::vector<uint8_t>& px, int width, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
    static bool near(const Rgba& a, const Rgba& b, int tolerance = 3) {
        for (int c = 0; c < 4; ++c)
            if (std::abs(a[c] - b[c]) > tolerance) return false;
        return true;
    }

    // The box of pixels whose alpha is above `threshold`.
    struct Ink {
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
        bool any() const { return count > 0; }
    };
    static Ink inkOf(const std::vector<uint8_t>& px, int w, int h, int threshold = 60) {
        Ink ink;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (px[(static_cast<size_t>(y) * w + x) * 4 + 3] > threshold) {
                    ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                    ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
                    ++ink.count;
                }
        return ink;
    }
    static void save(const std::string& name, const ofFbo& fbo) {
        saveScreenshot(name, fbo.getWidth(), fbo.getHeight(), pixels(fbo));
    }

    GlContext gl;
    double now = 10.0;
    VideoSourceService* sources = nullptr;
};

}  // namespace halcyra::test
