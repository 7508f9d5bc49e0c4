#pragma once
// The common base of the generators: effects that draw a whole scene of their own with one GLSL
// program. The input frame only supplies the size, the texture "tex" and the quad that carries the
// program across the canvas.
//
// A generator class pair is `XxxSettings` (its Parameters and oscillators, built in its constructor)
// and `XxxShader : GeneratorShader` (its program path, its type, and setUniforms only where its
// uniforms depart from the naming rule of EffectUniforms.h).
//
// Threads: engine thread, inside the engine's GL context.
#include <memory>
#include <string>

#include "engine/graph/Shader.h"

class ofFbo;

class GeneratorShader : public Shader {
public:
    // Takes ownership of `settings`; `programPath` is "shaders/" + the program name, no extension.
    GeneratorShader(ShaderSettings* settings, std::string programPath);

    // Loads the program through the program cache; repeatable, and a failed load is tried again.
    void setup() override;
    // The standard pass: begin `output`, bind the program, "tex" (the input's texture on unit 4,
    // unless the class sends none), "time" (the global "Time"), "dimensions" (the input's width and
    // height), setUniforms, draw the input at (0, 0) at its own size, end. `output` is not cleared.
    // Without a loaded program the output is cleared to transparent; an unallocated input or output
    // draws nothing.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

protected:
    // The class's own uniforms: by default every listed Parameter under its label's uniform name.
    virtual void setUniforms(const ofFbo& input);
    // Draws the input that carries the program: at (0, 0) at its own size unless a class says otherwise.
    virtual void drawInput(const ofFbo& input);
    // Steps of the few classes that do more: right after `output` is begun (before the program is
    // bound), and right after the program is bound (before "tex").
    virtual void beginCanvas(const ofFbo& input) { (void)input; }
    virtual void programBound(const ofFbo& input) { (void)input; }

    const std::string generatorProgramPath;
    bool sendsInputTexture = true;  // false for the classes whose sampler reads unit 0
};
