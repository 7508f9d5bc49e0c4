#pragma once
// The kit's sound buffer: interleaved float samples with their channel count and rate.
#include <cstddef>
#include <vector>

class ofSoundBuffer {
public:
    ofSoundBuffer() = default;
    ofSoundBuffer(size_t frames, size_t channels, unsigned sampleRateHz) { allocate(frames, channels, sampleRateHz); }

    // frames * channels zeros. Allocates only when the buffer grows.
    void allocate(size_t frames, size_t channels, unsigned sampleRateHz) {
        channelCount = channels;
        rateHz = sampleRateHz;
        samples.assign(frames * channels, 0.0f);
    }
    // Keeps the capacity: cheap on the sound thread once the buffer has held this many samples.
    void resize(size_t sampleCount) { samples.resize(sampleCount); }
    void set(float value) {
        for (float& sample : samples) sample = value;
    }

    std::vector<float>& getBuffer() { return samples; }
    const std::vector<float>& getBuffer() const { return samples; }
    float& operator[](size_t index) { return samples[index]; }
    const float& operator[](size_t index) const { return samples[index]; }

    size_t size() const { return samples.size(); }
    size_t getNumChannels() const { return channelCount; }
    size_t getNumFrames() const { return channelCount > 0 ? samples.size() / channelCount : 0; }
    unsigned getSampleRate() const { return rateHz; }
    void setNumChannels(size_t channels) { channelCount = channels; }
    void setSampleRate(unsigned sampleRateHz) { rateHz = sampleRateHz; }

private:
    std::vector<float> samples;
    size_t channelCount = 1;
    unsigned rateHz = 44100;
};
