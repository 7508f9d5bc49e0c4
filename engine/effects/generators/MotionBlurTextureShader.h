#pragma once
// Motion Blur (ShaderType 93, generator index 40): a texture of the library smeared along a sweeping
// motion. Program "shaders/MotionBlurTexture"; "tex" is its own texture (the library's bark, or the
// one "texture" names once it is moved), never the input. Without a texture it logs once and draws
// a transparent frame.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"
#include "engine/library/TextureLibrary.h"

struct Texture;

class MotionBlurTextureSettings : public TableSettings {
public:
    MotionBlurTextureSettings(std::string shaderId, nlohmann::json json);

    // The library's texture names, filled by the set-up; "texture" is an index into them.
    std::vector<std::string> textureNames;
};

class MotionBlurTextureShader : public GeneratorShader {
public:
    // The library names its textures without the file extension.
    static constexpr const char* kTextureName = "bark1";

    explicit MotionBlurTextureShader(MotionBlurTextureSettings* settings);
    ShaderType type() override { return 93; }
    void setup() override;
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    MotionBlurTextureSettings* typedSettings;  // owned by the base
    std::shared_ptr<Texture> texture;          // empty until the set-up finds it

protected:
    void setUniforms(const ofFbo& input) override;

private:
    bool hasLoggedMissingTexture = false;
    TextureChoice choice;  // "texture", once moved, replaces the bark
};
