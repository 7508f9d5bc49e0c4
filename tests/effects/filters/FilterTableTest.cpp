// The single-input filters as one table: each row names a filter, its parameter table and a
// property of its look on the generated test image. Every test walks the whole table inside one
// GL context.
//
// Sections: Properties (measures a row's check uses), The table, Table tests (type, parameters,
// save and load, looks, placement), Uniform probes, Two-pass blur and audio glitch, Texture
// filters, Bad input, Contact sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/effects/filters/ColorPassShader.h"
#include "engine/effects/filters/CrosshatchShader.h"
#include "engine/effects/filters/GameboyShader.h"
#include "engine/effects/filters/GlitchDigitalShader.h"
#include "engine/effects/filters/GlitchRGBShader.h"
#include "engine/graph/EffectFactory.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofTexture.h"
#include "engine/kit/ofUtils.h"
#include "engine/library/TextureLibrary.h"
#include "tests/effects/filters/FilterContactSheet.h"
#include "tests/effects/filters/FilterTestSupport.h"

namespace halcyra::test {
namespace {

// Renders filters over a generated picture and judges them by measured properties instead of
// stored images. `filterCases()` feeds the table tests: its parameter rows go to the type and
// parameter checks, its JSON and `check` to the look test. Tests that visit a type once take its
// first row, so that row must carry the full parameter list. The probe tests replace shader
// programs with small ones that paint a uniform as a colour, then read the pixel back. Time, data
// folder, audio source and texture library are shared state, so set them before rendering; the
// tests that replace the source or reload the library put them back.
constexpr ParameterType F = ParameterType_Float;
constexpr ParameterType I = ParameterType_Int;
constexpr ParameterType B = ParameterType_Bool;
constexpr ParameterType C = ParameterType_Color;

// `property` checks the filtered test image against the original and reports through EXPECTs.
using Property = std::function<void(const Pixels& input, const Pixels& output)>;

// A type may have several rows. Only the look test runs them all; the others skip a type they have
// seen, so a later row such as the "Posterize" one of type 125 can leave `rows` empty.
struct FilterCase {
    ShaderType type;
    const char* settingsName;
    // Each entry gives name, type, default, minimum and maximum in that order, then a flag. Speed
    // of type 73, for example, is 1 by default within 0.1 to 10.
    std::vector<Row> rows;
    // Pasted into a larger JSON text by `paramJson`, so it must be a complete JSON object. "{}"
    // keeps the defaults and also keeps the contact sheet's label down to the type name.
    const char* param;  // the "param" object of the look checked by `property`
    // Text for the failure trace only; nothing compares it with what `check` measures.
    const char* property;
    // Receives the untouched test image first and the filtered one second, both of the same size,
    // so that they can be compared at equal coordinates.
    Property check;
};

// ---- Properties ------------------------------------------------------------------------------

void expectBlurred(const Pixels& in, const Pixels& out, double highFrequencyShare, double meanTolerance) {
    // The limit is relative to the input's own detail: with a share of 0.6 at least 40 percent of
    // the measured high frequencies must be gone.
    EXPECT_LT(highFrequency(out, kBars), highFrequencyShare * highFrequency(in, kBars));
    // A blur only spreads light about, so each colour channel's mean has to survive. This also
    // rejects a black or flat frame, which would pass the detail check above. Alpha is not
    // compared.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(channelMean(out, kWhole, ch), channelMean(in, kWhole, ch), meanTolerance) << "channel " << ch;
}

// The bar middles are near `factor` times the input, and every edge between two bars is marked
// within two pixels: `isMark` holds for one of the pixels there.
void expectEdgesMarked(const Pixels& in, const Pixels& out, double factor, int tolerance,
                       const std::function<bool(const Rgba&)>& isMark) {
    // `factor` states what happens to flat colour: 1.0 keeps it, 0.0 expects black, and 0.2 turns
    // a channel of 255 into 51, give or take `tolerance`.
    for (int bar = 0; bar < 8; ++bar) {
        // Measured away from the bar's borders, so that the marks looked for below do not pull the
        // mean off.
        const Area middle = barMiddle(bar);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(channelMean(out, middle, ch), factor * channelMean(in, middle, ch), tolerance)
                << "bar " << bar << " channel " << ch;
    }
    // Eight bars have seven inner borders, numbered 1 to 7. The left and right ends of the frame
    // are not counted as edges.
    for (int edge = 1; edge < 8; ++edge) {
        // One mark per border is enough, so a filter may draw its line on either side of it.
        bool marked = false;
        // With 40-pixel bars, edge 1 is searched in columns 37 to 42, three on each side of the
        // border between 39 and 40. Row 45 is half way down the bars, clear of the border with the
        // ramp.
        for (int x = edge * kBarWidth - 3; x <= edge * kBarWidth + 2; ++x) marked = marked || isMark(out.at(x, 45));
        EXPECT_TRUE(marked) << "edge " << edge;
    }
}

// The horizontal shift s (-12 to 12) for which output channel `ch` best matches input(x + s).
int bestShift(const Pixels& in, const Pixels& out, int ch) {
    // Tries each shift in turn and keeps the one with the smallest sum of absolute differences. A
    // result of 4 means output column x shows input column x + 4, so the channel has moved to the
    // left.
    int best = 0;
    // Far above any sum the loops can reach (14 rows of at most 255 per pixel), so the first shift
    // tried replaces it.
    double bestError = 1e18;
    for (int s = -12; s <= 12; ++s) {
        double error = 0;
        // Rows 10 to 75 lie in the bars, whose borders give the match something to lock on to. The
        // 20 columns left out at each side exceed the largest shift of 12, so x + s stays inside
        // the picture.
        for (int y = 10; y < 80; y += 5)
            for (int x = 20; x < kImageWidth - 20; ++x) error += std::abs(out.at(x, y)[ch] - in.at(x + s, y)[ch]);
        // Strictly less, so on a tie the lowest shift wins. A picture without horizontal detail
        // would tie throughout and give -12, not 0.
        if (error < bestError) {
            bestError = error;
            best = s;
        }
    }
    return best;
}

// Looks at one channel only, which is enough to count levels where the picture is grey. The area's
// right and bottom limits are exclusive.
std::set<int> distinctValues(const Pixels& p, Area area, int ch) {
    std::set<int> values;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) values.insert(p.at(x, y)[ch]);
    return values;
}

// A pixel counts as changed when it is not within 8 of the input pixel at the same place, which
// lets rounding and faint drift pass. A small shift on the ramp can hide below that limit too, as
// neighbouring columns differ by about one level, so shifts are better measured on the bars.
double changedShare(const Pixels& in, const Pixels& out, Area area) {
    return share(out, area, [&](const Rgba& c, int x, int y) { return !isNear(c, in.at(x, y), 8); });
}

// Whole lines (columns when `columns`) in which most pixels changed.
int changedLines(const Pixels& in, const Pixels& out, bool columns) {
    // One pair of loops serves both directions: for columns there are 320 lines of 180 pixels, for
    // rows 180 lines of 320.
    const int lines = columns ? kImageWidth : kImageHeight;
    const int length = columns ? kImageHeight : kImageWidth;
    int count = 0;
    for (int line = 0; line < lines; ++line) {
        int changed = 0;
        for (int i = 0; i < length; ++i) {
            // Turns the position along a line back into picture coordinates; the line number is x
            // for columns and y for rows.
            const int x = columns ? line : i;
            const int y = columns ? i : line;
            if (!isNear(out.at(x, y), in.at(x, y), 8)) ++changed;
        }
        // Integer arithmetic: a column needs more than 180 * 6 / 10 = 108 changed pixels, a row
        // more than 192. A few scratched columns therefore add only a few pixels to each row and
        // no row is counted, which is how the checks tell the two directions apart.
        if (changed > length * 6 / 10) ++count;
    }
    return count;
}

// Every `block` x `block` square from the top-left corner that fits is of one colour.
void expectConstantBlocks(const Pixels& out, int block) {
    // Pixels are compared with the top-left one of their block, and the misses are counted so that
    // a bad frame gives one failure instead of thousands.
    int broken = 0;
    // Blocks cut off by the right or bottom border are left out. With 16-pixel blocks on 180 rows,
    // 11 blocks cover 176 rows and the last 4 rows go unread.
    for (int by = 0; (by + 1) * block <= out.height; ++by)
        for (int bx = 0; (bx + 1) * block <= out.width; ++bx)
            for (int y = by * block; y < (by + 1) * block; ++y)
                for (int x = bx * block; x < (bx + 1) * block; ++x)
                    if (!isNear(out.at(x, y), out.at(bx * block, by * block), 1)) ++broken;
    EXPECT_EQ(broken, 0) << "pixels off their block's colour";
}

// Judged by the strongest channel, not by luma, so a saturated blue does not pass as dark.
bool isDark(const Rgba& c) {
    return maxChannel(c) <= 40;
}

// The share of the pixels of `area` whose output is near the input at `source`(x, y) (the source
// clamped into the image).
double mappedShare(const Pixels& in, const Pixels& out, Area area, const std::function<std::pair<int, int>(int, int)>& source,
                   int tolerance = 4) {
    // `source` answers where an output pixel came from, not where an input pixel went. Passing the
    // output as `in` as well tests the picture against itself, as the tile and cube rows do for
    // repeats and reflections.
    return share(out, area, [&](const Rgba& c, int x, int y) {
        auto [sx, sy] = source(x, y);
        // Keeps `at` inside the picture when the mapping points past a border: on a 320-pixel
        // width, column 330 reads column 319.
        sx = std::clamp(sx, 0, in.width - 1);
        sy = std::clamp(sy, 0, in.height - 1);
        return isNear(c, in.at(sx, sy), tolerance);
    });
}

// The share of the pixels within `radius` of the image's centre that look like the pixel a
// quarter turn further round it.
double quarterTurnShare(const Pixels& out, int radius) {
    // `radius` has to be at least 1, or no pixel is counted and the final division has no meaning,
    // and at most half the smaller side, or the turned position leaves the picture.
    int same = 0, all = 0;
    for (int y = kImageHeight / 2 - radius; y < kImageHeight / 2 + radius; ++y) {
        for (int x = kImageWidth / 2 - radius; x < kImageWidth / 2 + radius; ++x) {
            // The centre of an even-sized picture lies between pixels, so offsets end in a half;
            // doubling them keeps the arithmetic in whole numbers. Column 160 of 320 is half a
            // pixel right of the centre and gives 1.
            const int dx2 = 2 * x + 1 - kImageWidth, dy2 = 2 * y + 1 - kImageHeight;  // twice the offset
            // Skips the corners of the square being scanned. Both offsets are doubled, so their
            // squares are compared with four times the squared radius.
            if (dx2 * dx2 + dy2 * dy2 > 4 * radius * radius) continue;
            // Turns the offset (dx, dy) into (-dy, dx). Pixel (170, 90) has the doubled offset
            // (21, 1), giving rx = (320 - 1 - 1) / 2 = 159 and ry = (180 + 21 - 1) / 2 = 100. The
            // divisions are exact because the doubled offsets are odd on an even-sized picture.
            const int rx = (kImageWidth - dy2 - 1) / 2, ry = (kImageHeight + dx2 - 1) / 2;
            ++all;
            // The tolerance of 12 leaves room for the filter sampling the two places at slightly
            // different spots.
            if (isNear(out.at(x, y), out.at(rx, ry), 12)) ++same;
        }
    }
    return static_cast<double>(same) / all;
}

// The first column of row `y` from `x0` on whose colour is near `colour`, or -1.
int firstColumnOf(const Pixels& out, int y, int x0, const Rgba& colour) {
    // Scans left to right, so the result is where the colour starts. The wide tolerance of 30 also
    // accepts pixels a little blended with their neighbours.
    for (int x = x0; x < out.width; ++x)
        if (isNear(out.at(x, y), colour, 30)) return x;
    return -1;
}

// Every channel of the output's centre pixel lies within those of the four input pixels around the
// image's centre: the centre stays where it is.
void expectCentreKept(const Pixels& in, const Pixels& out) {
    // On an even-sized picture the true centre is a corner shared by four pixels. A filter that
    // resamples there may return any mix of them, hence the range check rather than equality.
    const Rgba centre = out.at(kImageWidth / 2, kImageHeight / 2);
    for (int ch = 0; ch < 3; ++ch) {
        // Started the wrong way round, so that the first of the four pixels sets both ends of the
        // range.
        int low = 255, high = 0;
        for (int y : {kImageHeight / 2 - 1, kImageHeight / 2})
            for (int x : {kImageWidth / 2 - 1, kImageWidth / 2}) {
                low = std::min(low, in.at(x, y)[ch]);
                high = std::max(high, in.at(x, y)[ch]);
            }
        // The slack of 3 on either side covers rounding in the filter's own arithmetic.
        EXPECT_GE(centre[ch], low - 3) << "channel " << ch << describe(centre);
        EXPECT_LE(centre[ch], high + 3) << "channel " << ch << describe(centre);
    }
}

// Compares neighbouring channels only, so red and blue may differ by up to 30 in total. White and
// black count as grey too, and alpha is ignored.
bool isGrey(const Rgba& c) {
    return std::abs(c[0] - c[1]) < 16 && std::abs(c[1] - c[2]) < 16;
}

void expectUnchanged(const Pixels& in, const Pixels& out, int tolerance = 2) {
    // The exact comparison works because all pixels over all pixels divides to exactly 1.0; a
    // single pixel off fails it.
    EXPECT_EQ(share(out, kWhole, [&](const Rgba& c, int x, int y) { return isNear(c, in.at(x, y), tolerance); }), 1.0);
}

// ---- The table --------------------------------------------------------------------------------

const std::vector<FilterCase>& filterCases() {
    // Built on the first call and shared by the tests for the rest of the process. Order matters
    // within a type: the first row is the one the type, save and contact sheet tests use, so extra
    // looks of a type go after the row that lists its parameters.
    static const std::vector<FilterCase> cases = {
        {2,
         "Retro Blur",
         {{"Amount", F, 0.01f, 0, 10, true}},
         R"({"Amount": 0.2})",
         "softens the bars' edges and keeps the mean",
         [](const Pixels& in, const Pixels& out) { expectBlurred(in, out, 0.6, 3.0); }},
        {3,
         "Pixelate",
         {{"Size", F, 24.1f, 1, 300, true}, {"Gradient", F, 0, 0, 1, true}},
         R"({"Size": 16})",
         "constant 16-pixel blocks",
         [](const Pixels& in, const Pixels& out) {
             expectConstantBlocks(out, 16);
             // Rows 96 to 175 are whole 16-pixel blocks lying in the ramp, and 320 / 16 gives 20
             // blocks across, so at most 20 levels can be left.
             EXPECT_LE(distinctValues(out, {0, 96, kImageWidth, 176}, 0).size(), 20u);
             // Checks the measure itself: the unfiltered ramp has over 200 levels, so 20 is a real
             // reduction.
             EXPECT_GT(distinctValues(in, kRamp, 0).size(), 200u);
         }},
        {4,
         "Glitch",
         {{"amount", F, 0.5f, 0, 1, true},
          {"Block Size", F, 0.5f, 0.01f, 2, true},
          {"Aberration", F, 1, 0, 5, true},
          {"Speed", F, 1, 0, 5, true}},
         "{}",
         "tears some blocks and leaves the rest",
         [](const Pixels& in, const Pixels& out) {
             const double changed = changedShare(in, out, kWhole);
             // Limits on both sides: a filter that does nothing fails the lower one, a filter that
             // scrambles the whole frame fails the upper one.
             EXPECT_GT(changed, 0.03);
             EXPECT_LT(changed, 0.7);
         }},
        {8,
         "ASCII",
         {{"Size", F, 1, 0, 5, true}},
         "{}",
         "glyphs carry more ink where the picture is brighter",
         [](const Pixels&, const Pixels& out) {
             auto lit = [](const Rgba& c, int, int) { return !isDark(c); };
             // The first 48 columns of the ramp are its darkest part and the last 48 its
             // brightest, so glyph ink can be compared between the two ends.
             const double dark = share(out, {0, 96, 48, 176}, lit);
             const double bright = share(out, {272, 96, 320, 176}, lit);
             EXPECT_LT(dark, 0.1);
             // Relative to the dark end, so a uniform veil of glyphs over the whole frame does not
             // pass.
             EXPECT_GT(bright, dark + 0.3);
             EXPECT_LT(bright, 0.95);  // glyphs, not a filled cell
         }},
        {12,
         "RGBShift",
         {{"speed", F, 1, 0, 5, true}, {"amount", F, 1, 0, 2, true}},
         R"({"speed": 0, "amount": 2})",
         "red and blue move apart, green stays",
         [](const Pixels& in, const Pixels& out) {
             // By the sign rule of `bestShift`, red has moved left by at least 4 columns and blue
             // right by at least 4, while green must match best in place.
             EXPECT_GE(bestShift(in, out, 0), 4);
             EXPECT_EQ(bestShift(in, out, 1), 0);
             EXPECT_LE(bestShift(in, out, 2), -4);
         }},
        {22,
         "Color Spin",
         {{"Frequency", F, 1, 0, 5, true}, {"Height", F, 1, 0, 2, true}},
         "{}",
         "colours the grey ramp with bands that change down the frame",
         [](const Pixels&, const Pixels& out) {
             // Begins at column 200 because a spread of 50 between channels cannot show where the
             // ramp is still nearly black.
             const Area bright{200, kBarRows, kImageWidth, kImageHeight};
             EXPECT_GT(share(out, bright,
                             [](const Rgba& c, int, int) {
                                 // Strongest minus weakest channel, which is 0 for the grey input,
                                 // so any colour found here was added by the filter.
                                 return maxChannel(c) - std::min(c[0], std::min(c[1], c[2])) > 50;
                             }),
                       0.8);
             std::set<int> dominant;
             for (int y = kBarRows; y < kImageHeight; y += 4) {
                 const Rgba c = out.at(280, y);
                 // Records which channel leads, with ties going to red and then green. Seeing at
                 // least two leaders down one column shows the colour varies by row and is not a
                 // single tint.
                 dominant.insert(c[0] >= c[1] && c[0] >= c[2] ? 0 : (c[1] >= c[2] ? 1 : 2));
             }
             EXPECT_GE(dominant.size(), 2u);
         }},
        {33,
         "Sobel",
         {{"Tolerance", F, 1, 0, 5, true}, {"Width", F, 1, 1, 10, true}},
         "{}",
         "lights the edges and darkens the flats",
         [](const Pixels& in, const Pixels& out) {
             // A factor of 0 demands black bar middles, whatever the bar's colour.
             expectEdgesMarked(in, out, 0.0, 8, [](const Rgba& c) { return maxChannel(c) > 150; });
             // The ramp rises by less than one level per column, which must not be taken for an
             // edge. The area keeps clear of the frame's sides and of the border with the bars.
             EXPECT_LT(channelMean(out, {20, 100, 300, 170}, 0), 10);
         }},
        {34,
         "Color Pass",
         {{"Low Hue", F, 0, 0, 1, true}, {"High Hue", F, 0.5f, 0, 1, true}, {"Draw Miss", B, 0, 0, 1, false}},
         "{}",
         "keeps red to cyan, drops blue, magenta and greys",
         [](const Pixels& in, const Pixels& out) {
             for (int bar : {1, 2, 3, 5})
                 EXPECT_TRUE(isNear(out.at(bar * 40 + 20, 45), in.at(bar * 40 + 20, 45))) << bar;
             // Rejected hues have to become transparent, not black, so alpha is read. Bars 0 and 7
             // are the white and black ones and have no hue of their own.
             for (int bar : {0, 4, 6, 7}) EXPECT_EQ(out.at(bar * 40 + 20, 45)[3], 0) << bar;
             // A mean of 0 means alpha is 0 at each ramp pixel, as no channel can go below 0.
             EXPECT_EQ(channelMean(out, kRamp, 3), 0);
         }},
        {49,
         "16bit",
         {{"Pixel Factor", F, 150, 100, 400, true}},
         "{}",
         "cuts the ramp to at most 32 levels",
         [](const Pixels& in, const Pixels& out) {
             EXPECT_LE(distinctValues(out, kRamp, 0).size(), 32u);
             // The lower limit keeps a black or single-coloured frame from passing the check for
             // few levels.
             EXPECT_GT(distinctValues(out, kRamp, 0).size(), 8u);
             EXPECT_GT(changedShare(in, out, kWhole), 0.0);
         }},
        {61,
         "Canny",
         {{"Background Color", C, 1, -1, 2, false},
          {"Edge Color", C, 1, -1, 2, false},
          {"Min Threshold", F, 0.1f, 0, 5, false},
          {"Max Threshold", F, 0.6f, 0, 5, false}},
         "{}",
         "thin white lines on black at the edges only",
         [](const Pixels& in, const Pixels& out) {
             // Each pixel must be one of the two end colours, so grey, half-drawn lines count as
             // failures.
             EXPECT_EQ(share(out, kWhole,
                             [](const Rgba& c, int, int) {
                                 return isNear(c, {0, 0, 0, 255}, 2) || isNear(c, {255, 255, 255, 255}, 2);
                             }),
                       1.0);
             expectEdgesMarked(in, out, 0.0, 2, [](const Rgba& c) { return c[0] == 255; });
             // The strip crosses the border between the white bar and the dark end of the ramp. It
             // holds 20 x 6 = 120 pixels, so a line one pixel high gives about 0.17 and passes.
             EXPECT_GT(share(out, {10, 87, 30, 93}, [](const Rgba& c, int, int) { return c[0] == 255; }), 0.1);
             // Seven vertical lines on 320 columns take 2.2 percent of the bars per pixel of
             // width. Two pixels give 4.4 percent and still pass; three give 6.6 and fail.
             EXPECT_LT(share(out, kBars, [](const Rgba& c, int, int) { return c[0] == 255; }), 0.06);  // thin
         }},
        {73,
         "ColorStepper",
         {{"Speed", F, 1, 0.1f, 10, true}, {"Smoothness", F, 0.5f, 0, 1, true}, {"Amount", F, 1, 0, 1, true}},
         R"({"Smoothness": 0})",
         "paints the ramp in six flat bands",
         [](const Pixels&, const Pixels& out) {
             // Collects whole colours along one row in the middle of the ramp, so two bands that
             // share a channel value still count apart.
             std::set<std::array<int, 3>> colours;
             for (int x = 0; x < kImageWidth; ++x)
                 colours.insert({out.at(x, 135)[0], out.at(x, 135)[1], out.at(x, 135)[2]});
             // The exact count depends on the row's "Smoothness" of 0, as blends between bands
             // would add colours.
             EXPECT_EQ(colours.size(), 6u);
         }},
        {87,
         "OneBitDither",
         {{"Scale", F, 1, 0, 5, true}, {"Light Color", C, 1, -1, 2, false}, {"Dark Color", C, 1, -1, 2, false}},
         "{}",
         "only the light and dark colours, more light where brighter",
         [](const Pixels&, const Pixels& out) {
             const Rgba light{128, 204, 166, 255}, dark{51, 77, 102, 255};
             auto isLight = [&](const Rgba& c, int, int) { return isNear(c, light, 2); };
             // No third colour is allowed: a blend of the two would show that the dither is being
             // smoothed.
             EXPECT_EQ(share(out, kWhole,
                             [&](const Rgba& c, int x, int y) { return isLight(c, x, y) || isNear(c, dark, 2); }),
                       1.0);
             EXPECT_GT(share(out, barMiddle(0), isLight), 0.95);
             EXPECT_EQ(share(out, barMiddle(7), isLight), 0.0);
             // Columns 150 to 169 are around half brightness, where a fair dither lights about
             // half of the pixels. Together with the two bars above this pins both ends and the
             // middle.
             EXPECT_NEAR(share(out, {150, 100, 170, 170}, isLight), 0.5, 0.15);
         }},
        {89,
         "PixelPlay",
         {{"Amount", F, 1, 0, 1, true}, {"Displace Factor", F, 0.5f, 0, 1, true}},
         "{}",
         "a mosaic of cells moved along their rows",
         [](const Pixels& in, const Pixels& out) {
             // The area stops one column short of the right border, as the comparison reads x + 1.
             // It uses exact equality, so a slope of one level per column counts as different.
             auto sameAsRight = [](const Pixels& p) {
                 return share(p, {0, kBarRows, kImageWidth - 1, kImageHeight},
                              [&](const Rgba& c, int x, int y) { return c == p.at(x + 1, y); });
             };
             EXPECT_GT(sameAsRight(out), 0.85);
             // A ramp of 256 levels over 320 columns changes at 255 of its 319 steps, leaving
             // about 20 percent equal neighbours. The 85 percent wanted above therefore has to
             // come from the cells.
             EXPECT_LT(sameAsRight(in), 0.3);
             EXPECT_GT(changedShare(in, out, kBars), 0.1);
         }},
        {102,
         "Outline",
         {{"Weight", F, 10, 0, 100, true}, {"Color", C, 0, 0, 1, false}, {"Fineness", F, 64, 1, 300, true}},
         "{}",
         "black strokes along the edges, the rest unchanged",
         [](const Pixels& in, const Pixels& out) {
             expectEdgesMarked(in, out, 1.0, 3, isDark);
             // Starts five rows below the border between bars and ramp, so the stroke drawn along
             // that border does not count as a change to the rest.
             EXPECT_LT(changedShare(in, out, {0, 95, kImageWidth, kImageHeight}), 0.01);
         }},
        {118,
         "Scratchy",
         {{"Amount", F, 0.1f, 0, 1, true}, {"Direction", B, 0, 0, 1, false}},
         R"({"Amount": 0.6})",
         "thin scratches down the frame",
         [](const Pixels& in, const Pixels& out) {
             // The two counts work as a pair: whole columns changed while no whole row did means
             // the scratches run down the frame.
             EXPECT_GE(changedLines(in, out, true), 2);
             EXPECT_EQ(changedLines(in, out, false), 0);
             EXPECT_LT(changedShare(in, out, kWhole), 0.3);
         }},
        {118,
         "Scratchy",
         {{"Amount", F, 0.1f, 0, 1, true}, {"Direction", B, 0, 0, 1, false}},
         R"({"Amount": 0.6, "Direction": 1})",
         "thin scratches across the frame",
         [](const Pixels& in, const Pixels& out) {
             // The same pair of counts as in the row before, swapped for the other "Direction".
             EXPECT_GE(changedLines(in, out, false), 2);
             EXPECT_EQ(changedLines(in, out, true), 0);
             EXPECT_LT(changedShare(in, out, kWhole), 0.3);
         }},
        {120,
         "Autotangent",
         {{"Amount", F, 1, 0, 1, true},
          {"Brightness", F, 0.2f, 0, 3, true},
          {"Speed", F, 1, 0, 2, true},
          {"Color", C, 0, 0, 1, false}},
         "{}",
         "dims the picture and dashes its edges in white",
         [](const Pixels& in, const Pixels& out) {
             // The factor 0.2 is the default "Brightness", so a channel of 255 should end near 51;
             // the dashes have to stand well above that.
             expectEdgesMarked(in, out, 0.2, 4, [](const Rgba& c) { return luma(c) > 200; });
         }},
        {125,
         "Comicbook",
         {{"Edge Threshold", F, 0.8f, 0, 1, true},
          {"Edge Width", F, 1, 0.5f, 5, true},
          {"Edge Softness", F, 0, 0, 0.3f, true},
          {"Saturation", F, 1, 0, 1, true},
          {"Posterize", F, 0, 0, 1, true},
          {"Color Bleed", F, 0, 0, 1, true}},
         "{}",
         "inks the edges and keeps flat colour",
         [](const Pixels& in, const Pixels& out) { expectEdgesMarked(in, out, 1.0, 3, isDark); }},
        {125,
         "Comicbook",
         {},
         R"({"Posterize": 1})",
         "posterized: the ramp in three levels",
         [](const Pixels&, const Pixels& out) {
             // Keeps ten rows away from the ramp's upper and lower borders, where the filter's ink
             // would add a level of its own.
             EXPECT_LE(distinctValues(out, {0, 100, 320, 170}, 0).size(), 3u);
         }},
        {129,
         "Stellar",
         {{"Threshold", F, 0.7f, 0, 1, true},
          {"Decay", F, 1, 0.9f, 1, true},
          {"Density", F, 0.9f, 0.1f, 2, true},
          {"Weight", F, 0.05f, 0, 0.2f, true},
          {"Center X", F, 0.5f, 0, 1, true},
          {"Center Y", F, 0.5f, 0, 1, true}},
         "{}",
         "adds rays of light: nothing darker, the black bar lit",
         [](const Pixels& in, const Pixels& out) {
             // Counts pixels where any channel fell by more than 2 and wants none of them. The
             // slack is for rounding only.
             EXPECT_EQ(share(out, kWhole,
                             [&](const Rgba& c, int x, int y) {
                                 const Rgba o = in.at(x, y);
                                 return c[0] + 2 < o[0] || c[1] + 2 < o[1] || c[2] + 2 < o[2];
                             }),
                       0.0);
             // The last bar is black in the input, so light found there must have been carried in
             // from brighter parts.
             EXPECT_GT(channelMean(out, barMiddle(7), 2), 40);
         }},
        {131,
         "StrangeScreen",
         {{"Cell Count", I, 39, 5, 80, true}, {"Background Color", C, 0, 0, 1, false}},
         "{}",
         "round cells of the picture on grey",
         [](const Pixels& in, const Pixels& out) {
             EXPECT_GT(share(out, kWhole,
                             [](const Rgba& c, int, int) {
                                 return isNear(c, {128, 128, 128, 255}, 4);
                             }),
                       0.12);
             // Read from the red bar: the cells have to carry the picture's hue and not only its
             // brightness.
             EXPECT_GT(channelMean(out, barMiddle(5), 0), channelMean(out, barMiddle(5), 1) + 40);  // red stays red
             EXPECT_GT(changedShare(in, out, kWhole), 0.3);
         }},
        {143,
         "StrawberryWine",
         {{"Color Desaturation", F, 0.5f, 0, 1, true},
          {"Channel Mix", F, 0.5f, 0, 1, true},
          {"Red Intensity", F, 1, 0, 2, true}},
         "{}",
         "greys turn rosé",
         [](const Pixels&, const Pixels& out) {
             // The ramp's channels are equal in the input, so any gap between their means is the
             // filter's tint.
             EXPECT_GT(channelMean(out, kRamp, 0), channelMean(out, kRamp, 1) + 15);
             EXPECT_GT(channelMean(out, kRamp, 0), channelMean(out, kRamp, 2) + 5);
         }},
        {157,
         "RetroPC",
         {{"Gamma", F, 1, 0.1f, 3, true},
          {"Pixel Size", F, 4, 1, 16, true},
          {"Dither Amount", F, 1, 0, 1, true},
          {"Palette", I, 0, 0, 7, false},
          {"Hue Shift", F, 0, -1, 1, true},
          {"Saturation", F, 1, 0, 2, true}},
         "{}",
         "4-pixel blocks of ZX Spectrum colours",
         [](const Pixels&, const Pixels& out) {
             // The frame divides evenly by 4 (80 x 45 blocks), so no pixel is left unchecked.
             expectConstantBlocks(out, 4);
             EXPECT_EQ(
                 share(out, kWhole,
                       [](const Rgba& c, int, int) {
                           // Channels are tested one at a time, so this fixes the levels in use
                           // but not which combinations of them may occur.
                           for (int ch = 0; ch < 3; ++ch)
                               if (std::abs(c[ch] - 0) > 1 && std::abs(c[ch] - 214) > 1 && std::abs(c[ch] - 255) > 1)
                                   return false;
                           return true;
                       }),
                 1.0);
         }},
        {158,
         "CircleBlur",
         {{"Blur Radius", F, 0.05f, 0, 0.2f, true},
          {"Channel Separation", F, 1, 0, 1, true},
          {"Threshold", F, 0.35f, 0, 1, true},
          {"Rotation", F, 0, 0, 6.28f, true},
          {"Spiral", F, 0, 0, 1, true},
          {"Hue Shift", F, 0, 0, 1, true},
          {"Chromatic Strength", F, 1, 0, 1, true}},
         "{}",
         "softens the edges and keeps the mean near",
         [](const Pixels& in, const Pixels& out) { expectBlurred(in, out, 0.6, 14.0); }},
        {160,
         "RuttEtra",
         {{"Lines", F, 42.6f, 10, 200, true},
          {"Line Width", F, 3.62f, 0.1f, 5, true},
          {"Extrusion", F, 0.02f, 0, 1, true},
          {"Y Scale", F, 0.98f, 0.1f, 2, true},
          {"Brightness", F, 1.5f, 0, 5, true},
          {"Fill Opacity", F, 1, 0, 1, true}},
         R"({"Lines": 20})",
         "lit scan lines over black, none over the black bar",
         [](const Pixels&, const Pixels& out) {
             // Counts rows down column 20, which runs through the white bar, so black rows there
             // are gaps between scan lines and not dark picture.
             int darkRows = 0, litRows = 0;
             for (int y = 0; y < kBarRows; ++y) {
                 const int l = luma(out.at(20, y));
                 // The comparison adds 0 or 1. Rows with a luma from 12 to 100 fall in neither
                 // count, which leaves room for soft line borders.
                 darkRows += l < 12;
                 litRows += l > 100;
             }
             // Multiplied before dividing to stay in whole numbers: with bars 90 rows high, more
             // than 27 dark rows and more than 13 lit ones.
             EXPECT_GT(darkRows, kBarRows * 3 / 10);
             EXPECT_GT(litRows, kBarRows * 15 / 100);
             // The limit is on the red and green means added together, so both must be close to 0.
             EXPECT_LT(channelMean(out, barMiddle(7), 0) + channelMean(out, barMiddle(7), 1), 4);
         }},
        {161,
         "Neon",
         {{"Intensity", F, 1.5f, 0, 5, true}, {"Speed", F, 0.4f, 0, 2, true}, {"Glow", F, 0.005f, 0.001f, 0.05f, true}},
         "{}",
         "glowing edges over a dimmed picture",
         [](const Pixels& in, const Pixels& out) {
             // Uses the strongest channel because a saturated glow can be bright in one channel
             // and still have a low luma.
             expectEdgesMarked(in, out, 0.2, 6, [](const Rgba& c) { return maxChannel(c) > 180; });
         }},
        {170,
         "ChromaCompass",
         {{"Rotation Angle", F, 0, -6.2832f, 6.2832f, true},
          {"Pivot U", F, 0, -0.5f, 0.5f, true},
          {"Pivot V", F, 0, -0.5f, 0.5f, true},
          {"Saturation Gamma", F, 1, 0.25f, 4, true},
          {"Luma Shift", F, 0, -0.25f, 0.25f, true},
          {"Mix", F, 1, 0, 1, true}},
         R"({"Rotation Angle": 3.1416})",
         "half a turn: red goes cyan, greys stay grey",
         [](const Pixels& in, const Pixels& out) {
             const Rgba red = out.at(5 * 40 + 20, 45);
             // An angle of 3.1416 is half a turn of hue, which takes red to its complement: green
             // and blue must both overtake red.
             EXPECT_GT(red[1], red[0] + 60) << describe(red);
             EXPECT_GT(red[2], red[0] + 60) << describe(red);
             // Greys have no colour to rotate, so the ramp checks that the turn leaves brightness
             // alone.
             EXPECT_LT(changedShare(in, out, kRamp), 0.01);
         }},
        {171,
         "Solar Wave",
         {{"Frequency", F, 1, 0.5f, 6, true},
          {"Phase", F, 0, 0, 6.2832f, true},
          {"Phase Spread", F, 0, -3.1416f, 3.1416f, true},
          {"Drive", F, 1, 0.5f, 3, true},
          {"Bias", F, 0, -0.5f, 0.5f, true},
          {"Mix", F, 1, 0, 1, true}},
         "{}",
         "solarised: the ramp rises and falls again",
         [](const Pixels&, const Pixels& out) {
             // Compares the middle of the ramp with a point near each end. A curve that only rises
             // or only falls would fail one of the two.
             EXPECT_GT(luma(out.at(160, 135)), luma(out.at(5, 135)) + 150);
             EXPECT_GT(luma(out.at(160, 135)), luma(out.at(314, 135)) + 150);
         }},
        {39,
         "Crosshatch",
         {{"Amount", F, 1, 0, 10, true},
          {"texture", F, 0, 0, 1000, false},
          {"Outline Exponent Base", F, 1.3f, 0.5f, 3, true},
          {"Hatch Angle Quad Factor", F, 0.08f, 0, 0.5f, true},
          {"Hatch Sharpness", F, 1, 0.01f, 5, true},
          {"Paper Color R", F, 0.95f, 0, 1, true},
          {"Paper Color G", F, 0.95f, 0, 1, true},
          {"Paper Color B", F, 0.92f, 0, 1, true},
          {"Noise Wiggle Amount", F, 10, 0, 50, true}},
         "{}",
         "pen strokes on paper, denser where darker",
         [](const Pixels&, const Pixels& out) {
             auto isPaper = [](const Rgba& c, int, int) { return luma(c) > 200; };
             EXPECT_GT(share(out, barMiddle(0), isPaper), 0.9);
             EXPECT_LT(share(out, barMiddle(7), isPaper), 0.5);
             // Compared within one frame, the bright end of the ramp must show at least 30 points
             // more paper than the dark end, so hatching that ignores the picture fails.
             EXPECT_GT(share(out, {260, 100, 320, 170}, isPaper), share(out, {0, 100, 60, 170}, isPaper) + 0.3);
             // The default paper is 0.95 red and 0.92 blue, about 242 against 235, so a plain
             // white sheet would not pass.
             EXPECT_GT(channelMean(out, barMiddle(0), 0), channelMean(out, barMiddle(0), 2));  // warm paper
         }},
        {94,
         "GlitchDigital",
         {{"texture", F, 0, 0, 1000, false}, {"amount", F, 0.5f, 0, 1, true}, {"threshold", F, 0.5f, 0, 1, true}},
         "{}",
         "breaks some macroblocks and leaves the rest",
         [](const Pixels& in, const Pixels& out) {
             const double changed = changedShare(in, out, kWhole);
             // A floor and a ceiling again: some blocks must break, and a good part of the frame
             // must survive.
             EXPECT_GT(changed, 0.03);
             EXPECT_LT(changed, 0.6);
         }},
        {95,
         "GlitchRGB",
         {{"Amplitude", F, 0.1f, 0, 1, true}, {"Speed", F, 0.1f, 0, 1, true}, {"Texture", F, 0, 0, 1000, false}},
         R"({"Amplitude": 0.5})",
         "tears red and blue sideways by rows, green stays",
         [](const Pixels& in, const Pixels& out) {
             // Measured on the bars: ten columns of shift change the ramp by only about 8 levels,
             // which `changedShare` lets pass.
             EXPECT_GT(changedShare(in, out, kBars), 0.03);
             // Checked on each pixel with a slack of 1, since a single torn row of green would
             // break the promise.
             EXPECT_EQ(
                 share(out, kWhole, [&](const Rgba& c, int x, int y) { return std::abs(c[1] - in.at(x, y)[1]) <= 1; }),
                 1.0);
         }},
        {101,
         "DoubleBlur",
         {{"Amount", F, 5, 0, 100, true}, {"Brightness", F, 1, 0, 2, true}},
         R"({"Amount": 10})",
         "softens the bars' edges and keeps the mean",
         [](const Pixels& in, const Pixels& out) { expectBlurred(in, out, 0.5, 3.0); }},
        {100,
         "GlitchAudio",
         {{"Noise Scale", F, 2.2f, 0, 10, true},
          {"Noise X Offset", F, 0, -10, 10, true},
          {"Noise Y Offset", F, 0, -10, 10, true},
          {"Audio Threshold", F, 0.4f, 0, 1, true},
          {"Displacement Exponent", F, 8, 1, 16, true},
          {"Displacement Scale", F, 0.01f, 0, 0.1f, true},
          {"Noise Offset R", F, 0, 0, 50, true},
          {"Noise Offset G", F, 10, 0, 50, true},
          {"Noise Offset B", F, 20, 0, 50, true}},
         "{}",
         "in silence the channels ripple apart at the edges",
         [](const Pixels& in, const Pixels& out) {
             const double changed = changedShare(in, out, kBars);
             // No audio is needed for this look: the ripple has to show in silence and yet stay
             // below 60 percent of the bars.
             EXPECT_GT(changed, 0.03);
             EXPECT_LT(changed, 0.6);
         }},
        // Distortion, mirror and tiling.
        {5,
         "Mirror",
         {{"Mirror Type", I, 0, 0, 3, false}, {"Offset X", F, 0, 0, 1, true}, {"Offset Y", F, 0, 0, 1, true}},
         R"({"Mirror Type": 2})",
         "X Only: the left half as it is, the right half its reflection",
         [](const Pixels& in, const Pixels& out) {
             EXPECT_GT(mappedShare(in, out, {0, 0, 160, 180}, [](int x, int y) { return std::pair{x, y}; }), 0.99);
             // The fold lies between columns 159 and 160: column 160 reads 159 and column 319
             // reads 0.
             EXPECT_GT(mappedShare(in, out, {160, 0, 320, 180}, [](int x, int y) { return std::pair{319 - x, y}; }),
                       0.99);
         }},
        {5,
         "Mirror",
         {},
         R"({"Mirror Type": 3})",
         "Y Only: the top half as it is, the bottom half its reflection",
         [](const Pixels& in, const Pixels& out) {
             EXPECT_GT(mappedShare(in, out, {0, 0, 320, 90}, [](int x, int y) { return std::pair{x, y}; }), 0.99);
             // The same fold by rows: row 90 reads 89 and row 179 reads 0.
             EXPECT_GT(mappedShare(in, out, {0, 90, 320, 180}, [](int x, int y) { return std::pair{x, 179 - y}; }),
                       0.99);
         }},
        {5,
         "Mirror",
         {},
         R"({"Mirror Type": 0, "Offset X": 0.25, "Offset Y": 0.5})",
         "X / Y Locked: both folds, both slid by Offset X",
         [](const Pixels& in, const Pixels& out) {
             // An offset of 0.25 is 80 of 320 columns and 45 of 180 rows. "Offset Y" is set to 0.5
             // on purpose: were it used, the rows would move by 90.
             EXPECT_GT(mappedShare(in, out, {0, 0, 80, 45}, [](int x, int y) { return std::pair{x + 80, y + 45}; }),
                       0.98);
             // Reflection and slide together: column 240 reads 319 - 240 + 80 = 159, and column
             // 319 reads 80.
             EXPECT_GT(mappedShare(in, out, {240, 0, 320, 45},
                                   [](int x, int y) { return std::pair{319 - x + 80, y + 45}; }),
                       0.98);
         }},
        {5,
         "Mirror",
         {},
         R"({"Mirror Type": 1, "Offset X": 0.25, "Offset Y": 0})",
         "X / Y Separate: Offset X across only",
         [](const Pixels& in, const Pixels& out) {
             // With "Offset Y" at 0 the rows must stay where they are while the columns still
             // slide by 80, the opposite of the locked case above.
             EXPECT_GT(mappedShare(in, out, {0, 0, 80, 90}, [](int x, int y) { return std::pair{x + 80, y}; }), 0.98);
             EXPECT_GT(mappedShare(in, out, {0, 90, 80, 180}, [](int x, int y) { return std::pair{x + 80, 179 - y}; }),
                       0.98);
         }},
        {9,
         "Kaleidoscope",
         {{"Sides", I, 4, 1, 10, true},
          {"Frame Shift", F, 0.25f, 0, 1, true},
          {"Rotation", F, 1, 1, 6.2831855f, true}},
         "{}",
         "4 sides: the same after a quarter turn about the centre",
         [](const Pixels& in, const Pixels& out) {
             // A radius of 85 stays inside the half height of 90, so the turned positions remain
             // in the picture.
             EXPECT_GT(quarterTurnShare(out, 85), 0.97);
             // Shows that the measure can fail: the unfiltered image does not have this symmetry.
             EXPECT_LT(quarterTurnShare(in, 85), 0.6);
         }},
        {166,
         "Crystal Kaleidoscope",
         {{"Scale", F, 3, 1, 10, true},
          {"Sides", I, 3, 3, 12, true},
          {"Rotation", F, 0, 0, 6.2831855f, true},
          {"Autorotate", F, 0, 0, 2, true},
          {"Shift", F, 0, -1, 1, true}},
         R"({"Sides": 4})",
         "4 sides: the same after a quarter turn, facets repeating outwards",
         [](const Pixels& in, const Pixels& out) {
             EXPECT_GT(quarterTurnShare(out, 85), 0.97);
             // A frame left alone is ruled out here, as symmetry alone says nothing about how much
             // was redrawn.
             EXPECT_GT(changedShare(in, out, kWhole), 0.4);
         }},
        {10,
         "Tile",
         {{"repeat", F, 4, 1, 10, true}, {"mirror", B, 0, 0, 1, false}, {"spacing", F, 5, 0, 50, true}},
         R"({"repeat": 2, "spacing": 0})",
         "2 x 2 half-size copies",
         [](const Pixels&, const Pixels& out) {
             for (int bar = 0; bar < 8; ++bar)
                 for (int copy = 0; copy < 4; ++copy) {
                     // Each copy is 160 x 90 and its bars are 20 wide. Bar 5 of copy 3 is sampled
                     // at x = 100 + 10 + 160 = 270 and y = 20 + 90 = 110.
                     const int x = bar * 20 + 10 + 160 * (copy % 2), y = 20 + 90 * (copy / 2);
                     EXPECT_TRUE(isNear(out.at(x, y), kBarColours[bar], 4)) << bar << " copy " << copy;
                 }
             // In the first copy this point stands for about column 10, row 160 of the input, near
             // the dark end of the ramp, so the copy holds the whole picture and not only the
             // bars.
             EXPECT_TRUE(isNear(out.at(5, 80), {4, 4, 4, 255}, 6)) << describe(out.at(5, 80));
         }},
        {10,
         "Tile",
         {},
         R"({"repeat": 2, "spacing": 0, "mirror": 1})",
         "mirror: the right copy is the left one flipped",
         [](const Pixels&, const Pixels& out) {
             // Both pictures are the output here: the right copy is compared with the left one
             // read backwards, so the test does not depend on how the copies were scaled.
             EXPECT_GT(mappedShare(out, out, {160, 0, 320, 90}, [](int x, int y) { return std::pair{319 - x, y}; }),
                       0.99);
             EXPECT_GT(mappedShare(out, out, {0, 90, 160, 180}, [](int x, int y) { return std::pair{x, 179 - y}; }),
                       0.99);
         }},
        {10,
         "Tile",
         {},
         R"({"repeat": 2, "spacing": 20})",
         "spacing: a transparent gap after each copy",
         [](const Pixels&, const Pixels& out) {
             // In cells of 160 x 90, the points 10 columns and 5 rows from a cell's far borders
             // must be empty, while column 130 is still inside the copy.
             EXPECT_EQ(out.at(150, 40)[3], 0);
             EXPECT_EQ(out.at(40, 85)[3], 0);
             EXPECT_EQ(out.at(130, 40)[3], 255);
         }},
        {56,
         "Triple",
         {{"Scale", F, 1, 0, 5, true},
          {"X Shift", F, 0.4f, -2, 2, true},
          {"Y Shift", F, 0, -2, 2, true},
          {"Show Original", B, 0, 0, 1, false},
          {"Show Left", B, 1, 0, 1, false},
          {"Show Right", B, 1, 0, 1, false},
          {"Show Center", B, 0, 0, 1, false},
          {"Blend Mode", F, 1, 0, 13, false}},
         "{}",
         "left and right copies, multiplied where they overlap",
         [](const Pixels& in, const Pixels& out) {
             // The default shift of 0.4 is 128 of 320 columns. The right copy starts at column
             // 128, so the area stops at 120 to see the left copy alone.
             EXPECT_GT(mappedShare(in, out, {0, 0, 120, 180}, [](int x, int y) { return std::pair{x + 128, y}; }),
                       0.98);
             // The left copy ends at column 191, where it reads 319, so from column 200 on only
             // the right copy is left.
             EXPECT_GT(mappedShare(in, out, {200, 0, 320, 180}, [](int x, int y) { return std::pair{x - 128, y}; }),
                       0.98);
             const Rgba overlap = out.at(160, 135);
             // At column 160 the left copy reads 288 and the right one reads 32. Multiplying 0 to
             // 255 values needs the division by 255: 200 and 50 give 39.
             EXPECT_NEAR(overlap[0], in.at(288, 135)[0] * in.at(32, 135)[0] / 255, 4) << describe(overlap);
         }},
        {56,
         "Triple",
         {},
         R"({"Show Right": 0})",
         "the left copy alone, transparent beyond it",
         [](const Pixels& in, const Pixels& out) {
             EXPECT_GT(mappedShare(in, out, {0, 0, 190, 180}, [](int x, int y) { return std::pair{x + 128, y}; }),
                       0.99);
             // Begins two columns past the end of the left copy at 192, so a softened border is
             // not taken for a fault in the transparency.
             EXPECT_EQ(share(out, {194, 0, 320, 180}, [](const Rgba& c, int, int) { return c[3] == 0; }), 1.0);
         }},
        {56,
         "Triple",
         {},
         R"({"Show Right": 0, "Show Original": 1})",
         "Show Original: the untouched input over the copies",
         [](const Pixels& in, const Pixels& out) { expectUnchanged(in, out); }},
        {14,
         "Slider",
         {{"Speed", F, 0.1f, 0.01f, 1, true}, {"Vertical", B, 0, 0, 1, false}},
         R"({"Speed": 0.25})",
         "a quarter of the width on at time 1, wrapped round",
         [](const Pixels& in, const Pixels& out) {
             // Speed 0.25 at time 1, which the look test sets, moves by 80 columns. The remainder
             // wraps the end round: column 300 reads column 60.
             EXPECT_GT(mappedShare(in, out, kWhole, [](int x, int y) { return std::pair{(x + 80) % 320, y}; }), 0.99);
         }},
        {14,
         "Slider",
         {},
         R"({"Speed": 0.25, "Vertical": 1})",
         "Vertical: a quarter of the height on, wrapped round",
         [](const Pixels& in, const Pixels& out) {
             // The same quarter taken of the height, 45 rows: row 150 reads row 15.
             EXPECT_GT(mappedShare(in, out, kWhole, [](int x, int y) { return std::pair{x, (y + 45) % 180}; }), 0.98);
         }},
        {35,
         "Fish Eye",
         {{"Amount", F, 0.5f, 0, 1, true}},
         "{}",
         "keeps the centre pixel and the corners, bends the bar edges",
         [](const Pixels& in, const Pixels& out) {
             expectCentreKept(in, out);
             EXPECT_TRUE(isNear(out.at(0, 0), in.at(0, 0), 6));
             // In the input the third bar starts at column 80 in both rows. One row near the
             // middle height and one near the top are enough to see whether that straight border
             // bends.
             const int nearCentre = firstColumnOf(out, 84, 0, kBarColours[2]);
             const int nearTop = firstColumnOf(out, 4, 0, kBarColours[2]);
             EXPECT_GE(std::abs(nearCentre - nearTop), 4) << nearCentre << " " << nearTop;
             // The gap alone would accept a bend either way; this fixes its direction.
             EXPECT_LT(nearCentre, nearTop);  // bowed outwards at the middle
         }},
        {13,
         "Wobble",
         {{"Speed", F, 1, 0, 2, true}, {"Amount", F, 1, 0, 2, true}},
         "{}",
         "sways the bar edges, keeps the colours",
         [](const Pixels& in, const Pixels& out) {
             EXPECT_GT(changedShare(in, out, kBars), 0.03);
             EXPECT_LT(changedShare(in, out, kBars), 0.5);
             // A sway moves colour about without creating any, so the means over the whole frame
             // must stay close.
             for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(channelMean(out, kWhole, ch), channelMean(in, kWhole, ch), 10);
         }},
        {13, "Wobble", {}, R"({"Amount": 0})", "Amount 0: the frame as it is",
         [](const Pixels& in, const Pixels& out) { expectUnchanged(in, out); }},
        {90,
         "Swirl",
         {{"Amount", F, 0.5f, -3, 3, true}},
         R"({"Amount": 3})",
         "twists the middle, keeps the centre and the sides",
         [](const Pixels& in, const Pixels& out) {
             expectCentreKept(in, out);
             // The first 60 columns lie outside the swirl's reach and may not change at all, while
             // the 100 x 100 square about the centre must.
             EXPECT_EQ(changedShare(in, out, {0, 0, 60, 180}), 0.0);
             EXPECT_GT(changedShare(in, out, {110, 40, 210, 140}), 0.4);
         }},
        {128,
         "Web",
         {{"Amount", F, 1, 0, 3, true}},
         "{}",
         "silvery threads over the frame, bending it",
         [](const Pixels& in, const Pixels& out) {
             const double changed = changedShare(in, out, kWhole);
             EXPECT_GT(changed, 0.05);
             EXPECT_LT(changed, 0.6);
             // This corner is the black bar, so a pixel with a luma above 60 can only belong to a
             // thread.
             EXPECT_GT(share(out, {280, 0, 320, 90}, [](const Rgba& c, int, int) { return luma(c) > 60; }), 0.03);
         }},
        {128, "Web", {}, R"({"Amount": 0})", "Amount 0: the frame as it is",
         [](const Pixels& in, const Pixels& out) { expectUnchanged(in, out); }},
        {31,
         "Liquid",
         {{"Intensity", F, 0.2f, 0, 1, true}, {"Flow Speed", F, 0.8f, 0.1f, 2, true}, {"Turbulence", F, 1, 0, 3, true}},
         "{}",
         "ripples the edges, keeps the colours",
         [](const Pixels& in, const Pixels& out) {
             EXPECT_GT(changedShare(in, out, kBars), 0.05);
             // Bending moves pixels without recolouring them, so the means may drift by no more
             // than 12 of 255.
             for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(channelMean(out, kWhole, ch), channelMean(in, kWhole, ch), 12);
         }},
        {31, "Liquid", {}, R"({"Intensity": 0})", "Intensity 0: the frame as it is",
         [](const Pixels& in, const Pixels& out) { expectUnchanged(in, out); }},
        {68,
         "Cubify",
         {{"Cube Size", F, 1, 0, 10, true}},
         "{}",
         "24-pixel cubes: a white area in three shades, the same in every cell",
         [](const Pixels&, const Pixels& out) {
             // One cell wide and three cells high within the white bar, so each value found is a
             // shade the filter applied and not picture content.
             const std::set<int> shades = distinctValues(out, {0, 0, 24, 72}, 0);
             EXPECT_GE(shades.size(), 3u);
             // Up to two more values are allowed besides the three faces, for blended pixels where
             // faces meet.
             EXPECT_LE(shades.size(), 5u);
             EXPECT_TRUE(shades.count(255) && shades.count(199) && shades.count(133)) << shades.size();
             // Tolerance 0: the first two cells must equal, pixel for pixel, the ones 24 rows
             // below them.
             EXPECT_GT(mappedShare(out, out, {0, 0, 24, 48}, [](int x, int y) { return std::pair{x, y + 24}; }, 0),
                       0.99);
         }},
        {124,
         "Background",
         {{"Color", C, 0, 0, 1, false}},
         R"({"Color": {"r": 1, "g": 0, "b": 0, "a": 1}})",
         "an opaque frame hides the colour",
         [](const Pixels& in, const Pixels& out) { expectUnchanged(in, out, 0); }},
        {137,
         "GodRay",
         {},
         "{}",
         "light streams out from the bright parts: nothing darker, the dark parts lit",
         [](const Pixels& in, const Pixels& out) {
             // Judged by luma, so a change of hue is allowed as long as the pixel does not lose
             // brightness beyond the slack of 2.
             EXPECT_EQ(share(out, kWhole, [&](const Rgba& c, int x, int y) { return luma(c) + 2 >= luma(in.at(x, y)); }),
                       1.0);
             const Area rampRight{200, 100, 300, 180};
             // The ramp's brighter side has to gain on average, which a filter that merely leaves
             // the frame alone cannot do.
             EXPECT_GT(channelMean(out, rampRight, 1), channelMean(in, rampRight, 1) + 8);
         }},
        {133,
         "Wavy",
         {},
         "{}",
         "the edge between the bars and the ramp waves",
         [](const Pixels&, const Pixels& out) {
             int low = kImageHeight, high = 0;
             // Columns 100 to 268 cross only coloured bars. The white and black bars at the ends
             // count as grey and would be taken for the ramp straight away.
             for (int x = 100; x < 270; x += 6) {
                 // Starts inside the bars and walks down to the first grey pixel, the top of the
                 // ramp. If none is found y ends at the frame's height: one such column makes the
                 // spread too large, and if all fail the spread is 0, so either way the checks
                 // below fail.
                 int y = 60;
                 while (y < kImageHeight && !isGrey(out.at(x, y))) ++y;
                 low = std::min(low, y);
                 high = std::max(high, y);
             }
             EXPECT_GE(high - low, 3);
             EXPECT_LT(high - low, 20);
         }},
        {86,
         "OldTV",
         {},
         "{}",
         "black beyond the curved glass, scan lines across the picture",
         [](const Pixels&, const Pixels& out) {
             EXPECT_TRUE(isNear(out.at(0, 0), {0, 0, 0, 255}, 4)) << describe(out.at(0, 0));
             // Adds up the brightness steps between neighbouring rows down the white bar. The
             // input is flat there, so the sum comes from the scan lines.
             double step = 0;
             for (int y = 30; y < 60; ++y) step += std::abs(luma(out.at(20, y)) - luma(out.at(20, y + 1)));
             // An average step above 25 per row over the 30 pairs.
             EXPECT_GT(step / 30, 25);
         }},
        {142,
         "SpectrumClash",
         {},
         "{}",
         "two palette colours at most in every 8 x 8 cell",
         [](const Pixels&, const Pixels& out) {
             // Both faults are counted over the whole frame and reported once at the end.
             int crowded = 0, offPalette = 0;
             // Whole cells only: 22 cells cover 176 of the 180 rows, and the last 4 rows are not
             // examined.
             for (int cy = 0; cy + 8 <= kImageHeight; cy += 8)
                 for (int cx = 0; cx + 8 <= kImageWidth; cx += 8) {
                     // Colours of one cell. The set starts afresh for each cell because the limit
                     // of two is per cell, not per frame.
                     std::set<std::array<int, 3>> colours;
                     for (int y = cy; y < cy + 8; ++y)
                         for (int x = cx; x < cx + 8; ++x) {
                             const Rgba c = out.at(x, y);
                             colours.insert({c[0], c[1], c[2]});
                             for (int ch = 0; ch < 3; ++ch)
                                 if (c[ch] != 0 && c[ch] != 215 && c[ch] != 255) ++offPalette;
                         }
                     if (colours.size() > 2) ++crowded;
                 }
             EXPECT_EQ(crowded, 0);
             EXPECT_EQ(offPalette, 0);
         }},
        {149,
         "Diffusion",
         {},
         "{}",
         "frosts the bar edges, keeps the bar middles, draws an opaque frame",
         [](const Pixels& in, const Pixels& out) {
             EXPECT_EQ(share(out, kWhole, [](const Rgba& c, int, int) { return c[3] == 255; }), 1.0);
             // Six pixels are trimmed on each side, so the frosting may reach up to that far from
             // a border but not into the middle of a bar.
             for (int bar = 0; bar < 8; ++bar) EXPECT_EQ(changedShare(in, out, {bar * 40 + 6, 6, bar * 40 + 34, 84}), 0.0);
             // Eight columns across the border between the first two bars, where the scattering
             // has to show.
             EXPECT_GT(changedShare(in, out, {36, 0, 44, 90}), 0.15);
         }},
        // Paint and tape.
        {55, "Paint", {}, "{}", "the first frame is the input",
         [](const Pixels& in, const Pixels& out) { expectUnchanged(in, out, 0); }},
        {60,
         "VHS",
         {{"Amount", F, 1, 0, 1, true},
          {"Hsync Jitter", F, 0.5f, 0, 1, true},
          {"Chroma Emphasis", F, 0.5f, 0, 2, true},
          {"Noise Intensity", F, 1, 0, 1, true},
          {"Noise Frequency", F, 1, 1, 2, true},
          {"Cross Color Intensity", F, 1, 0, 2, true},
          {"Blur Intensity", F, 1, 0, 2, true},
          {"Jitter Intensity", F, 1, 0, 3, true},
          {"Jitter Frequency", F, 1, 0.5f, 2, true},
          {"Kernel Bias", F, 0, -1, 1, true}},
         "{}",
         "smeared colour and grain, the picture still there",
         [](const Pixels& in, const Pixels& out) {
             EXPECT_GT(changedShare(in, out, kWhole), 0.3);
             // The picture must stay readable through the grain: a bar may lose or gain less than
             // 50 of luma. The black bar is not compared.
             for (int bar = 0; bar < 7; ++bar)
                 EXPECT_LT(std::abs(luma(out.at(bar * 40 + 25, 45)) - luma(in.at(bar * 40 + 25, 45))), 50) << bar;
         }},
        {60, "VHS", {}, R"({"Amount": 0})", "Amount 0: the frame as it is",
         [](const Pixels& in, const Pixels& out) { expectUnchanged(in, out); }},
    };
    return cases;
}

// Wraps the inner object as saved effect settings: {"Size": 16} becomes {"osc": {}, "param":
// {"Size": 16}}. The text is joined unchecked; a mistake in it shows up when `make` parses it.
std::string paramJson(const char* param) {
    return std::string(R"({"osc": {}, "param": )") + param + "}";
}

// ---- Table tests --------------------------------------------------------------------------------

class FilterTableTest : public EffectGlTest {
protected:
    void SetUp() override {
        // The base has to run first: `gl` is tested on the next line and the frame buffer below
        // needs a current context.
        EffectGlTest::SetUp();
        // Without a context there is nothing to upload to, and `testImage` stays null.
        if (!gl.isValid()) return;
        const Pixels image = testImagePixels();
        testImage = std::make_shared<ofFbo>();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to draw
        // from a buffer that was not allocated.
        ASSERT_TRUE(testImage->allocate(image.width, image.height, GL_RGBA));
        ASSERT_TRUE(testImage->getTexture().loadData(image.rgba.data(), image.width, image.height, GL_RGBA));
    }

