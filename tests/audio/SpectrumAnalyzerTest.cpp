/*
 * Checks the analyser against values known in advance for sines that fall on a single bin. A frame
 * goes in through processFrame(), and the tests then read back the magnitudes, RMS and mel bands
 * it left behind. The window and the mel edges are read without a frame, since they follow from
 * the frame size and the rate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/SpectrumAnalyzer.h"
#include "tests/audio/AudioTestSupport.h"

using namespace halcyra::test;

TEST(SpectrumAnalyzer, FullScaleSineOnABinPeaksThereAtAQuarterOfTheFrame) {
    SpectrumAnalyzer analyzer(512, 44100);
    for (int bin : {3, 10, 64, 200, 250}) {
        std::vector<float> frame = sineFrame(bin);
        analyzer.processFrame(frame.data());
        const std::vector<float>& magnitude = analyzer.magnitudeSpectrum();
        ASSERT_EQ(magnitude.size(), 256u);
        auto peak = std::max_element(magnitude.begin(), magnitude.end());
        EXPECT_EQ(peak - magnitude.begin(), bin);
        // Half of the sine's amplitude falls on the positive frequency and the Hann window
        // averages about one half, so the peak is 512 * 1/2 * 1/2 = 128.
        EXPECT_NEAR(*peak, 128.0f, 0.5f) << bin;
        // The Hann window spreads half of that into each neighbour.
        EXPECT_NEAR(magnitude[static_cast<size_t>(bin + 1)], 64.0f, 0.5f) << bin;
        // A full-scale sine has an RMS of sqrt(1/2), which holds only if the level is taken before
        // windowing.
        EXPECT_NEAR(analyzer.rootMeanSquare(), std::sqrt(0.5f), 1e-3f) << bin;
    }
}

TEST(SpectrumAnalyzer, HannWindowIsSymmetric) {
    SpectrumAnalyzer analyzer(512, 44100);
    const std::vector<float>& w = analyzer.window();
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    // A zero at the last sample too means the window divides by 511, not 512, so mirrored indexes
    // add up to 511, as 100 and 411 do.
    EXPECT_FLOAT_EQ(w[511], 0.0f);
    EXPECT_FLOAT_EQ(w[100], w[411]);
}

TEST(SpectrumAnalyzer, MelEdgesFollowTheRate) {
    struct Case {
        int rateHz;
        std::vector<int> edges;
    };
    for (const Case& c : {Case{44100, {0, 2, 5, 9, 14, 20, 28, 38, 51, 68, 90, 117, 152, 198, 256}},
                          Case{48000, {0, 2, 5, 9, 13, 19, 27, 37, 50, 66, 88, 115, 151, 197, 256}}}) {
        // Starts at another rate, so edges left over from construction would fail.
        SpectrumAnalyzer analyzer(512, 8000);
        analyzer.setSamplingFrequency(c.rateHz);
        EXPECT_EQ(analyzer.melFilterBank().edgeBins(), c.edges) << c.rateHz;
    }
}

TEST(SpectrumAnalyzer, MelFiltersAreTrianglesBetweenTheirEdges) {
    SpectrumAnalyzer analyzer(512, 44100);
    const MelFilterBank& bank = analyzer.melFilterBank();
    // Band 4 spans bins 14 .. 28 with its centre at 20.
    EXPECT_FLOAT_EQ(bank.weight(4, 14), 0.0f);
    EXPECT_FLOAT_EQ(bank.weight(4, 17), 0.5f);
    EXPECT_FLOAT_EQ(bank.weight(4, 20), 1.0f);
    EXPECT_FLOAT_EQ(bank.weight(4, 24), 0.5f);
    EXPECT_FLOAT_EQ(bank.weight(4, 28), 0.0f);
    // Band 0 has lo = 0 and centre 2: rising from 0.
    EXPECT_FLOAT_EQ(bank.weight(0, 1), 0.5f);

    // A sine on bin 20 puts its energy into band 4 (weight 1) and the neighbours' tails.
    std::vector<float> frame = sineFrame(20);
    analyzer.processFrame(frame.data());
    std::vector<float> bands = analyzer.melSpectrum();
    ASSERT_EQ(bands.size(), 13u);
    EXPECT_EQ(std::max_element(bands.begin(), bands.end()) - bands.begin(), 4);
    double expected = 0.0;
    const std::vector<float>& m = analyzer.magnitudeSpectrum();
    // Bands sum power, not magnitude: bin 20 gives about 128 * 128, and bins 19 and 21 add about
    // 64 * 64 times 5/6 and 7/8, roughly 23300 in all.
    for (int k = 14; k < 28; ++k) expected += m[static_cast<size_t>(k)] * m[static_cast<size_t>(k)] * bank.weight(4, k);
    EXPECT_NEAR(bands[4], expected, expected * 1e-6);
}

TEST(SpectrumAnalyzer, FrameSizeChangeResizesEverything) {
    SpectrumAnalyzer analyzer(512, 44100);
    analyzer.setFrameSize(1024);
    EXPECT_EQ(analyzer.magnitudeSpectrum().size(), 512u);
    EXPECT_EQ(analyzer.window().size(), 1024u);
    EXPECT_EQ(analyzer.melFilterBank().edgeBins().back(), 512);
    std::vector<float> frame(1024);
    // 40 whole cycles in 1024 samples land on bin 40, and the peak grows with the frame to 1024 /
    // 4 = 256.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<float>(std::sin(2.0 * M_PI * 40.0 * i / 1024.0));
    analyzer.processFrame(frame.data());
    auto& m = analyzer.magnitudeSpectrum();
    EXPECT_EQ(std::max_element(m.begin(), m.end()) - m.begin(), 40);
    EXPECT_NEAR(m[40], 256.0f, 0.5f);
}
