/*
 * Blends a main input with the frames in the layer slots, one pass per drawable layer, by drawing
 * back and forth between two buffers. shade() refreshes the hidden flags, runs the blend in the
 * chosen mode and then updates the previews, which repeat the same blend once per mode name into
 * small frames of their own map. The panel shows those previews and the strengths that the last
 * shade() left visible. Layer strengths belong to the order of the connected layers, not to slot
 * numbers, and both the flags and the blend rely on that.
 */
#include "engine/effects/mixers/BlendShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/EffectOptionLists.h"
#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/mixers/MixerInputs.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/gui/CommonViews.h"
#include "engine/gui/GraphGui.h"
#include "engine/gui/ImGuiWidgets.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/NumberConversion.h"
#include "engine/parameters/Oscillator.h"
#include "engine/parameters/Parameter.h"

namespace {
// Starts at 1, so a newly connected input counts in full until its slider is lowered.
std::shared_ptr<Parameter> strength(const std::string& label) {
    return std::make_shared<Parameter>(label, 1.0f, 0.0f, 1.0f, ParameterType_Float);
}

// Makes `fbo` when missing and (re)allocates it at width x height when its size differs.
void allocateAt(std::shared_ptr<ofFbo>& fbo, int width, int height) {
    if (!fbo) fbo = std::make_shared<ofFbo>();
    if (!fbo->isAllocated() || fbo->getWidth() != width || fbo->getHeight() != height)
        fbo->allocate(width, height, GL_RGBA);
}
}  // namespace

// The JSON is handed to the base without a move because the last line of the body still needs it;
// moving it earlier would leave nothing to load.
BlendSettings::BlendSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Blend"),
      mode(std::make_shared<Parameter>("Mode", 4.0f, 0.0f, 13.0f, ParameterType_Int)),
      swapInputs(std::make_shared<Parameter>("Swap Inputs", 0.0f, 0.0f, 1.0f, ParameterType_Bool)),
      mainInputStrength(strength("Main Input Strength")) {
    mode->options = BlendModeNames;
    // Makes eight layers, with labels one ahead of the usual count: layers[0] is "Input 2
    // Strength" and layers[7] is "Input 9 Strength".
    for (int n = 2; n <= 9; ++n) layers.push_back(strength("Input " + std::to_string(n) + " Strength"));
    std::vector<std::shared_ptr<Parameter>> strengths{mainInputStrength};
    strengths.insert(strengths.end(), layers.begin(), layers.end());
    std::vector<std::shared_ptr<Parameter>> listed{mode, swapInputs};
    listed.insert(listed.end(), strengths.begin(), strengths.end());
    // The list order is mode, swap, main strength, then the layers. Only the strengths get
    // oscillators.
    listLoadAndRegister(*this, listed, waveformOscillatorsFor(strengths), std::move(json));
}

BlendShader::BlendShader(BlendSettings* settings) : Shader(settings), typedSettings(settings) {}

void BlendShader::setup() {
    loadProgram("shaders/Blend");
}

// Shows as many layer sliders as there are connected layers, whichever slots they use. With two
// layers connected in the second and fifth layer slots, layers[0] and layers[1] are visible and
// the other six hidden.
void BlendShader::updateHiddenFlags() {
    BlendSettings& s = *typedSettings;
    s.mainInputStrength->hidden = inputs.find(mainInputSlot) == inputs.end();
    int connected = 0;
    for (int slot = firstLayerSlot; slot <= lastLayerSlot; ++slot) connected += inputs.count(slot) ? 1 : 0;
    for (size_t k = 0; k < s.layers.size(); ++k) s.layers[k]->hidden = connected < static_cast<int>(k) + 1;
}

void BlendShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    passesLastFrame = 0;
    // Done before the early returns, so the panel follows the connections even when there is no
    // frame to draw.
    updateHiddenFlags();
    if (!input || !output || !input->isAllocated() || !output->isAllocated()) return;
    allocateAt(scratch, input->getWidth(), input->getHeight());
    if (!input->getTexture().isAllocated() || !output->getTexture().isAllocated()) return;
    passesLastFrame = blendLayers(*input, *output, *scratch, typedSettings->mode->intValue);
    updatePreviews(*input);
}

