#include "engine/effects/mixers/MultiInputShaders.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/mixers/MixerInputs.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Parameter.h"

namespace {
// The texture unit of the n-th slot bound this frame (n from 1).
int unitOfBinding(size_t n) {
    return 4 * static_cast<int>(n) + 8;
}
}  // namespace

int32_t growingInputCount(const Connectable& node) {
    if (node.inputs.empty()) return 2;
    return std::clamp(node.inputs.rbegin()->first + 2, 2, maxInputSlot + 1);
}

MultiMixSettings::MultiMixSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "MultiMix") {
    std::vector<std::shared_ptr<Parameter>> listed;
    for (int slot = 0; slot <= maxInputSlot; ++slot) {
        auto weight = std::make_shared<Parameter>("Mix " + std::to_string(slot + 1), 0.0f, 0.0f, 1.0f,
                                                  ParameterType_Float);
        inputMixes[slot] = weight;
        listed.push_back(weight);
    }
    listLoadAndRegister(*this, std::move(listed), {}, std::move(json));
}

MultiMixShader::MultiMixShader(MultiMixSettings* settings) : Shader(settings), typedSettings(settings) {}

void MultiMixShader::setup() {
    loadProgram("shaders/MultiMix");
}

int32_t MultiMixShader::inputCount() {
    return growingInputCount(*this);
}

void MultiMixShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    activeSlots.clear();
    if (!canShade(input, output)) return;
    const bool hasProgram = program && program->isLoaded();
    ofEnableAlphaBlending();
    output->begin();
    beginProgram();
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
    if (hasProgram)
        for (int i = 0; i <= 8; ++i) program->setUniform1f("mix_" + std::to_string(i), 0.0f);
    for (const auto& [slot, connection] : inputs) {
        if (slot > 8) continue;  // "Mix 10" weighs no slot
        const std::shared_ptr<ofFbo> frame = frameAtSlot(*this, slot);
        activeSlots.insert(slot);
        if (!hasProgram || !isDrawable(frame)) continue;
        program->setUniformTexture("tex_" + std::to_string(slot), frame->getTexture(), unitOfBinding(activeSlots.size()));
        program->setUniform1f("mix_" + std::to_string(slot), typedSettings->inputMixes[slot]->value);
    }
    const int count = static_cast<int>(activeSlots.size());
    if (count != lastCount) {
        for (auto& [slot, weight] : typedSettings->inputMixes)
            weight->value = activeSlots.count(slot) ? 1.0f / static_cast<float>(count) : 0.0f;
        lastCount = count;
    }
    if (hasProgram) {
        program->setUniform1f("time", TimeParameters::instance().time->value);
        program->setUniform2f("dimensions", static_cast<float>(input->getWidth()),
                              static_cast<float>(input->getHeight()));
    }
    ofSetColor(255);
    input->draw(0, 0);
    if (hasProgram) program->end();
    output->end();
}

PieSplitSettings::PieSplitSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "PieSplit"),
      rotation(std::make_shared<Parameter>("Rotation", 0.0f, -360.0f, 360.0f, ParameterType_Float)),
      autoRotate(std::make_shared<Parameter>("Auto-Rotate", 0.0f, -2.0f, 2.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {rotation, autoRotate}, waveformOscillatorsFor({rotation, autoRotate}),
                        std::move(json));
}

PieSplitShader::PieSplitShader(PieSplitSettings* settings) : Shader(settings), typedSettings(settings) {}

void PieSplitShader::setup() {
    loadProgram("shaders/PieSplit");
}

int32_t PieSplitShader::inputCount() {
    return growingInputCount(*this);
}

void PieSplitShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    activeSlots.clear();
    if (!canShade(input, output)) return;
    const bool hasProgram = program && program->isLoaded();
    output->begin();
    beginProgram();
    if (hasProgram) {
        for (int slot = 0; slot <= maxInputSlot; ++slot)
            program->setUniform1i("tex" + std::to_string(slot + 1) + "_active", 0);
        for (const auto& [slot, connection] : inputs) {
            const std::shared_ptr<ofFbo> frame = frameAtSlot(*this, slot);
            if (!isDrawable(frame)) continue;
            activeSlots.insert(slot);
            const std::string name = "tex" + std::to_string(slot + 1);
            program->setUniformTexture(name, frame->getTexture(), unitOfBinding(activeSlots.size()));
            program->setUniform1i(name + "_active", 1);
        }
        float rotation = typedSettings->rotation->value;
        const float autoRotate = typedSettings->autoRotate->value;
        if (std::abs(autoRotate) > 0.0001f) rotation += ofGetElapsedTimef() * autoRotate * 50.0f;
        program->setUniform1f("time", TimeParameters::instance().time->value);
        program->setUniform2f("dimensions", static_cast<float>(input->getWidth()),
                              static_cast<float>(input->getHeight()));
        program->setUniform1f("rotation", rotation);
    }
    ofSetColor(255);
    input->draw(0, 0);
    if (hasProgram) program->end();
    output->end();
}
