/*
 * Runs six keying effects that share one drawing pass. A shade checks its frames, gathers the
 * pictures it needs and hands keyPass a lambda that sets its uniforms; keyPass binds the canvas
 * and the program, calls the lambda and draws the input. The picture beside the main input comes
 * from input slot 1, the texture library or a side chain. A side chain renders when keyedTexture
 * is called, so that call belongs before keyPass and not in its lambda. The settings constructors
 * build their parameters first, then list, load and register them in one last call.
 */
#include "engine/effects/mixers/KeyShaders.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/EffectOptionLists.h"
#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/filters/FilterShader.h"
#include "engine/effects/mixers/MixerInputs.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/library/TextureLibrary.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/NumberConversion.h"

namespace {

// `max` is the highest index, not the number of names: a list of three needs a max of 2.
std::shared_ptr<Parameter> choice(const char* label, int value, int max, const std::vector<std::string>& names) {
    auto p = std::make_shared<Parameter>(label, static_cast<float>(value), 0.0f, static_cast<float>(max),
                                         ParameterType_Int);
    p->options = names;
    return p;
}

// The int value, or the value truncated when the int and bool mirrors are both clear.
int intOrTruncated(const Parameter& p) {
    // A value of 2.9 with both mirrors clear gives 2. With the bool mirror set and the int mirror
    // at 0 the result is 0, whatever the value; an int mirror other than 0 wins outright.
    return p.intValue == 0 && !p.boolValue ? clampedInt(p.value, INT32_MIN, INT32_MAX) : p.intValue;
}

// The frame of slot 1 when it can be drawn, else the main input: a free slot is never read unbound.
const ofTexture& secondOrMain(Shader& effect, const ofFbo& input) {
    // With the fallback both samplers of the caller read the same picture, so the main input is
    // masked by, or compared with, itself.
    const std::shared_ptr<ofFbo> second = frameAtSlot(effect, 1);
    return isDrawable(second) ? second->getTexture() : input.getTexture();
}

// One keying pass: begin `output`, bind the program, clear twice when asked, the effect's
// `uniforms`, "time" and "dimensions", draw the input, release. Without a program the input is drawn.
template <class Uniforms>
void keyPass(Shader& effect, ofFbo& input, ofFbo& output, bool clearsTwice, Uniforms uniforms) {
    const bool hasProgram = effect.program && effect.program->isLoaded();
    output.begin();
    effect.beginProgram();
    // Texture Masker is the one caller that passes false. Of the two clears the second is the one
    // that lasts, leaving transparent black.
    if (clearsTwice) {
        ofClear(0, 0, 0, 255);
        ofClear(0, 0, 0, 0);
    }
    if (hasProgram) {
        // Runs before the shared uniforms, so a lambda that set "time" or "dimensions" would see
        // them overwritten.
        uniforms(*effect.program);
        effect.program->setUniform1f("time", TimeParameters::instance().time->value);
        effect.program->setUniform2f("dimensions", static_cast<float>(input.getWidth()),
                                     static_cast<float>(input.getHeight()));
    }
    ofSetColor(255, 255, 255, 255);
    input.draw(0, 0);
    if (hasProgram) effect.program->end();
    output.end();
}

}  // namespace

// The map may hold the slot with an empty list, so finding the entry does not yet prove that a
// chain hangs there; both tests are needed before the chain is rendered.
ofTexture& keyedTexture(Shader& keyer, const std::shared_ptr<ofFbo>& input) {
    const auto found = keyer.outputs.find(auxiliaryOutputSlot);
    if (found != keyer.outputs.end() && !found->second.empty()) return keyer.auxiliaryTexture(input);
    return input->getTexture();
}

// ---- Masker ----------------------------------------------------------------------------------

MaskSettings::MaskSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)), blend(knob("Blend", 1.0f)), swap(toggle("Swap")) {
    listLoadAndRegister(*this, {blend, swap}, waveformOscillatorsFor({blend}), std::move(json));
}

MaskShader::MaskShader(MaskSettings* settings) : Shader(settings), typedSettings(settings) {}

void MaskShader::setup() {
    loadProgram("shaders/Mask");
}

