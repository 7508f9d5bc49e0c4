/*
 * Draws the main input through a program that also samples an older frame of some node, read from
 * a ring held by a FeedbackSource. Each shade first picks the ring and registers as its reader,
 * then works out the delayed texture, and only then binds the canvas and sends the uniforms. The
 * middle step may render a whole side chain into other buffers, so it has to stay ahead of the
 * output's begin. The chosen ring is kept in feedbackSource, which the delay lookup and the buffer
 * reset both work on.
 */
#include "engine/effects/mixers/FeedbackShader.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/EffectOptionLists.h"
#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/mixers/MixerInputs.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/FeedbackSource.h"
#include "engine/sources/FeedbackSourceService.h"
#include "engine/parameters/NumberConversion.h"

namespace {

// Stands in for a missing delayed frame: one transparent texel, shared by every Feedback effect.
// Made once and never freed, so that no GL object outlives its context at exit.
ofFbo& emptyFrame() {
    static ofFbo* frame = [] {
        auto* made = new ofFbo();
        made->allocate(1, 1, GL_RGBA, 0);
        made->begin();
        ofClear(0, 0, 0, 0);
        made->end();
        return made;
    }();
    return *frame;
}

bool hasFrames(const std::shared_ptr<FeedbackSource>& ring) {
    return ring && ring->isInUse() && !ring->frames.empty();
}

}  // namespace

// With index 5, maximum 28, value 20 and 30 slots, `back` is 8 and the slot is 13; value 28 gives
// slot 5 itself, and value 0 wraps from 33 to 3.
int feedbackDelaySlot(int index, float maximum, float value, int ringSize) {
    if (ringSize <= 0) return 0;
    // Reduced first, so that no sum below can overflow whatever the knob holds.
    const int back = clampedInt(static_cast<double>(maximum) - value, INT32_MIN, INT32_MAX) % ringSize;
    // In C++ the remainder of a negative number is negative, hence the added ringSize: index 0
    // with a `back` of -5 gives -5, then 25. `back` is negative when the value exceeds its
    // maximum.
    return ((index % ringSize + back) % ringSize + ringSize) % ringSize;
}

FeedbackSettings::FeedbackSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      lumaKeyEnabled(toggle("Luma Key Enabled")),
      mainTakesPriority(toggle("Main Takes Priority")),
      blendMode(std::make_shared<Parameter>("Blend Mode", 0.0f, 0.0f, 15.0f, ParameterType_Int)),
      scale(knob("Scale", 1.0f, 0.0f, 2.0f)),
      x(knob("X", 0.0f, -1.0f, 1.0f)),
      y(knob("Y", 0.0f, -1.0f, 1.0f)),
      positionDropdown(knob("Position Dropdown", 0.0f, 0.0f, 1.0f)),
      mainAlpha(knob("Main Alpha", 1.0f, 0.0f, 1.0f)),
      feedbackAlpha(knob("Feedback Alpha", 0.5f, 0.0f, 1.0f)),
      feedbackMix(knob("Feedback Mix", 0.6f, 0.0f, 1.0f)),
      delayAmount(knob("Delay Amount", 20.0f, 0.0f, 28.0f)),
      keyValue(knob("Key Value", 0.5f, 0.0f, 1.0f)),
      keyThreshold(knob("Key Threshold", 0.5f, 0.0f, 1.0f)),
      rotation(knob("Rotation", 0.0f, -1.5707964f, 1.5707964f)),
      source(std::make_shared<Parameter>("Source", 1.0f, 0.0f, 3.0f, ParameterType_Int)),
      clearFeedbackBuffer(toggle("Clear Feedback Buffer")),
      allowAuxillary(toggle("Allow Auxillary")) {
    blendMode->options = BlendModeNames;
    source->options = {"Origin Source", "Feedback", "Final Node", "Original"};
    // The base was given json unmoved because it is needed again here; this last use may move it.
    // The toggles and the two choice lists get no waveform oscillator.
    listLoadAndRegister(*this,
                        {allowAuxillary, mainAlpha, feedbackMix, feedbackAlpha, keyValue, keyThreshold, delayAmount,
                         lumaKeyEnabled, x, y, scale, source, blendMode, mainTakesPriority, rotation},
                        waveformOscillatorsFor({mainAlpha, feedbackMix, feedbackAlpha, keyValue, keyThreshold,
                                                delayAmount, x, y, scale, rotation}),
                        std::move(json));
}

FeedbackShader::FeedbackShader(FeedbackSettings* settings) : Shader(settings), typedSettings(settings) {}

void FeedbackShader::setup() {
    loadProgram("shaders/Feedback");
    connectFeedbackSource();
}

bool FeedbackShader::allowsAuxiliary() {
    return typedSettings->allowAuxillary->boolValue;
}

void FeedbackShader::clearFeedbackBuffer() {
    if (feedbackSource) feedbackSource->resize();
}

