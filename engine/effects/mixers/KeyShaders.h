#pragma once
// The masks and keys: which of two pictures shows, pixel by pixel. Masker cuts the main input with
// the frame of input slot 1, Texture Masker masks its input with itself, Luma Mask keys on
// brightness, Color Mask on a colour, Match Blend on how far its two inputs differ, and Mask
// combines the three keying methods. The keying itself is each program's; these classes decide
// which pictures and values the programs receive.
//
// Luma Mask and Color Mask key the result of the side chain hung on their output slot 10 (rendered
// again inside their shade, from their input) and their own input when no chain hangs there.
// A free slot 1 is never read: the main input stands in for the second picture.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/library/TextureLibrary.h"

class ofTexture;
class Parameter;

// The texture that a keyer keys: its side chain's result, else its own input.
ofTexture& keyedTexture(Shader& keyer, const std::shared_ptr<ofFbo>& input);

class MaskSettings : public ShaderSettings {
public:
    MaskSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> blend;  // "Blend", 1, 0 to 1: how far the mask cuts
    std::shared_ptr<Parameter> swap;   // "Swap": the main input becomes the mask
};

// Masker (ShaderType 40): "tex" (unit 4) the picture, "maskTex" (unit 12) the mask.
class MaskShader : public Shader {
public:
    explicit MaskShader(MaskSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    int32_t inputCount() override { return 2; }
    ShaderType type() override { return 40; }

    MaskSettings* typedSettings;  // owned by the base
};

class TextureMaskSettings : public ShaderSettings {
public:
    TextureMaskSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> texture;  // "texture", 0, 0 to 1000: index into textureNames
    std::shared_ptr<Parameter> blend;    // "blend", 1, 0 to 1
    std::vector<std::string> textureNames;  // "No Texture" and the library's names, filled by setup
};

// Texture Masker (ShaderType 63): the Masker program with the input as picture, cut by the library
// texture that "texture" names ("No Texture", the default, cuts it by its own brightness).
class TextureMaskShader : public Shader {
public:
    explicit TextureMaskShader(TextureMaskSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    ShaderType type() override { return 63; }

    TextureMaskSettings* typedSettings;  // owned by the base
    TextureChoice choice;
};

class LumaMaskMakerSettings : public ShaderSettings {
public:
    // Always named "LumaMaskMaker"; `name` is not used.
    LumaMaskMakerSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> upper;      // "Upper", 1, 0 to 1
    std::shared_ptr<Parameter> lower;      // "Lower", 0.5, 0 to 1
    std::shared_ptr<Parameter> invert;     // "Invert": key outside the range
    std::shared_ptr<Parameter> drawInput;  // "Draw Input": on when new, though its default is off
};

// Luma Mask (ShaderType 41): the input where the key picture's brightness lies in "Lower" to
// "Upper" (white instead without "Draw Input"), transparent elsewhere.
class LumaMaskMakerShader : public Shader {
public:
    explicit LumaMaskMakerShader(LumaMaskMakerSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    ShaderType type() override { return 41; }

    LumaMaskMakerSettings* typedSettings;  // owned by the base
};

class ColorKeyMaskMakerSettings : public ShaderSettings {
public:
    ColorKeyMaskMakerSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> tolerance;  // "Tolerance", 0.1, 0 to 1
    std::shared_ptr<Parameter> color;      // "Color", opaque black: the key colour
    std::shared_ptr<Parameter> invert;     // "Invert"
    std::shared_ptr<Parameter> drawMiss;   // "Draw Miss": the input where the key misses, else white
    std::shared_ptr<Parameter> drawMatch;  // "Draw Match", on: black where the key matches, else clear
};

// Color Mask (ShaderType 45): a mask of where the key picture is near "Color".
class ColorKeyMaskMakerShader : public Shader {
public:
    explicit ColorKeyMaskMakerShader(ColorKeyMaskMakerSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    ShaderType type() override { return 45; }

    ColorKeyMaskMakerSettings* typedSettings;  // owned by the base
};

class MatchBlendSettings : public ShaderSettings {
public:
    MatchBlendSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> metric;      // "Metric", 0 to 3, MatchBlendMetricNames; row open
    std::shared_ptr<Parameter> threshold;   // "Threshold", 0.25
    std::shared_ptr<Parameter> smoothness;  // "Smoothness", 0.5
    std::shared_ptr<Parameter> strength;    // "Strength", 1
    std::shared_ptr<Parameter> invert, swap, showMask;  // "Invert", "Swap", "Show Mask"
};

// Match Blend (ShaderType 181): input A where the two inputs agree, input B where they differ.
class MatchBlendShader : public Shader {
public:
    explicit MatchBlendShader(MatchBlendSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    int32_t inputCount() override { return 2; }
    ShaderType type() override { return 181; }

    MatchBlendSettings* typedSettings;  // owned by the base
};

class MaskEngineSettings : public ShaderSettings {
public:
    MaskEngineSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> sourceMode;  // "Source Mode", 0 to 2: "Luma", "Color Key", "Match Blend"
    std::shared_ptr<Parameter> outputMode;  // "Output Mode", 0 to 1: "Mask", "Blend"
    std::shared_ptr<Parameter> metric;      // "Metric", 0 to 4: options follow the source mode
    std::shared_ptr<Parameter> upper, lower;                   // luma range
    std::shared_ptr<Parameter> color, tolerance;               // colour key
    std::shared_ptr<Parameter> threshold;                      // match
    std::shared_ptr<Parameter> softness, strength;             // every mode
    std::shared_ptr<Parameter> invert, swap, showMask;         // "Invert", "Swap", "Show Mask"
    std::shared_ptr<Parameter> matchedSource, unmatchedSource;  // 0 to 2: input A, input B, transparent
};

// Mask (ShaderType 182): the combined keyer. Each frame its "Metric" offers the list of the current
// source mode and the parameters of the other modes are hidden.
class MaskEngineShader : public Shader {
public:
    explicit MaskEngineShader(MaskEngineSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    int32_t inputCount() override { return 2; }
    ShaderType type() override { return 182; }
    // The option list and the hidden flags of the current modes.
    void showParametersOfModes();

    MaskEngineSettings* typedSettings;  // owned by the base
};
