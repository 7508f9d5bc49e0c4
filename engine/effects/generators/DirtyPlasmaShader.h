#pragma once
// DirtyPlasma (ShaderType 88): plasma smeared over a texture of the texture library. Set-up takes
// "Granite", unless the saved "Texture" choice names a texture of the library, and fills the
// choice's options with the library's names; a later change of the choice swaps the texture. "tex"
// is the texture on unit 4, and is not bound while there is none. "Speed" is not listed: it is
// neither saved nor shown and starts at 1.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/effects/generators/GeneratorShader.h"
#include "engine/effects/generators/TableSettings.h"

struct Texture;

class DirtyPlasmaSettings : public TableSettings {
public:
    DirtyPlasmaSettings(std::string shaderId, nlohmann::json json);

    std::vector<std::string> textureNames;  // the library's names at set-up
    std::shared_ptr<Parameter> speed;       // unlisted
    bool textureSaved = false;              // the loaded file held a "Texture" choice
};

class DirtyPlasmaShader : public GeneratorShader {
public:
    explicit DirtyPlasmaShader(DirtyPlasmaSettings* settings);
    ShaderType type() override { return 88; }
    void setup() override;

    DirtyPlasmaSettings* typedSettings;  // owned by the base
    std::shared_ptr<Texture> texture;    // may be empty

protected:
    void setUniforms(const ofFbo& input) override;

private:
    // The texture of the "Texture" choice when it names one of the library's; otherwise unchanged.
    void applyChoice();
    int appliedChoice = -1;
};