    // The default "0" is valid JSON but holds no settings, so the effect starts from its defaults.
    std::shared_ptr<Shader> make(ShaderType type, const std::string& json = "0") {
        auto effect = makeEffect(type, "id", nlohmann::json::parse(json));
        // A method that returns a value cannot use the ASSERT macros, so a failed build is
        // recorded here and callers that go on to use the effect assert on it again. The null test
        // comes first so that `program` is not read through a null pointer.
        EXPECT_TRUE(effect && effect->program->isLoaded()) << type;
        return effect;
    }

    // Made anew for each test and used as input by the tests that look at a filter's picture.
    std::shared_ptr<ofFbo> testImage;
};

TEST_F(FilterTableTest, EveryFilterCompilesReportsItsTypeAndListsItsParameters) {
    std::set<ShaderType> seen;
    for (const auto& c : filterCases()) {
        // `insert` reports false for a type already present, so only the first row of a type gets
        // through.
        if (!seen.insert(c.type).second) continue;
        SCOPED_TRACE(shaderTypeName(c.type));
        auto effect = make(c.type);
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->type(), c.type);
        EXPECT_EQ(effect->name(), shaderTypeName(c.type));
        // One input is what makes an effect belong in this table.
        EXPECT_EQ(effect->inputCount(), 1);
        // Compares the live settings with the table, so adding or changing a parameter in a filter
        // means changing its first row here.
        expectRows(*effect->settings(), c.settingsName, c.rows);
    }
}

