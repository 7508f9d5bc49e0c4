#pragma once
// The effects that move, crop or gate their one input with the kit's drawing instead of a program:
// Transform (crop and placement through TransformCrop), Rotate, Bounce, Circle Path and On Off.
// Bounce and Circle Path keep their position between frames for the life of the node (not saved).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/sources/TransformCrop.h"

class Parameter;

class TransformSettings : public ShaderSettings {
public:
    TransformSettings(std::string shaderId, nlohmann::json json, std::string name);

    TransformCrop group;  // its owner id is the effect's shaderId
};

// Transform (ShaderType 6): the input cropped and placed by its TransformCrop group.
class TransformShader : public Shader {
public:
    explicit TransformShader(TransformSettings* settings);
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    ShaderType type() override { return 6; }

    TransformSettings* typedSettings;  // owned by the base
};

class RotateSettings : public ShaderSettings {
public:
    // Always named "Rotate". The two flips are members but not listed, so neither saved nor shown.
    RotateSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> rotate;      // "Rotate", 0, -360 to 360 degrees
    std::shared_ptr<Parameter> scale;       // "Scale", 1, 0 to 5
    std::shared_ptr<Parameter> autoRotate;  // "Auto-Rotate", Bool 0 to 2: 50 degrees a second per unit
    std::shared_ptr<Parameter> center;      // "Center": pivot on the canvas centre, else the input's
    std::shared_ptr<Parameter> verticalFlip, horizontalFlip;
};

// Rotate (ShaderType 75): turns, scales and mirrors the input about a pivot. Its program is loaded
// for live editing but the drawing uses the kit's matrix only.
class RotateShader : public Shader {
public:
    explicit RotateShader(RotateSettings* settings);
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    ShaderType type() override { return 75; }

    RotateSettings* typedSettings;  // owned by the base
};

class BounceSettings : public ShaderSettings {
public:
    BounceSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> speed;  // "Speed", 1, 0 to 10 pixels a frame
    std::shared_ptr<Parameter> scale;  // "Scale", 0.1, 0 to 1
};

// Bounce (ShaderType 58): a shrunken copy moving diagonally and bouncing off the canvas edges.
class BounceShader : public Shader {
public:
    explicit BounceShader(BounceSettings* settings);
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    ShaderType type() override { return 58; }
    // Back to the top-left corner, moving down and right.
    void resetPosition();

    BounceSettings* typedSettings;  // owned by the base
    float x = 0, y = 0, vx = 1, vy = 1;
};

class CirclePathSettings : public ShaderSettings {
public:
    CirclePathSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> radius;  // "Radius", 0.4, 0.1 to 1, of the canvas's smaller side
    std::shared_ptr<Parameter> scale;   // "Scale", 1, 0.1 to 10
    std::shared_ptr<Parameter> speed;   // "Speed", 0.05, 0.01 to 0.2 radians a frame
};

// Circle Path (ShaderType 59): a copy of the input moving around a circle about the canvas centre.
class CirclePathShader : public Shader {
public:
    explicit CirclePathShader(CirclePathSettings* settings);
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    ShaderType type() override { return 59; }

    CirclePathSettings* typedSettings;  // owned by the base
    float angle = 0;                    // radians, within one turn
};

class OnOffSettings : public ShaderSettings {
public:
    // Always named "On Off".
    OnOffSettings(std::string shaderId, nlohmann::json json);

    std::shared_ptr<Parameter> enabled;  // "Enabled", off
};

// On Off (ShaderType 92): the input when "Enabled" is ticked, else a transparent frame.
class OnOffShader : public Shader {
public:
    explicit OnOffShader(OnOffSettings* settings);
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;
    ShaderType type() override { return 92; }

    OnOffSettings* typedSettings;  // owned by the base
};
