/*
 * Draws one input into the output with matrix and rectangle drawing, after settings constructors
 * have built the parameters and passed them to listLoadAndRegister. Each shade reads the current
 * parameter values, so a changed knob shows on the next frame. Bounce and Circle Path also advance
 * a position by one step per shade call, which ties their pace to the frame rate, while Rotate's
 * automatic turn follows elapsed time. When the input is null or unallocated, shade returns before
 * drawing and the output is left as it was.
 */
#include "engine/effects/mixers/MotionShaders.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/mixers/MixerInputs.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

namespace {
std::shared_ptr<Parameter> ranged(const char* label, float value, float min, float max,
                                ParameterType type = ParameterType_Float) {
    return std::make_shared<Parameter>(label, value, min, max, type);
}
void clearTwice() {
    ofClear(0, 0, 0, 255);
    // This clear decides what is left: black with zero alpha, so the area around a moved or
    // shrunken input stays transparent.
    ofClear(0, 0, 0, 0);
}
}  // namespace

// The base gets copies of shaderId and json because both are needed again: the id by group, which
// is built after the base, and json by listLoadAndRegister. The group supplies its own parameters
// and oscillators, so they are collected from it rather than listed by hand.
TransformSettings::TransformSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(shaderId, json, std::move(name)), group(shaderId) {
    std::vector<std::shared_ptr<Parameter>> listed;
    std::vector<std::shared_ptr<Oscillator>> oscillators;
    group.appendParameters(listed);
    group.appendOscillators(oscillators);
    listLoadAndRegister(*this, std::move(listed), std::move(oscillators), std::move(json));
}

TransformShader::TransformShader(TransformSettings* settings) : Shader(settings), typedSettings(settings) {}

void TransformShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!input || !input->isAllocated()) return;
    typedSettings->group.apply(input->getTexture(), output);
}

RotateSettings::RotateSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Rotate"),
      rotate(ranged("Rotate", 0.0f, -360.0f, 360.0f)),
      scale(ranged("Scale", 1.0f, 0.0f, 5.0f)),
      autoRotate(ranged("Auto-Rotate", 0.0f, 0.0f, 2.0f, ParameterType_Bool)),
      center(ranged("Center", 0.0f, 0.0f, 1.0f, ParameterType_Bool)),
      verticalFlip(ranged("Vertical Flip", 0.0f, 0.0f, 1.0f, ParameterType_Bool)),
      horizontalFlip(ranged("Horizontal Flip", 0.0f, 0.0f, 1.0f, ParameterType_Bool)) {
    listLoadAndRegister(*this, {rotate, scale, autoRotate, center}, waveformOscillatorsFor({rotate, scale, autoRotate}),
                        std::move(json));
}

RotateShader::RotateShader(RotateSettings* settings) : Shader(settings), typedSettings(settings) {}

void RotateShader::setup() {
    loadProgram("shaders/Rotate");
}

void RotateShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    const RotateSettings& s = *typedSettings;
    const float inW = static_cast<float>(input->getWidth()), inH = static_cast<float>(input->getHeight());
    output->begin();
    clearTwice();
    ofSetColor(255);
    ofPushMatrix();
    // The automatic turn is computed from elapsed time, so no angle is stored. With Auto-Rotate at
    // 2, three seconds add 3 * 2 * 50 = 300 degrees to the Rotate value.
    float angle = s.rotate->value;
    if (s.autoRotate->value > 0) angle += ofGetElapsedTimef() * s.autoRotate->value * 50.0f;
    // The two pivots differ only when the sizes do: a 640x480 input on a 1920x1080 output turns
    // about (960, 540) with Center on, and about (320, 240) with it off.
    if (s.center->boolValue)
        ofTranslate(static_cast<float>(output->getWidth()) / 2, static_cast<float>(output->getHeight()) / 2);
    else
        ofTranslate(inW / 2, inH / 2);
    // Matrix calls act on the drawing in reverse order: the input is turned, scaled, mirrored and
    // only then moved to the pivot. Mirroring therefore applies to the turned picture, so a single
    // flip also reverses the direction in which the turn appears.
    if (s.horizontalFlip->boolValue) ofScale(-1, 1, 1);
    if (s.verticalFlip->boolValue) ofScale(1, -1, 1);
    ofScale(s.scale->value, s.scale->value, 1);
    ofRotateDeg(angle);
    // Offset by half its size so that the input's centre lies on the origin, which the translation
    // above has put at the pivot. Any other offset would make it swing around instead of turning
    // in place.
    input->draw(-inW / 2, -inH / 2);
    ofPopMatrix();
    output->end();
}

