#pragma once
// Select Shader, the empty generator (generator index 11, no ShaderType of its own): what a shader
// source shows before a generator is chosen. Program "shaders/empty"; it sends only "tex" and
// reports 0.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/graph/Settings.h"

// No Parameters: the ShaderSettings base loads and registers its empty lists.
class EmptySettings : public ShaderSettings {
public:
    EmptySettings(std::string shaderId, nlohmann::json json, std::string name);
};

class EmptyShader : public GeneratorShader {
public:
    explicit EmptyShader(EmptySettings* settings);
    ShaderType type() override { return 0; }
    // "tex" only: neither "time" nor "dimensions".
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    EmptySettings* typedSettings;  // owned by the base
};
