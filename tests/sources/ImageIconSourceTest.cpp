/*
 * Checks image and icon sources by drawing them into their frame buffers and comparing single
 * pixels with known colours. The image tests use a picture with four coloured quarters, so one
 * pixel tells which part of it landed there, and they draw frames until decoding has ended before
 * they compare. The icon tests choose entries of the icon and texture libraries by index; two of
 * them point the data root at a temporary folder to control what the icon library holds. Both
 * kinds of source are also saved through the config of `sources`, cleared and loaded again.
 */
#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/library/IconLibrary.h"
#include "engine/library/TextureLibrary.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/IconSource.h"
#include "engine/sources/ImageSource.h"
#include "tests/sources/SourceKindsFixture.h"

namespace halcyra::test {
namespace {

using nlohmann::json;
using ImageSourceTest = SourceKindsTest;
using IconSourceTest = SourceKindsTest;

const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
    black{0, 0, 0, 255};

// 200 x 100: red top-left, green top-right, blue bottom-left, white bottom-right quarter.
std::filesystem::path quadrantImage(const std::filesystem::path& dir) {
    std::vector<uint8_t> px(200 * 100 * 4);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const Rgba& c = y < 50 ? (x < 100 ? red : green) : (x < 100 ? blue : white);
            // Four bytes per pixel, row by row: pixel (150, 20) is green and starts at byte (20 *
            // 200 + 150) * 4 = 16600.
            for (int k = 0; k < 4; ++k) px[(y * 200 + x) * 4 + k] = static_cast<uint8_t>(c[k]);
        }
    const auto path = dir / "quadrants.png";
    writePng(path, 200, 100, px);
    return path;
}

// Draws frames, as the engine does every step, until the file is decoded.
void drawUntilDecoded(ImageSource& source) {
    // A decode that never ends fails the test after 30 seconds instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (source.isDecoding() && std::chrono::steady_clock::now() < deadline) {
        source.saveFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Decoding can end during the sleep, after the last draw of the loop, so one more frame is
    // needed to bring the picture into the frame buffer.
    source.saveFrame();
    // A fatal assertion leaves only this helper; the calling test carries on.
    ASSERT_FALSE(source.isDecoding());
}

// One source is decoded once and then redrawn for every case on a 320 x 180 canvas.
TEST_F(ImageSourceTest, FitModesAndFlipsPlaceThePictureOnTheCanvas) {
    TempDir dir;
    const auto file = quadrantImage(dir.path());
    auto source = std::make_shared<ImageSource>("img", "Image", file.string());
    source->setup();
    drawUntilDecoded(*source);
    ASSERT_TRUE(source->image.isAllocated());
    // One combination of settings with the pixels it must give. The sample points lie just inside
    // or just outside an expected edge, so a picture that is off by a few pixels fails.
    struct Case {
        const char* name;
        int mode;
        bool center, vflip, hflip;
        std::vector<std::pair<std::array<int, 2>, Rgba>> expected;  // (x, y) -> colour
    };
    // The numbers follow from 200 x 100 on 320 x 180. Centred, the margins are (320 - 200) / 2 =
    // 60 and (180 - 100) / 2 = 40, so (59, 39) is black and (61, 41) red. Fit scales by 320 / 200
    // = 1.6 to a height of 160; flipped top to bottom it covers rows 20 to 179, so row 21 has
    // picture and row 10 is black. Fill aspect scales by 180 / 100 = 1.8, which puts the border
    // between red and green at x = 180, between the samples at 178 and 182.
    const Case cases[] = {
        // 200 x 100 at (60, 40).
        {"standard_centred",
         0,
         true,
         false,
         false,
         {{{59, 39}, black},
          {{61, 41}, red},
          {{258, 41}, green},
          {{61, 138}, blue},
          {{258, 138}, white},
          {{261, 141}, black}}},
        // Scale 1 at X 0, Y 0: top-left corner.
        {"standard_origin", 0, false, false, false, {{{1, 1}, red}, {{198, 98}, white}, {{202, 50}, black}}},
        // Stretched over 320 x 180.
        {"fill", 1, false, false, false, {{{1, 1}, red}, {{318, 1}, green}, {{1, 178}, blue}, {{318, 178}, white}}},
        // Aspect 2 > 16:9: 320 x 160 at the top, black below.
        {"fit",
         2,
         false,
         false,
         false,
         {{{1, 1}, red}, {{318, 1}, green}, {{1, 158}, blue}, {{318, 158}, white}, {{160, 170}, black}}},
        // 360 x 180: the right 40 pixels fall outside.
        {"fill_aspect",
         3,
         false,
         false,
         false,
         {{{1, 1}, red}, {{178, 1}, red}, {{182, 1}, green}, {{318, 178}, white}}},
        // Fit mirrored top to bottom: bottom-left anchored, upside down.
        {"fit_vflip",
         2,
         false,
         true,
         false,
         {{{1, 178}, red}, {{1, 21}, blue}, {{318, 21}, white}, {{160, 10}, black}}},
        // Both flips: bottom-right anchored, turned half round.
        {"fit_both_flips",
         2,
         false,
         true,
         true,
         {{{318, 178}, red}, {{1, 178}, green}, {{318, 21}, blue}, {{1, 21}, white}}},
        // An unknown mode number draws as Standard.
        {"mode_7", 7, true, false, false, {{{61, 41}, red}, {{59, 39}, black}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four settings are written for each case, because the shared source would otherwise
        // keep those of the case before.
        source->mode->intValue = c.mode;
        source->center->boolValue = c.center;
        source->verticalFlip->boolValue = c.vflip;
        source->horizontalFlip->boolValue = c.hflip;
        source->saveFrame();
        save(std::string("image_") + c.name, *source->fbo);
        const auto px = pixels(*source->fbo);
        for (const auto& [xy, colour] : c.expected)
            EXPECT_TRUE(near(at(px, 320, xy[0], xy[1]), colour)) << xy[0] << "," << xy[1];
    }

    // A new output size redraws the decoded picture at the new size, without reading the file again.
    std::filesystem::remove(file);
    setOutput(160, 90);
    source->mode->intValue = 1;
    source->saveFrame();
    EXPECT_FALSE(source->isDecoding());
    EXPECT_EQ(source->fbo->getWidth(), 160);
    // The last case left both flips off, so the white quarter is still at the bottom right, where
    // (158, 88) lies on a 160 x 90 canvas.
    EXPECT_TRUE(near(at(pixels(*source->fbo), 160, 158, 88), white));
}

TEST_F(ImageSourceTest, SavesAndLoadsItsKnobsAndAMissingFileGivesBlack) {
    TempDir dir;
    const std::string path = quadrantImage(dir.path()).string();
    auto made = sources->makeImageVideoSource("Picture", path, {5, 6}, "img", json(0));
    auto image = std::static_pointer_cast<ImageSource>(made);
    image->mode->intValue = 3;
    // 2.5 and 0.25 are exact in binary, so they bring no rounding differences into the comparison
    // of the configs.
    image->scale->value = 2.5f;
    image->translateX->value = 0.25f;
    image->center->boolValue = true;
    image->horizontalFlip->boolValue = true;
    sources->addVideoSource(made, "img", json(0));
    const json saved = sources->config();
    // The type is compared with a literal number, so that renumbering the types shows up here.
    EXPECT_EQ(saved["img"]["videoSourceType"], 2);
    // Emptied first, so the source found below can only have been built from the saved JSON.
    sources->clear();
    sources->loadConfig(saved);
    auto loaded = std::dynamic_pointer_cast<ImageSource>(sources->videoSourceForId("img"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->path, path);
    EXPECT_EQ(loaded->sourceName, "Picture");
    EXPECT_EQ(loaded->mode->intValue, 3);
    EXPECT_FLOAT_EQ(loaded->scale->value, 2.5f);
    EXPECT_TRUE(loaded->horizontalFlip->boolValue);
    // Saving again must give the same document, which also covers stored settings that are not
    // checked one by one above.
    EXPECT_EQ(sources->config(), saved);

    // Has to exist before the source with the missing file is set up, to catch its message.
    LogCapture log;
    // An array cannot hold the named settings. load() must report that on stdout and return
    // normally, not let the exception out.
    const std::string out = [&] {
        testing::internal::CaptureStdout();
        loaded->load(json::array());
        return testing::internal::GetCapturedStdout();
    }();
    EXPECT_NE(out.find("Error hydrating ImageSource from json"), std::string::npos);

    auto missing = std::make_shared<ImageSource>("gone", "Gone", (dir.path() / "gone.png").string());
    missing->setup();
    // Decoding has to end for a missing file too, or the helper runs into its deadline.
    drawUntilDecoded(*missing);
    EXPECT_TRUE(log.contains("ofImage", "gone.png"));
    const auto px = pixels(*missing->fbo);
    EXPECT_TRUE(near(at(px, 320, 160, 90), black, 0));
}

// Finds the position of an icon in the library's list, which is the number the icon setting takes.
// Gives -1 when no icon has that name, and the first match when several do.
int iconIndex(const std::string& name) {
    const auto icons = IconLibrary::instance().icons();
    for (size_t i = 0; i < icons.size(); ++i)
        if (icons[i]->name == name) return static_cast<int>(i);
    return -1;
}

TEST_F(IconSourceTest, TheLibraryListsCategoryFilesSortedByName) {
    const auto icons = IconLibrary::instance().icons();
    ASSERT_GE(icons.size(), 8u);
    // Compares neighbours, so equal names in different categories are allowed.
    for (size_t i = 1; i < icons.size(); ++i) EXPECT_LE(icons[i - 1]->name, icons[i]->name);
    const int circle = iconIndex("circle.png");
    // Must stop the test here: -1 would index outside the list below.
    ASSERT_GE(circle, 0);
    EXPECT_EQ(icons[circle]->category, "shapes");
    EXPECT_TRUE(std::filesystem::is_regular_file(icons[circle]->path));
    EXPECT_TRUE(std::filesystem::is_regular_file(icons[circle]->previewPath));
    // The preview images lie in folders of their own, which must not be taken for a category.
    for (const auto& icon : icons) EXPECT_NE(icon->category, "previews");

    // Each preview was drawn when the library was built: the shape in white on transparent.
    const ofFbo& preview = icons[circle]->preview;
    ASSERT_TRUE(preview.isAllocated());
    save("icon_preview_circle", preview);
    const auto px = pixels(preview);
    EXPECT_TRUE(near(at(px, Icon::previewSize, 50, 50), white));
    EXPECT_EQ(at(px, Icon::previewSize, 3, 3)[3], 0);
    for (const auto& icon : icons) {
        ASSERT_TRUE(icon->preview.isAllocated()) << icon->name;
        EXPECT_TRUE(inkOf(pixels(icon->preview), 100, 100, 128).any()) << icon->name;
    }
}

// A preview comes from the file of the icon's name in its category's "previews" folder, not from
// the icon; an icon without one gets a transparent preview.
TEST_F(IconSourceTest, APreviewIsDrawnFromThePreviewsFileAndAMissingOneLeavesItClear) {
    TempDir data;
    const auto animals = data.path() / "images" / "animals";
    std::filesystem::create_directories(animals / "previews");
    std::filesystem::create_directories(data.path() / "shaders");
    // The new data root moves the shader folder as well, so the shaders for drawing previews have
    // to be copied into it.
    for (const char* file : {"SolidColor.vert", "SolidColor.frag"})
        std::filesystem::copy_file(dataDir() / "shaders" / file, data.path() / "shaders" / file);
    // The icon is opaque red all over; its preview file is opaque blue on the left half only.
    std::vector<uint8_t> icon(40 * 40 * 4), leftHalf(40 * 40 * 4, 0);
    for (int i = 0; i < 40 * 40; ++i) {
        icon[i * 4] = icon[i * 4 + 3] = 255;
        // i % 40 is the column: i = 45 is column 5 and becomes blue, i = 65 is column 25 and stays
        // transparent.
        if (i % 40 < 20) leftHalf[i * 4 + 2] = leftHalf[i * 4 + 3] = 255;
    }
    writePng(animals / "cat.png", 40, 40, icon);
    writePng(animals / "previews" / "cat.png", 40, 40, leftHalf);
    writePng(animals / "dog.png", 40, 40, icon);
    // The files have to be in place before the library is next asked for its icons, as it now
    // reads them from this folder.
    ofSetDataPathRoot(data.path());

    const auto icons = IconLibrary::instance().icons();
    // Only cat.png and dog.png count, not the file in "previews". Sorted by name, cat is 0 and dog
    // is 1.
    ASSERT_EQ(icons.size(), 2u);
    const ofFbo& cat = icons[0]->preview;
    ASSERT_TRUE(cat.isAllocated());
    EXPECT_EQ(cat.getWidth(), 100);
    EXPECT_EQ(cat.getHeight(), 100);
    const auto px = pixels(cat);
    // The 40 pixel file is drawn 100 pixels wide, so x = 25 comes from column 10 in the blue half
    // and x = 75 from column 30 in the clear half. The blue turns white: only the file's shape is
    // kept.
    EXPECT_TRUE(near(at(px, 100, 25, 50), white)) << "the previews file, tinted white";
    EXPECT_EQ(at(px, 100, 75, 50)[3], 0);
    EXPECT_FALSE(inkOf(pixels(icons[1]->preview), 100, 100, 0).any()) << "dog.png has no preview file";
}

TEST_F(IconSourceTest, DrawsTheChosenIconCentredAndTheMaskFillsIt) {
    setOutput(500, 500);
    auto source =
        std::static_pointer_cast<IconSource>(sources->makeIconVideoSource("ignored", {0, 0}, "icon", json(0)));
    // The name passed in is not used; an icon source made this way is called "Icon".
    EXPECT_EQ(source->sourceName, "Icon");
    // Set before setup(), which draws the icon chosen at that moment.
    source->iconSettings->icon->setValue(static_cast<float>(iconIndex("circle.png")));
    source->setup();
    save("icon_circle", *source->fbo);
    auto px = pixels(*source->fbo);
    // Pixels run from 0 to 499, so the middle is at 249.5, and the width of the shape is twice the
    // radius, 2 * 190 = 380. The tolerances leave room for soft edges.
    const Ink ink = inkOf(px, 500, 500, 128);
    // The circle's radius is 0.38 of the canvas: 190 px about the centre.
    EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 249.5, 1.5);
    EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, 249.5, 1.5);
    EXPECT_NEAR(ink.maxX - ink.minX, 380, 4);
    EXPECT_TRUE(near(at(px, 500, 250, 250), white));
    EXPECT_EQ(at(px, 500, 5, 5)[3], 0);

    // Mask fill with the texture "Gravel Path": the shape shows the texture's colours.
    const auto names = TextureLibrary::instance().allTextureNames();
    // The texture setting takes a position in this list. Looking it up by name keeps the test
    // independent of the order of the textures.
    const auto gravel = std::find(names.begin(), names.end(), "Gravel Path");
    ASSERT_NE(gravel, names.end());
    source->iconSettings->enableTexture->setValue(1);
    source->iconSettings->texture->setValue(static_cast<float>(gravel - names.begin()));
    // Changed settings reach the frame buffer through this call, so it has to come before the
    // pixels are read.
    source->setIcon();
    save("icon_circle_gravel", *source->fbo);
    px = pixels(*source->fbo);
    std::vector<uint8_t> gravelPx;
    ASSERT_TRUE(TextureLibrary::instance().textureNamed("Gravel Path")->frameBuffer.readToPixels(gravelPx));
    int grey = 0;
    // Takes ten samples along the middle row, all well inside the circle, which spans about 60 to
    // 440.
    for (int x = 200; x < 300; x += 10) {
        const Rgba c = at(px, 500, x, 250);
        EXPECT_EQ(c[3], 255);
        // Counts a pixel that is darker than white and whose red and green are close: (150, 140,
        // 130) counts, while white fails on 255 < 230. Two of the ten samples may miss, for very
        // light stones.
        if (c[0] < 230 && std::abs(c[0] - c[1]) < 40) ++grey;
    }
    EXPECT_GE(grey, 8);  // gravel greys, not the icon's white
    EXPECT_EQ(at(px, 500, 5, 5)[3], 0);

    source->iconSettings->enableTexture->setValue(0);  // unfilled again
    source->setIcon();
    EXPECT_TRUE(near(at(pixels(*source->fbo), 500, 250, 250), white));
}

// Goes through a round trip with valid indexes first, then through two ways of meeting an index
// that is too large: on a source that already shows an icon, and on one being loaded.
TEST_F(IconSourceTest, SavedChoicesComeBackAndOutOfRangeIndexesAreMended) {
    auto made = sources->makeIconVideoSource("x", {7, 8}, "icon", json(0));
    auto source = std::static_pointer_cast<IconSource>(made);
    source->iconSettings->icon->setValue(3);
    source->iconSettings->texture->setValue(2);
    source->iconSettings->enableTexture->setValue(1);
    sources->addVideoSource(made, "icon", json(0));
    json saved = sources->config();
    sources->clear();
    sources->loadConfig(saved);
    auto loaded = std::dynamic_pointer_cast<IconSource>(sources->videoSourceForId("icon"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->iconSettings->icon->intValue, 3);
    EXPECT_EQ(loaded->iconSettings->texture->intValue, 2);
    EXPECT_TRUE(loaded->iconSettings->enableTexture->boolValue);
    // The restored numbers must also have been resolved to the library's own entries, not just
    // stored.
    EXPECT_EQ(loaded->imageTexture->icon, IconLibrary::instance().icons()[3]);
    EXPECT_EQ(loaded->imageTexture->texture, TextureLibrary::instance().allTextures()[2]);
    EXPECT_EQ(loaded->position.y, 8);

    // A workspace from a larger library: the icon shown stays, the texture index is clamped.
    testing::internal::CaptureStdout();
    loaded->iconSettings->icon->setValue(900);
    loaded->iconSettings->texture->setValue(77);
    // Mends both settings and writes the mended numbers back. The icon returns to index 3, which
    // is still shown, while the texture takes the last valid index, the count less one.
    loaded->setIcon();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("icon index 900"), std::string::npos);
    EXPECT_NE(out.find("texture index 77"), std::string::npos);
    EXPECT_EQ(loaded->iconSettings->icon->intValue, 3);
    EXPECT_EQ(loaded->imageTexture->icon, IconLibrary::instance().icons()[3]);
    EXPECT_EQ(loaded->iconSettings->texture->intValue,
              static_cast<int>(TextureLibrary::instance().allTextureNames().size()) - 1);

    // A new source with a saved index beyond the library takes the last icon.
    saved["icon"]["settings"]["param"]["icon"]["intValue"] = 5000;
    // The config holds the number both as intValue and as value, so both are changed to agree.
    saved["icon"]["settings"]["param"]["icon"]["value"] = 5000;
    testing::internal::CaptureStdout();
    // Without the old source there is no shown icon to fall back on, so the index is clamped
    // instead.
    sources->clear();
    sources->loadConfig(saved);
    // Ends the capture and drops the text. Only one stdout capture can be active at a time, so it
    // must not be left open.
    testing::internal::GetCapturedStdout();
    loaded = std::dynamic_pointer_cast<IconSource>(sources->videoSourceForId("icon"));
    EXPECT_EQ(loaded->iconSettings->icon->intValue, static_cast<int>(IconLibrary::instance().size()) - 1);
}

// With no icons there is no last index to clamp to: size less one would be -1. The source must
// cope with having nothing to choose.
TEST_F(IconSourceTest, AnEmptyIconLibraryGivesATransparentFrame) {
    TempDir empty;
    std::filesystem::create_directories(empty.path() / "shaders");
    // The source still needs the mask shaders under the new root; no images folder is made, which
    // leaves the library empty.
    for (const char* file : {"Mask.vert", "Mask.frag"})
        std::filesystem::copy_file(dataDir() / "shaders" / file, empty.path() / "shaders" / file);
    ofSetDataPathRoot(empty.path());
    EXPECT_EQ(IconLibrary::instance().size(), 0u);
    auto source = std::make_shared<IconSource>("icon", "Icon");
    source->iconSettings->icon->setValue(4);
    source->setup();
    // The frame buffer must exist even with nothing to draw, since the next check reads it.
    ASSERT_TRUE(source->fbo->isAllocated());
    EXPECT_FALSE(inkOf(pixels(*source->fbo), 320, 180, 0).any());
}

}  // namespace
}  // namespace halcyra::test
