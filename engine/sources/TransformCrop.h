#pragma once
// The crop-and-placement group a settings object embeds (the webcam's): a crop rectangle of the
// input in fractions, then the crop placed into the output by a fit mode, scaled, moved, mirrored,
// over an optional background colour.
//
// Threads: engine thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/kit/ofFbo.h"

class Oscillator;
class Parameter;
class WaveformOscillator;

class TransformCrop {
public:
    explicit TransformCrop(std::string ownerId);
    ~TransformCrop();

    // Appends the 14 Parameters: Min X, Max X, Min Y, Max Y, Scale, Scale From Center, X, Y, Mode,
    // Center, Vertical Flip, Horizontal Flip, Background Enabled, Background Color.
    void appendParameters(std::vector<std::shared_ptr<Parameter>>& list) const;
    // Appends the 7 oscillators: on Min X, Max X, Min Y, Max Y, X, Y and Scale.
    void appendOscillators(std::vector<std::shared_ptr<Oscillator>>& list) const;
    // Draws the crop of `input` into `output` as the Parameters say; nothing for an empty output.
    // The crop alone is published to the texture manager under "transformCrop:<owner id>" while
    // someone has registered that key.
    void apply(const ofTexture& input, const std::shared_ptr<ofFbo>& output);

    std::string ownerId;
    std::shared_ptr<Parameter> minX, maxX, minY, maxY, scale, scaleFromCenter, x, y, mode, center, verticalFlip,
        horizontalFlip, backgroundEnabled, backgroundColor;
    std::vector<std::shared_ptr<WaveformOscillator>> oscillators;

private:
    ofFbo scratch;
};
