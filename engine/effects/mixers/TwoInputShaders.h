#pragma once
// The two-input mixes: the main input (slot 0) combined with the frame of input slot 1, read
// afresh every frame. Mix cross-fades with "shaders/Mix"; Overlay and Stage use no program and draw
// with the kit's fixed drawing only. A free slot 1 never stops an effect: it shows its main input.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"

class Parameter;

class MixSettings : public ShaderSettings {
public:
    MixSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> mixAmount;  // "Mix Amount", 0.5, 0 to 1
};

// Mix (ShaderType 11): "tex2_mix" = 1 - "Mix Amount"; alpha blending on; slot 1 free: the input as it is.
class MixShader : public Shader {
public:
    explicit MixShader(MixSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    int32_t inputCount() override { return 2; }
    ShaderType type() override { return 11; }

    MixSettings* typedSettings;  // owned by the base
};

class OverlaySettings : public ShaderSettings {
public:
    // Always named "Overlay".
    OverlaySettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> flip;   // "Flip": the main input on top instead of slot 1
    std::shared_ptr<Parameter> alpha;  // "Alpha", 1, 0 to 1: the top layer's opacity
};

// Overlay (ShaderType 77): both frames at their own sizes from the top-left, the top one at "Alpha".
class OverlayShader : public Shader {
public:
    explicit OverlayShader(OverlaySettings* settings);
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    int32_t inputCount() override { return 2; }
    ShaderType type() override { return 77; }

    OverlaySettings* typedSettings;  // owned by the base
};

class StageSettings : public ShaderSettings {
public:
    // Always named "Stage".
    StageSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> x, y;    // "X", "Y", 0.5, 0 to 1; Y counts upwards from the bottom
    std::shared_ptr<Parameter> scale;   // "Scale", 1, 0 to 5
    std::shared_ptr<Parameter> rotation;  // "Rotation", 0, -2 pi to 2 pi, radians
    std::shared_ptr<Parameter> alpha;   // "Alpha", 1, 0 to 1
};

// Stage (ShaderType 156): the main input stretched over the canvas, slot 1's frame centred on
// ("X", "Y"), scaled, turned and at "Alpha" on top.
class StageShader : public Shader {
public:
    explicit StageShader(StageSettings* settings);
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    int32_t inputCount() override { return 2; }
    ShaderType type() override { return 156; }

    StageSettings* typedSettings;  // owned by the base
};

// The two-input effects that run one program over the main input with slot 1's frame as "tex2",
// or the main input again when slot 1 is free.
class SecondInputShader : public FilterShader {
public:
    SecondInputShader(ShaderSettings* settings, FilterPass pass, int secondUnit);
    int32_t inputCount() override { return 2; }

protected:
    // Binds "tex2" and then the Parameters' own uniforms.
    void setUniforms(const ofFbo& input) override;
    virtual void setOwnUniforms() = 0;

private:
    const int secondUnit;
};

class CircleMixSettings : public ShaderSettings {
public:
    CircleMixSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> radius;   // "radius", 0.5, 0 to 1
    std::shared_ptr<Parameter> warp;     // "warp", 1, 0 to 2
    std::shared_ptr<Parameter> feather;  // "feather", 0.1, 0 to 1
};

// CircleMix (ShaderType 151): slot 1's frame inside a circle over the main input.
class CircleMixShader : public SecondInputShader {
public:
    explicit CircleMixShader(CircleMixSettings* settings);
    ShaderType type() override { return 151; }

    CircleMixSettings* typedSettings;  // owned by the base

protected:
    void setOwnUniforms() override;
};

class StaticFrameSettings : public ShaderSettings {
public:
    StaticFrameSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> position;   // "Position", 0.5, 0 to 1: where the divider lies
    std::shared_ptr<Parameter> lineWidth;  // "Line Width", 10, 0 to 50 pixels
    std::shared_ptr<Parameter> angle;      // "Angle", 0, 0 to pi
};

// Static Frame (ShaderType 53): the main input on one side of a divider line, slot 1's on the other.
class StaticFrameShader : public SecondInputShader {
public:
    explicit StaticFrameShader(StaticFrameSettings* settings);
    ShaderType type() override { return 53; }

    StaticFrameSettings* typedSettings;  // owned by the base

protected:
    void setOwnUniforms() override;
};

class ColorSwapSettings : public ShaderSettings {
public:
    ColorSwapSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> mainRGB;  // "Main RGB", 0 to 2: the main input's channel that changes
    std::shared_ptr<Parameter> auxRGB;   // "Aux RGB", 0 to 2: the second input's channel it takes
    std::shared_ptr<Parameter> blend;    // "Blend", 0.5, 0 to 1
};

// ColorSwap (ShaderType 71): one colour channel of the main input taken from the second input.
class ColorSwapShader : public SecondInputShader {
public:
    explicit ColorSwapShader(ColorSwapSettings* settings);
    ShaderType type() override { return 71; }

    ColorSwapSettings* typedSettings;  // owned by the base

protected:
    void setOwnUniforms() override;
};

class SlidingFrameSettings : public ShaderSettings {
public:
    SlidingFrameSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> speed;      // "Speed", 0, 0 to 500 pixels a second
    std::shared_ptr<Parameter> lineWidth;  // "Line Width", 10, 0 to 50 pixels
    std::shared_ptr<Parameter> angle;      // "Angle", 0, 0 to pi
    std::shared_ptr<Parameter> position;   // "Position", 300, 0 to 1920 pixels from the left
};

// Sliding Frame (ShaderType 52): Static Frame's divider at a pixel position, sliding with time.
class SlidingFrameShader : public SecondInputShader {
public:
    explicit SlidingFrameShader(SlidingFrameSettings* settings);
    ShaderType type() override { return 52; }

    SlidingFrameSettings* typedSettings;  // owned by the base

protected:
    void setOwnUniforms() override;
};