// Every listed Parameter moved off its default comes back in an effect built from the saved JSON.
TEST_F(FilterTableTest, EveryFilterSavesAndLoadsItsParameters) {
    std::set<ShaderType> seen;
    for (const auto& c : filterCases()) {
        if (!seen.insert(c.type).second) continue;
        SCOPED_TRACE(shaderTypeName(c.type));
        auto original = make(c.type);
        auto& parameters = original->settings()->parameters;
        // Needed for the test to mean anything: with values left at their defaults, an effect that
        // ignored the saved JSON would still match.
        moveParametersOffDefaults(*original->settings());
        const nlohmann::json saved = original->settings()->serialize();
        // Goes through text and back, as a saved file would, instead of handing over the JSON
        // object.
        auto loaded = make(c.type, saved.dump());
        ASSERT_TRUE(loaded);
        const auto& restored = loaded->settings()->parameters;
        // Fatal, because the loop indexes both lists with the same i.
        ASSERT_EQ(restored.size(), parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i) {
            EXPECT_FLOAT_EQ(restored[i]->value, parameters[i]->value) << parameters[i]->name;
            // The colour is held behind a pointer, so the values are compared, not the addresses.
            // It is done for parameters of any type, since each has one.
            EXPECT_EQ(*restored[i]->color, *parameters[i]->color) << parameters[i]->name;
        }
    }
}

