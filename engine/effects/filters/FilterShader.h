#pragma once
// The common base of the single-input filters: one GLSL program run over the frame of input slot 0
// into the canvas.
//
// A filter class pair is `XxxSettings` (its Parameters and oscillators, built in its constructor)
// and `XxxShader : FilterShader` (its program path, whether it clears and sends "time", its type,
// and setUniforms only where its uniforms depart from the naming rule of EffectUniforms.h).
//
// Threads: engine thread, inside the engine's GL context.
#include <memory>
#include <string>
#include <vector>

#include "engine/graph/Shader.h"

class ofFbo;
class ofShader;
class Parameter;
struct Texture;
struct TextureChoice;

// How a filter's pass differs from the plain one.
struct FilterPass {
    const char* programPath;               // "shaders/" + program name, no extension
    bool clearsTwice = false;              // clears the canvas to opaque and then transparent black first
    bool clearsBeforeProgram = false;      // clears the canvas once to transparent black before binding
    bool sendsTime = true;                 // sends the global "Time" as "time"
    bool sendsDimensions = true;           // sends the input's size as "dimensions"
    const char* textureUniform = nullptr;  // the sampler that takes the library texture, on unit 8
};

class FilterShader : public Shader {
public:
    // Takes ownership of `settings`.
    FilterShader(ShaderSettings* settings, FilterPass pass);
    ~FilterShader() override;

    // Loads the program through the program cache; repeatable, and a failed load is tried again.
    void setup() override;
    // The standard sequence: begin `output`, bind the program, clear when the pass says so, "tex"
    // (the input's texture on unit 4), setUniforms, "dimensions" (the input's width and height)
    // and "time" unless the pass says not, draw the input at (0, 0) at its own size,
    // drawAfterProgram, end. Right after
    // "tex" a chosen library texture is bound to the pass's texture sampler on unit 8; without one
    // nothing is bound there and the sampler reads unit 0. Without a loaded program the input is
    // drawn as it is. An unallocated input or output draws nothing.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    std::shared_ptr<Texture> texture;  // the library texture bound on unit 8, or empty

protected:
    // The class's own uniforms: by default every listed Parameter under its label's uniform name.
    virtual void setUniforms(const ofFbo& input);
    // Draws over the program's result after the program is released, with the output still bound;
    // by default nothing.
    virtual void drawAfterProgram(const ofFbo& input) { (void)input; }
    // Chooses the library texture called `name` (none when `name` is null or the library lacks it)
    // and fills `names` with the library's texture names, that texture first (so option 0 and Reset
    // show it) or "No Texture" first when `offersNone`, which become the options of `choice`, and
    // translates an index saved in the older alphabetical order. From then on each frame binds the
    // texture the choice names once it moves (TextureChoice); `names` and `choice` belong to the
    // settings.
    void chooseLibraryTexture(const char* name, std::vector<std::string>& names, Parameter& choice,
                              bool offersNone = false);

    const FilterPass pass;

private:
    std::unique_ptr<TextureChoice> choice;
    Parameter* choiceParameter = nullptr;
    const std::vector<std::string>* choiceNames = nullptr;
};

// `name` as a vec4 of the Colour Parameter's RGBA; `opaque` sends alpha 1 instead of its own.
void setColorUniform(const ofShader& program, const std::string& name, const Parameter& color, bool opaque = false);
