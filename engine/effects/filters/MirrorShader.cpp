/*
 * Turns a choice of four mirror types into two axis switches and an offset pair. Each frame, shade
 * first updates which offset knobs are hidden, then runs the base sequence, with setUniforms
 * supplying the values; both steps read the type through mirrorType().
 */
#include "engine/effects/filters/MirrorShader.h"

#include <nlohmann/json.hpp>

#include "engine/effects/filters/FilterSettings.h"
#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/NumberConversion.h"

MirrorSettings::MirrorSettings(std::string shaderId, nlohmann::json json, std::string name)
    : ShaderSettings(std::move(shaderId), json, std::move(name)),
      offsetX(std::make_shared<Parameter>("Offset X", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      offsetY(std::make_shared<Parameter>("Offset Y", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      mirrorType(std::make_shared<Parameter>("Mirror Type", 0.0f, 0.0f, 3.0f, ParameterType_Int)) {
    // The position in this list is the stored value, so the order must match the cases in
    // setUniforms.
    mirrorType->options = {"X / Y Locked", "X / Y Separate", "X Only", "Y Only"};
    // Mirror Type gets no oscillator, being a choice and not a level.
    listLoadAndRegister(*this, {mirrorType, offsetX, offsetY}, waveformOscillatorsFor({offsetX, offsetY}),
                        std::move(json));
}

MirrorShader::MirrorShader(MirrorSettings* settings)
    : FilterShader(settings, {.programPath = "shaders/mirror", .sendsTime = false}), typedSettings(settings) {}

int MirrorShader::mirrorType() const {
    const Parameter& t = *typedSettings->mirrorType;
    // Covers a type held only in the float: value 2.7 with int 0 and bool false gives 2. A true
    // zero still gives 0.
    if (t.intValue == 0 && !t.boolValue) return clampedInt(t.value, INT32_MIN, INT32_MAX);
    return t.intValue;
}

void MirrorShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    const int t = mirrorType();
    // Both flags are assigned every frame, so a knob comes back when the type changes: type 3
    // hides X, types 0 and 2 hide Y, type 1 shows both.
    typedSettings->offsetX->hidden = t == 3;
    typedSettings->offsetY->hidden = t == 0 || t == 2;
    FilterShader::shade(std::move(input), std::move(output));
}

void MirrorShader::setUniforms(const ofFbo& input) {
    (void)input;
    const float x = typedSettings->offsetX->value;
    const float y = typedSettings->offsetY->value;
    struct Mode {
        int mirrorX, mirrorY;
        float offsetX, offsetY;
    };
    Mode mode;
    switch (mirrorType()) {
        case 0:
            // Locked uses X for both axes: X 0.3 and Y 0.7 send (0.3, 0.3).
            mode = {1, 1, x, x};
            break;
        case 1:
            mode = {1, 1, x, y};
            break;
        case 2:
            mode = {1, 0, x, 0.0f};
            break;
        case 3:
            mode = {0, 1, 0.0f, y};
            break;
        default:
            // Leaves before mode, still unset here, is read.
            return;
    }
    program->setUniform1i("mirrorXEnabled", mode.mirrorX);
    program->setUniform1i("mirrorYEnabled", mode.mirrorY);
    program->setUniform2f("offset", mode.offsetX, mode.offsetY);
}
