/*
 * Combines the main input with a second frame, fetched from input slot 1 on each pass, and draws
 * the result into the output frame. Each settings constructor makes its Parameters, lists them for
 * loading and registration and picks those that get waveform oscillators; the shader reads their
 * current values as it draws, through a typed pointer to the settings its base also receives. Mix,
 * Overlay and Stage do their own drawing in shade. The others supply a program path and a texture
 * unit, and their shared base binds the second texture before it asks for their own uniforms.
 */
#include "engine/effects/mixers/TwoInputShaders.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/mixers/MixerInputs.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/NumberConversion.h"

namespace {
// Turns an opacity into the alpha for ofSetColor: 0.5 gives 127.5 before the conversion to int.
// The limits are those of int, not 0 to 255, so they only keep the conversion in range; a value of
// 2 would come out as 510.
int alphaByte(const Parameter& alpha) {
    return clampedInt(static_cast<double>(alpha.value) * 255.0, INT32_MIN, INT32_MAX);
}
}  // namespace

// json goes to the base unmoved because the body still needs it; only the last call may take it by
// move. The knob is made in the initialiser list, so it exists by the time it is listed.
MixSettings::MixSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)), mixAmount(knob("Mix Amount", 0.5f, 0.0f, 1.0f)) {
    listLoadAndRegister(*this, {mixAmount}, waveformOscillatorsFor({mixAmount}), std::move(json));
}

MixShader::MixShader(MixSettings* settings) : Shader(settings), typedSettings(settings) {}

void MixShader::setup() {
    loadProgram("shaders/Mix");
}

void MixShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    ofEnableAlphaBlending();
    const std::shared_ptr<ofFbo> second = frameAtSlot(*this, 1);
    const bool hasProgram = program && program->isLoaded();
    output->begin();
    beginProgram();
    ofClear(0, 0, 0, 255);
    // This second clear decides the result: the output starts as transparent black, not as the
    // opaque black of the line before.
    ofClear(0, 0, 0, 0);
    ofSetColor(255);
    // Without a second frame or a loaded program the input is drawn alone. A running program has
    // to end first, or it would process this draw without its "tex2" set.
    if (!isDrawable(second) || !hasProgram) {
        if (hasProgram) program->end();
        input->draw(0, 0);
        output->end();
        return;
    }
    program->setUniformTexture("tex2", second->getTexture(), 8);
    program->setUniform2f("dimensions", static_cast<float>(input->getWidth()), static_cast<float>(input->getHeight()));
    // The knob is inverted on its way to the program: a "Mix Amount" of 0.25 sends 0.75.
    program->setUniform1f("tex2_mix", 1.0f - typedSettings->mixAmount->value);
    program->setUniformTexture("tex", input->getTexture(), 4);
    input->draw(0, 0);
    program->end();
    output->end();
}

OverlaySettings::OverlaySettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Overlay"),
      flip(toggle("Flip")),
      alpha(knob("Alpha", 1.0f, 0.0f, 1.0f)) {
    listLoadAndRegister(*this, {flip, alpha}, waveformOscillatorsFor({alpha}), std::move(json));
}

OverlayShader::OverlayShader(OverlaySettings* settings) : Shader(settings), typedSettings(settings) {}

void OverlayShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    const std::shared_ptr<ofFbo> second = frameAtSlot(*this, 1);
    const bool hasSecond = isDrawable(second);
    const int alpha = alphaByte(*typedSettings->alpha);
    // The top layer's "Alpha" needs blending; without it the layer would only carry that alpha.
    ofEnableAlphaBlending();
    output->begin();
    ofSetColor(255);
    // "Flip" counts only when there is a second frame. Without one the else branch draws the main
    // input at full opacity, so "Alpha" never fades a picture that has no layer beneath it.
    if (typedSettings->flip->boolValue && hasSecond) {
        second->draw(0, 0);
        ofSetColor(255, 255, 255, alpha);
        input->draw(0, 0);
    } else {
        input->draw(0, 0);
        if (hasSecond) {
            ofSetColor(255, 255, 255, alpha);
            second->draw(0, 0);
        }
    }
    output->end();
    // The colour is global drawing state; left as it was, this alpha would also fade whatever is
    // drawn next.
    ofSetColor(255, 255, 255, 255);
}

