#pragma once
// Mirror (ShaderType 5): folds the frame onto itself across the middle, in x, y or both, with the
// fold moved by "Offset X" and "Offset Y" as "Mirror Type" chooses. Program "shaders/mirror".
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/filters/FilterShader.h"
#include "engine/graph/Settings.h"

class Parameter;

class MirrorSettings : public ShaderSettings {
public:
    MirrorSettings(std::string shaderId, nlohmann::json json, std::string name);

    std::shared_ptr<Parameter> offsetX;     // "Offset X", 0, 0 to 1
    std::shared_ptr<Parameter> offsetY;     // "Offset Y", 0, 0 to 1
    std::shared_ptr<Parameter> mirrorType;  // "Mirror Type", Int 0 to 3, a choice; listed first
};

class MirrorShader : public FilterShader {
public:
    explicit MirrorShader(MirrorSettings* settings);
    ShaderType type() override { return 5; }
    // Hides the offset that the chosen mirror type does not use, then the standard sequence.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    MirrorSettings* typedSettings;  // owned by the base

protected:
    // "mirrorXEnabled", "mirrorYEnabled" and "offset" by the mirror type; an unknown type sets none.
    void setUniforms(const ofFbo& input) override;

private:
    // Its int value, or its float value truncated when the int and bool mirrors are both zero.
    int mirrorType() const;
};
