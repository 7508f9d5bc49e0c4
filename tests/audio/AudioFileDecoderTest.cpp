/*
 * Runs the decoder on real files in a temporary folder: tones that the sox command line tool
 * synthesises in three formats, then a missing path and a text file named as an mp3, which must
 * give empty audio and one log entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/audio/AudioFileDecoder.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace halcyra::test;

TEST(AudioFileDecoder, DecodesFramesChannelsAndRate) {
    struct Case {
        const char* extension;
        int rateHz;
        int channels;
    };
    TempDir dir;
    for (Case c : {Case{"wav", 44100, 2}, Case{"flac", 48000, 1}, Case{"ogg", 22050, 2}}) {
        auto path = dir.path() / (std::string("tone.") + c.extension);
        // One second of a 441 Hz sine at half scale on every channel.
        std::string command = "sox -q -r " + std::to_string(c.rateHz) + " -c " + std::to_string(c.channels) + " -n '" +
                              path.string() + "' synth 1 sine 441 vol 0.5";
        // A non-zero status, as when sox is not installed, ends the whole test here, before
        // anything is decoded.
        ASSERT_EQ(std::system(command.c_str()), 0);
        DecodedAudio audio = AudioFileDecoder::decode(path.string());
        EXPECT_EQ(audio.channelCount, c.channels) << c.extension;
        EXPECT_EQ(audio.sampleRateHz, c.rateHz) << c.extension;
        // One second holds as many frames as the rate; the 2% leaves 882 frames either way at
        // 44100 Hz.
        EXPECT_NEAR(static_cast<double>(audio.frameCount()), c.rateHz, c.rateHz * 0.02) << c.extension;
        float peak = 0.0f;
        for (float v : audio.samples) peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(peak, 0.5f, 0.03f) << c.extension;
    }
}

TEST(AudioFileDecoder, FailuresLogAndGiveNothing) {
    TempDir dir;
    auto garbage = dir.path() / "noise.mp3";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // decoder opens it.
    std::ofstream(garbage) << "this is not a sound file at all";
    for (auto path : {dir.path() / "missing.wav", garbage}) {
        // Made anew for each path, so the single entry expected below belongs to this decode.
        LogCapture log;
        DecodedAudio audio = AudioFileDecoder::decode(path.string());
        EXPECT_TRUE(audio.isEmpty());
        EXPECT_EQ(audio.frameCount(), 0u);
        auto entries = log.entries();
        // Must stop the test on a mismatch, since entries[0] is read next.
        ASSERT_EQ(entries.size(), 1u) << path;
        EXPECT_EQ(entries[0].module, "AudioFileDecoder");
        EXPECT_NE(entries[0].message.find(path.string()), std::string::npos);
    }
}