TEST_F(FilterTableTest, EveryFilterChangesTheTestImageAsItsNameSays) {
    const Pixels input = testImagePixels();
    // Set before any rendering, as several rows count on this time: the slider's 0.25 per unit of
    // time must come to exactly a quarter.
    setTime(1.0f);
    // No skipping of repeated types here: this is the one test that runs the extra looks.
    for (const auto& c : filterCases()) {
        SCOPED_TRACE(std::string(shaderTypeName(c.type)) + ": " + c.property + " " + c.param);
        // A new effect for each row, so no state left by an earlier look can leak into this one.
        auto effect = make(c.type, paramJson(c.param));
        ASSERT_TRUE(effect);
        const Pixels output = readPixels(*render(*effect, testImage));
        c.check(input, output);
    }
}

// An input smaller than the canvas is drawn at the top-left at its own size; the rest stays
// transparent black, and "dimensions" is the input's size.
TEST_F(FilterTableTest, ASmallerInputSitsAtTheTopLeftWithTheRestTransparent) {
    std::set<ShaderType> seen;
    auto small = solidFrame({200, 120, 60, 255}, 24, 16);
    for (const auto& c : filterCases()) {
        if (!seen.insert(c.type).second) continue;
        SCOPED_TRACE(shaderTypeName(c.type));
        auto effect = make(c.type);
        // Filled with transparent black, so that pixels the filter did not touch can be told from
        // those it drew.
        auto canvas = solidFrame({0, 0, 0, 0}, 64, 48);
        // Calls `shade` directly, because the test needs to choose a canvas larger than the input.
        effect->shade(small, canvas);
        const Pixels out = readPixels(*canvas);
        EXPECT_EQ(share(out, {24, 0, 64, 48}, [](const Rgba& p, int, int) { return p == Rgba{0, 0, 0, 0}; }), 1.0);
        // With the strip on the right above, this covers everything outside the 24 x 16 input. The
        // drawn part itself is left to the look test.
        EXPECT_EQ(share(out, {0, 16, 24, 48}, [](const Rgba& p, int, int) { return p == Rgba{0, 0, 0, 0}; }), 1.0);
    }
    // Comes after the loop, which needs the real programs; from here on they are read from the
    // temporary folder.
    useTemporaryData();
    write("shaders/Pixel.vert", testVert);
    write("shaders/Pixel.frag", probeFrag("uniform vec2 dimensions;", "vec4(dimensions / 100.0, 0.0, 1.0)"));
    auto pixel = make(3);
    auto canvas = solidFrame({0, 0, 0, 0}, 64, 48);
    pixel->shade(small, canvas);
    // 24 / 100 and 16 / 100 of 255 are 61 and 41. Had the canvas size been sent, the pixel would
    // read 163 and 122.
    EXPECT_TRUE(isNear(readPixels(*canvas).at(5, 5), {61, 41, 0, 255}));
}