BounceSettings::BounceSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      speed(ranged("Speed", 1.0f, 0.0f, 10.0f)),
      scale(ranged("Scale", 0.1f, 0.0f, 1.0f)) {
    listLoadAndRegister(*this, {speed, scale}, waveformOscillatorsFor({speed, scale}), std::move(json));
}

BounceShader::BounceShader(BounceSettings* settings) : Shader(settings), typedSettings(settings) {}

void BounceShader::resetPosition() {
    x = y = 0;
    vx = vy = 1;
}

void BounceShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    const float speed = typedSettings->speed->value, scale = typedSettings->scale->value;
    // The size follows the input, not the canvas: at 0.1 a 1920x1080 input becomes 192x108.
    const float w = static_cast<float>(input->getWidth()) * scale, h = static_cast<float>(input->getHeight()) * scale;
    output->begin();
    clearTwice();
    // A step that is not finite (a bad knob value) would leave the position NaN for good.
    if (std::isfinite(x + speed * vx) && std::isfinite(y + speed * vy)) {
        x += speed * vx;
        y += speed * vy;
    }
    // The edges are tested after the step and each axis turns on its own. A 192 wide copy on a
    // 1920 wide output turns back once x reaches 1728. From the corner, a first step at speed 1
    // gives x = 1, so vx stays 1.
    if (x <= 0 || x >= static_cast<float>(output->getWidth()) - w) vx = -vx;
    if (y <= 0 || y >= static_cast<float>(output->getHeight()) - h) vy = -vy;
    ofSetColor(255);
    input->draw(x, y, w, h);
    output->end();
}

CirclePathSettings::CirclePathSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      radius(ranged("Radius", 0.4f, 0.1f, 1.0f)),
      scale(ranged("Scale", 1.0f, 0.1f, 10.0f)),
      speed(ranged("Speed", 0.05f, 0.01f, 0.2f)) {
    listLoadAndRegister(*this, {radius, scale, speed}, waveformOscillatorsFor({radius, scale, speed}),
                        std::move(json));
}

CirclePathShader::CirclePathShader(CirclePathSettings* settings) : Shader(settings), typedSettings(settings) {}

void CirclePathShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    const CirclePathSettings& s = *typedSettings;
    const float W = static_cast<float>(output->getWidth()), H = static_cast<float>(output->getHeight());
    output->begin();
    clearTwice();
    // The smaller side is used so the circle fits either orientation: 1920x1080 with radius 0.4
    // gives 432 pixels.
    const float r = std::min(W, H) * s.radius->value;
    // This frame draws the angle from before the step, so the first one starts at 0, directly
    // right of the centre. At speed 0.05 a full turn takes about 126 frames.
    const float a = angle;
    // Kept within one turn, and never made NaN by a bad knob value.
    if (std::isfinite(s.speed->value)) angle = std::fmod(angle + s.speed->value, 6.2831855f);
    const float w = static_cast<float>(input->getWidth()) * s.scale->value;
    const float h = static_cast<float>(input->getHeight()) * s.scale->value;
    ofSetColor(255);
    // Half the scaled size is taken off so that the copy's centre, not its corner, follows the
    // circle.
    input->draw(W / 2 + r * std::cos(a) - w / 2, H / 2 + r * std::sin(a) - h / 2, w, h);
    output->end();
}

OnOffSettings::OnOffSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "On Off"),
      enabled(std::make_shared<Parameter>("Enabled", ParameterType_Bool)) {
    listLoadAndRegister(*this, {enabled}, {}, std::move(json));
}

OnOffShader::OnOffShader(OnOffSettings* settings) : Shader(settings), typedSettings(settings) {}

void OnOffShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    output->begin();
    if (typedSettings->enabled->boolValue) {
        ofSetColor(255);
        // Drawn at the input's own size from the top-left corner, not stretched to the output.
        input->draw(0, 0);
    } else {
        clearTwice();
    }
    output->end();
}
