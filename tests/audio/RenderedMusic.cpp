/*
 * Renders short loops of drums, bass and chords whose beat times are known exactly. A style holds
 * its patterns as text, one character for each sixteenth of a bar; renderMusic walks the bars step
 * by step and mixes a sound into one buffer wherever a pattern asks for it. The sounds are made by
 * sox on first use and kept by Instruments for the length of one render. If one of them comes out
 * empty, a flag is set, the mix is dropped and the result has neither samples nor beats.
 */
#include "tests/audio/RenderedMusic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>

namespace halcyra::test {

namespace {

// Bass notes (A minor pentatonic, A1 to G2) and the chords of a four-bar round (Am F C G).
constexpr double kBassHz[] = {55.0, 65.41, 73.42, 82.41, 98.0};
// Added to the bass digit of the pattern, by bar of the round, so one written line moves with the
// chords.
constexpr int kBassShiftPerBar[] = {0, 0, 2, 1};
constexpr double kChordHz[4][3] = {
    {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {196.0, 261.63, 329.63}, {196.0, 246.94, 293.66}};

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// Runs sox with `effects` on a null input and reads the mono floats back; empty on failure.
std::vector<float> soxSound(const std::filesystem::path& folder, const std::string& name, int rateHz, int channels,
                            const std::string& effects) {
    // The path stands in single quotes in the shell command, so the folder's name must hold none
    // itself.
    auto path = folder / (name + ".f32");
    // With -R sox draws the same noise on each run. The channel count before -n is that of the
    // null input, so synth can give each tone a channel of its own.
    std::string command = "sox -R -q -V1 -r " + std::to_string(rateHz) + " -c " + std::to_string(channels) +
                          " -n -t f32 -c 1 '" + path.string() + "' " + effects;
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The file is opened at its end, so the position is its size in bytes: 61740 bytes make 15435
    // floats.
    std::vector<float> samples(static_cast<size_t>(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return samples;
}

// The instruments one style needs, each made once.
class Instruments {
public:
    Instruments(std::filesystem::path folder, int rateHz) : folder(std::move(folder)), rateHz(rateHz) {}

    const std::vector<float>& get(const std::string& name, int channels, const std::string& effects) {
        // The name alone is the key, and the effects of a later call with the same name are
        // ignored. Whatever varies within a render, such as the note or the chord, must therefore
        // be part of the name. The references handed out stay valid because a map does not move
        // its entries.
        auto found = sounds.find(name);
        if (found == sounds.end()) {
            found = sounds.emplace(name, soxSound(folder, name, rateHz, channels, effects)).first;
            // The empty result is kept as well, so a sound that failed is not tried again at each
            // step.
            if (found->second.empty()) isBroken = true;
        }
        return found->second;
    }
    const std::vector<float>& kick() { return get("kick", 1, "synth 0.35 sine 130:42 fade q 0.001 0.35 0.3 vol 0.95"); }
    const std::vector<float>& snareBody() {
        return get("snare-body", 1, "synth 0.12 sine 200:165 fade q 0.001 0.12 0.11");
    }
    const std::vector<float>& snareNoise() {
        return get("snare-noise", 1, "synth 0.2 whitenoise vol 0.5 band 2600 1800 fade q 0.001 0.2 0.19");
    }
    const std::vector<float>& closedHat() {
        return get("closed-hat", 1, "synth 0.045 whitenoise vol 0.5 highpass 7000 fade q 0.001 0.045 0.04");
    }
    const std::vector<float>& openHat() {
        return get("open-hat", 1, "synth 0.3 whitenoise vol 0.5 highpass 6000 fade q 0.002 0.3 0.27");
    }
    // The note indexes the five bass frequencies and must be 0 to 4.
    const std::vector<float>& bass(int note) {
        return get("bass-" + std::to_string(note), 1,
                   "synth 0.5 sawtooth " + number(kBassHz[note]) + " lowpass 420 fade q 0.006 0.5 0.2");
    }
    // 'stab', 'pad' (a held bar) or 'power' (a distorted fifth) on chord `index` of the round.
    const std::vector<float>& chord(const std::string& kind, int index, double barSeconds) {
        const double* hz = kChordHz[index];
        std::string name = kind + "-" + std::to_string(index);
        // The root an octave down and the fifth above it: for the first chord 110 and 165 Hz. It
        // lasts half a bar, so two of them fill one.
        if (kind == "power") {
            return get(name, 2,
                       "synth " + number(barSeconds / 2) + " sawtooth " + number(hz[0] / 2) + " sawtooth " +
                           number(hz[0] * 0.75) + " remix - overdrive 18 lowpass 2500 fade q 0.004 " +
                           number(barSeconds / 2) + " 0.1 vol 0.5");
        }
        std::string tones = " sawtooth " + number(hz[0]) + " sawtooth " + number(hz[1]) + " sawtooth " + number(hz[2]);
        if (kind == "pad") {
            return get(name, 3,
                       "synth " + number(barSeconds) + tones + " remix - lowpass 900 fade q 0.4 " + number(barSeconds) +
                           " 0.4 vol 0.5");
        }
        // Reached by any kind other than the two above.
        return get(name, 3, "synth 0.3" + tones + " remix - lowpass 1800 fade q 0.003 0.3 0.22 vol 0.5");
    }

    bool isBroken = false;

private:
    std::filesystem::path folder;
    int rateHz;
    std::map<std::string, std::vector<float>> sounds;
};

// A rest, or any other character, gives 0, which the callers' conditions take as nothing to play.
double velocityOf(char step) {
    switch (step) {
        case 'X':
            return 1.0;
        case 'x':
            return 0.7;
        case 'g':
            return 0.28;
        default:
            return 0.0;
    }
}

}  // namespace

// Each pattern needs sixteen characters, as the render reads them by step without checking the
// length. Bass digits choose a note, and the chord column may hold a word instead of a pattern.
const std::vector<MusicStyle>& musicStyles() {
    // clang-format off
    static const std::vector<MusicStyle> styles = {
        // name      bpm  swing  16th   kick                snare               closed hat          open hat            bass                chord               fill snare
        {"boombap",   92, 0.60, false, "X......x.xX.....", "....X.......X..g", "x.x.x.x.x.x.x.xx", "..............x.", "0......0.2......", "X.......x.......", "....X.......XgXx"},
        {"dembow",   100, 0.50, false, "X...X...X...X...", "...x..X....x..X.", "x.x.x.x.x.x.x.x.", "................", "0...0..2..0.0...", "pad",              "...x..X....xxxXX"},
        {"funk",     108, 0.56, true,  "X..x..x...X..x..", "....X..g.g..X..g", "Xxxxxxxxxxxxxxxx", "..x.............", "0..0..3.2.0..4.1", "..x..X......x...", "....X..g.gXgXXXX"},
        {"house",    124, 0.50, false, "X...X...X...X...", "....X.......X...", "x.xxx.xxx.xxx.xx", "..x...x...x...x.", "..0...0...0..20.", "pad",              "....X.......XxXX"},
        {"rock",     132, 0.50, false, "X.......X.x.....", "....X.......X...", "X.x.X.x.X.x.X.x.", "................", "0.0.0.0.0.0.0.0.", "power",            "....X...XxXxXXXX"},
        {"techno",   140, 0.50, false, "X...X...X...X...", "....x.......x...", "xxxxxxxxxxxxxxxx", "..X...X...X...X.", ".00..00..00..00.", "...x......x.....", "....x.......xxxX"},
    };
    // clang-format on
    return styles;
}

RenderedMusic renderMusic(const MusicStyle& style, double seconds, const std::filesystem::path& folder, int rateHz) {
    RenderedMusic music;
    music.rateHz = rateHz;
    const double beatSeconds = 60.0 / style.bpm;
    const double barSeconds = 4.0 * beatSeconds;
    const size_t length = static_cast<size_t>(seconds * rateHz);
    std::vector<double> mix(length, 0.0);
    Instruments instruments(folder, rateHz);
    // Seeded from the style's name, so a style gets the same small shifts at each render with the
    // same standard library.
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(style.name)));
    std::uniform_real_distribution<double> lateness(-0.003, 0.003);
    std::uniform_real_distribution<double> loudness(0.9, 1.08);

    auto place = [&](const std::vector<float>& sound, double at, double gain) {
        // A negative time would turn into a huge index once cast to an unsigned type.
        if (at < 0.0) at = 0.0;
        size_t start = static_cast<size_t>(std::lround(at * rateHz));
        // A sound that runs past the end is cut there, and one that starts past it adds nothing.
        for (size_t i = 0; i < sound.size() && start + i < length; ++i) mix[start + i] += gain * sound[i];
    };
    // Where step `step` of a bar starts, swing included.
    auto stepTime = [&](int step) {
        int inBeat = step % 4;
        double position;  // in beats from the beat's start
        if (style.isSixteenthSwing) {
            // Only the second and fourth sixteenths move: a swing of 0.56 puts the four steps at
            // 0, 0.28, 0.5 and 0.78 of the beat.
            position = (inBeat / 2) * 0.5 + (inBeat % 2 ? style.swing * 0.5 : 0.0);
        } else {
            const double offbeat = style.swing;
            // Here the middle eighth moves and the sixteenths halve what lies on each side: a
            // swing of 0.60 gives 0, 0.3, 0.6 and 0.8. At 0.50 the steps are even.
            const double positions[] = {0.0, offbeat / 2.0, offbeat, offbeat + (1.0 - offbeat) / 2.0};
            position = positions[inBeat];
        }
        return ((step / 4) + position) * beatSeconds;
    };

    // Rounded up, so a part of a bar at the end is filled too: 10 s at 100 bpm is 4.17 bars of 2.4
    // s, hence 5.
    const int bars = static_cast<int>(std::ceil(seconds / barSeconds));
    const std::string chordKind = style.chord;
    for (int bar = 0; bar < bars; ++bar) {
        const double barStart = bar * barSeconds;
        // The fourth bar of each round plays the fill.
        const char* snare = bar % 4 == 3 ? style.fillSnare : style.snare;
        const int round = bar % 4;
        if (chordKind == "pad") place(instruments.chord("pad", round, barSeconds), barStart, 0.22);
        for (int step = 0; step < 16; ++step) {
            // The beats stay on the grid, so that they are the known answer; the rest is played.
            bool isBeat = step % 4 == 0;
            // Drawn once for the step, so the sounds that share it stay together.
            double at = barStart + stepTime(step) + (isBeat ? 0.0 : lateness(random));
            double feel = isBeat ? 1.0 : loudness(random);
            if (double v = velocityOf(style.kick[step])) place(instruments.kick(), at, 0.9 * v * feel);
            if (double v = velocityOf(snare[step])) {
                place(instruments.snareBody(), at, 0.45 * v * feel);
                place(instruments.snareNoise(), at, 0.4 * v * feel);
            }
            if (double v = velocityOf(style.closedHat[step])) place(instruments.closedHat(), at, 0.16 * v * feel);
            if (double v = velocityOf(style.openHat[step])) place(instruments.openHat(), at, 0.14 * v * feel);
            if (char note = style.bass[step]; note >= '0' && note <= '4') {
                // The shift wraps around the scale: digit 4 in the fourth bar gives (4 + 1) % 5 =
                // 0, the 55 Hz note.
                int index = (note - '0' + kBassShiftPerBar[round]) % 5;
                place(instruments.bass(index), at, 0.3 * feel);
            }
            // The words must not reach the pattern lookup below, since they are shorter than
            // sixteen characters.
            if (chordKind == "power" && step % 8 == 0) {
                place(instruments.chord("power", round, barSeconds), at, 0.2);
            } else if (chordKind != "pad" && chordKind != "power") {
                if (double v = velocityOf(style.chord[step]))
                    place(instruments.chord("stab", round, barSeconds), at, 0.2 * v);
            }
        }
    }
    if (instruments.isBroken) return music;

    // Starts just above zero, so a silent mix is not divided by zero.
    double peak = 1e-9;
    for (double v : mix) peak = std::max(peak, std::fabs(v));
    music.samples.resize(length);
    // The loudest sample lands at 0.8 of full scale: with a peak of 1.6 everything is halved.
    for (size_t i = 0; i < length; ++i) music.samples[i] = static_cast<float>(mix[i] * 0.8 / peak);
    // Multiplied out rather than summed, so rounding does not build up. Two seconds at 100 bpm
    // give 0, 0.6, 1.2 and 1.8; a beat right at the end is left out.
    for (int beat = 0; beat * beatSeconds < seconds; ++beat) music.beatTimes.push_back(beat * beatSeconds);
    return music;
}

}  // namespace halcyra::test
