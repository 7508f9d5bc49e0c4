/*
 * Draws text and images into off-screen buffers, reads the pixels back and compares them with what
 * the font and image classes report about themselves. The font tests reduce a read-back buffer to
 * the extent of its visible pixels through inkOf, then hold that against the measured box or a
 * minimum amount of ink. The failure tests write unreadable files to a temporary folder, capture
 * the log and check that the object stays empty but can still be drawn. The UTF-8 test works on
 * plain strings and needs no graphics context.
 */
#include <fstream>

#include "engine/kit/ofImage.h"
#include "engine/kit/ofTrueTypeFont.h"
#include "engine/kit/ofUtils.h"
#include "tests/kit/KitTestUtil.h"
#include "tests/support/PngFile.h"

namespace halcyra::test {
namespace {

class KitFont : public KitGlTest {};
class KitImage : public KitGlTest {};

const std::string robotoPath() {
    return (dataDir() / "fonts/editor/Roboto.ttf").string();
}

// The bounding box of pixels with alpha above `threshold`; width 0 when there are none.
struct Ink {
    // The minimums start above and the maximums below any real coordinate, so the first visible
    // pixel sets all four. With no such pixel they keep these start values, so check count before
    // using the bounds.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
};
// Looks only at alpha, the fourth byte of each pixel. A pixel at exactly the threshold is not
// counted, which keeps the faintest antialiased fringe out of the bounds.
Ink inkOf(const std::vector<uint8_t>& px, int w, int h, int threshold = 40) {
    Ink ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[(static_cast<size_t>(y) * w + x) * 4 + 3] > threshold) {
                // Both ends are inclusive: one visible pixel at x 7 gives minX and maxX 7.
                ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
                ++ink.count;
            }
    return ink;
}

TEST_F(KitFont, DrawnInkLiesInsideTheBoundingBox) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.load(robotoPath(), 40));
    EXPECT_EQ(font.getSize(), 40);
    EXPECT_GT(font.getLineHeight(), 40.0f);  // 40 points at 96 dpi are about 53 pixels
    // The text mixes tall letters, descenders and a two-byte UTF-8 letter (C3 A9 is U+00E9), so
    // the box has to account for all of them.
    const std::string text = "Halcyra gy\xC3\xA9";
    const ofRectangle box = font.getStringBoundingBox(text, 20, 80);
    EXPECT_LT(box.y, 80.0f);            // ascenders above the baseline
    EXPECT_GT(box.getBottom(), 80.0f);  // descenders of g and y below it
    EXPECT_GT(box.width, 150.0f);

    ofFbo fbo;
    ASSERT_TRUE(fbo.allocate(320, 120));
    fbo.begin();
    ofClear(0, 0, 0, 0);
    // Over a fully clear target this mode leaves the source alpha as the result's alpha, so inkOf
    // can read glyph coverage from it.
    ofEnableAlphaBlending();
    ofSetColor(255, 255, 255);
    font.drawString(text, 20, 80);
    fbo.end();
    const auto px = readBack(fbo);
    saveScreenshot("kit_font_roboto40", 320, 120, px);
    const Ink ink = inkOf(px, 320, 120);
    ASSERT_GT(ink.count, 500);
    // The box has fractional edges while ink falls on whole pixels, so the box is rounded outwards
    // and each side gets one more pixel of slack.
    EXPECT_GE(ink.minX, static_cast<int>(box.x) - 1);
    EXPECT_LE(ink.maxX, static_cast<int>(std::ceil(box.getRight())) + 1);
    EXPECT_GE(ink.minY, static_cast<int>(box.y) - 1);
    EXPECT_LE(ink.maxY, static_cast<int>(std::ceil(box.getBottom())) + 1);
    // The ink reaches the box's edges: the box is not just generous.
    EXPECT_LE(ink.minX, box.x + 2);
    EXPECT_GE(ink.maxX, box.getRight() - 3);

    // Letter spacing widens the text; a second line goes one line height down.
    font.setLetterSpacing(1.5f);
    EXPECT_GT(font.getStringBoundingBox(text, 0, 0).width, box.width * 1.3f);
    font.setLetterSpacing(1.0f);
    const ofRectangle twoLines = font.getStringBoundingBox("A\nA", 0, 0);
    // Both lines hold the same letter, so the two heights differ by the line advance alone; the
    // tolerance covers rounding.
    EXPECT_NEAR(twoLines.height, font.getStringBoundingBox("A", 0, 0).height + font.getLineHeight(), 1.5f);
}

TEST_F(KitFont, LargeSizesRasteriseOnlyTheGlyphsUsedAndTheAtlasGrows) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.load(robotoPath(), 400));
    // Loading rasterises nothing; glyphs are added when they are first needed, so the count below
    // equals the two distinct letters drawn.
    EXPECT_EQ(font.glyphCount(), 0u);
    ofFbo fbo;
    ASSERT_TRUE(fbo.allocate(1200, 700));
    fbo.begin();
    ofEnableAlphaBlending();
    font.drawString("WM", 10, 560);
    fbo.end();
    EXPECT_EQ(font.glyphCount(), 2u);
    // At 96 dpi 400 points are about 533 pixels, so two such capitals cannot fit in 256 by 256.
    EXPECT_GT(font.atlasWidth() * font.atlasHeight(), 256 * 256);
    EXPECT_GT(inkOf(readBack(fbo), 1200, 700).count, 50000);
}