StageSettings::StageSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Stage"),
      x(knob("X", 0.5f, 0.0f, 1.0f)),
      y(knob("Y", 0.5f, 0.0f, 1.0f)),
      scale(knob("Scale", 1.0f, 0.0f, 5.0f)),
      rotation(knob("Rotation", 0.0f, -2.0f * static_cast<float>(M_PI), 2.0f * static_cast<float>(M_PI))),
      alpha(knob("Alpha", 1.0f, 0.0f, 1.0f)) {
    listLoadAndRegister(*this, {x, y, scale, rotation, alpha}, waveformOscillatorsFor({x, y, scale, rotation, alpha}),
                        std::move(json));
}

StageShader::StageShader(StageSettings* settings) : Shader(settings), typedSettings(settings) {}

void StageShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    const StageSettings& s = *typedSettings;
    const float width = static_cast<float>(output->getWidth()), height = static_cast<float>(output->getHeight());
    ofEnableAlphaBlending();
    output->begin();
    ofClear(0, 0, 0, 0);
    ofSetColor(255);
    input->draw(0, 0, width, height);
    const std::shared_ptr<ofFbo> second = frameAtSlot(*this, 1);
    if (isDrawable(second)) {
        // Matrix and style are saved so that the shift, the turn and the alpha end with this
        // layer.
        ofPushMatrix();
        ofPushStyle();
        // Drawing coordinates run downwards, so Y is inverted: on a 1920 by 1080 output, X 0.25
        // and Y 0.75 put the origin at (480, 270). The shift has to come before the turn, or the
        // turn would swing the position itself around the top-left corner.
        ofTranslate(width * s.x->value, (1.0f - s.y->value) * height, 0);
        // The knob holds radians and the call takes degrees: pi / 2 becomes 90.
        if (s.rotation->value != 0.0f) ofRotateDeg(s.rotation->value * 180.0f / static_cast<float>(M_PI));
        ofSetColor(255, 255, 255, alphaByte(*s.alpha));
        // "Scale" refers to the frame's own size, not to the canvas: 640 by 360 at scale 2 is
        // drawn 1280 by 720 on any output.
        const float w = static_cast<float>(second->getWidth()) * s.scale->value;
        const float h = static_cast<float>(second->getHeight()) * s.scale->value;
        // Starting half the size up and left puts the frame's centre on the moved origin, so it
        // turns about its centre.
        second->draw(-w / 2, -h / 2, w, h);
        ofPopStyle();
        ofPopMatrix();
    }
    output->end();
}

SecondInputShader::SecondInputShader(ShaderSettings* settings, FilterPass pass, int secondUnit)
    : FilterShader(settings, pass), secondUnit(secondUnit) {}

// secondUnit must differ from the unit the main input is bound to, or one texture would replace
// the other.
void SecondInputShader::setUniforms(const ofFbo& input) {
    const std::shared_ptr<ofFbo> second = frameAtSlot(*this, 1);
    program->setUniformTexture("tex2", isDrawable(second) ? second->getTexture() : input.getTexture(), secondUnit);
    setOwnUniforms();
}

CircleMixSettings::CircleMixSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "CircleMix"),
      radius(knob("radius", 0.5f, 0.0f, 1.0f)),
      warp(knob("warp", 1.0f, 0.0f, 2.0f)),
      feather(knob("feather", 0.1f, 0.0f, 1.0f)) {
    listLoadAndRegister(*this, {radius, warp, feather}, waveformOscillatorsFor({radius, warp, feather}),
                        std::move(json));
}

// The second frame goes on unit 5 here; the other three effects on this base use 8.
CircleMixShader::CircleMixShader(CircleMixSettings* settings)
    : SecondInputShader(settings, {.programPath = "shaders/CircleMix"}, 5), typedSettings(settings) {}