// With "Swap" off the input is "tex" and slot 1 is "maskTex". Turning it on trades only the
// sampler names: the input stays on unit 4 and the second picture on unit 12. With slot 1 free the
// input is its own mask, and swapping changes nothing.
void MaskShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    const ofTexture& second = secondOrMain(*this, *input);
    const bool isSwapped = typedSettings->swap->boolValue;
    // Capturing by reference is sound because keyPass runs the lambda before it returns.
    keyPass(*this, *input, *output, true, [&](const ofShader& program) {
        program.setUniformTexture(isSwapped ? "maskTex" : "tex", input->getTexture(), 4);
        program.setUniformTexture(isSwapped ? "tex" : "maskTex", second, 12);
        program.setUniform1f("blend", typedSettings->blend->value);
        program.setUniform1i("lumaCut", 1);
    });
}

// ---- Texture Masker --------------------------------------------------------------------------

TextureMaskSettings::TextureMaskSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      texture(std::make_shared<Parameter>("texture", 0.0f, 0.0f, 1000.0f, ParameterType_Float)),
      blend(knob("blend", 1.0f)) {
    listLoadAndRegister(*this, {texture, blend}, waveformOscillatorsFor({blend}), std::move(json));
}

TextureMaskShader::TextureMaskShader(TextureMaskSettings* settings) : Shader(settings), typedSettings(settings) {}

void TextureMaskShader::setup() {
    loadProgram("shaders/Mask");
    // Copies the names as they are now; a texture added to the library later is not in this list
    // until setup runs again.
    typedSettings->textureNames = TextureLibrary::instance().allTextureNames();
    // The extra name in front moves the library's entries up by one: its first texture is choice
    // 1, and 0 stands for none.
    typedSettings->textureNames.insert(typedSettings->textureNames.begin(), "No Texture");
    typedSettings->texture->options = typedSettings->textureNames;
    // `choice` is the TextureChoice member here, which hides the free function of the same name.
    // It is given the finished list, so this comes last.
    choice.reset(*typedSettings->texture, typedSettings->textureNames, typedSettings->textureNames, nullptr);
}

void TextureMaskShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Comes before the canShade test, so the choice keeps up with the parameter even on frames
    // that draw nothing. Holding the shared pointer keeps the texture alive through the pass.
    const std::shared_ptr<Texture> mask = choice.follow(*typedSettings->texture, typedSettings->textureNames);
    if (!canShade(input, output)) return;
    keyPass(*this, *input, *output, false, [&](const ofShader& program) {
        program.setUniformTexture("tex", input->getTexture(), 4);
        program.setUniformTexture("maskTex", mask ? mask->frameBuffer.getTexture() : input->getTexture(), 12);
        program.setUniform1f("blend", typedSettings->blend->value);
        program.setUniform1i("lumaCut", 1);
    });
}

// ---- Luma Mask -------------------------------------------------------------------------------

LumaMaskMakerSettings::LumaMaskMakerSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, "LumaMaskMaker"),
      upper(knob("Upper", 1.0f)),
      lower(knob("Lower", 0.5f)),
      invert(toggle("Invert")),
      drawInput(toggle("Draw Input")) {
    (void)name;
    // On for a new mask, while a reset to the default turns it off.
    drawInput->value = 1.0f;
    // The int and bool mirrors are set along with the value, because intOrTruncated looks at them
    // first. All three have to be written before the load below, or they would overwrite a saved
    // "Draw Input".
    drawInput->intValue = 1;
    drawInput->boolValue = true;
    listLoadAndRegister(*this, {upper, lower, invert, drawInput}, waveformOscillatorsFor({upper, lower}),
                        std::move(json));
}

LumaMaskMakerShader::LumaMaskMakerShader(LumaMaskMakerSettings* settings)
    : Shader(settings), typedSettings(settings) {}

void LumaMaskMakerShader::setup() {
    loadProgram("shaders/LumaMaskMaker");
}

void LumaMaskMakerShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    const ofTexture& key = keyedTexture(*this, input);  // before the canvas is bound: the chain renders now
    const LumaMaskMakerSettings& s = *typedSettings;
    keyPass(*this, *input, *output, true, [&](const ofShader& program) {
        program.setUniformTexture("tex", input->getTexture(), 4);
        program.setUniformTexture("auxTex", key, 5);
        program.setUniform1f("lower", s.lower->value);
        // A value of 1 whose two mirrors are still clear is sent as 1, not as 0.
        program.setUniform1i("drawTex", intOrTruncated(*s.drawInput));
        program.setUniform1f("upper", s.upper->value);
        program.setUniform1i("flip", s.invert->boolValue ? 1 : 0);
    });
}

