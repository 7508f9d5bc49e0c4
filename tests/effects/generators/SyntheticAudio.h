#pragma once
// An audio source whose analysis block the test writes: silence, or a 60 Hz tone struck on every
// beat of 120 BPM, laid out as the analysis lays out a real source's block.
#include <cmath>
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/parameters/Parameter.h"

namespace halcyra::test {

class SyntheticAudioSource : public AudioSource {
public:
    AudioSourceType type() const override { return AudioSourceType_File; }
    void setup() override { active = true; }
    void stop() override { active = false; }

    // The block at `seconds`: all zeros, or the struck tone. History samples run at 22050 Hz (the
    // analysis keeps every second sample of a 44.1 kHz frame).
    void write(float seconds, bool beat) {
        AudioFeatures& f = features;
        f.audioBlock.fill(0.0f);
        const float env = beat ? envelope(seconds) : 0.0f;
        for (int j = 0; j < 1024; ++j) {
            const double ts = seconds - (1023 - j) / 22050.0;
            f.row(4)[j] =
                beat ? static_cast<float>(envelope(static_cast<float>(ts)) * std::sin(2.0 * M_PI * 60.0 * ts)) : 0.0f;
        }
        for (int k = 0; k < 256; ++k) {
            f.row(0)[k] = env * ((k < 6 ? (1.0f - k / 6.0f) * 0.9f : 0.0f) + 0.15f * std::exp(-k / 40.0f));
            f.row(2)[k] = f.row(7)[k];
            f.row(3)[k] = f.row(7)[k];
        }
        const float mel[11] = {0.9f, 0.6f, 0.35f, 0.25f, 0.2f, 0.15f, 0.12f, 0.1f, 0.08f, 0.06f, 0.05f};
        for (int k = 0; k < 11; ++k) f.row(1)[k] = env * mel[k];
        f.spectrumRow.assign(f.row(0), f.row(0) + 256);
        f.smoothedWaveformRow.assign(f.row(2), f.row(2) + 256);
        f.waveform.assign(f.row(3), f.row(3) + 256);
        f.lows->value = env * 0.9f;
        f.highs->value = env * 0.15f;
        f.pulse->value = beat ? std::exp(-5.0f * beatPhase(seconds)) : 0.0f;
        f.bpm->value = 120.0f;
    }

    // 0 on each beat of 120 BPM, rising to 1 just before the next.
    static float beatPhase(float seconds) { return std::fmod(seconds, 0.5f) / 0.5f; }
    // A floor of 0.25 and a strike that decays within the beat.
    static float envelope(float seconds) {
        if (seconds < 0.0f) return 0.0f;
        return 0.25f + 0.75f * std::exp(-8.0f * beatPhase(seconds));
    }
};

// Makes `source` the audio service's current source for the object's life.
class CurrentAudioSource {
public:
    explicit CurrentAudioSource(std::shared_ptr<AudioSource> source)
        : previous(AudioSourceService::getService()->currentSource) {
        AudioSourceService::getService()->setCurrentSource(std::move(source));
    }
    ~CurrentAudioSource() { AudioSourceService::getService()->setCurrentSource(previous); }

private:
    std::shared_ptr<AudioSource> previous;
};

}  // namespace halcyra::test
