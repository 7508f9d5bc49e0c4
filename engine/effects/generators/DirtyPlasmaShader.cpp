/*
 * Chooses a texture of the library for the plasma and sends it with the speed and the colour
 * multipliers. setup() copies the library's names into the choice and settles the first texture;
 * setUniforms then calls applyChoice each time, so a moved choice takes effect on the next upload.
 * appliedChoice holds the index already dealt with and keeps an unmoved choice from replacing the
 * texture.
 */
#include "engine/effects/generators/DirtyPlasmaShader.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/kit/ofShader.h"
#include "engine/library/TextureLibrary.h"
#include "engine/parameters/NumberConversion.h"

namespace {

const std::vector<ParameterRow> kDirtyPlasmaRows = {
    {"Texture", ParameterType_Float, 0.0f, 0.0f, 1000.0f, false},
    {"Red Multiplier", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Green Multiplier", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
    {"Blue Multiplier", ParameterType_Float, 1.0f, 0.0f, 2.0f, true},
};

// True only when "param" is an object with a "Texture" key; the key's value is not looked at, so
// even a null counts as a saved choice.
bool holdsTextureChoice(const nlohmann::json& json) {
    if (!json.is_object()) return false;
    const auto params = json.find("param");
    return params != json.end() && params->is_object() && params->contains("Texture");
}

}  // namespace

// The base gets a copy of json, not a move, because textureSaved still reads it after the base has
// been constructed.
DirtyPlasmaSettings::DirtyPlasmaSettings(std::string shaderId, nlohmann::json json)
    : TableSettings(std::move(shaderId), json, "DirtyPlasma", kDirtyPlasmaRows, OscillatorOrder::AfterAllParameters),
      speed(std::make_shared<Parameter>("Speed", 1.0f, 0.0f, 2.0f, ParameterType_Float)),
      textureSaved(holdsTextureChoice(json)) {}

DirtyPlasmaShader::DirtyPlasmaShader(DirtyPlasmaSettings* settings)
    : GeneratorShader(settings, "shaders/DirtyPlasma"), typedSettings(settings) {
    // In this program "tex" is the library texture that setUniforms binds.
    sendsInputTexture = false;
}

void DirtyPlasmaShader::setup() {
    TextureLibrary& library = TextureLibrary::instance();
    DirtyPlasmaSettings& s = *typedSettings;
    s.textureNames.clear();
    // An empty entry still adds a blank name, so positions here stay equal to the library indices
    // applyChoice uses.
    for (const auto& t : library.allTextures()) s.textureNames.push_back(t ? t->name : std::string());
    Parameter& choice = s.parameter("Texture");
    choice.options = s.textureNames;
    if (s.textureSaved) {
        applyChoice();
        s.textureSaved = false;  // later set-ups keep what the node shows
    }
    // Reached with no texture when nothing was saved or the saved index was unusable; a repeated
    // set-up that already has one skips this.
    if (!texture) {
        texture = library.textureNamed("Granite");
        // The choice names what is shown, so a saved node comes back with it.
        for (size_t i = 0; i < s.textureNames.size(); ++i)
            if (texture && s.textureNames[i] == texture->name) {
                choice.setValue(static_cast<float>(i));
                // Recording the index makes the next applyChoice return early instead of fetching
                // the texture again.
                appliedChoice = static_cast<int>(i);
            }
    }
    // Without "Granite" the fresh choice shows nothing until it is moved.
    if (appliedChoice < 0) appliedChoice = indexIn(choice.value, s.textureNames.size());
    GeneratorShader::setup();
}

// A rejected index, out of range or with an empty entry, is not recorded, so it is tried again on
// the next call.
void DirtyPlasmaShader::applyChoice() {
    const Parameter& choice = typedSettings->parameter("Texture");
    const auto& all = TextureLibrary::instance().allTextures();
    const int32_t index = indexIn(choice.value, all.size());
    if (index < 0 || index == appliedChoice || !all[static_cast<size_t>(index)]) return;
    texture = all[index];
    appliedChoice = index;
}

void DirtyPlasmaShader::setUniforms(const ofFbo& input) {
    (void)input;
    const DirtyPlasmaSettings& s = *typedSettings;
    const ofShader& p = *program;
    applyChoice();
    if (texture) p.setUniformTexture("tex", texture->frameBuffer.getTexture(), 4);
    p.setUniform1f("speed", s.speed->value);
    p.setUniform1f("redMultiplier", s.value("Red Multiplier"));
    p.setUniform1f("greenMultiplier", s.value("Green Multiplier"));
    p.setUniform1f("blueMultiplier", s.value("Blue Multiplier"));
}
