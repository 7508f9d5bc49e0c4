#pragma once
// What an audio-reactive generator reads of the selected audio source in one frame, and the frame
// clock of the generators that keep state between frames.
//
// Threads: engine thread. The source's block is read as it stands, without a lock (the analysis
// writes single floats); the frame holds the source alive while the generator renders.
#include <memory>
#include <vector>

class AudioSource;
class ofShader;

class AudioFrame {
public:
    static constexpr int kRowLength = 256;
    static constexpr int kHistoryLength = 1024;

    // The current source of the audio service, or none.
    AudioFrame();
    explicit AudioFrame(std::shared_ptr<AudioSource> source);

    bool hasSource() const { return source != nullptr; }
    // Rows 0 (scaled spectrum), 1, 2 (waveform) and 3 (newest samples) of the block; zeros without
    // a source.
    const float* row(int index) const;
    const float* spectrum() const { return row(0); }
    // The four newest sample rows after the block, oldest first (1024 values); zeros without a source.
    const float* history() const;
    // Copies of the scaled spectrum and waveform vectors (empty without a source).
    std::vector<float> scaledSpectrum() const;
    std::vector<float> waveform() const;
    // The source's "Lows", "Highs", "BPM" (beat pulse) and "bpm" (tempo); 0, 0, 0 and 120 without one.
    float lows() const;
    float highs() const;
    float beatPulse() const;
    float tempo() const;

    // The usual audio upload: `name` as 256 floats of `row`, only when there is a source.
    void upload(const ofShader& program, const char* name = "audio", int row = 0) const;
    // `name` as 256 floats of `row`, zeros without a source (set every frame).
    void uploadAlways(const ofShader& program, const char* name = "audio", int row = 0) const;

    std::shared_ptr<AudioSource> source;
};

// The change of the global "Time" since the generator's previous frame: 0 on the first frame and
// whenever the change is negative or above 0.25.
struct FrameClock {
    float lastTime = 0.0f;
    bool hasLastTime = false;

    float advance(float time);
};