// Blends into `output` with `spare` as the second buffer and returns the number of passes. Both
// are cleared first, so `input`, `output` and `spare` must be three different buffers. The mode is
// an argument so that the previews can ask for one that isn't selected.
int BlendShader::blendLayers(const ofFbo& input, ofFbo& output, ofFbo& spare, int32_t mode) {
    const BlendSettings& s = *typedSettings;
    const int width = input.getWidth(), height = input.getHeight();
    output.begin();
    ofClear(0, 0, 0, 0);
    output.end();
    spare.begin();
    ofClear(0, 0, 0, 0);
    spare.end();

    // The main input at its strength; the alpha keeps the low 8 bits of the integer.
    output.begin();
    // The mask wraps and doesn't limit: strength 1 gives 255, but a strength pushed to 2 gives
    // 510, which the mask turns into 254.
    ofSetColor(255, 255, 255,
               clampedInt(static_cast<double>(s.mainInputStrength->value) * 255.0, INT32_MIN, INT32_MAX) & 0xff);
    input.draw(0, 0);
    // Back to white, or the main input's alpha would also tint the draws that follow.
    ofSetColor(255);
    output.end();

    int passes = 0;
    ofFbo* source = &output;
    ofFbo* target = &spare;
    const bool hasProgram = program && program->isLoaded();
    for (int slot = firstLayerSlot; slot <= lastLayerSlot; ++slot) {
        const std::shared_ptr<ofFbo> layer = frameAtSlot(*this, slot);
        if (!isDrawable(layer)) continue;
        // Counts drawn layers, so an empty slot uses up no strength. `layers` must have at least
        // as many entries as there are layer slots.
        const int k = passes++;
        target->begin();
        beginProgram();
        if (hasProgram) {
            program->setUniform1i("mode", mode);
            program->setUniform1f("strength", s.layers[k]->value);
            program->setUniform2f("dimensions", static_cast<float>(width), static_cast<float>(height));
            const bool swap = s.swapInputs->boolValue;
            // `source` holds the blend so far. Swapping exchanges the roles of blend and layer in
            // every pass, not just in the first.
            program->setUniformTexture("tex", swap ? layer->getTexture() : source->getTexture(), 4);
            program->setUniformTexture("tex2", swap ? source->getTexture() : layer->getTexture(), 5);
        }
        source->draw(0, 0);
        if (hasProgram) program->end();
        target->end();
        // The buffer just written becomes the source of the next pass; a buffer is never read and
        // written in the same pass.
        std::swap(source, target);
    }
    // An odd number of passes ends in `spare` and needs a copy: after one pass the result is
    // there, after two it is back in `output`.
    if (source == &spare) {
        output.begin();
        spare.draw(0, 0);
        output.end();
    }
    return passes;
}

// ---- previews --------------------------------------------------------------------------------

void BlendShader::updatePreviews(const ofFbo& input) {
    const int width = input.getWidth(), height = input.getHeight();
    // Height too: a preview of another height than its input's would show a cropped or padded picture.
    const bool isStale =
        !previewsReady || !previewCanvas || previewCanvas->getWidth() != width || previewCanvas->getHeight() != height;
    if (isStale) {
        previewCanvas = std::make_shared<ofFbo>();
        previewCanvas->allocate(width, height, GL_RGBA);
        previews.clear();
        for (const std::string& name : BlendModeNames) {
            auto preview = std::make_shared<ofFbo>();
            preview->allocate(width, height, GL_RGBA);
            previews[name] = std::move(preview);
        }
        // Drawn at once, so new previews have pictures without waiting for the interval.
        renderPreviews(input);
        previewsReady = true;
        previewFrameCount = 0;
    }
    previewFrameCount += 1;
    // A refresh runs the whole blend once per mode, so it happens only at the interval and only
    // while this shader is the selected one.
    if (previewFrameCount % previewInterval == 0 &&
        ShaderChainerService::getService()->selectedConnectable.get() == this)
        renderPreviews(input);
}

// The index in BlendModeNames is the mode number sent to the program, so the order of the names
// matters. The previews share one canvas as their spare buffer, which works because blendLayers
// clears it each time.
void BlendShader::renderPreviews(const ofFbo& input) {
    if (!previewCanvas || !previewCanvas->isAllocated()) return;
    for (size_t mode = 0; mode < BlendModeNames.size(); ++mode) {
        const auto found = previews.find(BlendModeNames[mode]);
        if (found == previews.end() || !found->second || !found->second->isAllocated()) continue;
        blendLayers(input, *found->second, *previewCanvas, static_cast<int32_t>(mode));
    }
}

void BlendShader::resetState() {
    previews.clear();
    previewCanvas.reset();
    // Makes the next updatePreviews call rebuild the canvas and the map.
    previewsReady = false;
}

// ---- panel -----------------------------------------------------------------------------------

void BlendShader::drawSettings() {
    BlendSettings& s = *typedSettings;
    CommonViews::OptionSelector(*s.mode, BlendModeNames, true);
    CommonViews::Checkbox(*s.swapInputs);
    for (const auto& p : s.parameters) {
        if (p->hidden || p == s.mode || p == s.swapInputs) continue;
        // Stays null when no oscillator targets this Parameter; the slider is then drawn without
        // one.
        std::shared_ptr<Oscillator> oscillator;
        for (const auto& candidate : s.oscillators)
            if (candidate && candidate->target == p) oscillator = candidate;
        CommonViews::ParameterSlider(*p, oscillator);
    }

    CommonViews::Heading("Blend Previews", true);
    const float width = TileBrowserView::tileWidth(ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.x);
    for (size_t mode = 0; mode < BlendModeNames.size(); ++mode) {
        const std::string& name = BlendModeNames[mode];
        // Three tiles to a row: modes 0, 3, 6 and so on start a new line.
        if (mode % 3 != 0) ImGui::SameLine();
        ImGui::BeginGroup();
        const auto found = previews.find(name);
        const bool hasPicture = found != previews.end() && found->second && found->second->isAllocated();
        // Height over width, so a 1920 x 1080 picture gives 0.5625, the same 16:9 shape that an
        // empty tile gets.
        const float aspect =
            hasPicture ? static_cast<float>(found->second->getHeight()) / found->second->getWidth() : 0.5625f;
        if (hasPicture)
            halcyra::gui::textureImage(found->second->getTexture(), ImVec2(width, width * aspect));
        else
            ImGui::Dummy(ImVec2(width, width * aspect));  // no picture yet: the tile keeps its place
        ImGui::TextUnformatted(name.c_str());
        ImGui::EndGroup();
    }
}
