#pragma once
// Shared by the filter tests: the expected parameter table of a settings object, a generated test
// image (colour bars over a grey ramp) and measures of a frame's pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graph/Settings.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"
#include "tests/effects/generators/EffectTestSupport.h"

namespace halcyra::test {

// One listed Parameter as a settings table gives it.
struct Row {
    const char* label;
    ParameterType type;
    float value, min, max;
    bool hasOscillator;
};

// The settings list exactly `rows`, in order, carry `name`, and hold one oscillator per row that
// has one, in row order.
inline void expectRows(const Settings& settings, const std::string& name, const std::vector<Row>& rows) {
    EXPECT_EQ(settings.name, name);
    ASSERT_EQ(settings.parameters.size(), rows.size()) << name;
    size_t oscillator = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Parameter& p = *settings.parameters[i];
        EXPECT_EQ(p.name, rows[i].label) << name;
        EXPECT_EQ(p.type, rows[i].type) << p.name;
        EXPECT_FLOAT_EQ(p.value, rows[i].value) << p.name;
        EXPECT_FLOAT_EQ(p.min, rows[i].min) << p.name;
        EXPECT_FLOAT_EQ(p.max, rows[i].max) << p.name;
        EXPECT_EQ(p.settingsName, name) << p.name;
        if (!rows[i].hasOscillator) continue;
        ASSERT_LT(oscillator, settings.oscillators.size()) << p.name;
        EXPECT_EQ(settings.oscillators[oscillator++]->target, settings.parameters[i]) << p.name;
    }
    EXPECT_EQ(oscillator, settings.oscillators.size()) << name;
}

// The test image: 320 x 180, eight 40-pixel colour bars (white, yellow, cyan, green, magenta, red,
// blue, black) over rows 0 to 89, a grey ramp from black at the left to white at the right below.
// Moves every listed Parameter off its default (a save then has something to carry).
inline void moveParametersOffDefaults(Settings& settings) {
    for (size_t i = 0; i < settings.parameters.size(); ++i) {
        Parameter& p = *settings.parameters[i];
        if (p.type == ParameterType_Color)
            p.setColor(0.25f, 0.5f, 0.75f, 1.0f);
        else if (p.type == ParameterType_Bool)
            p.setBoolValue(!p.boolValue);
        else if (p.type == ParameterType_Int)
            p.setIntValue(static_cast<int>(p.min) + 1);
        else
            p.setValue(p.min + (p.max - p.min) * (0.3f + 0.05f * static_cast<float>(i)));
    }
}

inline constexpr int kImageWidth = 320;
inline constexpr int kImageHeight = 180;
inline constexpr int kBarWidth = 40;
inline constexpr int kBarRows = 90;
inline const Rgba kBarColours[8] = {{255, 255, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {0, 255, 0, 255},
                                    {255, 0, 255, 255},   {255, 0, 0, 255},   {0, 0, 255, 255},   {0, 0, 0, 255}};

inline Pixels testImagePixels() {
    Pixels image{kImageWidth, kImageHeight, std::vector<uint8_t>(kImageWidth * kImageHeight * 4)};
    for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            const size_t i = (static_cast<size_t>(y) * kImageWidth + x) * 4;
            const int grey = (x * 255 + (kImageWidth - 1) / 2) / (kImageWidth - 1);
            const Rgba c = y < kBarRows ? kBarColours[x / kBarWidth] : Rgba{grey, grey, grey, 255};
            for (int ch = 0; ch < 4; ++ch) image.rgba[i + ch] = static_cast<uint8_t>(c[ch]);
        }
    }
    return image;
}

// A rectangle of pixels, [x0, x1) x [y0, y1).
struct Area {
    int x0, y0, x1, y1;
    int count() const { return (x1 - x0) * (y1 - y0); }
};
inline constexpr Area kBars{0, 0, kImageWidth, kBarRows};
inline constexpr Area kRamp{0, kBarRows, kImageWidth, kImageHeight};
inline constexpr Area kWhole{0, 0, kImageWidth, kImageHeight};
// The middle of bar `i`, away from its edges.
inline Area barMiddle(int i) {
    return {i * kBarWidth + 10, 20, i * kBarWidth + 30, 70};
}

inline int luma(const Rgba& c) {
    return (299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000;
}
inline int maxChannel(const Rgba& c) {
    return std::max(c[0], std::max(c[1], c[2]));
}

// The mean of channel `channel` over `area`.
inline double channelMean(const Pixels& p, Area area, int channel) {
    double sum = 0;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) sum += p.at(x, y)[channel];
    return sum / area.count();
}

// The energy of the steps between neighbouring pixels (right and down, squared), all colour
// channels: a blur spreads a step over many small ones and so lowers it.
inline double highFrequency(const Pixels& p, Area area) {
    double sum = 0;
    for (int y = area.y0; y + 1 < area.y1; ++y) {
        for (int x = area.x0; x + 1 < area.x1; ++x) {
            const Rgba c = p.at(x, y), right = p.at(x + 1, y), down = p.at(x, y + 1);
            for (int ch = 0; ch < 3; ++ch) {
                const double across = c[ch] - right[ch], below = c[ch] - down[ch];
                sum += across * across + below * below;
            }
        }
    }
    return sum;
}

// The share of the pixels of `area` for which `test` holds.
template <class Test>
double share(const Pixels& p, Area area, Test test) {
    int hits = 0;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x)
            if (test(p.at(x, y), x, y)) ++hits;
    return static_cast<double>(hits) / area.count();
}

}  // namespace halcyra::test