// Starts from the service's default ring and replaces it only when the wanted node exists and has
// a ring of its own, so a failed lookup reads the default one.
void FeedbackShader::connectFeedbackSource() {
    FeedbackSourceService* service = FeedbackSourceService::instance();
    feedbackSource = service->defaultFeedbackSource;
    const auto ringOf = [&](const std::shared_ptr<Connectable>& node) {
        if (!node) return;
        if (auto ring = service->feedbackSourceForId(node->connId())) feedbackSource = ring;
    };
    const auto slot1 = inputs.find(1);
    if (slot1 != inputs.end() && slot1->second && slot1->second->start) {
        ringOf(slot1->second->start);  // the node at slot 1 overrides "Source"
    } else if (inputs.empty()) {
        return;  // nothing to read yet: no reader is registered
    } else {
        // The mode is written to whichever ring was just chosen, the node's own or the default.
        // "Final Node" and the slot 1 override leave it as it was.
        switch (typedSettings->source->intValue) {
            case 0: {
                Connectable::VisitedSet visited;
                ringOf(upstreamOfType(ConnectableType_VideoSource, visited));
                feedbackSource->mode = 1;
                break;
            }
            case 1:
                ringOf(shared_from_this());
                feedbackSource->mode = 1;
                break;
            case 2:
                ringOf(ShaderChainerService::getService()->lastShaderDownstream(
                    std::static_pointer_cast<Shader>(shared_from_this())));
                break;
            case 3:
                ringOf(shared_from_this());
                feedbackSource->mode = 0;
                // Takes the input only while the ring is not marked filled, so the captured
                // picture is not replaced on every frame.
                if (!feedbackSource->filled) feedbackSource->clear(inputFrame());
                break;
            default:
                break;
        }
    }
    if (feedbackSource) service->setConsumer(shaderId, feedbackSource);
}

const ofTexture* FeedbackShader::feedbackTexture() {
    if (!feedbackSource) return nullptr;
    const int slot = feedbackDelaySlot(feedbackSource->index, typedSettings->delayAmount->max,
                                       typedSettings->delayAmount->value, FeedbackSource::ringSize);
    // The ring may hold fewer buffers than ringSize, so the slot is checked against the real count
    // before it is used.
    const bool hasDelayed = hasFrames(feedbackSource) && slot < static_cast<int>(feedbackSource->frames.size());
    const auto aux = outputs.find(auxiliaryOutputSlot);
    std::shared_ptr<Shader> first;
    if (aux != outputs.end() && !aux->second.empty() && aux->second.front())
        first = std::dynamic_pointer_cast<Shader>(aux->second.front()->end);
    // Also reached when the front connection of the slot ends at something that is not a Shader:
    // the ring's frame is then used directly.
    if (!first) {
        if (!hasDelayed) return nullptr;
        return &feedbackSource->frames[static_cast<size_t>(slot)]->getTexture();
    }
    std::shared_ptr<ofFbo> delayed = hasDelayed ? feedbackSource->frames[static_cast<size_t>(slot)] : nullptr;
    // The aliasing constructor with an empty owner gives a pointer that counts no references, so
    // dropping it never deletes the shared static frame.
    if (!delayed) delayed = std::shared_ptr<ofFbo>(std::shared_ptr<ofFbo>(), &emptyFrame());
    first->traverseFrame(delayed, 0);
    std::shared_ptr<ofFbo> last = first->lastInChain()->frame();
    if (!isDrawable(last)) return nullptr;
    // In mode 0 the side chain's result goes back into the ring, so later frames can send it
    // through the chain again and its changes build up.
    if (feedbackSource->mode == 0) feedbackSource->pushFrame(last);
    return &last->getTexture();
}

void FeedbackShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    connectFeedbackSource();
    const ofTexture* delayed = feedbackTexture();  // before the canvas is bound: a side chain renders now
    const FeedbackSettings& s = *typedSettings;
    const bool hasProgram = program && program->isLoaded();
    output->begin();
    beginProgram();
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
    if (hasProgram) {
        program->setUniform1i("overlayEnabled", 0);
        // Without a delayed frame the program reads one transparent texel, never an unbound unit.
        program->setUniformTexture("fbTexture", delayed ? *delayed : emptyFrame().getTexture(), 3);
        program->setUniform1i("lumaEnabled", s.lumaKeyEnabled->boolValue ? 1 : 0);
        program->setUniformTexture("mainTexture", input->getTexture(), 4);
        program->setUniform1f("mainAlpha", s.mainAlpha->value);
        // Squeezes the knob into 0.95 to 1: the default 0.5 sends 0.975, and 0 still sends 0.95.
        program->setUniform1f("fbAlpha", 0.95f + 0.05f * s.feedbackAlpha->value);
        program->setUniform1i("priority", s.mainTakesPriority->boolValue ? 1 : 0);
        program->setUniform1f("fbMix", s.feedbackMix->value);
        program->setUniform1i("blendMode", s.blendMode->intValue);
        program->setUniform1f("rotate", s.rotation->value);
        program->setUniform1f("lumaKey", s.keyValue->value);
        program->setUniform1f("lumaThresh", s.keyThreshold->value);
        // Y changes sign on its way to the program: X 0.2 and Y 0.3 send (0.2, -0.3).
        program->setUniform2f("translate", s.x->value, -s.y->value);
        // Runs against the knob: 1 sends 1, 1.5 sends 0.5, and the maximum of 2 sends 0.
        program->setUniform1f("scale", 2.0f - s.scale->value);
    }
    // White leaves the input's colours untinted. This draw is what runs the program over the
    // canvas; without a program it just copies the input.
    ofSetColor(255);
    input->draw(0, 0);
    if (hasProgram) program->end();
    output->end();
}
