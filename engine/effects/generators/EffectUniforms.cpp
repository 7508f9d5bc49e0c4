/*
 * Turns Parameters into GLSL uniforms. setParameterUniforms walks a list, derives each name from
 * the label and passes both on to setParameterUniform, which picks the call by kind. Nothing is
 * kept between calls.
 */
#include "engine/effects/generators/EffectUniforms.h"

#include <cctype>

#include "engine/kit/ofShader.h"
#include "engine/parameters/Parameter.h"

std::string uniformNameForLabel(const std::string& label) {
    std::string name;
    name.reserve(label.size());
    bool isFirstWord = true;
    bool lowersFirstWord = false;
    bool startsWord = true;
    for (char c : label) {
        if (c == ' ') {
            // Leading spaces leave the name empty, so the first real word still counts as the
            // first.
            if (!name.empty()) isFirstWord = false;
            startsWord = true;
            continue;
        }
        // The cctype functions are undefined for negative values, which a plain char can hold.
        const auto byte = static_cast<unsigned char>(c);
        if (isFirstWord) {
            // The first letter decides for the whole word: "AO" becomes "ao", while "colorFactor"
            // keeps its capital F.
            if (startsWord) lowersFirstWord = std::isupper(byte) != 0;
            name += lowersFirstWord ? static_cast<char>(std::tolower(byte)) : c;
        } else {
            name += startsWord ? static_cast<char>(std::toupper(byte)) : c;
        }
        startsWord = false;
    }
    return name;
}

void setParameterUniform(const ofShader& program, const std::string& name, const Parameter& parameter) {
    // GL rejects an int sent to a float uniform, so the program's declaration must match the
    // Parameter's kind.
    switch (parameter.type) {
        case ParameterType_Int:
            program.setUniform1i(name, parameter.intValue);
            break;
        case ParameterType_Bool:
            program.setUniform1i(name, parameter.boolValue ? 1 : 0);
            break;
        case ParameterType_Color: {
            const auto& rgba = *parameter.color;
            program.setUniform3f(name, rgba[0], rgba[1], rgba[2]);
            break;
        }
        case ParameterType_Text:
            break;
        case ParameterType_Float:
        case ParameterType_Internal:
            program.setUniform1f(name, parameter.value);
            break;
    }
}

void setParameterUniforms(const ofShader& program, const std::vector<std::shared_ptr<Parameter>>& parameters) {
    for (const auto& parameter : parameters) {
        // Empty entries are skipped.
        if (parameter) setParameterUniform(program, uniformNameForLabel(parameter->name), *parameter);
    }
}

void setRgb(const ofShader& program, const std::string& name, const std::array<float, 4>& color) {
    program.setUniform3f(name, color[0], color[1], color[2]);
}