// ---- Uniform probes -----------------------------------------------------------------------------

// Programs that show the uniforms the engine sets, per filter.
TEST_F(FilterTableTest, UniformProbes) {
    useTemporaryData();
    auto frame = solidFrame({0, 0, 0, 255}, 16, 16);
    // Writes the program first and makes the effect afterwards, because the program is loaded
    // while the effect is being made. The result is the centre pixel, so an expected value is the
    // uniform times 255.
    auto probe = [&](ShaderType type, const std::string& program, const std::string& declarations,
                     const std::string& expression, const std::string& json = "0") {
        write("shaders/" + program + ".vert", testVert);
        write("shaders/" + program + ".frag", probeFrag(declarations, expression));
        auto effect = make(type, json);
        return readPixels(*render(*effect, frame)).centre();
    };
    // Color Steps sends "Speed" reversed: 9 at the default 1, 0 at the maximum 10.
    EXPECT_TRUE(isNear(probe(73, "ColorStepper", "uniform float speed;", "vec4(speed / 10.0, 0.0, 0.0, 1.0)"),
                       {230, 0, 0, 255}));
    // At the maximum the uniform is 0, which would look like the black input. The constant 0.5 in
    // green proves that the probe drew the pixel.
    EXPECT_TRUE(isNear(probe(73, "ColorStepper", "uniform float speed;", "vec4(speed / 10.0, 0.5, 0.0, 1.0)",
                             paramJson(R"({"Speed": 10})")),
                       {0, 128, 0, 255}));
    // Color Pass: "invert" always 0; "drawMiss" 1 only at 1.
    const std::string colorPass = "uniform int invert; uniform int drawMiss;";
    // The fixed 0.5 in blue serves as the sign of life, as both uniforms may be 0.
    const std::string shown = "vec4(float(invert), float(drawMiss), 0.5, 1.0)";
    ColorPassSettings* colorPassSettings = nullptr;
    {
        write("shaders/ColorPass.vert", testVert);
        write("shaders/ColorPass.frag", probeFrag(colorPass, shown));
        auto effect = make(34);
        // Points into settings held by the effect, so it may be used only while `effect` exists,
        // which is to the end of this block.
        colorPassSettings = std::static_pointer_cast<ColorPassShader>(effect)->typedSettings;
        // 0.99 is the telling value: it must still count as off, so rounding to the nearest whole
        // number would fail here.
        for (float value : {0.0f, 0.99f, 1.0f}) {
            // Writes the field directly instead of going through `setValue`.
            colorPassSettings->drawMiss->value = value;  // as a driver may leave it
            const Rgba got = readPixels(*render(*effect, frame)).centre();
            EXPECT_TRUE(isNear(got, {0, value == 1.0f ? 255 : 0, 128, 255})) << value << describe(got);
        }
    }
    // HSB, Pixelate and ASCII set no "time"; the others do.
    setTime(0.5f);
    const std::string showTime = "vec4(time, 0.0, 0.0, 1.0)";
    // A uniform that nobody sets reads 0 in GL, so a missing "time" gives a black pixel although
    // the time is 0.5.
    EXPECT_TRUE(isNear(probe(1, "hsb", "uniform float time;", showTime), {0, 0, 0, 255}));
    EXPECT_TRUE(isNear(probe(3, "Pixel", "uniform float time;", showTime), {0, 0, 0, 255}));
    EXPECT_TRUE(isNear(probe(8, "Ascii", "uniform float time;", showTime), {0, 0, 0, 255}));
    // The counterpart that shows the probe works: 0.5 arrives as 128.
    EXPECT_TRUE(isNear(probe(33, "Sobel", "uniform float time;", showTime), {128, 0, 0, 255}));
    // Parameters whose uniform departs from the naming rule.
    EXPECT_TRUE(isNear(
        probe(2, "blur", "uniform float radius;", "vec4(radius, 0.0, 0.0, 1.0)", paramJson(R"({"Amount": 0.5})")),
        {128, 0, 0, 255}));
    // The default "Aberration" of 1, divided by 5, comes out as 51.
    EXPECT_TRUE(
        isNear(probe(4, "Glitch", "uniform float aberrationAmount;", "vec4(aberrationAmount / 5.0, 0.0, 0.0, 1.0)"),
               {51, 0, 0, 255}));
    // The channels carry different things: the background's alpha of 1, the edge colour's green of
    // 1, and the default maximum threshold of 0.6, which is 153.
    EXPECT_TRUE(
        isNear(probe(61, "Canny", "uniform vec4 backgroundColor; uniform vec4 edgeColor; uniform float maxThresh;",
                     "vec4(backgroundColor.a, edgeColor.g, maxThresh, 1.0)"),
               {255, 255, 153, 255}));
    // The JSON gives alpha 0, yet the expected pixel is opaque, so the alpha from the settings is
    // not what the stroke is drawn with.
    EXPECT_TRUE(isNear(probe(102, "Outline", "uniform vec4 strokeColor;", "strokeColor",
                             R"({"osc": {}, "param": {"Color": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 0.0}}})"),
                       {51, 102, 153, 255}));
    // Two parameters travel as one vec2: 0.2 from the JSON gives 51, and the untouched "Center Y"
    // of 0.5 gives 128.
    EXPECT_TRUE(isNear(
        probe(129, "Stellar", "uniform vec2 center;", "vec4(center, 0.0, 1.0)", paramJson(R"({"Center X": 0.2})")),
        {51, 128, 0, 255}));
    // The cell count is an Int parameter sent as a float: 39 / 100 gives 99. The background's
    // three channels are moved along by one, so its blue lands in alpha.
    EXPECT_TRUE(isNear(probe(131, "StrangeScreen", "uniform float cellCount; uniform vec4 backgroundColor;",
                             "vec4(cellCount / 100.0, backgroundColor.rgb)"),
                       {99, 128, 128, 128}));
    // The shift can be negative, so 0.5 is added before it is shown; its default of 0 reads 128.
    // "Mix" at 0.4 reads 102.
    EXPECT_TRUE(isNear(probe(170, "ChromaCompass", "uniform float mixAmount; uniform float lumaShift;",
                             "vec4(mixAmount, lumaShift + 0.5, 0.0, 1.0)", paramJson(R"({"Mix": 0.4})")),
                       {102, 128, 0, 255}));
    // Frequency 1 divided by 6 is 42.5 of 255, shown as 43.
    EXPECT_TRUE(isNear(probe(171, "SolarWave", "uniform float mixAmount; uniform float frequency;",
                             "vec4(mixAmount, frequency / 6.0, 0.0, 1.0)"),
                       {255, 43, 0, 255}));
    // Set to the highest choice, 7, so 7 / 7 fills the red channel. A float sent to this int
    // uniform would not arrive.
    EXPECT_TRUE(isNear(probe(157, "RetroPC", "uniform int palette;", "vec4(float(palette) / 7.0, 0.0, 0.0, 1.0)",
                             paramJson(R"({"Palette": 7})")),
                       {255, 0, 0, 255}));
}

