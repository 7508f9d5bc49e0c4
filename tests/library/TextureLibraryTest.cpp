/*
 * Checks that the texture library loads the pictures of the data folder on demand and finds them
 * by name. The first request for the names or the textures does the loading, so the data root has
 * to be set, and an OpenGL context present, before that call. Textures are then looked up by name,
 * and pixels read back from their frame buffers are compared with the source picture or colour.
 * The library is one shared instance, and the tests count on finding it unloaded.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofImage.h"
#include "engine/kit/ofUtils.h"
#include "engine/library/TextureLibrary.h"
#include "tests/kit/KitTestUtil.h"
#include "tests/support/PngFile.h"

namespace halcyra::test {
namespace {

class TextureLibraryTest : public KitGlTest {};

// Four bytes per pixel, with i % 4 choosing the channel: 4 by 2 pixels give 32 bytes.
std::vector<uint8_t> solid(int w, int h, Rgba colour) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(colour[i % 4]);
    return px;
}

TEST_F(TextureLibraryTest, ShippedTexturesLoadUnderTheirNamesWithOrWithoutExtension) {
    ofSetDataPathRoot(dataDir());
    auto& library = TextureLibrary::instance();
    EXPECT_FALSE(library.isLoaded());
    const auto names = library.allTextureNames();
    EXPECT_TRUE(library.isLoaded());
    ASSERT_GE(names.size(), 4u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* wanted : {"Gravel Path", "bark1", "Granite"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;

    const auto bark = library.textureNamed("bark1.png");
    ASSERT_TRUE(bark);
    // Both spellings give the same texture, while a difference in case finds nothing.
    EXPECT_EQ(bark, library.textureNamed("bark1"));
    EXPECT_FALSE(library.textureNamed("Bark1"));
    EXPECT_FALSE(library.textureNamed("gravel path"));

    // The frame buffer holds the file's picture, repeating when sampled outside [0, 1].
    ofImage original;
    ASSERT_TRUE(original.load(bark->path));
    EXPECT_EQ(bark->frameBuffer.getWidth(), original.getWidth());
    EXPECT_EQ(bark->frameBuffer.getSettings().wrapModeHorizontal, GL_REPEAT);
    const auto px = readBack(bark->frameBuffer);
    for (int y : {0, 77, original.getHeight() - 1})
        for (int x : {0, 130, original.getWidth() - 1}) {
            // Rows lie one after the other without padding, four bytes per pixel. The same x and y
            // must match on both sides, so a flipped picture would fail.
            const size_t i = (static_cast<size_t>(y) * original.getWidth() + x) * 4;
            const auto& src = original.getPixels();
            ASSERT_TRUE(
                pixelNear(pixelAt(px, original.getWidth(), x, y), {src[i], src[i + 1], src[i + 2], src[i + 3]}, 1))
                << x << "," << y;
        }
}

TEST_F(TextureLibraryTest, NamesDropFourCharactersAndBrokenFilesAreLeftOut) {
    TempDir data;
    const auto folder = data.path() / "shaders" / "textures";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(writePng(folder / "Granite.png", 4, 2, solid(4, 2, {200, 10, 10, 255})));
    ASSERT_TRUE(writePng(folder / "Moss.jpeg", 3, 3, solid(3, 3, {0, 200, 0, 255})));  // PNG data, odd name
    ASSERT_TRUE(writePng(folder / "Dup.png", 2, 2, solid(2, 2, {1, 2, 3, 255})));
    ASSERT_TRUE(writePng(folder / "Dup.tga", 2, 2, solid(2, 2, {9, 9, 9, 255})));
    std::ofstream(folder / "notes.txt") << "not a picture";
    ofSetDataPathRoot(data.path());

    LogCapture log;
    auto& library = TextureLibrary::instance();
    const auto names = library.allTextureNames();
    // Four characters go whatever they are: Moss.jpeg loses jpeg and keeps its dot. Both Dup files
    // stay in the list.
    EXPECT_EQ(names, (std::vector<std::string>{"Dup", "Dup", "Granite", "Moss."}));
    EXPECT_TRUE(log.contains("TextureLibrary", "notes.txt"));
    ASSERT_TRUE(library.textureNamed("Granite"));
    EXPECT_TRUE(
        pixelNear(pixelAt(readBack(library.textureNamed("Granite")->frameBuffer), 4, 3, 1), {200, 10, 10, 255}));
    EXPECT_EQ(library.textureNamed("Moss."), library.textureNamed("Moss.jpeg"));
    EXPECT_EQ(library.textureNamed("Dup")->path, (folder / "Dup.png").string());  // the listing's first
    EXPECT_FALSE(library.textureNamed(""));
}

// A suite of its own, because GoogleTest does not let TEST and TEST_F share one.
TEST(TextureLibraryNoGl, StaysUnloadedWithoutAContext) {
    LogCapture log;
    EXPECT_TRUE(TextureLibrary::instance().allTextures().empty());
    EXPECT_FALSE(TextureLibrary::instance().isLoaded());
    EXPECT_TRUE(log.contains("TextureLibrary", "no OpenGL context"));
}

}  // namespace
}  // namespace halcyra::test
