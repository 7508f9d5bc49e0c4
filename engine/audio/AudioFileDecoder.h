#pragma once
// Whole-file sound decoding through FFmpeg, for the sample-track player and the tests.
#include <string>
#include <vector>

// A decoded sound: interleaved float frames at the file's own rate and channel count.
struct DecodedAudio {
    std::vector<float> samples;  // frameCount() * channelCount values
    int channelCount = 0;
    int sampleRateHz = 0;

    bool isEmpty() const { return samples.empty() || channelCount <= 0; }
    size_t frameCount() const { return channelCount > 0 ? samples.size() / static_cast<size_t>(channelCount) : 0; }
};

class AudioFileDecoder {
public:
    // Decodes the first audio stream of the file. Any failure returns an empty result: with
    // `error` given, the reason goes there (the caller logs its own line); without it one line
    // naming the file is logged under "AudioFileDecoder". Any thread.
    static DecodedAudio decode(const std::string& path, std::string* error = nullptr);
};