// StrangeScreen's "time" is the kit's elapsed time, not the global time.
TEST_F(FilterTableTest, StrangeScreenKeepsMovingWhileTheGlobalTimeIsFrozen) {
    useTemporaryData();
    write("shaders/StrangeScreen.vert", testVert);
    write("shaders/StrangeScreen.frag", probeFrag("uniform float time;", "vec4(fract(time), 0.0, 0.0, 1.0)"));
    double clock = 3.25;
    // Captures `clock` by reference, so assigning to it below moves the time without waiting.
    ofSetElapsedTimeSource([&] { return clock; });
    auto effect = make(131);
    auto frame = solidFrame({0, 0, 0, 255}, 8, 8);
    // A whole number on purpose: if the global time were used, its fraction would be 0 and the red
    // channel black, not the 64 that 3.25 gives.
    setTime(7.0f);
    EXPECT_TRUE(isNear(readPixels(*render(*effect, frame)).centre(), {64, 0, 0, 255}));
    clock = 3.5;
    // Only the clock moved, from 3.25 to 3.5, so red has to go from 64 to 128 while the global
    // time stays at 7.
    EXPECT_TRUE(isNear(readPixels(*render(*effect, frame)).centre(), {128, 0, 0, 255}));
    // Must be cleared before the test returns, because the function refers to a local variable
    // that ends here.
    ofSetElapsedTimeSource({});
}