// ---- Color Mask ------------------------------------------------------------------------------

ColorKeyMaskMakerSettings::ColorKeyMaskMakerSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      tolerance(knob("Tolerance", 0.1f)),
      color(std::make_shared<Parameter>("Color", 0.0f, ParameterType_Color)),
      invert(toggle("Invert")),
      drawMiss(toggle("Draw Miss")),
      drawMatch(toggle("Draw Match", true)) {
    listLoadAndRegister(*this, {tolerance, color, invert, drawMiss, drawMatch}, waveformOscillatorsFor({tolerance}),
                        std::move(json));
}

ColorKeyMaskMakerShader::ColorKeyMaskMakerShader(ColorKeyMaskMakerSettings* settings)
    : Shader(settings), typedSettings(settings) {}

void ColorKeyMaskMakerShader::setup() {
    loadProgram("shaders/ColorKeyMaskMaker");
}

// The key picture is sent apart from the input, so a side chain can change what is keyed without
// changing "tex". With no chain the same texture is bound twice, on units 0 and 4.
void ColorKeyMaskMakerShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    const ofTexture& key = keyedTexture(*this, input);  // before the canvas is bound: the chain renders now
    const ColorKeyMaskMakerSettings& s = *typedSettings;
    keyPass(*this, *input, *output, true, [&](const ofShader& program) {
        program.setUniformTexture("tex", input->getTexture(), 0);
        program.setUniformTexture("auxTex", key, 4);
        program.setUniform1f("tolerance", s.tolerance->value);
        // "Draw Miss" feeds the uniform drawTex and "Draw Match" feeds drawBackground; the names
        // do not match, so take care when changing either.
        program.setUniform1i("drawTex", intOrTruncated(*s.drawMiss));
        program.setUniform1i("drawBackground", intOrTruncated(*s.drawMatch));
        program.setUniform1i("invert", s.invert->intValue);
        setColorUniform(program, "chromaKey", *s.color, true);
    });
}

// ---- Match Blend -----------------------------------------------------------------------------

MatchBlendSettings::MatchBlendSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      metric(choice("Metric", 0, 3, MatchBlendMetricNames)),
      threshold(knob("Threshold", 0.25f)),
      smoothness(knob("Smoothness", 0.5f)),
      strength(knob("Strength", 1.0f)),
      invert(toggle("Invert")),
      swap(toggle("Swap")),
      showMask(toggle("Show Mask")) {
    metric->expanded = true;
    listLoadAndRegister(*this, {metric, threshold, smoothness, strength, invert, swap, showMask},
                        waveformOscillatorsFor({threshold, smoothness, strength}), std::move(json));
}

MatchBlendShader::MatchBlendShader(MatchBlendSettings* settings) : Shader(settings), typedSettings(settings) {}

void MatchBlendShader::setup() {
    loadProgram("shaders/MatchBlend");
}

void MatchBlendShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    const ofTexture& a = input->getTexture();
    const ofTexture& b = secondOrMain(*this, *input);
    const MatchBlendSettings& s = *typedSettings;
    keyPass(*this, *input, *output, true, [&](const ofShader& program) {
        // Unlike in Masker, the textures trade places and the units stay with the names: "tex" is
        // on 4 and "tex2" on 5, swapped or not. The quad that keyPass draws is the main input in
        // both cases.
        program.setUniformTexture("tex", s.swap->boolValue ? b : a, 4);
        program.setUniformTexture("tex2", s.swap->boolValue ? a : b, 5);
        program.setUniform1i("metric", s.metric->intValue);
        program.setUniform1f("threshold", s.threshold->value);
        program.setUniform1f("smoothness", s.smoothness->value);
        program.setUniform1f("strength", s.strength->value);
        program.setUniform1i("invert", s.invert->boolValue ? 1 : 0);
        program.setUniform1i("showMask", s.showMask->boolValue ? 1 : 0);
    });
}

// ---- Mask ------------------------------------------------------------------------------------

