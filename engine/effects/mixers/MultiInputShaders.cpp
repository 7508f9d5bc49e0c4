/*
 * Feeds several connected frames into one output: MultiMix and PieSplit bind a texture per slot to
 * a program, Switcher shows its inputs in turn, and Scrapbook pastes them at random onto a page it
 * keeps. Frames are looked up again on each shade, so a slot may be empty or undrawable from one
 * frame to the next. Switcher and Scrapbook measure elapsed time against a moment stored between
 * frames. MultiMix writes to its weight parameters and Switcher to its Output parameter, so values
 * set from outside can change during shade.
 */
#include "engine/effects/mixers/MultiInputShaders.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/effects/generators/AudioFrame.h"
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
    // The first binding gets unit 12, the second 16, the third 20, which keeps them above units 4
    // and 8 used by drawTransition.
    return 4 * static_cast<int>(n) + 8;
}
}  // namespace

// One slot more than the highest connected one, so there is a free slot to connect to until the
// cap is reached. With slot 3 as the highest key the result is 5, meaning slots 0 to 4. Gaps below
// it don't lower the count, and it is never less than 2.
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
        // The map and the listed set share the same Parameter, so a loaded or edited value is the
        // one shade reads. Labels count from 1 and keys from 0: "Mix 1" weighs slot 0.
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
    // Emptied before the guard, so a frame that is skipped leaves no slots from an earlier one.
    activeSlots.clear();
    if (!canShade(input, output)) return;
    const bool hasProgram = program && program->isLoaded();
    ofEnableAlphaBlending();
    output->begin();
    beginProgram();
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
    // A program keeps its uniforms between frames. Without this reset, a slot that was
    // disconnected or has no drawable frame would keep its last weight.
    if (hasProgram)
        for (int i = 0; i <= 8; ++i) program->setUniform1f("mix_" + std::to_string(i), 0.0f);
    // A connected slot counts even when its frame can't be drawn, so it still takes a share of the
    // weight.
    for (const auto& [slot, connection] : inputs)
        if (slot <= 8) activeSlots.insert(slot);  // "Mix 10" weighs no slot
    // The weights are settled before they are handed to the program, so the frame on which an
    // input arrives already shows it.
    const int count = static_cast<int>(activeSlots.size());
    // A changed number of inputs resets the weights to equal shares: three inputs get 1/3 each and
    // the other slots 0. With no inputs the division is never reached. While the number stays the
    // same, the user's balance is kept and only adjusted around a moved weight.
    if (count == lastCount) {
        shareOutMovedWeight();
    } else {
        for (auto& [slot, weight] : typedSettings->inputMixes)
            weight->setValue(activeSlots.count(slot) ? 1.0f / static_cast<float>(count) : 0.0f);
        lastCount = count;
    }
    // Taken after the weights are settled, and from the parameters themselves, so an exact
    // comparison on the next frame finds only what was changed in between.
    for (const auto& [slot, weight] : typedSettings->inputMixes) sharedWeights[slot] = weight->value;
    for (const auto& [slot, connection] : inputs) {
        if (slot > 8) continue;
        const std::shared_ptr<ofFbo> frame = frameAtSlot(*this, slot);
        if (!hasProgram || !isDrawable(frame)) continue;
        // The unit follows the slot's place among the active ones, not its number: slots 0, 3 and
        // 5 become bindings 1, 2 and 3, on units 12, 16 and 20. A slot skipped for lack of a frame
        // leaves its unit unused without shifting the others.
        const size_t binding = static_cast<size_t>(std::distance(activeSlots.begin(), activeSlots.find(slot))) + 1;
        program->setUniformTexture("tex_" + std::to_string(slot), frame->getTexture(), unitOfBinding(binding));
        program->setUniform1f("mix_" + std::to_string(slot), typedSettings->inputMixes[slot]->value);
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

void MultiMixShader::shareOutMovedWeight() {
    if (activeSlots.size() < 2) return;
    int moved = -1;
    for (int slot : activeSlots) {
        const auto known = sharedWeights.find(slot);
        // A slot with no recorded weight has nothing to be compared with, so it can't count as
        // moved.
        if (known == sharedWeights.end() || known->second == typedSettings->inputMixes[slot]->value) continue;
        if (moved >= 0) return;  // more than one moved at once (a load, several drivers): left as they are
        moved = slot;
    }
    if (moved < 0) return;
    const float value = typedSettings->inputMixes[moved]->value;
    // Only the share left to the others uses this bounded value; the moved parameter isn't
    // rewritten. A value that isn't finite counts as 0, so the others then share the whole 1.
    const float w = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    float othersBefore = 0.0f;
    for (int slot : activeSlots)
        if (slot != moved) othersBefore += std::max(sharedWeights[slot], 0.0f);
    const float others = static_cast<float>(activeSlots.size() - 1);
    for (int slot : activeSlots) {
        if (slot == moved) continue;
        // If the others were all at 0 there is no proportion to keep, so they split the rest
        // equally: pulling one of three inputs from 1 down to 0.4 gives the other two 0.3 each.
        const float share = othersBefore > 0.0f ? std::max(sharedWeights[slot], 0.0f) / othersBefore : 1.0f / others;
        typedSettings->inputMixes[slot]->setValue((1.0f - w) * share);
    }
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
        // Each flag is lowered first because uniforms outlast the frame; only slots with a
        // drawable frame are raised again below. Names count from 1, so slot 0 is "tex1".
        for (int slot = 0; slot <= maxInputSlot; ++slot)
            program->setUniform1i("tex" + std::to_string(slot + 1) + "_active", 0);
        for (const auto& [slot, connection] : inputs) {
            const std::shared_ptr<ofFbo> frame = frameAtSlot(*this, slot);
            if (!isDrawable(frame)) continue;
            // Inserted before the unit is computed, so the set's size is already this slot's
            // binding number, starting at 1. Unlike in MultiMix, undrawable slots take no number.
            activeSlots.insert(slot);
            const std::string name = "tex" + std::to_string(slot + 1);
            program->setUniformTexture(name, frame->getTexture(), unitOfBinding(activeSlots.size()));
            program->setUniform1i(name + "_active", 1);
        }
        float rotation = typedSettings->rotation->value;
        const float autoRotate = typedSettings->autoRotate->value;
        // Computed from elapsed time, so no angle is kept: Auto-Rotate at -1 takes 100 off the
        // rotation after two seconds. Values within 0.0001 of zero count as off.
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

// ---- Switcher --------------------------------------------------------------------------------

SwitcherSettings::SwitcherSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      output(std::make_shared<Parameter>("Output", 0.0f, 0.0f, 100.0f, ParameterType_Float)),
      length(std::make_shared<Parameter>("Length", 4.0f, 0.0f, 10.0f, ParameterType_Float)),
      transition(std::make_shared<Parameter>("Transition Duration", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      beatMode(std::make_shared<Parameter>("Beat Mode", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      beatsPerSwitch(std::make_shared<Parameter>("Beats Per Switch", 1.0f, 1.0f, 8.0f, ParameterType_Float)) {
    listLoadAndRegister(*this, {output, length, transition, beatMode, beatsPerSwitch}, {}, std::move(json));
}

SwitcherShader::SwitcherShader(SwitcherSettings* settings) : Shader(settings), typedSettings(settings) {}

void SwitcherShader::setup() {
    loadProgram("shaders/Mix");
    // The clock starts here, so the first timed switch comes one Length after setup.
    lastSwitchTime = ofGetElapsedTimef();
    transitioning = false;
    playing = true;
}

void SwitcherShader::setPlaying(bool play) {
    if (play == playing) return;
    const double now = ofGetElapsedTimef();
    if (play) lastSwitchTime = now - heldSinceSwitch;
    else heldSinceSwitch = now - lastSwitchTime;
    playing = play;
}

int32_t SwitcherShader::inputCount() {
    return growingInputCount(*this);
}

// Turns back on the sources this switcher had paused, since nothing here would do it once it is
// gone. The weak pointers skip sources that no longer exist.
SwitcherShader::~SwitcherShader() {
    for (const auto& weak : pausedSources)
        if (auto source = weak.lock()) source->enabled = true;
}

// Enables the video source behind the current and outgoing inputs and pauses those behind the
// rest. An input that isn't a video source itself is followed upstream to one, and skipped if
// there is none. The paused sources are remembered so that a later call or the destructor can
// release them.
void SwitcherShader::setActiveInputs(const std::shared_ptr<Connectable>& current,
                                     const std::shared_ptr<Connectable>& outgoing) {
    std::set<std::shared_ptr<Connectable>> fed;
    std::vector<std::weak_ptr<Connectable>> paused;
    for (const auto& [slot, connection] : inputs) {
        if (!connection || !connection->start) continue;
        const std::shared_ptr<Connectable>& node = connection->start;
        const bool isShown = (current && node->connId() == current->connId()) ||
                             (outgoing && node->connId() == outgoing->connId());
        std::shared_ptr<Connectable> source = node;
        if (node->connectableType() != ConnectableType_VideoSource) {
            Connectable::VisitedSet visited;
            source = node->upstreamOfType(ConnectableType_VideoSource, visited);
        }
        if (!source) continue;
        source->enabled = isShown;
        fed.insert(source);
        if (!isShown) paused.push_back(source);
    }
    // A source disconnected while paused would otherwise stay paused for good.
    for (const auto& weak : pausedSources)
        if (auto source = weak.lock(); source && !fed.count(source)) source->enabled = true;
    pausedSources = std::move(paused);
}

void SwitcherShader::drawTransition(ofFbo& outgoing, ofFbo& current, float x) {
    beginProgram();
    if (program && program->isLoaded()) {
        program->setUniformTexture("tex", outgoing.getTexture(), 4);
        program->setUniformTexture("tex2", current.getTexture(), 8);
        // The mix runs opposite to progress: 1 at the start of the transition, 0.75 at progress
        // 0.25, and 0 at the end.
        program->setUniform1f("tex2_mix", 1.0f - x);
    }
    current.draw(0, 0, static_cast<float>(current.getWidth()), static_cast<float>(current.getHeight()));
    if (program && program->isLoaded()) program->end();
}

void SwitcherShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    (void)input;  // the inputs are read from the connections
    if (!output || !output->isAllocated()) return;
    output->begin();
    // Index positions count connected nodes, not slots: with slots 0 and 4 in use, Output 0 and 1
    // select them.
    inputNodes.clear();
    for (const auto& [slot, connection] : inputs)
        if (connection && connection->start) inputNodes.push_back(connection->start);
    if (inputNodes.empty()) {
        ofClear(0, 0, 0, 255);
        output->end();
        return;
    }
    SwitcherSettings& s = *typedSettings;
    const int n = static_cast<int>(inputNodes.size());
    // Wraps in both directions: with three inputs, 7 becomes 1 and -1 becomes 2. The early return
    // above guarantees that n isn't 0.
    int idx = ((s.output->intValue % n) + n) % n;
    s.output->setIntValue(idx);  // the value too, which the inspector reads
    const double now = ofGetElapsedTimef();
    if (!playing) lastSwitchTime = now - heldSinceSwitch;  // the clock stands still while paused
    const double length = s.length->value;
    const double duration = std::max(s.transition->value, 0.0f);
    const double sinceSwitch = now - lastSwitchTime;
    // The outgoing frame must be taken before idx moves, as afterwards idx refers to the incoming
    // input. The new index is written to Output because the next frame starts from that parameter.
    const auto advance = [&] {
        outgoingFrame = inputNodes[static_cast<size_t>(idx)]->frame();
        idx = (idx + 1) % n;
        s.output->setIntValue(idx);
    };

    if (!playing) {
        if (s.beatMode->boolValue) lastPulse = AudioFrame().beatPulse();  // no burst of beats on resuming
    } else if (s.beatMode->boolValue) {
        const float pulse = AudioFrame().beatPulse();
        // A rise in the pulse since the last frame counts as a beat, and the counter moves only on
        // a rise. With Beats Per Switch at 4, the fourth rise after a switch causes the next one.
        // The change is a plain cut, as no transition is started here.
        if (pulse > lastPulse && ++beatCount >= s.beatsPerSwitch->intValue) {
            beatCount = 0;
            advance();
            setActiveInputs(inputNodes[static_cast<size_t>(idx)], nullptr);
        }
        lastPulse = pulse;
    } else if (!transitioning && sinceSwitch >= length) {
        advance();
        // The switch time isn't reset when a transition starts, which is why its end is tested
        // against duration + length. With Length 4 and duration 1, the blend runs from second 4 to
        // 5 and the clock restarts at 5. Below 0.01 seconds it is a cut, and the clock restarts at
        // once.
        transitioning = duration >= 0.01;
        if (!transitioning) {
            lastSwitchTime = now;
            setActiveInputs(inputNodes[static_cast<size_t>(idx)], nullptr);
        }
    } else if (transitioning && sinceSwitch >= duration + length) {
        transitioning = false;
        lastSwitchTime = now;
        setActiveInputs(inputNodes[static_cast<size_t>(idx)], nullptr);
    }

    const std::shared_ptr<ofFbo> current = inputNodes[static_cast<size_t>(idx)]->frame();
    // During a transition the previous input, one step back with wrap-around, stays enabled too,
    // so its source isn't paused while it is still visible.
    setActiveInputs(inputNodes[static_cast<size_t>(idx)],
                    transitioning ? inputNodes[static_cast<size_t>((n + idx - 1) % n)] : nullptr);
    ofSetColor(255);
    if (isDrawable(current)) {
        // The duration is tested again because the knob may be turned down in mid-transition; this
        // also keeps the division below away from zero. Without a drawable outgoing frame, the
        // current one is shown unblended.
        if (!transitioning || duration < 0.01 || !isDrawable(outgoingFrame)) {
            current->draw(0, 0);
        } else {
            // Subtracting length leaves the time since the blend began: 4.25 seconds after the
            // switch, with Length 4 and duration 1, gives 0.25.
            progress = static_cast<float>(std::clamp((now - lastSwitchTime - length) / duration, 0.0, 1.0));
            drawTransition(*outgoingFrame, *current, progress);
        }
    }
    output->end();
}

// ---- Scrapbook -------------------------------------------------------------------------------

ScrapbookSettings::ScrapbookSettings(std::string shaderId, nlohmann::json json)
    : ShaderSettings(std::move(shaderId), json, "Scrapbook"),
      interval(std::make_shared<Parameter>("Interval", 0.5f, 0.05f, 5.0f, ParameterType_Float)),
      minSize(std::make_shared<Parameter>("Min Size", 0.1f, 0.01f, 1.0f, ParameterType_Float)),
      maxSize(std::make_shared<Parameter>("Max Size", 0.5f, 0.01f, 1.0f, ParameterType_Float)),
      accumulate(std::make_shared<Parameter>("Accumulate", 0.0f, 0.0f, 1.0f, ParameterType_Bool)) {
    listLoadAndRegister(*this, {interval, minSize, maxSize, accumulate},
                        waveformOscillatorsFor({interval, minSize, maxSize}), std::move(json));
}

ScrapbookShader::ScrapbookShader(ScrapbookSettings* settings) : Shader(settings), typedSettings(settings) {}

namespace {
// Opens and closes the page itself, so it is called before scrapBuffer.begin() and not between
// begin and end.
void clearOpaque(ofFbo& page) {
    page.begin();
    ofClear(0, 0, 0, 255);
    page.end();
}
}  // namespace

// Draws the frame at a random size and place; the caller must have scrapBuffer open. One factor
// scales both page sides, so a scrap takes the page's proportions, not the frame's. The position
// range keeps its centre on the page while up to half may hang over an edge: on a 1000 wide page
// at 0.4, x runs from -200 to 800.
void ScrapbookShader::paste(ofFbo& frame, float low, float high) {
    const float w = static_cast<float>(scrapBuffer.getWidth()), h = static_cast<float>(scrapBuffer.getHeight());
    const float g = ofRandom(low, high);
    const float x = ofRandom(-g * w / 2, w - g * w / 2);
    const float y = ofRandom(-g * h / 2, h - g * h / 2);
    frame.draw(x, y, g * w, g * h);
}

void ScrapbookShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!canShade(input, output)) return;
    const int w = output->getWidth(), h = output->getHeight();
    // A new output size means a new page, so the scraps pasted so far are lost.
    if (!scrapBuffer.isAllocated() || scrapBuffer.getWidth() != w || scrapBuffer.getHeight() != h) {
        scrapBuffer.allocate(w, h, GL_RGBA, 0);
        clearOpaque(scrapBuffer);
        needsClear = true;
    }
    const float now = ofGetElapsedTimef();
    if (needsClear) {
        clearOpaque(scrapBuffer);
        needsClear = false;
        // Restarting the timer here keeps the page black for one full Interval before the first
        // scraps arrive.
        lastDropTime = now;
    }
    const ScrapbookSettings& s = *typedSettings;
    if (s.interval->value <= now - lastDropTime) {
        lastDropTime = now;
        if (!s.accumulate->boolValue) clearOpaque(scrapBuffer);
        // Min Size can be set above Max Size, so the two are put in order before they serve as a
        // range.
        const float low = std::min(s.minSize->value, s.maxSize->value);
        const float high = std::max(s.minSize->value, s.maxSize->value);
        scrapBuffer.begin();
        ofSetColor(255);
        // The main input goes down first, so scraps from slots 1 to 8 may cover it, higher slots
        // on top. All are pasted in the same drop.
        paste(*input, low, high);
        for (int slot = 1; slot <= 8; ++slot) {
            const std::shared_ptr<ofFbo> frame = frameAtSlot(*this, slot);
            if (isDrawable(frame)) paste(*frame, low, high);
        }
        scrapBuffer.end();
    }
    // The page is copied out on each frame, not just on a drop, so the scraps stay visible between
    // drops.
    output->begin();
    ofSetColor(255);
    scrapBuffer.draw(0, 0);
    output->end();
}

// Clears the page at once if there is one, and the flag makes the next shade restart the drop
// timer as well.
void ScrapbookShader::resetState() {
    if (scrapBuffer.isAllocated()) clearOpaque(scrapBuffer);
    needsClear = true;
}
