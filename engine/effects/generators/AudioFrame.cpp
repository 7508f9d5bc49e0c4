/*
 * Gives generators one view of an audio source's feature block, with neutral values when no source
 * is selected. The constructor takes a shared pointer, and the readers and uploads go through it,
 * so a frame stays on one source for its lifetime. FrameClock is separate and only measures time
 * steps.
 */
#include "engine/effects/generators/AudioFrame.h"

#include <array>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

namespace {

const float* zeros() {
    // Long enough for the 1024 values of history, so it also covers a row of 256. It is shared and
    // constant, and pointers to it stay valid after the frame is gone.
    static const std::array<float, AudioFrame::kHistoryLength> values{};
    return values.data();
}

}  // namespace

AudioFrame::AudioFrame() : source(AudioSourceService::getService()->currentSource) {}

AudioFrame::AudioFrame(std::shared_ptr<AudioSource> source) : source(std::move(source)) {}

const float* AudioFrame::row(int index) const {
    // An index outside 0 to 3 gives zeros even with a source. Row 4 is refused because it starts
    // the longer history, which has its own reader.
    if (!source || index < 0 || index > 3) return zeros();
    return source->features.row(index);
}

const float* AudioFrame::history() const {
    return source ? source->features.row(4) : zeros();
}

// From the engine's copy of the block: the analysis' own vectors belong to the sound thread.
std::vector<float> AudioFrame::scaledSpectrum() const {
    return source ? std::vector<float>(row(0), row(0) + kRowLength) : std::vector<float>();
}

std::vector<float> AudioFrame::waveform() const {
    return source ? std::vector<float>(row(2), row(2) + kRowLength) : std::vector<float>();
}

float AudioFrame::lows() const {
    return source ? source->features.lows->value : 0.0f;
}
float AudioFrame::highs() const {
    return source ? source->features.highs->value : 0.0f;
}
float AudioFrame::beatPulse() const {
    return source ? source->features.pulse->value : 0.0f;
}
float AudioFrame::tempo() const {
    return source ? source->features.bpm->value : 120.0f;
}

void AudioFrame::upload(const ofShader& program, const char* name, int rowIndex) const {
    // Skips the call without a source, leaving the uniform at its earlier value; uploadAlways
    // overwrites it with zeros instead.
    if (source) program.setUniform1fv(name, row(rowIndex), kRowLength);
}

void AudioFrame::uploadAlways(const ofShader& program, const char* name, int rowIndex) const {
    program.setUniform1fv(name, row(rowIndex), kRowLength);
}

float FrameClock::advance(float time) {
    float dt = time - lastTime;
    // A step from 10.0 to 10.1 gives about 0.1, but one from 10.0 to 10.5 gives 0, so a pause or a
    // jump back does not push the state far ahead.
    if (!hasLastTime || dt < 0.0f || dt > 0.25f) dt = 0.0f;
    // Stored even when the step was rejected, so the next frame measures from the new time and
    // recovers at once.
    lastTime = time;
    hasLastTime = true;
    return dt;
}