// ---- Two-pass blur and audio glitch -------------------------------------------------------------

// Blur runs across (direction 0) into a buffer of the input's size, then down (1) into the canvas.
TEST_F(FilterTableTest, BlurPassesAcrossThenDownThroughAnInputSizedBuffer) {
    useTemporaryData();
    write("shaders/DoubleBlur.vert", testVert);
    write("shaders/DoubleBlur.frag",
          probeFrag("uniform sampler2D tex; uniform int direction; uniform vec2 dimensions; in vec2 texCoordVarying;",
                    "direction == 0 ? vec4(0.2, dimensions / 100.0, 1.0)"
                    " : vec4(texture(tex, texCoordVarying).rgb + vec3(0.5, 0.0, 0.0), 1.0)"));
    auto blur = make(101);
    // Smaller than the canvas, so the two sizes can be told apart in the colours below.
    auto small = solidFrame({0, 0, 0, 255}, 40, 30);
    auto canvas = solidFrame({0, 0, 0, 0}, 64, 48);
    blur->shade(small, canvas);
    const Pixels out = readPixels(*canvas);
    // The first pass writes (0.2, 0.4, 0.3) and the second reads it back and adds 0.5 to red: 0.7,
    // 0.4 and 0.3 are 179, 102 and 77. In the other order red would be 51, and a canvas-sized
    // buffer would show 0.64 and 0.48 in green and blue.
    EXPECT_TRUE(isNear(out.at(10, 10), {179, 102, 77, 255})) << describe(out.at(10, 10));
    EXPECT_EQ(out.at(50, 10), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(out.at(10, 40), (Rgba{0, 0, 0, 0}));
}

// Stands in for a device: `setup` and `stop` do nothing, so the features hold just what the test
// writes into them.
class FixedAudioSource : public AudioSource {
public:
    AudioSourceType type() const override { return AudioSourceType_Microphone; }
    void setup() override {}
    void stop() override {}
};

// Glitch Audio uploads the current source's spectrum row as "audio"; without a source it still
// draws and leaves the array as it was.
TEST_F(FilterTableTest, GlitchAudioUploadsTheSpectrumOfTheCurrentSource) {
    auto* service = AudioSourceService::getService();
    // The service is shared by the whole process, so its source is kept here and put back on the
    // last line.
    const auto previous = service->currentSource;
    auto source = std::make_shared<FixedAudioSource>();
    // Points straight into the source's features, so later writes through it are what the next
    // frame uploads. `source` has to stay alive as long as it is used.
    float* spectrum = source->features.row(0);
    for (int i = 0; i < AudioFeatures::kRowLength; ++i) spectrum[i] = 0.0f;
    spectrum[3] = 0.25f;
    // The last entry of the 256 the probe declares, set so that an upload cut short would be
    // noticed.
    spectrum[255] = 0.75f;

    const Pixels input = testImagePixels();
    // The silent picture comes first because the filter keeps its last array when the source goes
    // away; after a loud frame it would no longer be silent.
    service->currentSource = nullptr;
    auto glitch = make(100);
    const Pixels silent = readPixels(*render(*glitch, testImage));
    service->currentSource = source;
    for (int i = 0; i < 128; ++i) spectrum[i] = 1.0f;  // loud in every band the rows read
    const Pixels loud = readPixels(*render(*glitch, testImage));
    // Compared with the silent picture instead of a fixed figure, as the filter ripples the bars
    // without sound too.
    EXPECT_GT(changedShare(input, loud, kBars), changedShare(input, silent, kBars) + 0.2);

    // Only now, since both pictures above need the real program.
    useTemporaryData();
    write("shaders/Glitch Audio.vert", testVert);
    write("shaders/Glitch Audio.frag",
          probeFrag("uniform float audio[256];", "vec4(audio[3], audio[255], audio[100], 1.0)"));
    // Clears the loud values again. Entry 255 lies outside this range and still holds its 0.75.
    for (int i = 0; i < 128; ++i) spectrum[i] = 0.0f;
    spectrum[3] = 0.25f;
    auto probe = make(100);
    auto frame = solidFrame({0, 0, 0, 255}, 8, 8);
    // Entries 3, 255 and 100 show as 0.25, 0.75 and 0, so position as well as value is checked.
    EXPECT_TRUE(isNear(readPixels(*render(*probe, frame)).centre(), {64, 191, 0, 255}));
    service->currentSource = nullptr;
    // Changed after the source was taken away: if the filter still read it, red would jump from 64
    // to 255.
    spectrum[3] = 1.0f;
    EXPECT_TRUE(isNear(readPixels(*render(*probe, frame)).centre(), {64, 191, 0, 255}));  // kept
    service->currentSource = previous;
}

// ---- Texture filters ----------------------------------------------------------------------------

// The texture filters bind the library texture that setup chose on unit 8 until their choice moves,
// list the library's names as their texture choices with that texture first (so option 0 is the
// starting look), and draw without a texture when the library lacks it.
TEST_F(FilterTableTest, TextureFiltersBindTheLibraryTexturesTheyChoose) {
    TextureLibrary& library = TextureLibrary::instance();
    const std::vector<std::string> names = library.allTextureNames();
    // Fatal, because the expectations that follow take the first names and textures for granted.
    ASSERT_FALSE(names.empty());
    // The casts rely on the type numbers passed to `make`; they are needed to reach `texture` and
    // `typedSettings`, which the common base does not offer.
    auto crosshatch = std::static_pointer_cast<CrosshatchShader>(make(39));
    auto digital = std::static_pointer_cast<GlitchDigitalShader>(make(94));
    auto rgb = std::static_pointer_cast<GlitchRGBShader>(make(95));
    auto gameboy = std::static_pointer_cast<GameboyShader>(make(54));
    EXPECT_EQ(crosshatch->texture, library.textureNamed("bark1"));
    EXPECT_EQ(digital->texture, library.textureNamed("bark1"));
    EXPECT_EQ(rgb->texture, library.textureNamed("Gravel Path"));
    // Two missing textures would compare equal above, so this makes sure the library really had
    // them before they are read.
    ASSERT_TRUE(crosshatch->texture && rgb->texture);
    EXPECT_FALSE(gameboy->texture);
    // Asked for with its extension on purpose: the name must still be found and listed without it.
    const std::vector<std::string> barkFirst = library.textureNamesLedBy("bark1.png");
    const std::vector<std::string> gravelFirst = library.textureNamesLedBy("Gravel Path");
    EXPECT_EQ(barkFirst.front(), "bark1");
    EXPECT_EQ(gravelFirst.front(), "Gravel Path");
    // Compared as multisets: the order may differ, but no name may be lost, added or doubled.
    EXPECT_EQ(std::multiset<std::string>(barkFirst.begin(), barkFirst.end()),
              std::multiset<std::string>(names.begin(), names.end()));
    EXPECT_EQ(crosshatch->typedSettings->texture->options, barkFirst);
    EXPECT_EQ(digital->typedSettings->texture->options, barkFirst);
    EXPECT_EQ(rgb->typedSettings->texture->options, gravelFirst);
    std::vector<std::string> withNone = names;
    // The extra first entry moves the library's names up by one, so option 3 stands for names[2].
    withNone.insert(withNone.begin(), "No Texture");
    EXPECT_EQ(gameboy->typedSettings->texture->options, withNone);

    // Probes that show what each sampler reads at the middle of its texture.
    useTemporaryData();
    // The program's file name and the sampler differ per filter ("Glitch RGB" has a space), so
    // both are kept beside the effect.
    struct Probe {
        std::shared_ptr<Shader> effect;
        std::string program;
        std::string sampler;
    };
    // The order matters, as the expectations below pick the probes by index.
    const std::vector<Probe> probes = {{crosshatch, "Crosshatch", "rand"},
                                       {digital, "GlitchDigital", "tex2"},
                                       {rgb, "Glitch RGB", "tex2"},
                                       {gameboy, "Gameboy", "tex2"}};
    auto input = solidFrame({10, 200, 30, 255}, 16, 16);
    auto shown = [&](const Probe& probe) {
        // The effects were made with the real programs; another set-up makes them load the probe
        // programs from the temporary folder.
        probe.effect->setup();
        EXPECT_TRUE(probe.effect->program->isLoaded()) << probe.program;
        return readPixels(*render(*probe.effect, input)).centre();
    };
    // The middle of a texture: the mean of the four texels around it, as the sampler filters them.
    auto middleOf = [](const Texture& texture) {
        const Pixels p = readPixels(texture.frameBuffer);
        Rgba mean{};
        // The point 0.5, 0.5 of an even-sized texture is the corner shared by four texels, so
        // linear filtering returns their mean.
        for (int y : {p.height / 2 - 1, p.height / 2})
            for (int x : {p.width / 2 - 1, p.width / 2})
                for (int ch = 0; ch < 4; ++ch) mean[ch] += p.at(x, y)[ch];
        // Whole-number division can drop up to 0.75, which the tolerance of 4 in the comparisons
        // absorbs.
        for (int& channel : mean) channel /= 4;
        return mean;
    };
    // Both means are kept as plain colours before any choice is moved, so they stay valid when the
    // library is reloaded further down.
    const Rgba bark = middleOf(*crosshatch->texture);
    const Rgba gravel = middleOf(*rgb->texture);
    for (const auto& probe : probes) {
        write("shaders/" + probe.program + ".vert", testVert);
        write("shaders/" + probe.program + ".frag",
              probeFrag("uniform sampler2D " + probe.sampler + ";", "texture(" + probe.sampler + ", vec2(0.5))"));
    }
    EXPECT_TRUE(isNear(shown(probes[0]), bark, 4)) << describe(shown(probes[0]));
    EXPECT_TRUE(isNear(shown(probes[1]), bark, 4));
    EXPECT_TRUE(isNear(shown(probes[2]), gravel, 4));
    // Gameboy chooses no texture: its sampler reads unit 0, where the input is drawn from.
    EXPECT_TRUE(isNear(shown(probes[3]), {10, 200, 30, 255}));

    // Another choice binds the texture it names from the next frame, and keeps it through a set-up;
    // a choice that names no texture falls back to the first and reads 0 again.
    ASSERT_GT(names.size(), 2u);
    // Index 2 in this filter's own order, which has its default texture in front, not in the
    // library's order.
    const Rgba third = middleOf(*library.textureNamed(gravelFirst[2]));
    rgb->typedSettings->texture->setValue(2.0f);
    // No set-up in between: drawing alone must notice the new choice.
    EXPECT_TRUE(isNear(readPixels(*render(*rgb, input)).centre(), third, 4));
    EXPECT_TRUE(isNear(shown(probes[2]), third, 4)) << "after a set-up";
    // Past any list, and too large for a 32-bit int as well, so turning the value into an index is
    // tested along with the range.
    rgb->typedSettings->texture->setValue(3e9f);
    EXPECT_TRUE(isNear(readPixels(*render(*rgb, input)).centre(), gravel, 4));
    // The fallback is also written back to the parameter, so the setting agrees with the picture.
    EXPECT_FLOAT_EQ(rgb->typedSettings->texture->value, 0.0f);
    gameboy->typedSettings->texture->setValue(3.0f);  // names[2] behind "No Texture"
    EXPECT_TRUE(isNear(readPixels(*render(*gameboy, input)).centre(), middleOf(*library.textureNamed(names[2])), 4));

    // A library without the named textures: nothing is bound, the choices are empty.
    library.load();
    EXPECT_TRUE(library.allTextureNames().empty());
    // The fourth probe is left out because this part is about filters that choose a texture by
    // themselves.
    for (const auto& probe : {probes[0], probes[1], probes[2]}) {
        // With no texture bound the sampler reads unit 0, so the input's colour comes through.
        EXPECT_TRUE(isNear(shown(probe), {10, 200, 30, 255})) << probe.program;
        EXPECT_FALSE(std::static_pointer_cast<FilterShader>(probe.effect)->texture) << probe.program;
    }
    EXPECT_TRUE(crosshatch->typedSettings->texture->options.empty());
    // The list of choices is rebuilt by a set-up, which leaves only the entry that needs no
    // library.
    gameboy->setup();
    EXPECT_EQ(gameboy->typedSettings->texture->options, std::vector<std::string>{"No Texture"});
    // The folder must be set back before loading, or the library would be read from the temporary
    // one again and later tests would find it empty.
    ofSetDataPathRoot(dataDir());
    library.load();  // as it was, for the rest of the process
}

// Files written while the choices listed the library alphabetically saved a bare index, whose
// untouched 0 showed the effect's own texture: each index still shows what it showed, and the next
// save names its texture, so that file reads back the same.
TEST_F(FilterTableTest, TextureChoicesSavedInTheOlderOrderShowWhatTheyShowed) {
    TextureLibrary& library = TextureLibrary::instance();
    const std::vector<std::string> alphabetical = library.allTextureNames();
    // At least three names, so that an index other than the first and the last gets tried.
    ASSERT_GT(alphabetical.size(), 2u);
    auto input = solidFrame({10, 200, 30, 255}, 16, 16);
    const struct {
        ShaderType type;
        // The key in the saved JSON, which is case-sensitive: type 95 spells it with a capital.
        const char* choice;
        const char* own;
    } cases[] = {{39, "texture", "bark1"}, {94, "texture", "bark1"}, {95, "Texture", "Gravel Path"}};
    for (const auto& c : cases) {
        // A complete save of the defaults serves as the base; only the texture entry is replaced
        // below.
        nlohmann::json saved = make(c.type)->settings()->serialize();
        // Runs one step beyond the list on purpose. With five names k goes from 0 to 5, and 5 is
        // the index past the end.
        for (size_t k = 0; k < alphabetical.size() + 1; ++k) {
            SCOPED_TRACE(std::to_string(c.type) + " saved " + std::to_string(k));
            // 0 showed the own texture, an index past the end the first of the list.
            const std::string before = k == 0 ? c.own : alphabetical[k < alphabetical.size() ? k : 0];
            // Replaces the whole entry, so no texture name is left beside the number; that is the
            // form the older files have.
            saved["param"][c.choice] = {{"value", k}};
            auto older = std::static_pointer_cast<FilterShader>(make(c.type, saved.dump()));
            // The texture is looked up while drawing, so `texture` can be checked only after a
            // frame.
            render(*older, input);
            ASSERT_TRUE(older->texture);
            EXPECT_EQ(older->texture->name, before);

            const nlohmann::json rewritten = older->settings()->serialize();
            // Without the name the new file would hold a bare number again and would be read in
            // the old order the next time.
            EXPECT_EQ(rewritten["param"][c.choice]["stringValue"], before);
            // Second round: the rewritten file must give the same texture, so the translation is
            // not applied twice.
            auto reread = std::static_pointer_cast<FilterShader>(make(c.type, rewritten.dump()));
            render(*reread, input);
            ASSERT_TRUE(reread->texture);
            EXPECT_EQ(reread->texture->name, before);
        }
    }
}

// ---- Bad input ----------------------------------------------------------------------------------

// Without its program every filter logs, draws its input and loads the repaired file on a later
// setup.
TEST_F(FilterTableTest, WithoutItsProgramEveryFilterShowsItsInputUntilRepaired) {
    // The folder holds no programs yet, so each filter below starts without one.
    useTemporaryData();
    std::set<ShaderType> seen;
    auto input = solidFrame({200, 60, 20, 255}, 16, 16);
    for (const auto& c : filterCases()) {
        if (!seen.insert(c.type).second) continue;
        SCOPED_TRACE(shaderTypeName(c.type));
        // Declared outside the capture, since the effect is needed after the log has been
        // collected.
        std::shared_ptr<Shader> effect;
        // Uses `makeEffect` directly, because `make` expects the program to be loaded and would
        // report a failure here.
        const std::string log = captureStdout([&] { effect = makeEffect(c.type, "id", nlohmann::json(0)); });
        ASSERT_TRUE(effect);
        // Taken from the effect itself, so the table does not need to know the file names.
        const std::string programPath = effect->programPath();
        EXPECT_NE(log.find("Could not load shader program " + programPath), std::string::npos) << log;
        EXPECT_FALSE(effect->program->isLoaded());
        EXPECT_TRUE(isNear(readPixels(*render(*effect, input)).centre(), {200, 60, 20, 255}));

        // Drops the leading folder, as `copyProgram` is given the bare name: "shaders/Pixel"
        // becomes "Pixel".
        copyProgram(programPath.substr(std::string("shaders/").size()));
        // The same object is set up again, so recovery must work without making a new effect.
        effect->setup();
        EXPECT_TRUE(effect->program->isLoaded());
    }
}

// ---- Contact sheets -----------------------------------------------------------------------------

// The contact sheets: every filter of the table, with its case's parameters, on the test image and
// on Plasma, labelled. Each tile shows a picture of its own; the sheets are written when
// HALCYRA_SCREENSHOT_DIR is set.
TEST_F(FilterTableTest, ContactSheetsOfEveryFilter) {
    // Type 24 only supplies the second input picture and is not itself on a sheet.
    auto plasma = make(24);
    auto plasmaFrame = solidFrame({0, 0, 0, 255}, kImageWidth, kImageHeight);
    // Before the plasma is drawn, so that it and the filters see the same time.
    setTime(2.0f);
    auto plasmaImage = render(*plasma, plasmaFrame);
    const Pixels plasmaPixels = readPixels(*plasmaImage);
    ContactSheet onImage(6, kImageWidth, kImageHeight);
    ContactSheet onPlasma(6, kImageWidth, kImageHeight);
    // The plain input comes first on each sheet, to compare the other tiles with.
    onImage.add("input", testImagePixels());
    onPlasma.add("input", plasmaPixels);
    // Shown for completeness, but their tile is their input here: Background fills only transparent
    // parts (both inputs are opaque), Paint draws only the strokes a user paints, and 16bit's pixels
    // are under 2 px on a 320 x 180 frame. They only have to show something.
    const std::set<ShaderType> showsItsInput{49, 55, 124};
    std::set<ShaderType> seen;
    for (const auto& c : filterCases()) {
        // One tile per type, taken from its first row; the extra looks of a type do not appear.
        if (!seen.insert(c.type).second) continue;
        // An empty picture, handed over in place of the input for the filters that may show it
        // unchanged, so they are not compared with it.
        const Pixels blank;
        const std::string label =
            shaderTypeName(c.type) + (std::string(c.param) == "{}" ? "" : " " + std::string(c.param));
        auto effect = make(c.type, paramJson(c.param));
        // Rendered outside the check because the pixels are used twice, for the check and for the
        // tile.
        const Pixels onTestImage = readPixels(*render(*effect, testImage));
        EXPECT_TRUE(drawsItsOwnPicture(onTestImage, showsItsInput.count(c.type) ? blank : testImagePixels()))
            << label << " on the test image";
        onImage.add(label, onTestImage);
        // Built anew for the second picture, so nothing kept from the first frame carries over. It
        // lives until the pixels have been read.
        const Pixels overPlasma = readPixels(*render(*make(c.type, paramJson(c.param)), plasmaImage));
        EXPECT_TRUE(drawsItsOwnPicture(overPlasma, showsItsInput.count(c.type) ? blank : plasmaPixels)) << label << " on Plasma";
        onPlasma.add(label, overPlasma);
    }
    // Unset in an ordinary run, when the checks above still count and no file is written.
    if (const char* folder = std::getenv("HALCYRA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(onImage.save(std::filesystem::path(folder) / "filters-on-test-image.png"));
        EXPECT_TRUE(onPlasma.save(std::filesystem::path(folder) / "filters-on-plasma.png"));
    }
}

}  // namespace
}  // namespace halcyra::test