void CircleMixShader::setOwnUniforms() {
    program->setUniform1f("radius", typedSettings->radius->value);
    program->setUniform1f("warp", typedSettings->warp->value);
    program->setUniform1f("feather", typedSettings->feather->value);
}

StaticFrameSettings::StaticFrameSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      position(knob("Position", 0.5f, 0.0f, 1.0f)),
      lineWidth(knob("Line Width", 10.0f, 0.0f, 50.0f)),
      angle(knob("Angle", 0.0f, 0.0f, static_cast<float>(M_PI))) {
    listLoadAndRegister(*this, {position, lineWidth, angle}, waveformOscillatorsFor({position, lineWidth, angle}),
                        std::move(json));
}

StaticFrameShader::StaticFrameShader(StaticFrameSettings* settings)
    : SecondInputShader(settings, {.programPath = "shaders/StaticFrame"}, 8), typedSettings(settings) {}

// The uniform names have to match the program's own: "Position" is sent as "dividerPosition".
void StaticFrameShader::setOwnUniforms() {
    program->setUniform1f("lineWidth", typedSettings->lineWidth->value);
    program->setUniform1f("dividerPosition", typedSettings->position->value);
    program->setUniform1f("angle", typedSettings->angle->value);
}

ColorSwapSettings::ColorSwapSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      mainRGB(std::make_shared<Parameter>("Main RGB", 0.0f, 0.0f, 2.0f, ParameterType_Int)),
      auxRGB(std::make_shared<Parameter>("Aux RGB", 0.0f, 0.0f, 2.0f, ParameterType_Int)),
      blend(knob("Blend", 0.5f, 0.0f, 1.0f)) {
    // Only "Blend" gets an oscillator; the two channel choices are whole numbers and are left out.
    listLoadAndRegister(*this, {mainRGB, auxRGB, blend}, waveformOscillatorsFor({blend}), std::move(json));
}

// A free slot 1 feeds the main input to "tex2" too, so the free sampler never reads an unbound unit.
ColorSwapShader::ColorSwapShader(ColorSwapSettings* settings)
    : SecondInputShader(settings, {.programPath = "shaders/ColorSwap", .clearsTwice = true}, 8),
      typedSettings(settings) {}

// The channel choices are read from intValue and sent as integers, since OpenGL does not accept a
// float call for an int uniform.
void ColorSwapShader::setOwnUniforms() {
    program->setUniform1i("mainRGB", typedSettings->mainRGB->intValue);
    program->setUniform1i("auxRGB", typedSettings->auxRGB->intValue);
    program->setUniform1f("blend", typedSettings->blend->value);
}

SlidingFrameSettings::SlidingFrameSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      speed(knob("Speed", 0.0f, 0.0f, 500.0f)),
      lineWidth(knob("Line Width", 10.0f, 0.0f, 50.0f)),
      angle(knob("Angle", 0.0f, 0.0f, static_cast<float>(M_PI))),
      position(knob("Position", 300.0f, 0.0f, 1920.0f)) {
    listLoadAndRegister(*this, {speed, lineWidth, angle, position},
                        waveformOscillatorsFor({speed, lineWidth, angle, position}), std::move(json));
}

SlidingFrameShader::SlidingFrameShader(SlidingFrameSettings* settings)
    : SecondInputShader(settings, {.programPath = "shaders/SlidingFrame"}, 8), typedSettings(settings) {}

// "Position" is sent in pixels, not as a share of the width: 300 arrives as 300. "Speed" is sent
// as a rate, and no running offset is kept here.
void SlidingFrameShader::setOwnUniforms() {
    program->setUniform1f("lineWidth", typedSettings->lineWidth->value);
    program->setUniform1f("speed", typedSettings->speed->value);
    program->setUniform1f("angle", typedSettings->angle->value);
    program->setUniform1f("position", typedSettings->position->value);
}