TEST_F(KitFont, BadFilesAndSizesLeaveTheFontUnloaded) {
    TempDir dir;
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before load opens it.
    std::ofstream(dir.path() / "broken.ttf") << "not a font at all";
    LogCapture log;
    ofTrueTypeFont font;
    EXPECT_FALSE(font.load((dir.path() / "missing.ttf").string(), 20));
    EXPECT_FALSE(font.load((dir.path() / "broken.ttf").string(), 20));
    // The file itself is good here, so only the zero size can cause the refusal.
    EXPECT_FALSE(font.load(robotoPath(), 0));
    EXPECT_FALSE(font.isLoaded());
    EXPECT_TRUE(log.contains("ofTrueTypeFont", "missing.ttf"));
    EXPECT_TRUE(log.contains("ofTrueTypeFont", "not a readable font"));
    font.drawString("nothing", 0, 0);  // no crash, no GL error
    EXPECT_EQ(font.getStringBoundingBox("nothing", 5, 6).width, 0.0f);
}

TEST(KitUtf8, DecodingSkipsBrokenBytesAndPrefixesStopBeforeACutSequence) {
    EXPECT_EQ(ofUTF8Decode("a\xC3\xA9z"), (std::vector<uint32_t>{'a', 0xE9, 'z'}));
    // Three bytes make one code point: 2 from E2, 02 from 82 and 2C from AC give 0x2000 + 0x80 +
    // 0x2C = 0x20AC.
    EXPECT_EQ(ofUTF8Decode("\xE2\x82\xAC"), (std::vector<uint32_t>{0x20AC}));
    EXPECT_EQ(ofUTF8Decode("a\xE2\x82"), (std::vector<uint32_t>{'a'}));      // cut-off tail
    EXPECT_EQ(ofUTF8Decode("\xC0\xAFx\xFF"), (std::vector<uint32_t>{'x'}));  // overlong and invalid
    // ED A0 80 would decode to D800, which is reserved for UTF-16 and is no character; decoding
    // picks up again at the exclamation mark.
    EXPECT_EQ(ofUTF8Decode("\xED\xA0\x80!"), (std::vector<uint32_t>{'!'}));  // surrogate
    EXPECT_EQ(ofUTF8CompletePrefix("ab"), "ab");
    EXPECT_EQ(ofUTF8CompletePrefix("a\xC3"), "a");
    // F0 announces four bytes and only three are there, so the whole sequence is held back, not
    // just its last byte.
    EXPECT_EQ(ofUTF8CompletePrefix("a\xF0\x9F\x98"), "a");
    EXPECT_EQ(ofUTF8CompletePrefix("a\xF0\x9F\x98\x80"), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(ofUTF8CompletePrefix(""), "");
}

TEST_F(KitImage, LoadsPixelsTopRowFirstAndDrawsThem) {
    TempDir dir;
    std::vector<uint8_t> rgba(4 * 2 * 4, 0);
    // The index counts pixels row by row, four to a row, so 0 to 3 are the top row.
    for (int i = 0; i < 8; ++i) {
        rgba[i * 4] = static_cast<uint8_t>(i < 4 ? 255 : 0);  // top row red, bottom row blue
        rgba[i * 4 + 2] = static_cast<uint8_t>(i < 4 ? 0 : 255);
        rgba[i * 4 + 3] = 255;
    }
    ASSERT_TRUE(writePng(dir.path() / "two rows.png", 4, 2, rgba));
    ofImage image;
    ASSERT_TRUE(image.load((dir.path() / "two rows.png").string()));
    EXPECT_EQ(image.getWidth(), 4);
    EXPECT_EQ(image.getPixels(), rgba);
    ofFbo fbo;
    ASSERT_TRUE(fbo.allocate(8, 8));
    fbo.begin();
    ofSetColor(255);
    image.draw(0, 0, 8, 8);
    fbo.end();
    const auto px = readBack(fbo);
    // Eight rows are stretched from two, so rows 0 to 3 come from the red one and 4 to 7 from the
    // blue. Both sample points keep clear of the border at 4.
    EXPECT_TRUE(pixelNear(pixelAt(px, 8, 1, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(pixelNear(pixelAt(px, 8, 6, 6), {0, 0, 255, 255}));

    // RGB and grey pixels come in as opaque RGBA.
    const uint8_t rgb[] = {10, 20, 30};
    // The new pixels replace the loaded 4 by 2 image altogether, leaving just four bytes.
    ASSERT_TRUE(image.setFromPixels(rgb, 1, 1, GL_RGB));
    EXPECT_EQ(image.getPixels(), (std::vector<uint8_t>{10, 20, 30, 255}));
}

TEST_F(KitImage, MissingAndBrokenFilesLeaveItEmpty) {
    TempDir dir;
    std::ofstream(dir.path() / "broken.png") << "PNG? no";
    LogCapture log;
    ofImage image;
    EXPECT_FALSE(image.load((dir.path() / "none.png").string()));
    EXPECT_FALSE(image.load((dir.path() / "broken.png").string()));
    EXPECT_FALSE(image.load(dir.path().string()));  // a folder
    EXPECT_FALSE(image.isAllocated());
    EXPECT_TRUE(log.contains("ofImage", "none.png"));
    EXPECT_TRUE(log.contains("ofImage", "not a readable image"));
    image.draw(0, 0);
}

}  // namespace
}  // namespace halcyra::test
