#pragma once
// How a Parameter reaches a GLSL program: the uniform naming rule shared by every generator and
// filter, and the value each Parameter kind sends.
//
// Threads: engine thread, inside the engine's GL context.
#include <array>
#include <memory>
#include <string>
#include <vector>

class ofShader;
class Parameter;

// The label with its spaces removed, the first word in lower case and every later word starting
// upper case ("Sky Brightness" gives "skyBrightness", "AO Intensity" "aoIntensity"). A label whose
// first word starts lower case ("amount", "colorFactor") keeps that word as it is.
std::string uniformNameForLabel(const std::string& label);

// Sets `name` from the Parameter by its kind: Float (and Internal) its value as a float, Int its
// integer value, Bool its boolean value as an int, Color its r, g, b as a vec3. Text sends nothing.
// A name the program does not declare is ignored.
void setParameterUniform(const ofShader& program, const std::string& name, const Parameter& parameter);

// setParameterUniform for every Parameter of the list under its label's uniform name.
void setParameterUniforms(const ofShader& program, const std::vector<std::shared_ptr<Parameter>>& parameters);

// `name` as a vec3 of the colour's r, g and b.
void setRgb(const ofShader& program, const std::string& name, const std::array<float, 4>& color);
