/*
 * Draws one input frame through one program into the output, with the FilterPass flags choosing
 * the optional steps. Subclasses normally supply only a pass and, where needed, setUniforms. One
 * that uses a library texture calls chooseLibraryTexture from setup, and shade then follows the
 * user's choice each frame.
 */
#include "engine/effects/filters/FilterShader.h"

#include "engine/effects/generators/EffectUniforms.h"
#include "engine/graph/Settings.h"
#include "engine/graph/TimeParameters.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofShader.h"
#include "engine/library/TextureLibrary.h"
#include "engine/parameters/Parameter.h"

FilterShader::FilterShader(ShaderSettings* settings, FilterPass pass) : Shader(settings), pass(pass) {}

FilterShader::~FilterShader() = default;

void FilterShader::setup() {
    loadProgram(pass.programPath);
}

void FilterShader::shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) {
    if (!input || !input->isAllocated() || !output || !output->isAllocated()) return;
    const bool hasProgram = program && program->isLoaded();
    output->begin();
    if (pass.clearsBeforeProgram) ofClear(0, 0, 0, 0);
    beginProgram();
    if (pass.clearsTwice) {
        ofClear(0, 0, 0, 255);
        ofClear(0, 0, 0, 0);
    }
    // Done before any uniform is sent, so the texture bound below and any setUniforms that tests
    // `texture` see this frame's choice.
    if (choice) texture = choice->follow(*choiceParameter, *choiceNames);
    if (hasProgram) {
        program->setUniformTexture("tex", input->getTexture(), 4);
        if (texture && pass.textureUniform)
            program->setUniformTexture(pass.textureUniform, texture->frameBuffer.getTexture(), 8);
        setUniforms(*input);
        // Sent after setUniforms, so these values replace any that it sent under the same names.
        if (pass.sendsDimensions)
            program->setUniform2f("dimensions", static_cast<float>(input->getWidth()),
                                  static_cast<float>(input->getHeight()));
        if (pass.sendsTime) program->setUniform1f("time", TimeParameters::instance().time->value);
    }
    // White, so that without a program the kit draws the input unchanged.
    ofSetColor(255, 255, 255, 255);
    input->draw(0, 0);
    if (hasProgram) program->end();
    drawAfterProgram(*input);
    output->end();
}

void FilterShader::setUniforms(const ofFbo& input) {
    (void)input;
    setParameterUniforms(*program, shaderSettings->parameters);
}

void setColorUniform(const ofShader& program, const std::string& name, const Parameter& color, bool opaque) {
    const auto& rgba = *color.color;
    program.setUniform4f(name, rgba[0], rgba[1], rgba[2], opaque ? 1.0f : rgba[3]);
}

void FilterShader::chooseLibraryTexture(const char* name, std::vector<std::string>& names, Parameter& choice,
                                        bool offersNone) {
    TextureLibrary& library = TextureLibrary::instance();
    texture = name ? library.textureNamed(name) : nullptr;
    names = name ? library.textureNamesLedBy(name) : library.allTextureNames();
    // Inserted before the options are copied, so index 0 means "No Texture" in both lists.
    if (offersNone) names.insert(names.begin(), "No Texture");
    choice.options = names;
    if (!this->choice) this->choice = std::make_unique<TextureChoice>();
    // With a name, the shown order differs from the library's plain order, so both are passed for
    // translating a saved index. Without one, the same list serves as both.
    this->choice->reset(choice, names, name ? library.allTextureNames() : names, texture);
    // Plain pointers into the settings, read on every later frame: both objects must live as long
    // as this shader uses them.
    choiceParameter = &choice;
    choiceNames = &names;
}
