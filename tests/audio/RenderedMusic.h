#pragma once
// Music for the beat tests, made at test time: drum, bass and chord one-shots synthesised by sox,
// laid out in C++ on a 16-step grid with swing, accents, ghost notes and a little human timing
// on the off-beats, so that the times of the true beats are known exactly.
#include <filesystem>
#include <string>
#include <vector>

namespace halcyra::test {

// One style of groove. Each pattern is a bar of sixteen steps: 'X' accent, 'x' normal,
// 'g' ghost note, '.' rest. The beats fall on steps 0, 4, 8 and 12.
struct MusicStyle {
    const char* name;
    double bpm;
    double swing;           // 0.5 straight; the first note's share of a swung pair
    bool isSixteenthSwing;  // swing the odd sixteenths, otherwise the off-beat eighths
    const char* kick;
    const char* snare;
    const char* closedHat;
    const char* openHat;
    const char* bass;       // per step '0'..'4', a note of the bar's scale; '.' rest
    const char* chord;      // stabs as a pattern; or "pad" (held chords), "power" (a fifth per half bar)
    const char* fillSnare;  // the snare of every fourth bar
};

// Several styles from 92 to 140 BPM: boom-bap, dembow, funk, house, rock, techno.
const std::vector<MusicStyle>& musicStyles();

// A rendered clip: mono samples at `rateHz` and the times (s) of its true beats.
struct RenderedMusic {
    std::vector<float> samples;
    int rateHz = 44100;
    std::vector<double> beatTimes;
};

// Renders `seconds` of `style` (the instruments are made with sox in `folder`). Empty samples
// when sox fails.
RenderedMusic renderMusic(const MusicStyle& style, double seconds, const std::filesystem::path& folder,
                          int rateHz = 44100);

}  // namespace halcyra::test
