#include "engine/effects/mixers/BlendShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/EffectOptionLists.h"
#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/mixers/MixerInputs.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/NumberConversion.h"

namespace {
std::shared_ptr<Parameter> strength(const std::string& label) {
    return std::make_shared<Parameter>(label, 1.0f, 0.0f, 1.0f, ParameterType_Float);
}
}  // namespace

BlendSettings::BlendSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Blend"),
      mode(std::make_shared<Parameter>("Mode", 4.0f, 0.0f, 13.0f, ParameterType_Int)),
      swapInputs(std::make_shared<Parameter>("Swap Inputs", 0.0f, 0.0f, 1.0f, ParameterType_Bool)),
      mainInputStrength(strength("Main Input Strength")) {
    mode->options = BlendModeNames;
    for (int n = 2; n <= 9; ++n) layers.push_back(strength("Input " + std::to_string(n) + " Strength"));
    std::vector<std::shared_ptr<Parameter>> strengths{mainInputStrength};
    strengths.insert(strengths.end(), layers.begin(), layers.end());
    std::vector<std::shared_ptr<Parameter>> listed{mode, swapInputs};
    listed.insert(listed.end(), strengths.begin(), strengths.end());
    listLoadAndRegister(*this, listed, waveformOscillatorsFor(strengths), std::move(json));
}

BlendShader::BlendShader(BlendSettings* settings) : Shader(settings), typedSettings(settings) {}

void BlendShader::setup() {
    loadProgram("shaders/Blend");
}

void BlendShader::updateHiddenFlags() {
    BlendSettings& s = *typedSettings;
    s.mainInputStrength->hidden = inputs.find(mainInputSlot) == inputs.end();
    int connected = 0;
    for (int slot = firstLayerSlot; slot <= lastLayerSlot; ++slot) connected += inputs.count(slot) ? 1 : 0;
    for (size_t k = 0; k < s.layers.size(); ++k) s.layers[k]->hidden = connected < static_cast<int>(k) + 1;
}

void BlendShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    passesLastFrame = 0;
    updateHiddenFlags();
    if (!input || !output || !input->isAllocated() || !output->isAllocated()) return;
    const int width = input->getWidth(), height = input->getHeight();
    if (!scratch) scratch = std::make_shared<ofFbo>();
    if (!scratch->isAllocated() || scratch->getWidth() != width || scratch->getHeight() != height)
        scratch->allocate(width, height, GL_RGBA);
    if (!input->getTexture().isAllocated() || !output->getTexture().isAllocated()) return;

    const BlendSettings& s = *typedSettings;
    output->begin();
    ofClear(0, 0, 0, 0);
    output->end();
    scratch->begin();
    ofClear(0, 0, 0, 0);
    scratch->end();

    // The main input at its strength; the alpha keeps the low 8 bits of the integer.
    output->begin();
    ofSetColor(255, 255, 255, clampedInt(static_cast<double>(s.mainInputStrength->value) * 255.0, INT32_MIN, INT32_MAX) & 0xff);
    input->draw(0, 0);
    ofSetColor(255);
    output->end();

    ofFbo* source = output.get();
    ofFbo* target = scratch.get();
    const bool hasProgram = program && program->isLoaded();
    for (int slot = firstLayerSlot; slot <= lastLayerSlot; ++slot) {
        const std::shared_ptr<ofFbo> layer = frameAtSlot(*this, slot);
        if (!isDrawable(layer)) continue;
        const int k = passesLastFrame++;
        target->begin();
        beginProgram();
        if (hasProgram) {
            program->setUniform1i("mode", s.mode->intValue);
            program->setUniform1f("strength", s.layers[k]->value);
            program->setUniform2f("dimensions", static_cast<float>(width), static_cast<float>(height));
            const bool swap = s.swapInputs->boolValue;
            program->setUniformTexture("tex", swap ? layer->getTexture() : source->getTexture(), 4);
            program->setUniformTexture("tex2", swap ? source->getTexture() : layer->getTexture(), 5);
        }
        source->draw(0, 0);
        if (hasProgram) program->end();
        target->end();
        std::swap(source, target);
    }
    if (source == scratch.get()) {
        output->begin();
        scratch->draw(0, 0);
        output->end();
    }
}
