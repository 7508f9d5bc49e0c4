/*
 * Draws a tiny four-colour texture through one TransformCrop into a 40 x 20 framebuffer and
 * compares chosen output pixels with expected colours. The cases run in order on the same object,
 * so settings carry over from one to the next unless a case resets them.
 */
#include "engine/kit/ofImage.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/TransformCrop.h"
#include "tests/sources/SourceKindsFixture.h"

namespace halcyra::test {
namespace {

using TransformCropTest = SourceKindsTest;

TEST_F(TransformCropTest, CropsPlacesAndMirrorsTheInput) {
    // 4 x 2 input: red and green on top, blue and white below (two pixels per colour).
    const std::vector<Rgba> colours{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    std::vector<uint8_t> px;
    // Row y picks a pair of colours and x / 2 one of the pair: x = 2, y = 1 gives index 3, white.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 4; ++k) px.push_back(static_cast<uint8_t>(colours[y * 2 + x / 2][k]));
    ofImage input;
    ASSERT_TRUE(input.setFromPixels(px.data(), 4, 2, GL_RGBA));
    // Nearest filtering keeps the enlarged colours unmixed; with linear filtering, output x = 2 of
    // the right half would sample at about 2.1 texels and blend in red.
    input.getTexture().setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    auto output = std::make_shared<ofFbo>();
    ASSERT_TRUE(output->allocate(40, 20, GL_RGBA));
    TransformCrop crop("owner");
    std::vector<std::shared_ptr<Parameter>> parameters;
    crop.appendParameters(parameters);
    EXPECT_EQ(parameters.size(), 14u);

    struct Case {
        const char* name;
        std::function<void()> set;
        std::vector<std::pair<std::array<int, 2>, Rgba>> expected;
    };
    const Rgba clear{0, 0, 0, 0};
    const Case cases[] = {
        {"whole input, pixel size 4 x 2 at the origin",
         [] {},
         {{{0, 0}, colours[0]}, {{3, 1}, colours[3]}, {{10, 10}, clear}}},
        {"right half stretched over the output",
         [&] {
             crop.minX->value = 0.5f;
             crop.mode->intValue = 1;
         },
         {{{2, 2}, colours[1]}, {{37, 17}, colours[3]}}},
        {"mirrored left to right",
         [&] { crop.horizontalFlip->setBoolValue(true); },
         {{{2, 2}, colours[1]}, {{2, 17}, colours[3]}}},
        {"background colour around a centred half-size picture",
         [&] {
             // Undoes the crop and flip, but mode stays 1 from the second case. At scale 0.5 the
             // centred picture covers x 10 to 29 and y 5 to 14, so (1, 1) shows background.
             crop.minX->value = 0;
             crop.horizontalFlip->setBoolValue(false);
             crop.scale->value = 0.5f;
             crop.backgroundEnabled->setBoolValue(true);
             crop.backgroundColor->setColor(0, 0, 1, 1);
         },
         {{{1, 1}, {0, 0, 255, 255}}, {{11, 6}, colours[0]}, {{28, 13}, colours[3]}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        crop.apply(input.getTexture(), output);
        const auto out = pixels(*output);
        for (const auto& [xy, colour] : c.expected)
            EXPECT_TRUE(near(at(out, 40, xy[0], xy[1]), colour, 2)) << xy[0] << "," << xy[1];
    }
    crop.apply(input.getTexture(), nullptr);  // no output: nothing happens
}

}  // namespace
}  // namespace halcyra::test