MaskEngineSettings::MaskEngineSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      sourceMode(choice("Source Mode", 0, 2, MaskSourceModeNames)),
      outputMode(choice("Output Mode", 0, 1, MaskOutputModeNames)),
      metric(choice("Metric", 0, 4, MaskMatchMetricNames)),
      upper(knob("Upper", 1.0f)),
      lower(knob("Lower", 0.5f)),
      color(std::make_shared<Parameter>("Color", 0.0f, ParameterType_Color)),
      tolerance(knob("Tolerance", 0.1f)),
      threshold(knob("Threshold", 0.25f)),
      softness(knob("Softness", 0.0f)),
      strength(knob("Strength", 1.0f)),
      invert(toggle("Invert")),
      swap(toggle("Swap")),
      showMask(toggle("Show Mask")),
      matchedSource(choice("Matched Source", 0, 2, MaskFillSourceNames)),
      unmatchedSource(choice("Unmatched Source", 2, 2, MaskFillSourceNames)) {
    // The parameters of all three source modes are listed, including those the current mode hides,
    // so each is loaded and registered whichever mode is active.
    listLoadAndRegister(*this,
                        {sourceMode, outputMode, metric, upper, lower, color, tolerance, threshold, softness, strength,
                         invert, swap, showMask, matchedSource, unmatchedSource},
                        waveformOscillatorsFor({upper, lower, tolerance, threshold, softness, strength}),
                        std::move(json));
}

MaskEngineShader::MaskEngineShader(MaskEngineSettings* settings) : Shader(settings), typedSettings(settings) {
    showParametersOfModes();  // the inspector lists the node before it first renders
}

void MaskEngineShader::setup() {
    loadProgram("shaders/MaskEngine");
    showParametersOfModes();
}

// Reads the two mode parameters and writes only the option list and hidden flags, never a value,
// so what was set in one mode is still there on returning to it. In source mode 1, for example,
// "Metric" offers the colour key list, "Color" and "Tolerance" show, and "Upper", "Lower",
// "Threshold" and "Swap" are hidden.
void MaskEngineShader::showParametersOfModes() {
    MaskEngineSettings& s = *typedSettings;
    const int mode = s.sourceMode->intValue;
    s.metric->options = mode == 0 ? MaskLumaMetricNames : mode == 1 ? MaskColorKeyMetricNames : MaskMatchMetricNames;
    s.sourceMode->hidden = true;  // offered by a control of its own
    s.upper->hidden = s.lower->hidden = mode != 0;
    s.color->hidden = s.tolerance->hidden = mode != 1;
    s.threshold->hidden = s.swap->hidden = mode != 2;
    // These two follow the output mode, not the source mode: shown at 0, hidden at 1.
    s.matchedSource->hidden = s.unmatchedSource->hidden = s.outputMode->intValue != 0;
}

void MaskEngineShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    // Placed ahead of the canShade test, so the panel follows a change of mode even while there is
    // no picture to draw.
    showParametersOfModes();
    if (!canShade(input, output)) return;
    const ofTexture& b = secondOrMain(*this, *input);
    const MaskEngineSettings& s = *typedSettings;
    keyPass(*this, *input, *output, true, [&](const ofShader& program) {
        program.setUniformTexture("tex", input->getTexture(), 4);
        program.setUniformTexture("tex2", b, 5);
        // The values of every mode are sent on each frame, hidden ones included; the two mode
        // uniforms tell the program which of them apply.
        program.setUniform1i("sourceMode", s.sourceMode->intValue);
        program.setUniform1i("outputMode", s.outputMode->intValue);
        program.setUniform1i("metric", s.metric->intValue);
        program.setUniform1f("lower", s.lower->value);
        program.setUniform1f("upper", s.upper->value);
        program.setUniform1f("tolerance", s.tolerance->value);
        program.setUniform1f("threshold", s.threshold->value);
        program.setUniform1f("softness", s.softness->value);
        program.setUniform1f("strength", s.strength->value);
        program.setUniform1i("invert", s.invert->boolValue ? 1 : 0);
        // Swapping is left to the program: the input stays on "tex" and the second picture on
        // "tex2", whereas Match Blend trades the textures themselves.
        program.setUniform1i("swapInputs", s.swap->boolValue ? 1 : 0);
        program.setUniform1i("showMask", s.showMask->boolValue ? 1 : 0);
        program.setUniform1i("matchedSource", s.matchedSource->intValue);
        program.setUniform1i("unmatchedSource", s.unmatchedSource->intValue);
        setColorUniform(program, "keyColor", *s.color, true);
    });
}
